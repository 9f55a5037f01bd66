#pragma once

#include <QString>

namespace velunar::editor {

struct EditorState;
class MainWindowView;

// Filter of the project file dialogs `打开对话框` and `保存对话框`.
QString projectFileFilter();
// The message of a failed project save.
QString saveFailedMessage(const QString &path);
// Saves the document to the path; on failure shows the failure message (error icon).
bool saveProjectTo(EditorState &state, const QString &path);
// Takes the path as the current project path and shows it in the caption and the status bar.
void adoptProjectPath(EditorState &state, MainWindowView &view, const QString &path);

} // namespace velunar::editor
