#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace velunar::media {
class MediaPlayer;
}

namespace velunar::editor {

class Application;
struct EditorState;

// Installs the media commands of the main window: the music command with its menu music player
// and the resource viewer behind the quick video and Flash commands (its viewer player lives as
// long as the application).
void installMediaCommands(Application &app);

// Opens the resource viewer window modally on a file of kind "视频", "图片" or "动画", covering
// the state's screen. player: the viewer player (nullptr: one for this window only).
int openResourceViewer(EditorState &state, const QString &kind, const QString &path,
                       QWidget *parent, media::MediaPlayer *player = nullptr);

// Opens the attached-resources window of the current page modally (the page window's
// `附加资源按钮`). Each add and delete is a step on the project's undo stack.
int openAttachedResources(EditorState &state, QWidget *parent);

} // namespace velunar::editor
