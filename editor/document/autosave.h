#pragma once

#include "document/recoveryfiles.h"

#include <QObject>
#include <QTimer>

namespace velunar::editor {

struct EditorState;

namespace limits {
// How often the autosave looks whether a write is due; a kill loses at most the interval set
// in the settings plus this.
inline constexpr int autosavePollMs = 1000;
} // namespace limits

// Writes a modified project to its recovery file every few minutes ("自动保存" in the settings
// file, read afresh each time). Time comes from the editor's clock, so a test moves the clock and
// calls tick() instead of waiting. The recovery file goes as soon as the project has no unsaved
// changes any more (a save, an undo back to the saved state, New, Open or Close).
class Autosave : public QObject {
    Q_OBJECT
public:
    Autosave(EditorState &state, const RecoveryFiles &files, QObject *parent = nullptr);

    // Starts the poll timer (production); tests call tick() themselves.
    void start(int pollMs = limits::autosavePollMs);
    // Stops watching: no more writes or removals (the end of the program).
    void stop();

    // Writes the recovery file when the project has changed since the last write and the
    // interval has passed since then.
    void tick();
    // Writes it now when the project has unsaved changes. False when none was written.
    bool writeNow();
    // Removes the recovery file.
    void discard();

    const RecoveryFiles &files() const { return m_files; }

private:
    EditorState &m_state;
    RecoveryFiles m_files;
    QTimer m_timer;
    qint64 m_lastWriteMs = 0;
    bool m_changed = false; // the lesson changed after the last write
    bool m_stopped = false;
};

} // namespace velunar::editor
