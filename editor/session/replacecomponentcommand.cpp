/*
 * Swaps one component for another at the same child position. The old component is kept whole so
 * undo can put it back exactly.
 */
#include "session/replacecomponentcommand.h"

#include "document/lesson.h"

namespace velunar::editor {

ReplaceComponentCommand::ReplaceComponentCommand(document::Lesson &lesson, int page,
                                                 const QString &oldName,
                                                 document::LessonComponent replacement,
                                                 const QString &text)
    : LessonCommand(lesson, page, text), m_oldName(oldName), m_replacement(std::move(replacement))
{
}

void ReplaceComponentCommand::redo()
{
    document::LessonPage *p = page();
    if (!p)
        return;
    // If the old name is not on the page, nothing changes and undo does nothing.
    auto taken = p->takeComponent(m_oldName);
    if (!taken)
        return;
    m_position = taken->first;
    m_old = std::move(taken->second);
    // The replacement goes into the same child position, so the drawing order stays the same.
    p->insertComponent(m_position, m_replacement);
}

void ReplaceComponentCommand::undo()
{
    document::LessonPage *p = page();
    if (!p || !m_old)
        return;
    // The old component goes back at the replacement's current position, which may differ from the
    // recorded one if other components moved in between.
    if (auto taken = p->takeComponent(m_replacement.name()))
        p->insertComponent(taken->first, *m_old);
}

QString ReplaceComponentCommand::selectionAfter(bool undone) const
{
    // After undo the old component is selected, and after redo its replacement.
    return undone ? m_oldName : m_replacement.name();
}

} // namespace velunar::editor
