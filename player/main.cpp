#include "consoleprompter.h"
#include "playerresources.h"
#include "playerstartup.h"
#include "playerwindow.h"

#include "media/mciinterpreter.h"
#include "media/mediaelements.h"
#include "platform/carriedruntime.h"
#include "platform/endcleanup.h"
#include "platform/endsignals.h"
#include "platform/fonts.h"
#include "platform/paths.h"
#include "ui/execmodalrunner.h"
#include "ui/qtprompter.h"
#include "ui/qtscreen.h"
#include "ui/systemclock.h"
#include "widgets/videosurface.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace velunar;

// The run whose files go at exit: also when the program ends through exit() (the display
// connection broke) rather than by returning from main.
player::PlayerStartup *runToClean = nullptr;

void cleanRunAtExit()
{
    if (runToClean)
        runToClean->cleanUp();
}

void printLine(const QString &text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

// A self-test run (VELUNAR_PLAYER_SELFTEST=1) starts as a reader would, builds the window on
// the first page, reports what it placed and ends without waiting for anyone.
void reportSelfTest(const player::PlayerStartup &startup, player::PlayerWindow &window)
{
    const player::PlayerSetup &setup = window.setup();
    if (setup.preview)
        printLine(QStringLiteral("preview: %1 project %2")
                      .arg(window.lesson().name(), setup.projectPath));
    else
        printLine(QStringLiteral("courseware: %1 mode %2 resolution %3 project %4 resources %5")
                      .arg(window.lesson().name(), startup.mode(), startup.resolution(),
                           setup.projectPath, setup.resourceFolder));
    const auto *label = window.findChild<QLabel *>(QStringLiteral("页码标签"));
    printLine(QStringLiteral("page: ") + (label ? label->text() : QString()));
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything is unpacked: a session that ends the player during start-up must not
    // leave the run folder or the unpacked configuration behind.
    platform::EndCleanup::install();
    // From a carried runtime: Qt's plugins come from the runtime only.
    platform::CarriedRuntime::useRuntimePlugins();
    // The player draws with the raster engine and converts video frames itself; it needs no
    // OpenGL. On a desktop whose GL driver cannot make a context (a minimal Debian 12 with the GL
    // libraries but no driver), Qt's GLX integration left videos stuck on their first frame.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lessonview"));
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("AR PL UMing CN"), font.family()});
    QApplication::setFont(font);
    // The carried CJK face is added directly: an older system's font configuration cannot
    // read the folder the runtime's configuration file names relative to itself.
    if (const QString runtime = platform::CarriedRuntime::folder(); !runtime.isEmpty())
        platform::addFontsOfFolder(runtime + QStringLiteral("/fonts"));
    platform::installFontSubstitutions();
    widgets::VideoSurface::install(media::MciInterpreter::instance());

    const bool selfTest = qEnvironmentVariable("VELUNAR_PLAYER_SELFTEST") == QLatin1String("1");
    ui::QtPrompter dialogs;
    player::ConsolePrompter console;
    ui::ExecModalRunner runner;
    ui::SystemClock clock;
    ui::QtScreen screen;
    player::PlayerSeams seams;
    seams.prompter = selfTest ? static_cast<ui::Prompter *>(&console) : &dialogs;
    seams.modalRunner = &runner;
    seams.clock = &clock;
    seams.screen = &screen;
    seams.animationSound = !selfTest;
    // Media that cannot play at all is said once; the page is shown first (and a self-test,
    // which ends without waiting, says it at once).
    media::MciInterpreter::setUnavailableHandler(
        [prompter = seams.prompter, selfTest](const QStringList &missing) {
            const auto tell = [prompter, missing] {
                prompter->inform(media::MediaElements::unavailableMessage(missing), QString(),
                                 ui::Prompter::Icon::Information);
            };
            if (selfTest)
                tell();
            else
                QTimer::singleShot(0, tell);
        });

    player::PlayerStartup startup(seams);
    const std::optional<player::PlayerSetup> setup =
        startup.prepare(app.arguments().mid(1), platform::executablePath());
    if (!setup)
        return startup.cancelled() ? 0 : 1;
    runToClean = &startup;
    std::atexit(cleanRunAtExit);

    int code = 0;
    {
        player::PlayerWindow window(*setup, seams);
        player::installAttachedResources(window);
        window.start();
        // Page 1 is built with what it needs; the other pages' files follow behind.
        startup.unpackBehind(window.lesson());
        if (selfTest) {
            reportSelfTest(startup, window);
        } else {
            const platform::EndSignals endSignals;
            window.showFullScreen();
            window.activateWindow();
            code = app.exec();
        }
    }
    // The window has stopped its music; now the run's files can go.
    startup.cleanUp();
    runToClean = nullptr;
    return code;
}
