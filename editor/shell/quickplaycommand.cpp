#include "shell/quickplaycommand.h"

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
        dialog.filter =
            QStringLiteral("常见视频类型(*.asf;*.wmv;*.avi;*.mpeg;*.mpg;*.mov;*.rm;*.rmvb)|"
                           "*.asf;*.wmv;*.avi;*.mpeg;*.mpg;*.mov;*.rm;*.rmvb");
        demonstration.kind = QStringLiteral("视频");
    } else {
        dialog.title = QStringLiteral("请选择矢量动画文件:");
        dialog.filter = QStringLiteral("矢量动画文件(*.swf)|*.swf");
        demonstration.kind = QStringLiteral("动画");
    }
    const QString file = state.prompter->openFile(dialog);
    if (file.isEmpty())
        return;
    demonstration.path = file;
    if (openViewer)
        openViewer();
}

} // namespace velunar::editor
