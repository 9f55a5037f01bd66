/*
 * Builds the ProjectRoutines table for the main window's commands. Each project routine forwards
 * to one ProjectLifecycle shared by all of them. The two settings routines open their dialogs over
 * the view's dialog owner.
 */
#include "shell/lifecyclebridge.h"

#include "document/mainwindowview.h"
#include "document/projectlifecycle.h"
#include "shell/backgroundchooser.h"
#include "shell/optionsdialog.h"

#include <memory>

namespace velunar::editor {

ProjectRoutines projectRoutines(EditorState &state, MainWindowView &view)
{
    ProjectRoutines routines;
    // The routines share one lifecycle object; it lives as long as any of them.
    auto lifecycle = std::make_shared<ProjectLifecycle>(state, view);
    routines.newProject = [lifecycle] { lifecycle->newProject(); };
    routines.openProject = [lifecycle] { lifecycle->openProject(); };
    routines.saveProject = [lifecycle] { lifecycle->saveProject(); };
    routines.saveProjectAs = [lifecycle] { lifecycle->saveProjectAs(); };
    routines.closeProject = [lifecycle] { lifecycle->closeProject(); };
    routines.openProjectFile = [lifecycle](const QString &path) {
        return lifecycle->openProjectFile(path);
    };
    routines.openRecovered = [lifecycle](const QString &file, const QString &path) {
        return lifecycle->openRecovered(file, path);
    };
    routines.saveOperation = [lifecycle] { return lifecycle->saveOperation(); };
    routines.exitSavePrompt = [lifecycle] {
        // The exit path asks with Yes/No/Cancel, so Cancel can stop the exit.
        return lifecycle->savePrompt(ui::Prompter::Buttons::YesNoCancel);
    };
    routines.setOpenPageWindow = [lifecycle](std::function<void()> hook) {
        lifecycle->setOpenPageWindowHook(std::move(hook));
    };
    routines.setStartPreview = [lifecycle](std::function<void()> hook) {
        lifecycle->setStartPreviewHook(std::move(hook));
    };
    // These two capture state and view by reference, so both must outlive every copy of the
    // routines.
    routines.systemOptions = [&state, &view] { runOptionsDialog(state, view.dialogOwner()); };
    routines.defaultBackground = [&state, &view] {
        runDefaultBackgroundChooser(state, view.dialogOwner());
    };
    return routines;
}

} // namespace velunar::editor
