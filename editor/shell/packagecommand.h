#pragma once

#include <functional>

namespace velunar::editor {

struct EditorState;
class MainWindowView;

// The Package command: makes sure the project is saved (asking first), then opens the
// packaging window through the given routine.
void runPackageCommand(EditorState &state, MainWindowView &view,
                       const std::function<void()> &openPackagingWindow);

} // namespace velunar::editor
