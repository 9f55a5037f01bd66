#pragma once

#include <functional>

class QWidget;

namespace velunar::editor {

struct EditorState;
class PageWindow;

// The page window as the editor opens it. The page window knows nothing of the main window's
// dialogs; these functions put the shell's windows behind its buttons.

// Installs the preview of the shown page (`预览按钮`), the attached-resources window
// (`附加资源按钮`) and the page background chooser (`背景按钮`).
void connectPageWindow(PageWindow &window, EditorState &state);

// Opens the page window modally on page 1 of the open project through the state's modal runner
// (the Edit command and the project option); Ctrl+S in it runs `save` (the editor's Save
// command). Returns the runner's result code.
int openPageWindow(EditorState &state, QWidget *parent, std::function<void()> save = {});

} // namespace velunar::editor
