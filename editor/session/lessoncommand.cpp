/*
 * Base behaviour shared by the lesson commands: a command shows its own page number, selects
 * nothing, and looks its page up again by number on each call.
 */
#include "session/lessoncommand.h"

#include "document/lesson.h"

namespace velunar::editor {

LessonCommand::LessonCommand(document::Lesson &lesson, int page, const QString &text,
                             QUndoCommand *parent)
    : QUndoCommand(text, parent), m_lesson(lesson), m_page(page)
{
}

int LessonCommand::pageAfter(bool) const
{
    return m_page;
}

QString LessonCommand::selectionAfter(bool) const
{
    return QString();
}

QStringList LessonCommand::selectionsAfter(bool undone) const
{
    const QString name = selectionAfter(undone);
    // The single selected name becomes a one-item list; an empty name gives an empty list.
    return name.isEmpty() ? QStringList() : QStringList{name};
}

document::LessonPage *LessonCommand::page() const
{
    // May be null when no page has that number, and each command checks for this.
    return m_lesson.page(m_page);
}

QString historyItemText(const QString &verb, const QString &commandText)
{
    // For example, "撤销" with "删除 X" gives "撤销 删除 X"; with empty text it gives just "撤销".
    return commandText.isEmpty() ? verb : verb + u' ' + commandText;
}

} // namespace velunar::editor
