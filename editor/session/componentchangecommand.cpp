/*
 * Switches a component on its page between two stored versions. Undo writes the before version and
 * redo writes the after one.
 */
#include "session/componentchangecommand.h"

#include "document/lesson.h"

namespace velunar::editor {

ComponentChangeCommand::ComponentChangeCommand(document::Lesson &lesson, int page,
                                               document::LessonComponent before,
                                               document::LessonComponent after, const QString &text)
    : LessonCommand(lesson, page, text), m_before(std::move(before)), m_after(std::move(after))
{
}

void ComponentChangeCommand::put(const document::LessonComponent &component)
{
    // A missing page, or no component under the stored version's name, leaves the lesson
    // unchanged; otherwise the whole component is overwritten.
    if (document::LessonPage *p = page()) {
        if (document::LessonComponent *c = p->component(component.name()))
            *c = component;
    }
}

void ComponentChangeCommand::undo()
{
    put(m_before);
}

void ComponentChangeCommand::redo()
{
    put(m_after);
}

QString ComponentChangeCommand::selectionAfter(bool) const
{
    // The after version's name is selected after both undo and redo.
    return m_after.name();
}

} // namespace velunar::editor
