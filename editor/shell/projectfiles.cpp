/*
 * Project-file helpers the shell's commands share. Saving reports its own failure through the
 * prompter, so callers only check the result. Adopting a path updates the state, the caption, the
 * status bar and the system menu together.
 */
#include "shell/projectfiles.h"
#include "ui/filefilter.h"

#include "document/lessonio.h"
#include "document/mainwindowview.h"
#include "session/editorstate.h"
#include "ui/prompter.h"

namespace velunar::editor {

QString projectFileFilter()
{
    return ui::projectFileFilter();
}

QString saveFailedMessage(const QString &path)
{
    return QStringLiteral("保存项目文件到“") + path + QStringLiteral("”失败!");
}

bool saveProjectTo(EditorState &state, const QString &path)
{
    // LessonIO::save decides success; this function adds only the error message.
    if (document::LessonIO::save(state.lesson, path))
        return true;
    state.prompter->inform(saveFailedMessage(path), QString(), ui::Prompter::Icon::Error);
    return false;
}

void adoptProjectPath(EditorState &state, MainWindowView &view, const QString &path)
{
    // The path is set before the view changes, so the caption and status text show the new path.
    state.projectPath = path;
    view.setCaption(QStringLiteral("Velunar - ") + path);
    view.setStatusText(path);
    view.restoreSystemMenu();
}

} // namespace velunar::editor
