/*
 * Test doubles for the player tests. FakeMci reads each media command by its first word and keeps
 * a table of devices keyed by alias. It also counts play starts per file name and collects the
 * parent handles and window placements named in the commands. ProjectBuilder fills a
 * ProjectDocument with numbered pages, each holding a title text box. Components get default
 * geometry unless the caller gives their own.
 */
#include "player_helper.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace playertest {

int FakeMci::send(const QString &command, QString *reply)
{
    // The reply is cleared first, so a command that gives no answer leaves it empty.
    if (reply)
        reply->clear();
    const QStringList words = command.split(u' ', Qt::SkipEmptyParts);
    // A blank command has no verb at all.
    if (words.isEmpty())
        return velunar::media::MciUnrecognizedCommand;
    const QString verb = words.first().toLower();
    if (verb == QLatin1String("open")) {
        // Expects "open <path> type <type> Alias <alias> parent <handle>". (.+) is greedy, so a
        // path with blanks is taken up to the last " type ".
        static const QRegularExpression form(
            QStringLiteral("^open (.+) type (\\S+) Alias (\\S+) parent"));
        const QRegularExpressionMatch m = form.match(command);
        if (!m.hasMatch() || m.captured(1).trimmed().isEmpty())
            return velunar::media::MciFileNotFound;
        // Only the bare file name is kept, and plays and modes are looked up by it. Opening an
        // alias a second time replaces its earlier device.
        m_devices.insert(m.captured(3), {QFileInfo(m.captured(1).trimmed()).fileName(),
                                         QStringLiteral("stopped")});
        // The handle is the first word after the last " parent ".
        parents.append(command.section(QStringLiteral(" parent "), -1).section(u' ', 0, 0));
        return 0;
    }
    // Every other verb names its alias as the second word. A missing or unknown alias gives
    // MciInvalidDeviceId.
    const QString alias = words.value(1);
    const auto it = m_devices.find(alias);
    if (it == m_devices.end())
        return velunar::media::MciInvalidDeviceId;
    if (verb == QLatin1String("play")) {
        it->mode = QStringLiteral("playing");
        // Counts every play, including a replay of a device that is already playing.
        ++m_plays[it->file];
    } else if (verb == QLatin1String("stop")) {
        it->mode = QStringLiteral("stopped");
    } else if (verb == QLatin1String("close")) {
        m_devices.erase(it);
    } else if (verb == QLatin1String("status") && reply) {
        *reply = it->mode;
    } else if (verb == QLatin1String("where") && reply) {
        *reply = naturalSize;
    } else if (verb == QLatin1String("put")) {
        // Takes what follows " window at ": "put v1 window at 10 20 300 200" gives "10 20 300
        // 200".
        placements.append(command.section(QStringLiteral(" window at "), 1).trimmed());
    }
    // Any other verb, and status or where without a reply pointer, succeeds without effect.
    return 0;
}

QStringList FakeMci::modes(const QString &fileName) const
{
    QStringList result;
    for (const Device &device : m_devices)
        if (device.file == fileName)
            result.append(device.mode);
    return result;
}

void FakeMci::finish(const QString &fileName)
{
    // Only playing devices change; stopped ones stay as they are.
    for (Device &device : m_devices)
        if (device.file == fileName && device.mode == QLatin1String("playing"))
            device.mode = QStringLiteral("stopped");
}

namespace {

QString pagePath(int page)
{
    // Pages lie under the root "@1", so page 3 is "@1/页面3".
    return QStringLiteral("@1/页面%1").arg(page);
}

} // namespace

ProjectBuilder::ProjectBuilder(int pages, const QString &background)
{
    // The background text is set on the root and on every page. Each page records its number as
    // its order and gets a title text box.
    m_document.newDocument(QStringLiteral("测试课件"));
    m_document.setText(QStringLiteral("@1"), background);
    for (int p = 1; p <= pages; ++p) {
        m_document.insertChild(QStringLiteral("@1"), QStringLiteral("页面%1").arg(p), background);
        m_document.addAttribute(pagePath(p), QStringLiteral("顺序"), QString::number(p));
        addComponent(p, QStringLiteral("文本框1"), QStringLiteral("第%1页的标题").arg(p),
                     {{QStringLiteral("字体"), QStringLiteral("宋体,18,假,假,假,假")},
                      {QStringLiteral("对齐方式"), QStringLiteral("0")},
                      {QStringLiteral("允许多行"), QStringLiteral("假")},
                      {QStringLiteral("文本颜色"), QStringLiteral("0")}});
    }
}

void ProjectBuilder::addComponent(int page, const QString &name, const QString &text,
                                  const QMap<QString, QString> &attributes)
{
    const QString path = pagePath(page) + u'/' + name;
    m_document.insertChild(pagePath(page), name, text);
    // The four geometry attributes are written first. Each takes the caller's value when given,
    // and otherwise left 20, top 30, width 120, height 40.
    for (const auto &[key, value] : {std::pair{QStringLiteral("左边"), QStringLiteral("20")},
                                     std::pair{QStringLiteral("顶边"), QStringLiteral("30")},
                                     std::pair{QStringLiteral("宽度"), QStringLiteral("120")},
                                     std::pair{QStringLiteral("高度"), QStringLiteral("40")}})
        m_document.addAttribute(path, key, attributes.value(key, value));
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        m_document.addAttribute(path, it.key(), it.value()); // fails for the four above
}

void ProjectBuilder::addMusicBox(int page, int number, const QString &file, const QString &mode,
                                 const QString &repeat, bool global)
{
    // A music box is a component named 音乐框<number> whose text is the file. It carries the play
    // mode, the repeat count and the global flag as 真 or 假.
    addComponent(
        page, QStringLiteral("音乐框%1").arg(number), file,
        {{QStringLiteral("播放方式"), mode},
         {QStringLiteral("播放次数"), repeat},
         {QStringLiteral("全局播放"), global ? QStringLiteral("真") : QStringLiteral("假")}});
}

} // namespace playertest
