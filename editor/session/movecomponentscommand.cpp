/*
 * Applies the before or after versions of several components, each found by name. Nudges with a
 * press time merge on the undo stack while the same components keep moving without a long pause.
 */
#include "session/movecomponentscommand.h"

#include "document/lesson.h"

namespace velunar::editor {

namespace {

// A fixed id shared by every nudge, so the undo stack offers nudges to each other for merging.
constexpr int nudgeCommandId = 0x4e55; // any id of its own

} // namespace

MoveComponentsCommand::MoveComponentsCommand(document::Lesson &lesson, int page,
                                             QList<Change> changes, const QString &text,
                                             std::optional<qint64> nudgeTimeMs)
    : LessonCommand(lesson, page, text), m_changes(std::move(changes)), m_nudgeTimeMs(nudgeTimeMs)
{
}

void MoveComponentsCommand::put(bool before)
{
    document::LessonPage *p = page();
    if (!p)
        return;
    for (const Change &change : std::as_const(m_changes)) {
        // A component no longer on the page is skipped, and the others are still written.
        const document::LessonComponent &value = before ? change.before : change.after;
        if (document::LessonComponent *c = p->component(value.name()))
            *c = value;
    }
}

void MoveComponentsCommand::undo()
{
    put(true);
}

void MoveComponentsCommand::redo()
{
    put(false);
}

int MoveComponentsCommand::id() const
{
    // An id of -1 keeps the undo stack from ever merging drags, which carry no press time.
    return m_nudgeTimeMs ? nudgeCommandId : -1;
}

bool MoveComponentsCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = dynamic_cast<const MoveComponentsCommand *>(other);
    // Both commands must be nudges on the same page with the same names in the same order; equal
    // names also mean equal list sizes, so the indexing below stays in range.
    if (!next || !m_nudgeTimeMs || !next->m_nudgeTimeMs || next->m_page != m_page ||
        next->names() != names() ||
        *next->m_nudgeTimeMs - *m_nudgeTimeMs > limits::nudgeMergePauseMs)
        return false;
    // Each component keeps its earliest before version and takes the latest after version.
    for (qsizetype i = 0; i < m_changes.size(); ++i)
        m_changes[i].after = next->m_changes[i].after;
    // The pause counts from the latest press, so a steady burst stays one step.
    m_nudgeTimeMs = next->m_nudgeTimeMs;
    return true;
}

QStringList MoveComponentsCommand::names() const
{
    QStringList names;
    for (const Change &change : m_changes)
        names.append(change.after.name());
    return names;
}

QString MoveComponentsCommand::selectionAfter(bool) const
{
    return m_changes.isEmpty() ? QString() : m_changes.first().after.name();
}

QStringList MoveComponentsCommand::selectionsAfter(bool) const
{
    return names();
}

} // namespace velunar::editor
