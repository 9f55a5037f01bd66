/*
 * Sets up the shell tests' fixtures: ScratchFolders makes a fresh folder tree, points the process
 * environment and the program-folder override into it, and EditorFixture hands the scripted
 * prompter, modal runner, clock and screen to a new Application. Members are built in declaration
 * order, so folders is redirected before any seam exists, and m_app is created in the constructor
 * body after all of them. markModified pushes one undoable background change so the state reports
 * unsaved work.
 */
#include "shellfixture_helper.h"

#include "session/pagebackgroundcommand.h"
#include "shell/platformbridge.h"

#include <QDir>
#include <QTest>

namespace velunar::shelltest {

ScratchFolders::ScratchFolders()
{
    // The program folder is created before the override points at it, so code that looks there
    // finds an existing folder.
    QDir().mkpath(programFolder());
    for (const char *name : {"tmp", "config", "data", "cache", "desktop", "home/Desktop"})
        QDir().mkpath(m_dir.path() + QLatin1Char('/') + QLatin1String(name));
    // qputenv changes the whole test process's environment; the destructor resets only the
    // program-folder override.
    qputenv("HOME", (m_dir.path() + QStringLiteral("/home")).toLocal8Bit());
    qputenv("TMPDIR", (m_dir.path() + QStringLiteral("/tmp")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (m_dir.path() + QStringLiteral("/cache")).toLocal8Bit());
    editor::shellplatform::setProgramFolderOverride(programFolder());
}

ScratchFolders::~ScratchFolders()
{
    editor::shellplatform::setProgramFolderOverride(QString());
}

EditorFixture::EditorFixture(QSize screenSize) : screen(screenSize)
{
    m_app = std::make_unique<editor::Application>(
        editor::Application::Seams{&prompter, &runner, &clock, &screen});
    // Exit then records its code in exitCode instead of ending the test process.
    m_app->setQuitFunction([this](int code) { exitCode = code; });
    // The installation job and the version check have tests of their own; a test that wants
    // them switches them on before start().
    m_app->setBackgroundJobsEnabled(false);
    m_app->setWebSiteOpener([](const QString &) {});
    m_app->setPackagingWindowOpener([this] { ++packagingOpened; });
    m_app->setResourceViewerOpener([this] { ++viewerOpened; });
}

bool EditorFixture::start()
{
    if (!m_app->start())
        return false;
    // A refused start-up returns before any window is shown.
    window().move(100, 80);
    window().show();
    QApplication::setActiveWindow(&window());
    // The result is whether the window actually became active, not just shown.
    return QTest::qWaitForWindowActive(&window());
}

void markModified(editor::EditorState &state)
{
    // Only an empty state gets a one-page lesson, so the command always has a page 1 to change.
    if (state.lesson.isEmpty()) {
        state.lesson = document::Lesson(QStringLiteral("lesson"));
        state.lesson.appendPage(document::LessonPage(1, QStringLiteral("#背景1")));
    }
    // The value follows the undo index: at index 3 it is "#背景4", and at index 12 it wraps back to
    // "#背景1".
    state.undoStack.push(new editor::PageBackgroundCommand(
        state.lesson, 1, QStringLiteral("#背景%1").arg(state.undoStack.index() % 12 + 1), false));
}

QString EditorFixture::runTempFolder() const
{
    // The folder is derived from the state's current run name, so it is only meaningful after
    // start().
    return editor::shellplatform::privateTempFolder() + QLatin1Char('/') +
           m_app->state().runTempFolderName;
}

} // namespace velunar::shelltest
