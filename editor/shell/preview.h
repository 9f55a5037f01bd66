#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace velunar::editor {

struct EditorState;

// Preview: the open project shown by the player program as a reader would see it. The project
// is shown from its own file when that is current, otherwise from a temporary copy; the player
// gets the file, the run temp folder name and the start page as three arguments and the editor
// waits for it to end.

// Starts the program with the arguments (no shell) and waits until it ends; returns its exit
// code, or -1 when it could not be started.
using PlayerProcessRunner =
    std::function<int(const QString &program, const QStringList &arguments)>;

// The production runner: while the player runs, the editor's windows keep repainting but take
// no input.
int runPlayerAndWait(const QString &program, const QStringList &arguments);
// Replaces the runner the preview commands use (tests); an empty one restores the production
// runner.
void setPlayerProcessRunner(PlayerProcessRunner runner);

// The main window's command: page 1; without a project it says so.
void previewFromMainWindow(EditorState &state, QWidget *owner = nullptr);
// The page window's button: the given page.
void previewPage(EditorState &state, int page, QWidget *owner = nullptr);

// The file to show: the project file when it is saved and unchanged, otherwise a temporary
// copy. nullopt when the temporary save failed (the message has been shown).
std::optional<QString> previewFile(EditorState &state, QWidget *owner = nullptr);
// Writes the player program from the editor's carried bytes into this run's temporary folder,
// always anew; returns its path, empty on failure.
QString writePlayerCopy(const EditorState &state);
// Where the player copy goes: this run's temporary folder, which the exit sequence removes.
QString playerCopyFile(const EditorState &state);

} // namespace velunar::editor
