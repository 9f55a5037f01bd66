/*
 * Removes a named component from its page, remembering its child position and its contents so undo
 * can insert it back there.
 */
#include "session/deletecomponentcommand.h"

#include "document/lesson.h"

namespace velunar::editor {

DeleteComponentCommand::DeleteComponentCommand(document::Lesson &lesson, int page,
                                               const QString &name, QUndoCommand *parent)
    : LessonCommand(lesson, page, QStringLiteral("删除 ") + name, parent), m_name(name)
{
}

void DeleteComponentCommand::undo()
{
    document::LessonPage *p = page();
    if (p && m_component)
        p->insertComponent(m_position, *m_component);
}

void DeleteComponentCommand::redo()
{
    document::LessonPage *p = page();
    if (!p)
        return;
    // If no component has the name, nothing is stored and undo does nothing.
    if (auto taken = p->takeComponent(m_name)) {
        m_position = taken->first;
        m_component = std::move(taken->second);
    }
}

QString DeleteComponentCommand::selectionAfter(bool undone) const
{
    // Empty after redo, which selects the page's first component; after undo the restored
    // component is selected.
    return undone ? m_name : QString();
}

} // namespace velunar::editor
