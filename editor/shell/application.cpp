/*
 * Builds the editor's state, main window and command table, and runs start-up and exit. The
 * constructors fill the state's seams (the prompter wrapped in a FolderMemoryPrompter, the modal
 * runner, the clock and the screen), and init() then creates the window, the project routines and
 * the autosave and connects the window's signals to the dispatcher. start() checks the screen size
 * and either finishes the start at once or leaves finishStart() to the window's first paint. Each
 * window signal calls finishStart() first, and its m_startFinished flag makes the deferred work
 * run once. Exit runs confirmExit() and then releaseAndClean(), through the Exit command, the
 * close guard or the version check's endProcess; the destructor runs releaseAndClean() alone.
 */
#include "shell/application.h"

#include "carried/carriedfiles.h"
#include "document/autosave.h"
#include "document/recentprojects.h"
#include "platform/runowner.h"
#include "platform/shortpath.h"
#include "shell/aboutwindow.h"
#include "shell/firstpaint.h"
#include "shell/foldermemoryprompter.h"
#include "shell/helpwindow.h"
#include "shell/installjob.h"
#include "shell/mainwindow.h"
#include "shell/mediawiring.h"
#include "shell/packagecommand.h"
#include "shell/platformbridge.h"
#include "shell/runfolders.h"
#include "shell/versioncheck.h"
#include "shell/webexportwindow.h"
#include "ui/execmodalrunner.h"
#include "ui/qtprompter.h"
#include "ui/qtscreen.h"
#include "ui/systemclock.h"
#include "version.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>

