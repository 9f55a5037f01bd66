#pragma once

#include "platform/endcleanup.h"
#include "session/editorstate.h"
#include "shell/commanddispatcher.h"
#include "shell/lifecyclebridge.h"
#include "shell/quickplaycommand.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace velunar::editor {

class MainWindow;
class Autosave;
class FolderMemoryPrompter;
class InstallJob;
class VersionCheck;

// The editor application: owns the editor state, the seams and the main window, runs the
// start-up sequence, wires the command table and runs the exit sequence.
class Application : public QObject {
    Q_OBJECT
public:
    struct Seams {
        ui::Prompter *prompter = nullptr;
        ui::ModalRunner *modalRunner = nullptr;
        ui::Clock *clock = nullptr;
        ui::Screen *screen = nullptr;
    };

    // Production seams: Qt dialogs, modal exec, the system clock and the primary screen.
    Application();
    // Seams given by the caller (tests); they must outlive the application.
    explicit Application(const Seams &seams);
    ~Application() override;

    // The start-up sequence. False when the screen is too small: the message has been shown and
    // the program ends with exit code 0.
    bool start();
    // Whether start() leaves what the main window's first paint does not need (the font
    // substitutions, the background jobs, the run temp folder, clearing what ended runs left,
    // autosave) until the window has painted, so it shows sooner. The production editor does;
    // with seams (tests) start() does everything at once unless this is set. Any command asked
    // for before then finishes the start first.
    void setDeferredStart(bool deferred) { m_deferredStart = deferred; }
    // The deferred part of the start-up sequence; harmless when repeated.
    void finishStart();

    EditorState &state() { return m_state; }
    MainWindow &mainWindow() { return *m_window; }
    CommandDispatcher &dispatcher() { return m_dispatcher; }
    const Demonstration &demonstration() const { return m_demonstration; }

    // How the Exit command ends the program (default: leave the event loop with the code).
    void setQuitFunction(std::function<void(int)> quit) { m_quit = std::move(quit); }
    // The windows later parts of the editor provide; until one is installed its command ends
    // where the window would open.
    void setPackagingWindowOpener(std::function<void()> open)
    {
        m_openPackagingWindow = std::move(open);
    }
    void setResourceViewerOpener(std::function<void()> open)
    {
        m_openResourceViewer = std::move(open);
    }
    // The page window serves the Edit command and the project option "1" after New and Open;
    // the preview serves the Preview command and the project option "2".
    void setPageWindowOpener(std::function<void()> open);
    void setPreviewStarter(std::function<void()> start);
    void setMusicCommand(std::function<void()> toggle);

    // How the help window opens the maker's web site (default: the desktop's browser).
    void setWebSiteOpener(std::function<void(const QString &)> open)
    {
        m_openWebSite = std::move(open);
    }

    // The exit sequence's first step: ask to save a modified project. False: stay running.
    bool confirmExit();
    // The rest of it: release the project, remove the run temp folder and the player copy.
    // Harmless when repeated.
    void releaseAndClean();
    void exitCommand();

    // After start-up: offers each recovery file that an editor killed or crashed left behind
    // ("恢复" opens it as modified under its own path, "放弃" removes it; leaving the question
    // keeps it for the next start).
    void offerRecovery();
    // Opens a project file named without the dialog (command line, recent list, a drop), after
    // the save prompt. False when nothing was opened.
    bool openProjectFile(const QString &path);
    // After start-up and the recovery offer: opens the project the program's command line names
    // (its first argument, as a desktop launcher's %f gives it), unless a recovered project is
    // open already. A missing or unreadable file gets the message Open gives.
    void openFromCommandLine(const QStringList &arguments);
    Autosave &autosave() { return *m_autosave; }

    // Whether start() runs the installation job and the version check (default: yes). Tests of
    // other parts of the shell switch them off.
    void setBackgroundJobsEnabled(bool enabled) { m_backgroundJobsEnabled = enabled; }
    VersionCheck *versionCheck() const { return m_versionCheck; }

private:
    void init();
    void startBackgroundJobs();
    void wireCommands();
    // The Undo and Redo items follow the project's undo stack.
    void connectHistory();
    void openHelp();
    void openAbout();

    std::unique_ptr<ui::Prompter> m_ownPrompter;
    // Wraps the prompter in use: file dialogs start in the folder last used for their kind.
    std::unique_ptr<FolderMemoryPrompter> m_folderPrompter;
    std::unique_ptr<ui::ModalRunner> m_ownRunner;
    std::unique_ptr<ui::Clock> m_ownClock;
    std::unique_ptr<ui::Screen> m_ownScreen;
    EditorState m_state;
    std::unique_ptr<MainWindow> m_window;
    CommandDispatcher m_dispatcher;
    ProjectRoutines m_project;
    Demonstration m_demonstration;
    std::function<void(int)> m_quit;
    std::function<void()> m_openPackagingWindow;
    std::function<void()> m_openResourceViewer;
    std::function<void(const QString &)> m_openWebSite;
    bool m_backgroundJobsEnabled = true;
    bool m_deferredStart = false;
    bool m_startFinished = false;
    platform::EndCleanup m_runFolderOnEnd;  // the run temp folder, if a signal ends start-up
    Autosave *m_autosave = nullptr;         // child of this object
    bool m_exitConfirmed = false;           // the user settled the unsaved changes on exit
    InstallJob *m_installJob = nullptr;     // child of this object
    VersionCheck *m_versionCheck = nullptr; // child of this object
};

} // namespace velunar::editor
