#include "document/lesson.h"
#include "media/mciinterpreter.h"
#include "page/pagewindow.h"
#include "platform/endcleanup.h"
#include "platform/endsignals.h"
#include "session/pagebackgroundcommand.h"
#include "shell/application.h"
#include "shell/firstpaint.h"
#include "shell/mainwindow.h"
#include "shell/packagingwindow.h"
#include "shell/pagewindowopener.h"
#include "shell/preview.h"
#include "shell/qttranslations.h"
#include "widgets/videosurface.h"

#include <QApplication>
#include <QFont>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    // An end signal during start-up removes the run folder made so far; once the event loop
    // runs, it ends the loop and the exit path below removes it.
    velunar::platform::EndCleanup::install();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velunar"));
    velunar::editor::installQtChineseTranslations(&app);
    // A CJK face first, so Chinese texts use one consistent face instead of per-glyph fallbacks.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("AR PL UMing CN"), font.family()});
    QApplication::setFont(font);
    velunar::widgets::VideoSurface::install(velunar::media::MciInterpreter::instance());
    velunar::editor::Application editor;
    editor.setPageWindowOpener([&editor] {
        velunar::editor::openPageWindow(editor.state(), &editor.mainWindow(), [&editor] {
            editor.dispatcher().run(velunar::editor::Command::SaveProject);
        });
    });
    editor.setPackagingWindowOpener(
        [&editor] { velunar::editor::openPackagingWindow(editor.state(), &editor.mainWindow()); });
    editor.setPreviewStarter([&editor] {
        velunar::editor::previewFromMainWindow(editor.state(), &editor.mainWindow());
    });
    if (!editor.start())
        return 0;
    // Start-up timing (bench_start): report the first paint of the main window and end.
    if (qEnvironmentVariableIsSet("VELUNAR_REPORT_FIRST_PAINT"))
        velunar::editor::FirstPaint::reportAndQuit(editor.mainWindow());
    editor.mainWindow().show();
    editor.mainWindow().activateWindow();
    // What an editor killed or crashed left unsaved, then a project named on the command line
    // (a desktop launcher's %f).
    editor.offerRecovery();
    editor.openFromCommandLine(QApplication::arguments());
    // Process tests of autosave: a change of page 1 every so many milliseconds, each announced
    // on standard output ("edit <n>" after the change), in the project open or a new one.
    QTimer testEdits;
    const int editEveryMs = qEnvironmentVariableIntValue("VELUNAR_TEST_EDIT_EVERY_MS");
    if (editEveryMs > 0) {
        editor.finishStart();
        if (!editor.state().hasProject())
            editor.dispatcher().run(velunar::editor::Command::NewProject);
        QObject::connect(&testEdits, &QTimer::timeout, [&editor] {
            static int edits = 0;
            velunar::editor::EditorState &state = editor.state();
            if (state.lesson.isEmpty() || !state.lesson.page(1))
                return;
            ++edits;
            state.undoStack.push(new velunar::editor::PageBackgroundCommand(
                state.lesson, 1, QStringLiteral("edit-%1").arg(edits), false));
            std::printf("edit %d\n", edits);
            std::fflush(stdout);
        });
        testEdits.start(editEveryMs);
    }
    const velunar::platform::EndSignals endSignals;
    return app.exec();
}
