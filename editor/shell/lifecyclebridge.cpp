#include "shell/lifecyclebridge.h"

#include "shell/editorstate.h"
#include "shell/mainwindowview.h"
#include "shell/projectfiles.h"
#include "ui/prompter.h"

#include <QFileInfo>

#include <memory>

#if __has_include("document/projectlifecycle.h")
#include "document/projectlifecycle.h"
#define VELUNAR_HAS_LIFECYCLE 1
#endif
#if __has_include("shell/optionsdialog.h")
#include "shell/optionsdialog.h"
#define VELUNAR_HAS_OPTIONS 1
#endif
#if __has_include("shell/backgroundchooser.h")
#include "shell/backgroundchooser.h"
#define VELUNAR_HAS_CHOOSER 1
#endif

namespace velunar::editor {

namespace {

using Prompter = ui::Prompter;

#ifndef VELUNAR_HAS_LIFECYCLE
// Saves to the current project path, or asks for a file when the project has never been saved.
bool localSaveOperation(EditorState &state, MainWindowView &view)
{
    Prompter &prompter = *state.prompter;
    const auto saved = [&] {
        prompter.inform(QStringLiteral("项目文件保存成功!"), QString(),
                        Prompter::Icon::Information);
        state.dirty = false;
    };
    if (QFileInfo(state.projectPath).isFile()) {
        if (!saveProjectTo(state, state.projectPath))
            return false;
        saved();
        return true;
    }
    Prompter::FileDialog dialog;
    dialog.title = QStringLiteral("保存项目:");
    dialog.filter = projectFileFilter();
    dialog.defaultExtension = QStringLiteral("epm");
    dialog.owner = view.dialogOwner();
    const QString file = prompter.saveFile(dialog);
    if (file.isEmpty())
        return true;
    if (!saveProjectTo(state, file))
        return false;
    saved();
    adoptProjectPath(state, view, file);
    return true;
}

bool localExitSavePrompt(EditorState &state, MainWindowView &view)
{
    if (!state.dirty)
        return true;
    const Prompter::Answer answer = state.prompter->message(
        {QStringLiteral("当前项目已被编辑,要保存当前项目吗?"), QString(), Prompter::Icon::Question,
         Prompter::Buttons::YesNoCancel, view.dialogOwner()});
    if (answer == Prompter::Answer::Cancel)
        return false;
    if (answer == Prompter::Answer::Yes)
        return localSaveOperation(state, view);
    return true;
}
#endif

} // namespace

ProjectRoutines projectRoutines(EditorState &state, MainWindowView &view)
{
    ProjectRoutines routines;
#ifdef VELUNAR_HAS_LIFECYCLE
    auto lifecycle = std::make_shared<ProjectLifecycle>(state, view);
    routines.newProject = [lifecycle] { lifecycle->newProject(); };
    routines.openProject = [lifecycle] { lifecycle->openProject(); };
    routines.saveProject = [lifecycle] { lifecycle->saveProject(); };
    routines.saveProjectAs = [lifecycle] { lifecycle->saveProjectAs(); };
    routines.closeProject = [lifecycle] { lifecycle->closeProject(); };
    routines.saveOperation = [lifecycle] { return lifecycle->saveOperation(); };
    routines.exitSavePrompt = [lifecycle] {
        return lifecycle->savePrompt(Prompter::Buttons::YesNoCancel);
    };
    routines.setOpenPageWindow = [lifecycle](std::function<void()> hook) {
        lifecycle->setOpenPageWindowHook(std::move(hook));
    };
    routines.setStartPreview = [lifecycle](std::function<void()> hook) {
        lifecycle->setStartPreviewHook(std::move(hook));
    };
#else
    routines.saveOperation = [&state, &view] { return localSaveOperation(state, view); };
    routines.saveProject = [&state, &view] { localSaveOperation(state, view); };
    routines.exitSavePrompt = [&state, &view] { return localExitSavePrompt(state, view); };
#endif
#ifdef VELUNAR_HAS_OPTIONS
    routines.systemOptions = [&state, &view] { runOptionsDialog(state, view.dialogOwner()); };
#endif
#ifdef VELUNAR_HAS_CHOOSER
    routines.defaultBackground = [&state, &view] {
        runDefaultBackgroundChooser(state, view.dialogOwner());
    };
#endif
    return routines;
}

} // namespace velunar::editor