namespace velunar::editor {

namespace {

// Shown by start() when either side of the screen is below 800×600.
QString screenTooSmallMessage()
{
    return QStringLiteral("《Velunar》要求屏幕分辩率至少为800×600，请重新调整你的屏幕设置。");
}

} // namespace

// Production set-up: the application owns every seam, and m_deferredStart starts true, so the work
// the first paint does not need waits for finishStart().
Application::Application()
    : m_ownPrompter(std::make_unique<ui::QtPrompter>()),
      m_ownRunner(std::make_unique<ui::ExecModalRunner>()),
      m_ownClock(std::make_unique<ui::SystemClock>()),
      m_ownScreen(std::make_unique<ui::QtScreen>()), m_dispatcher(m_state), m_deferredStart(true)
{
    // The state sees the folder-memory wrapper, never m_ownPrompter directly. The wrapper holds a
    // reference to m_ownPrompter and is declared after it, so it is destroyed first.
    m_folderPrompter = std::make_unique<FolderMemoryPrompter>(*m_ownPrompter);
    m_state.prompter = m_folderPrompter.get();
    m_state.modalRunner = m_ownRunner.get();
    m_state.clock = m_ownClock.get();
    m_state.screen = m_ownScreen.get();
    init();
}

// Test set-up: the seams are only borrowed. Without a prompter in them, m_folderPrompter and
// m_state.prompter stay null.
Application::Application(const Seams &seams) : m_dispatcher(m_state)
{
    if (seams.prompter)
        m_folderPrompter = std::make_unique<FolderMemoryPrompter>(*seams.prompter);
    m_state.prompter = m_folderPrompter.get();
    m_state.modalRunner = seams.modalRunner;
    m_state.clock = seams.clock;
    m_state.screen = seams.screen;
    init();
}

Application::~Application()
{
    // The window is being destroyed: clean up again (each step is harmless when done).
    releaseAndClean();
}

void Application::init()
{
    // Only immediate mode installs the font substitutions here. The seams constructor always gets
    // here with m_deferredStart false, because setDeferredStart() can only be called after
    // construction.
    if (!m_deferredStart)
        shellplatform::installFontSubstitutions();
    // Defaults that setQuitFunction() and setWebSiteOpener() may replace later.
    m_quit = [](int code) { QCoreApplication::exit(code); };
    m_openWebSite = [](const QString &address) { shellplatform::openWithDesktop(address); };
    m_window = std::make_unique<MainWindow>();
    // The project's routine table. Several of its members are checked for emptiness before they
    // are called below.
    m_project = projectRoutines(m_state, *m_window);
    // Parented to this object, so Qt deletes it together with the Application.
    m_autosave = new Autosave(m_state, RecoveryFiles(), this);
    wireCommands();
    installMediaCommands(*this);
    connectHistory();
    // Every window request finishes a deferred start before it acts, so a command given before the
    // first paint still finds the temp folder and autosave running.
    connect(m_window.get(), &MainWindow::commandRequested, this, [this](Command command) {
        finishStart();
        m_dispatcher.run(command);
    });
    connect(m_window.get(), &MainWindow::sideMenuClicked, this, [this](int group, int item) {
        finishStart();
        m_dispatcher.runSideMenu(group, item);
    });
    connect(m_window.get(), &MainWindow::projectFileRequested, this, [this](const QString &path) {
        finishStart();
        openProjectFile(path);
    });
    // Returning false keeps the window open. Cleanup runs only after the user has settled the
    // unsaved changes.
    m_window->setCloseGuard([this] {
        if (!confirmExit())
            return false;
        releaseAndClean();
        return true;
    });
}

void Application::connectHistory()
{
    QUndoStack &stack = m_state.undoStack;
    // Rewrites the Undo and Redo texts and enabled states from the stack. An action the window
    // does not have is skipped.
    const auto update = [this] {
        const QUndoStack &history = m_state.undoStack;
        if (QAction *undo = m_window->action(Command::Undo)) {
            undo->setText(historyItemText(commandInfo(Command::Undo).menuText, history.undoText()));
            undo->setEnabled(history.canUndo());
        }
        if (QAction *redo = m_window->action(Command::Redo)) {
            redo->setText(historyItemText(commandInfo(Command::Redo).menuText, history.redoText()));
            redo->setEnabled(history.canRedo());
        }
    };
    connect(&stack, &QUndoStack::indexChanged, this, update);
    connect(&stack, &QUndoStack::cleanChanged, this, update);
    // Run once now so the items are right before the stack first changes.
    update();
}

void Application::wireCommands()
{
    CommandDispatcher &d = m_dispatcher;
    d.setRoutine(Command::NewProject, m_project.newProject);
    d.setRoutine(Command::OpenProject, m_project.openProject);
    d.setRoutine(Command::SaveProject, m_project.saveProject);
    d.setRoutine(Command::SaveProjectAs, m_project.saveProjectAs);
    d.setRoutine(Command::CloseProject, m_project.closeProject);
    d.setRoutine(Command::SystemOptions, m_project.systemOptions);
    d.setRoutine(Command::DefaultBackground, m_project.defaultBackground);
    // These lambdas read members such as m_openPackagingWindow only when the command runs, so
    // setters called after wiring still take effect.
    d.setRoutine(Command::Exit, [this] { exitCommand(); });
    d.setRoutine(Command::PlayVideo, [this] {
        runQuickPlayCommand(QuickPlayKind::Video, m_state, *m_window, m_demonstration,
                            m_openResourceViewer);
    });
    d.setRoutine(Command::PlayFlash, [this] {
        runQuickPlayCommand(QuickPlayKind::Flash, m_state, *m_window, m_demonstration,
                            m_openResourceViewer);
    });
    d.setRoutine(Command::Package,
                 [this] { runPackageCommand(m_state, *m_window, m_openPackagingWindow); });
    d.setRoutine(Command::PublishWeb, [this] { openWebExportWindow(m_state, m_window.get()); });
    d.setRoutine(Command::Undo, [this] { m_state.undoStack.undo(); });
    d.setRoutine(Command::Redo, [this] { m_state.undoStack.redo(); });
    d.setRoutine(Command::Help, [this] { openHelp(); });
    d.setRoutine(Command::About, [this] { openAbout(); });
    // Edit, Preview and Music are installed by setPageWindowOpener(), setPreviewStarter() and
    // setMusicCommand(); until then they end after their checks.
}

void Application::setPageWindowOpener(std::function<void()> open)
{
    // Copied into the dispatcher before being moved into the project routines. Moving it first
    // would leave the Edit command with an empty function.
    m_dispatcher.setRoutine(Command::Edit, open);
    if (m_project.setOpenPageWindow)
        m_project.setOpenPageWindow(std::move(open));
}

void Application::setPreviewStarter(std::function<void()> start)
{
    // Same order as setPageWindowOpener(): copy first, then move.
    m_dispatcher.setRoutine(Command::Preview, start);
    if (m_project.setStartPreview)
        m_project.setStartPreview(std::move(start));
}

void Application::setMusicCommand(std::function<void()> toggle)
{
    m_dispatcher.setRoutine(Command::Music, std::move(toggle));
}

bool Application::start()
{
    m_state.version = versionText();
    m_state.productId = QStringLiteral("velunarapp");
    m_window->setVersionText(m_state.version);

    // In deferred mode finishStart() starts the jobs instead.
    if (m_backgroundJobsEnabled && !m_deferredStart)
        startBackgroundJobs();

    // Without a screen seam the size is QSize(), which is -1×-1, so the check below fails. For
    // example 1024×768 passes, while 800×599 fails on the height.
    const QSize screen = m_state.screen ? m_state.screen->size() : QSize();
    if (screen.width() < 800 || screen.height() < 600) {
        m_state.prompter->inform(screenTooSmallMessage(), QStringLiteral("提示"),
                                 ui::Prompter::Icon::Information);
        // Returns before any project state or welcome picture is set up.
        return false;
    }

    m_state.newProjectCounter = 0;
    m_window->setWelcomePicture(shellplatform::builtinBackground(5));
    m_window->restoreSystemMenu();
    m_window->recentProjectsChanged();
    // In deferred mode the start is finished by FirstPaint's callback, or earlier by any window
    // signal. Because finishStart() checks its flag, whichever comes first does the work.
    if (m_deferredStart)
        new FirstPaint(*m_window, [this] { finishStart(); });
    else
        finishStart();
    return true;
}

void Application::finishStart()
{
    if (m_startFinished)
        return;
    // The flag is set before the work, so a call made during the steps below returns at once.
    m_startFinished = true;
    if (m_deferredStart) {
        shellplatform::installFontSubstitutions();
        if (m_backgroundJobsEnabled)
            startBackgroundJobs();
    }
    ensureItemFolder();
    // What killed or crashed editors and players left in the private temporary folder.
    platform::removeEndedRuns();
    {
        // The hold covers both the creation of the run temp folder and its handover to
        // m_runFolderOnEnd as one step.
        const platform::EndCleanup::Hold hold;
        m_state.runTempFolderName = makeRunTempFolder();
        m_runFolderOnEnd.reset(runTempFolderPath(m_state.runTempFolderName));
    }
    // Autosave starts last, after the run temp folder exists.
    m_autosave->start();
}

void Application::offerRecovery()
{
    // Recovery needs a finished start (autosave running, its own recovery file known), but only
    // when there is something to offer.
    if (!m_autosave->files().leftBehind().isEmpty())
        finishStart();
    for (const RecoveryFiles::Entry &entry : m_autosave->files().leftBehind()) {
        // Absolute paths are shown with native separators, and relative ones as they are stored.
        const QString name = QFileInfo(entry.originalPath).isAbsolute()
                                 ? QDir::toNativeSeparators(entry.originalPath)
                                 : entry.originalPath;
        ui::Prompter::Message question;
        question.text =
            QStringLiteral("上次编辑器未正常退出，项目“%1”有自动保存的修改（%2）。\n"
                           "要恢复这些修改吗？")
                .arg(name, entry.written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        question.title = QStringLiteral("恢复项目");
        question.icon = ui::Prompter::Icon::Question;
        question.buttons = ui::Prompter::Buttons::YesNo;
        question.owner = m_window.get();
        question.escapeCancels = true;
        question.buttonTexts = {QStringLiteral("恢复"), QStringLiteral("放弃")};
        const ui::Prompter::Answer answer = m_state.prompter->message(question);
        // "放弃" deletes the left-behind file at once.
        if (answer == ui::Prompter::Answer::No) {
            RecoveryFiles::remove(entry);
            continue;
        }
        // Any answer other than Yes, such as Escape, keeps the file for the next start. The same
        // holds when no recovery routine is installed or opening fails.
        if (answer != ui::Prompter::Answer::Yes || !m_project.openRecovered)
            continue;
        if (!m_project.openRecovered(entry.projectFile, entry.originalPath))
            continue;
        // The recovered changes are this editor's own now: written to its recovery file before
        // the old one goes, so a second crash still finds them.
        if (m_autosave->writeNow() && entry.projectFile != m_autosave->files().ownProjectFile())
            RecoveryFiles::remove(entry);
    }
}

bool Application::openProjectFile(const QString &path)
{
    finishStart();
    // False when no open routine is installed.
    return m_project.openProjectFile && m_project.openProjectFile(path);
}

void Application::openFromCommandLine(const QStringList &arguments)
{
    // The first argument is the program, so the file is at index 1. A project that is already
    // open, such as a recovered one, takes precedence.
    if (arguments.size() > 1 && !arguments.at(1).isEmpty() && !m_state.hasProject())
        openProjectFile(arguments.at(1));
}

void Application::startBackgroundJobs()
{
    // The updater program and the icon are passed as functions, so they are fetched only when the
    // job asks for them.
    InstallJob::Inputs install = InstallJob::Inputs::forThisEditor(m_state);
    install.updaterProgram = [] { return carriedUpdater(); };
    install.icon = [] { return carriedIcon(); };
    m_installJob = new InstallJob(install, this);
    m_installJob->start();

    VersionCheck::Hooks hooks;
    hooks.prompter = m_state.prompter;
    // Unsaved work is offered for saving before the editor makes way for the updater.
    hooks.saveChangesBeforeEnd = [this] { return confirmExit(); };
    // Runs the same cleanup as Exit, then quits with the code the version check gives. Any save
    // answer given through saveChangesBeforeEnd has already set m_exitConfirmed.
    hooks.endProcess = [this](int code) {
        releaseAndClean();
        m_window->hide();
        if (m_quit)
            m_quit(code);
    };
    // Looked up by object name. findChild gives null when the window has no such label.
    auto *label = m_window->findChild<QLabel *>(QStringLiteral("透明标签5"));
    m_versionCheck =
        new VersionCheck(label, VersionCheck::Inputs::forThisEditor(m_state), hooks, this);
    m_versionCheck->start();
}

bool Application::confirmExit()
{
    // A missing save prompt counts as confirmed. The result is stored because releaseAndClean()
    // uses it to decide between discarding and keeping the recovery file.
    m_exitConfirmed = !m_project.exitSavePrompt || m_project.exitSavePrompt();
    return m_exitConfirmed;
}

void Application::releaseAndClean()
{
    // Unsaved changes the user has not given up on (the program ends without the exit question,
    // on a signal) stay in the recovery file; otherwise the file goes with the project.
    if (m_exitConfirmed || !m_state.isModified())
        m_autosave->discard();
    else
        m_autosave->writeNow();
    m_autosave->stop();
    m_state.undoStack.clear();
    m_state.lesson = document::Lesson();
    removeRunTempFolder(m_state.runTempFolderName);
    // The folder is already gone, so the on-end cleanup has nothing left to remove.
    m_runFolderOnEnd.reset();
    removePlayerCopy();
    platform::removeShortPathLinks();
}

// The same sequence as the close guard, plus hiding the window and leaving with code 0.
void Application::exitCommand()
{
    if (!confirmExit())
        return;
    releaseAndClean();
    m_window->hide();
    if (m_quit)
        m_quit(0);
}

void Application::openHelp()
{
    // Run through the modal-runner seam so tests can replace the modal loop.
    HelpWindow help(m_openWebSite, m_window.get());
    m_state.modalRunner->run(help);
}

void Application::openAbout()
{
    AboutWindow about(m_window.get());
    m_state.modalRunner->run(about);
}

} // namespace velunar::editor
