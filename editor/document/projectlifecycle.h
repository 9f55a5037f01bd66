#pragma once

#include "ui/prompter.h"

#include <QMetaObject>
#include <QString>

#include <functional>

namespace velunar::editor {

struct EditorState;
class MainWindowView;

// The project commands of the main window (New, Open, Save, Save As, Close) and the state they
// keep: which project is open and its path, mirrored in the window's caption and status bar. The
// caption starts with "*" while the project has unsaved changes (its undo stack is away from the
// clean state).
class ProjectLifecycle {
public:
    ProjectLifecycle(EditorState &state, MainWindowView &view);
    ~ProjectLifecycle();
    ProjectLifecycle(const ProjectLifecycle &) = delete;
    ProjectLifecycle &operator=(const ProjectLifecycle &) = delete;

    // Commands.
    void newProject();
    void openProject();
    void saveProject(); // the Save command
    void saveProjectAs();
    void closeProject();
    // Opens a project file named without the dialog (a recent project, a file dropped on the
    // main window, the command line): the save prompt, then as Open does. A file that cannot be
    // read is reported and leaves the open project as it was. False when nothing was opened.
    bool openProjectFile(const QString &path);
    // Opens the lesson of a recovery file as modified, under the path it was autosaved for
    // (a project file, or the bare name of a new project). False when nothing was opened.
    bool openRecovered(const QString &recoveryFile, const QString &originalPath);

    // The Save operation: saves to the project's file, or asks for one when the project has never
    // been saved. False means the calling command stops: the save failed, or the save dialog was
    // cancelled (nothing was saved, so New, Open, Close and Exit must not go on and discard it).
    bool saveOperation();

    // Asks whether to save when the dirty flag is set, and saves on Yes. False means the calling
    // command stops: the save failed or its dialog was cancelled, or the user left the question
    // (Cancel where there is one, Esc, or the box's close button).
    bool savePrompt(ui::Prompter::Buttons buttons = ui::Prompter::Buttons::YesNo);

    // Makes path the open project's file and shows it in the caption and the status bar.
    void adoptPath(const QString &path);

    // True when a file exists at the current project path (a new project's bare name never
    // names a file).
    bool hasBeenSaved() const;

    // What the project option starts after New and Open. The page window and the preview are
    // installed here by the application; until then the hooks do nothing.
    void setOpenPageWindowHook(std::function<void()> hook);
    void setStartPreviewHook(std::function<void()> hook);

private:
    void showInWindow(const QString &caption, const QString &status);
    // The caption with "*" in front while the project is modified.
    void updateCaption();
    // A project now open, unmodified, with no steps to undo.
    void startHistory();
    void applyProjectOption();
    // Loads and adopts path; false (reported) when it cannot be read.
    bool loadAndAdopt(const QString &path);
    bool saveTo(const QString &path);
    QString askSavePath(const QString &title);
    ui::Prompter::Answer tell(const QString &text, ui::Prompter::Icon icon,
                              ui::Prompter::Buttons buttons = ui::Prompter::Buttons::Ok);

    EditorState &m_state;
    MainWindowView &m_view;
    QString m_openFolder; // initial folder of the open dialog, set on first use
    QMetaObject::Connection m_cleanChanged;
    std::function<void()> m_openPageWindow;
    std::function<void()> m_startPreview;
};

} // namespace velunar::editor
