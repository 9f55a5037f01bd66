#include "media/mciinterpreter.h"
#include "page/pagewindow.h"
#include "platform/endcleanup.h"
#include "platform/endsignals.h"
#include "shell/application.h"
#include "shell/mainwindow.h"
#include "shell/packagingwindow.h"
#include "shell/pagewindowopener.h"
#include "shell/preview.h"
#include "widgets/videosurface.h"

#include <QApplication>
#include <QFont>

int main(int argc, char *argv[])
{
    // An end signal during start-up removes the run folder made so far; once the event loop
    // runs, it ends the loop and the exit path below removes it.
    velunar::platform::EndCleanup::install();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velunar"));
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
    editor.mainWindow().show();
    editor.mainWindow().activateWindow();
    const velunar::platform::EndSignals endSignals;
    return app.exec();
}
