/*
 * Asks for a video or a vector-animation file and records the chosen kind and path in the
 * demonstration. It opens the viewer only after a file has been chosen.
 */
#include "shell/quickplaycommand.h"
#include "ui/filefilter.h"

#include "document/mainwindowview.h"
#include "session/editorstate.h"
#include "ui/prompter.h"

namespace velunar::editor {

void runQuickPlayCommand(QuickPlayKind kind, EditorState &state, MainWindowView &view,
                         Demonstration &demonstration, const std::function<void()> &openViewer)
{
    ui::Prompter::FileDialog dialog;
    dialog.owner = view.dialogOwner();
    if (kind == QuickPlayKind::Video) {
        dialog.title = QStringLiteral("请选择视频文件:");
        dialog.filter = ui::videoFileFilter();
        // The kind is recorded before the dialog opens, so cancelling leaves the new kind with the
        // old path.
        demonstration.kind = QStringLiteral("视频");
    } else {
        dialog.title = QStringLiteral("请选择矢量动画文件:");
        dialog.filter = ui::animationFileFilter();
        demonstration.kind = QStringLiteral("动画");
    }
    const QString file = state.prompter->openFile(dialog);
    // An empty name means the dialog was cancelled. The path stays as it was and no viewer opens.
    if (file.isEmpty())
        return;
    demonstration.path = file;
    if (openViewer)
        openViewer();
}

} // namespace velunar::editor
