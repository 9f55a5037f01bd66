#include "media/mediaplayer.h"

#include "media/mciinterpreter.h"
#include "media/windowhandles.h"

#include "platform/paths.h"
#include "platform/shortpath.h"
#include "platform/tempnames.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velunar::media {

namespace {

QString freshAlias()
{
    // The bare hexadecimal number of a fresh temporary name: unique within the process even
    // for two requests in the same millisecond.
    const QString name = platform::newTempName(platform::privateTempFolder());
    return name.endsWith(QLatin1String(".tmp")) ? name.chopped(4) : name;
}

// The leading number of a text, as a lenient reader takes it: blanks skipped, then an optional
// sign, digits and a fraction; anything after is ignored, no number reads as 0. The result is
// truncated to an integer.
int leadingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
            ++i;
    }
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    if (!ok || std::isnan(value))
        return 0;
    const double limit = double(std::numeric_limits<int>::max());
    return int(std::trunc(std::clamp(value, -limit, limit)));
}

// Nearest integer, halves away from zero.
int nearest(double value)
{
    return int(std::round(value));
}

} // namespace

MediaPlayer::MediaPlayer() : m_deviceTypes(MciInterpreter::deviceTypes()) {}

MediaPlayer::MediaPlayer(MciSender &sender)
    : m_sender(&sender), m_deviceTypes(MciInterpreter::deviceTypes())
{
}

int MediaPlayer::send(const QString &command, QString *reply)
{
    MciSender &sender = m_sender ? *m_sender : MciInterpreter::instance();
    return sender.send(command, reply);
}

bool MediaPlayer::Open(const QString &path, QObject *parent)
{
    const QString alias = freshAlias();
    // A path whose short form cannot be made (a missing file) leaves the file part empty, and
    // every type then fails.
    const QString shortForm = platform::shortPath(path).value_or(QString());
    const QString handle = QString::number(WindowHandles::handleOf(parent));
    for (const QString &type : std::as_const(m_deviceTypes)) {
        const QString command = QStringLiteral("open ") + shortForm + QStringLiteral(" type ") +
                                type + QStringLiteral(" Alias ") + alias +
                                QStringLiteral(" parent ") + handle +
                                QStringLiteral(" style child");
        if (send(command) == 0) {
            m_alias = alias;
            m_openedType = type;
            return true;
        }
    }
    m_alias.clear();
    m_openedType.clear();
    return false;
}

QString MediaPlayer::GetAlias() const
{
    return m_alias;
}

// The reply holds "left top width height"; field 3 is the width, field 4 the height.
int MediaPlayer::whereField(int field)
{
    send(QStringLiteral("set ") + m_alias + QStringLiteral(" time format frames"));
    QString reply;
    send(QStringLiteral("Where ") + m_alias + QStringLiteral(" destination"), &reply);
    if (reply.isEmpty())
        return 0;
    const qsizetype p1 = reply.indexOf(QLatin1Char(' '));
    const qsizetype p2 = p1 < 0 ? -1 : reply.indexOf(QLatin1Char(' '), p1 + 1);
    const qsizetype p3 = p2 < 0 ? -1 : reply.indexOf(QLatin1Char(' '), p2 + 1);
    if (p3 < 0)
        return 0;
    return leadingNumber(field == 3 ? reply.mid(p2 + 1, p3 - p2 - 1) : reply.mid(p3 + 1));
}

int MediaPlayer::GetWidth()
{
    return whereField(3);
}

int MediaPlayer::GetHeight()
{
    return whereField(4);
}

bool MediaPlayer::Play()
{
    m_naturalWidth = 0;
    m_naturalHeight = 0;
    if (send(QStringLiteral("play ") + m_alias) != 0)
        return false;
    m_naturalWidth = GetWidth();
    m_naturalHeight = GetHeight();
    return true;
}

bool MediaPlayer::Pause()
{
    return send(QStringLiteral("pause ") + m_alias) == 0;
}

bool MediaPlayer::Stop()
{
    return send(QStringLiteral("stop ") + m_alias) == 0;
}

bool MediaPlayer::Resume()
{
    return send(QStringLiteral("resume ") + m_alias) == 0;
}

bool MediaPlayer::Close()
{
    return send(QStringLiteral("close ") + m_alias) == 0;
}

bool MediaPlayer::FitWindow(int boxWidth, int boxHeight)
{
    int x = 0, y = 0, width = boxWidth, height = boxHeight;
    if (m_naturalWidth > 0 && m_naturalHeight > 0 && boxWidth > 0 && boxHeight > 0) {
        const double w = m_naturalWidth;
        const double h = m_naturalHeight;
        const double bw = boxWidth;
        const double bh = boxHeight;
        if (bw / bh - w / h >= -0.0000001) { // the box is at least as wide as the picture
            height = boxHeight;
            width = nearest(bh * w / h);
            x = nearest((bw - width) / 2);
            y = 0;
        } else {
            width = boxWidth;
            height = nearest(bw * h / w);
            x = 0;
            y = nearest((bh - height) / 2);
        }
    }
    const QString command = QStringLiteral("put ") + m_alias + QStringLiteral(" window at ") +
                            QString::number(x) + QLatin1Char(' ') + QString::number(y) +
                            QLatin1Char(' ') + QString::number(width) + QLatin1Char(' ') +
                            QString::number(height);
    return send(command) == 0;
}

QString MediaPlayer::GetStatus()
{
    QString reply;
    send(QStringLiteral("status ") + m_alias + QStringLiteral(" mode"), &reply);
    return reply;
}

} // namespace velunar::media
