/*
 * Runs the Package command, with each step able to end it. It refuses without a project. A new
 * project that has never been written must first be saved to a file the author chooses, and that
 * file becomes the project path. Pending edits are offered for saving. Only then does it call the
 * given routine that opens the packaging window.
 */
#include "shell/packagecommand.h"

#include "document/mainwindowview.h"
#include "session/editorstate.h"
#include "shell/projectfiles.h"
#include "ui/prompter.h"

#include <QFileInfo>

namespace velunar::editor {

namespace {

using Prompter = ui::Prompter;

// A Yes/No question owned by the main window's dialog owner, with an empty title.
Prompter::Answer askYesNo(EditorState &state, MainWindowView &view, const QString &text)
{
    return state.prompter->message(
        {text, QString(), Prompter::Icon::Question, Prompter::Buttons::YesNo, view.dialogOwner()});
}

} // namespace

void runPackageCommand(EditorState &state, MainWindowView &view,
                       const std::function<void()> &openPackagingWindow)
{
    Prompter &prompter = *state.prompter;
    if (!state.hasProject()) {
        prompter.inform(QStringLiteral("请先打开一个课件项目!"), QString(),
                        Prompter::Icon::Information);
        return;
    }
    if (!QFileInfo(state.projectPath).isFile()) {
        // Anything but Yes ends the command: a project with no file on disk is never packaged.
        if (askYesNo(state, view, QStringLiteral("当前新建项目尚未保存,确定要保存当前项目吗?")) !=
            Prompter::Answer::Yes)
            return;
        Prompter::FileDialog dialog;
        dialog.title = QStringLiteral("保存项目:");
        dialog.filter = projectFileFilter();
        dialog.defaultExtension = QStringLiteral("epm");
        dialog.owner = view.dialogOwner();
        const QString file = prompter.saveFile(dialog);
        // An empty name means the save dialog was cancelled.
        if (file.isEmpty())
            return;
        // saveProjectTo has already shown the failure message.
        if (!saveProjectTo(state, file))
            return;
        // The document now matches the file, so the undo stack is marked clean before the new path
        // is adopted.
        state.undoStack.setClean();
        adoptProjectPath(state, view, file);
    }
    if (state.isModified()) {
        // No still goes on to packaging, with the file as last saved. A failed save stops the
        // command.
        if (askYesNo(state, view, QStringLiteral("当前项目已被编辑,要保存当前项目吗?")) ==
            Prompter::Answer::Yes) {
            if (!saveProjectTo(state, state.projectPath))
                return;
            state.undoStack.setClean();
        }
    }
    // With an empty routine the command ends after the saving steps.
    if (openPackagingWindow)
        openPackagingWindow();
}

} // namespace velunar::editor
