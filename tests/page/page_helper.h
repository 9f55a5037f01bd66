#pragma once

#include "document/lessonio.h"
#include "document/projectdocument.h"
#include "media/mcisender.h"
#include "page/pagewindow.h"
#include "session/editorstate.h"
#include "ui/fixedscreen.h"
#include "ui/manualclock.h"
#include "ui/scriptedmodalrunner.h"
#include "ui/scriptedprompter.h"

#include <QEvent>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace pagetest {

using velunar::document::ProjectDocument;

// Records the command strings each media player sends, as "<player> <command>". A "status"
// command is answered with status.
class RecordingSender : public velunar::media::MciSender {
public:
    RecordingSender(int id, QStringList &log) : m_id(id), m_log(log) {}
    int send(const QString &command, QString *reply) override;

    QString status;

private:
    int m_id;
    QStringList &m_log;
};

// The editor state with test seams: scripted prompts and modal windows, a manual clock, a fixed
// 1024×768 screen, and a program folder of its own (so the settings file is the test's).
struct PageFixture {
    PageFixture();
    ~PageFixture();

    velunar::ui::ScriptedPrompter prompter;
    velunar::ui::ScriptedModalRunner runner;
    velunar::ui::ManualClock clock{100000};
    velunar::ui::FixedScreen screen{QSize(1024, 768)};
    velunar::editor::EditorState state;
    QTemporaryDir folder;
    QStringList mediaLog;
    std::vector<std::unique_ptr<RecordingSender>> senders;

    // The project as the test builds it; the first window opened takes it as the open lesson.
    ProjectDocument doc;

    velunar::editor::PageWindow::MediaPlayerFactory playerFactory();
    std::unique_ptr<velunar::editor::PageWindow> openWindow();
    // Takes doc as the open lesson (openWindow() does it when no lesson is open yet).
    void openLesson();
    // The open lesson as a project document, for reading it by path.
    ProjectDocument document() const;
    QByteArray bytes() const;
};

// Document builders. Pages get "顺序"; components get every attribute the editor writes.
void newProject(ProjectDocument &document, const QString &rootBackground = QString());
void addPage(ProjectDocument &document, int page, const QString &background = QString());
void addTextBox(ProjectDocument &document, int page, int number, const QString &text,
                const QRect &geometry = QRect(10, 10, 200, 60),
                const QString &font = QStringLiteral("宋体,18,假,假,假,假"), int alignment = 0,
                bool multiLine = true, qint64 colour = 0);
void addPictureBox(ProjectDocument &document, int page, int number, const QString &file,
                   const QRect &geometry = QRect(50, 50, 100, 80), int border = 0,
                   qint64 background = 16777215, int mode = 1, bool animate = false);
void addVideoBox(ProjectDocument &document, int page, int number, const QString &file,
                 const QRect &geometry = QRect(300, 50, 160, 120));
void addMusicBox(ProjectDocument &document, int page, int number, const QString &file,
                 const QRect &geometry = QRect(500, 50, 32, 32));
void addAnimationBox(ProjectDocument &document, int page, int number, const QString &file,
                     const QRect &geometry = QRect(600, 200, 200, 150));

QString fixturePath(const QString &name);

// The page's board, the surface the components lie on.
QWidget *boardOf(velunar::editor::PageWindow &window);

// One mouse event to widget at a point of it, with its global position, as the window system
// sends it.
void sendMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               const QPoint &local, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A left-button drag from a point of widget through global offsets from there; every event goes
// to the pressed widget, wherever it is now, as the window system delivers it.
void dragBy(QWidget *widget, const QPoint &from, const QList<QPoint> &offsets,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace pagetest
