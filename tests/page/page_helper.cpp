/*
 * Builds the shared setup for the page-window tests: a fixture that points the program folder at
 * its own temporary directory and gives the editor state its scripted prompter, modal runner,
 * manual clock and fixed screen; builders that write pages and components into a project document
 * by path; and helpers that drive widgets with synthetic mouse events. A test fills doc with the
 * builders, then openWindow reads doc into the lesson if none is open yet and creates a
 * PageWindow. Each media player that window creates gets a new RecordingSender that writes into
 * the shared mediaLog. document() and bytes() serialise the live lesson back, so a test can
 * compare states before and after an action.
 */
#include "page_helper.h"

#include "media/mediaplayer.h"
#include "platform/paths.h"
#include "shell/pagewindowopener.h"
#include "text/textvalues.h"

#include <QApplication>
#include <QMouseEvent>

namespace pagetest {

// Every command is logged as "<id> <trimmed command>" and answered with 0; for example player 2
// sending " play a " logs "2 play a".
int RecordingSender::send(const QString &command, QString *reply)
{
    m_log.append(QString::number(m_id) + QLatin1Char(' ') + command.trimmed());
    // The reply is cleared first, so any command other than one starting with "status " (with the
    // space) reads back an empty reply.
    if (reply) {
        reply->clear();
        if (command.startsWith(QStringLiteral("status ")))
            *reply = status;
    }
    return 0;
}

PageFixture::PageFixture()
{
    // The override must be set before any window reads settings, so each fixture uses its own
    // folder and settings file.
    velunar::platform::setProgramFolderOverride(folder.path());
    state.prompter = &prompter;
    state.modalRunner = &runner;
    state.clock = &clock;
    state.screen = &screen;
    // This is the same name newProject gives the document.
    state.projectPath = QStringLiteral("新项目1");
}

PageFixture::~PageFixture()
{
    // An empty path drops the override, so a later fixture never sees a folder this fixture's
    // QTemporaryDir is about to delete.
    velunar::platform::setProgramFolderOverride(QString());
}

velunar::editor::PageWindow::MediaPlayerFactory PageFixture::playerFactory()
{
    // The lambda captures this, so the factory can only be used while the fixture lives.
    return [this] {
        // Sender ids count from 1 in creation order. The unique_ptrs keep each sender at a fixed
        // address as the vector grows, which matters because the player is built on a reference to
        // *senders.back().
        senders.push_back(std::make_unique<RecordingSender>(int(senders.size()) + 1, mediaLog));
        return std::make_unique<velunar::media::MediaPlayer>(*senders.back());
    };
}

void PageFixture::openLesson()
{
    state.lesson = velunar::document::LessonIO::read(doc);
    // Clearing the undo stack stops an undo from stepping back into the lesson that was just
    // replaced.
    state.undoStack.clear();
}

ProjectDocument PageFixture::document() const
{
    return velunar::document::LessonIO::write(state.lesson);
}

QByteArray PageFixture::bytes() const
{
    return velunar::document::LessonIO::toBytes(state.lesson);
}

std::unique_ptr<velunar::editor::PageWindow> PageFixture::openWindow()
{
    // A lesson that is already open, whether from openLesson or from earlier edits, is kept as it
    // is; doc is read only when the lesson is empty.
    if (state.lesson.isEmpty())
        openLesson();
    auto window = std::make_unique<velunar::editor::PageWindow>(state, nullptr, playerFactory());
    velunar::editor::connectPageWindow(*window, state);
    return window;
}

namespace {

QString pagePath(int page)
{
    // For example, page 3 gives "@1/页面3" under the root "@1".
    return QStringLiteral("@1/页面") + QString::number(page);
}

void addAttributes(ProjectDocument &document, const QString &path,
                   const QList<std::pair<QString, QString>> &attributes)
{
    for (const auto &[name, value] : attributes)
        document.addAttribute(path, name, value);
}

// Inserts the named child under the page, then writes the geometry as four attributes in x, y,
// width, height order. QRect(10, 10, 200, 60) gives 10, 10, 200 and 60. It returns the component's
// path so callers can append their own attributes after the geometry.
QString addComponent(ProjectDocument &document, int page, const QString &name, const QString &text,
                     const QRect &geometry)
{
    document.insertChild(pagePath(page), name, text);
    const QString path = pagePath(page) + u'/' + name;
    addAttributes(document, path,
                  {{QStringLiteral("左边"), QString::number(geometry.x())},
                   {QStringLiteral("顶边"), QString::number(geometry.y())},
                   {QStringLiteral("宽度"), QString::number(geometry.width())},
                   {QStringLiteral("高度"), QString::number(geometry.height())}});
    return path;
}

} // namespace

void newProject(ProjectDocument &document, const QString &rootBackground)
{
    document.newDocument(QStringLiteral("新项目1"));
    document.setText(QStringLiteral("@1"), rootBackground);
}

void addPage(ProjectDocument &document, int page, const QString &background)
{
    // The page child is named from the number, and "顺序" repeats that number. Nothing here checks
    // for a page number used twice.
    document.insertChild(QStringLiteral("@1"), QStringLiteral("页面") + QString::number(page),
                         background);
    document.addAttribute(pagePath(page), QStringLiteral("顺序"), QString::number(page));
}

void addTextBox(ProjectDocument &document, int page, int number, const QString &text,
                const QRect &geometry, const QString &font, int alignment, bool multiLine,
                qint64 colour)
{
    const QString path = addComponent(
        document, page, QStringLiteral("文本框") + QString::number(number), text, geometry);
    addAttributes(document, path,
                  {{QStringLiteral("对齐方式"), QString::number(alignment)},
                   {QStringLiteral("允许多行"), velunar::text::boolText(multiLine)},
                   {QStringLiteral("文本颜色"), QString::number(colour)},
                   {QStringLiteral("字体"), font}});
}

void addPictureBox(ProjectDocument &document, int page, int number, const QString &file,
                   const QRect &geometry, int border, qint64 background, int mode, bool animate)
{
    const QString path = addComponent(
        document, page, QStringLiteral("图片框") + QString::number(number), file, geometry);
    addAttributes(document, path,
                  {{QStringLiteral("边框"), QString::number(border)},
                   {QStringLiteral("背景颜色"), QString::number(background)},
                   {QStringLiteral("显示方式"), QString::number(mode)},
                   {QStringLiteral("播放动画"), velunar::text::boolText(animate)}});
}

void addVideoBox(ProjectDocument &document, int page, int number, const QString &file,
                 const QRect &geometry)
{
    const QString path = addComponent(
        document, page, QStringLiteral("视频框") + QString::number(number), file, geometry);
    // A video box always gets these four fixed attribute values; only its file and geometry come
    // from the caller.
    addAttributes(document, path,
                  {{QStringLiteral("边框"), QStringLiteral("1")},
                   {QStringLiteral("背景颜色"), QStringLiteral("0")},
                   {QStringLiteral("播放方式"), QStringLiteral("自动播放")},
                   {QStringLiteral("播放次数"), QStringLiteral("1")}});
}

void addMusicBox(ProjectDocument &document, int page, int number, const QString &file,
                 const QRect &geometry)
{
    const QString path = addComponent(
        document, page, QStringLiteral("音乐框") + QString::number(number), file, geometry);
    addAttributes(document, path,
                  {{QStringLiteral("播放方式"), QStringLiteral("点击后播放")},
                   {QStringLiteral("播放次数"), QStringLiteral("1")},
                   {QStringLiteral("全局播放"), QStringLiteral("假")}});
}

void addAnimationBox(ProjectDocument &document, int page, int number, const QString &file,
                     const QRect &geometry)
{
    // An animation box gets only the geometry attributes.
    addComponent(document, page, QStringLiteral("动画框") + QString::number(number), file,
                 geometry);
}

QString fixturePath(const QString &name)
{
    // VELUNAR_FIXTURES must expand to a string literal so it can join the adjacent literal at
    // compile time.
    return QStringLiteral(VELUNAR_FIXTURES "/page/") + name;
}

QWidget *boardOf(velunar::editor::PageWindow &window)
{
    // Looks the board up by object name; findChild returns nullptr if no child has that name.
    return window.findChild<QWidget *>(QStringLiteral("背景画板"));
}

void sendMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               const QPoint &local, Qt::KeyboardModifiers modifiers)
{
    // The global position is derived from the widget's current place on screen. sendEvent delivers
    // the event synchronously, so its effects are visible when this returns.
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

void dragBy(QWidget *widget, const QPoint &from, const QList<QPoint> &offsets,
            Qt::KeyboardModifiers modifiers)
{
    // The press point is fixed once in global coordinates. Each move is mapped back through the
    // widget's current position, so a widget that moves under the drag still gets the right local
    // point.
    const QPoint start = widget->mapToGlobal(from);
    sendMouse(widget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from, modifiers);
    for (const QPoint &offset : offsets)
        sendMouse(widget, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton,
                  widget->mapFromGlobal(start + offset), modifiers);
    // The release lands on the last offset, or back at the press point when offsets is empty.
    sendMouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
              widget->mapFromGlobal(start + (offsets.isEmpty() ? QPoint() : offsets.last())),
              modifiers);
}

} // namespace pagetest
