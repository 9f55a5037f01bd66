/*
 * Keeps a recovery copy of the open project up to date through RecoveryFiles, driven by a timer
 * that calls tick() every poll interval. Any move of the undo stack's index marks the lesson as
 * changed, and a return to the clean state removes the recovery file through discard(). tick()
 * decides whether a write is due from the interval in the settings and the time of the last write
 * on the editor's clock. After stop(), no method writes or removes anything.
 */
#include "document/autosave.h"

#include "session/editorstate.h"
#include "settings/settings.h"
#include "ui/clock.h"

#include <cmath>

namespace velunar::editor {

Autosave::Autosave(EditorState &state, const RecoveryFiles &files, QObject *parent)
    : QObject(parent), m_state(state), m_files(files)
{
    // The interval is counted from construction until the first write, and the time is 0 when
    // there is no clock.
    m_lastWriteMs = m_state.clock ? m_state.clock->nowMs() : 0;
    // This fires on every push, undo and redo, so any of them makes the next due tick write.
    connect(&m_state.undoStack, &QUndoStack::indexChanged, this, [this] { m_changed = true; });
    connect(&m_state.undoStack, &QUndoStack::cleanChanged, this, [this](bool clean) {
        if (clean)
            discard();
    });
    connect(&m_timer, &QTimer::timeout, this, &Autosave::tick);
}

void Autosave::start(int pollMs)
{
    m_timer.start(pollMs);
}

void Autosave::stop()
{
    m_stopped = true;
    m_timer.stop();
}

void Autosave::tick()
{
    if (m_stopped)
        return;
    // With no project or no unsaved changes, there is nothing to recover, so any existing file
    // goes.
    if (!m_state.hasProject() || !m_state.isModified()) {
        discard();
        return;
    }
    const double minutes = settings::autosaveMinutes();
    if (minutes <= 0 || !m_changed)
        return;
    // For example, 2.5 minutes gives 150000 ms, and 0.5 minutes gives 30000 ms.
    const qint64 intervalMs = std::llround(minutes * 60000.0);
    const qint64 now = m_state.clock ? m_state.clock->nowMs() : 0;
    // A project that was left alone for longer than the interval is written at its first
    // change; after that at most once per interval.
    if (m_files.hasOwn() && now - m_lastWriteMs < intervalMs)
        return;
    writeNow();
}

bool Autosave::writeNow()
{
    if (m_stopped || !m_state.hasProject() || m_state.lesson.isEmpty() || !m_state.isModified())
        return false;
    // On a failed write, the time and m_changed stay as they were, so the next tick tries again.
    if (!m_files.write(m_state.lesson, m_state.projectPath))
        return false;
    m_lastWriteMs = m_state.clock ? m_state.clock->nowMs() : 0;
    m_changed = false;
    return true;
}

void Autosave::discard()
{
    if (m_stopped)
        return;
    if (m_files.hasOwn())
        m_files.removeOwn();
    m_changed = false;
}

} // namespace velunar::editor
