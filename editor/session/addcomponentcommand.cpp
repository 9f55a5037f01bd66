/*
 * Adds a component to a lesson page as a command: redo appends the stored copy, undo takes it back
 * out by name, and each does nothing when the page cannot be found.
 */
#include "session/addcomponentcommand.h"

#include "document/lesson.h"

namespace velunar::editor {

AddComponentCommand::AddComponentCommand(document::Lesson &lesson, int page,
                                         document::LessonComponent component, QUndoCommand *parent)
    : LessonCommand(lesson, page, QStringLiteral("新建 ") + component.name(), parent),
      m_component(std::move(component))
{
}

void AddComponentCommand::undo()
{
    if (document::LessonPage *p = page())
        p->takeComponent(m_component.name());
}

void AddComponentCommand::redo()
{
    if (document::LessonPage *p = page())
        p->appendComponent(m_component);
}

QString AddComponentCommand::selectionAfter(bool undone) const
{
    // After redo the new component's name is the selection; after undo the selection is empty.
    return undone ? QString() : m_component.name();
}

} // namespace velunar::editor
