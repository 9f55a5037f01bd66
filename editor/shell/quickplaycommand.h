#pragma once

#include <QString>

#include <functional>

namespace velunar::editor {

struct EditorState;
class MainWindowView;

// The file a quick command hands to the resource viewer window: the demonstrated kind
// ("视频" or "动画") and the demonstrated path.
struct Demonstration {
    QString kind;
    QString path;
};

enum class QuickPlayKind { Video, Flash };

// Play video / Play Flash: asks for the file with the generic file dialog; only when one is
// picked records it and opens the viewer through the given routine.
void runQuickPlayCommand(QuickPlayKind kind, EditorState &state, MainWindowView &view,
                         Demonstration &demonstration, const std::function<void()> &openViewer);

} // namespace velunar::editor
