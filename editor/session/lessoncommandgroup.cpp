/*
 * Gathers the selections of its child commands, so one undo step made of several changes selects
 * every component they touched.
 */
#include "session/lessoncommandgroup.h"

namespace velunar::editor {

LessonCommandGroup::LessonCommandGroup(document::Lesson &lesson, int page, const QString &text)
    : LessonCommand(lesson, page, text)
{
}

QString LessonCommandGroup::selectionAfter(bool undone) const
{
    const QStringList names = selectionsAfter(undone);
    // The first gathered name is the one selected when a single name is needed.
    return names.isEmpty() ? QString() : names.first();
}

QStringList LessonCommandGroup::selectionsAfter(bool undone) const
{
    QStringList names;
    for (int i = 0; i < childCount(); ++i) {
        // Children that are not lesson commands add nothing. A name reported by several children
        // appears only once, at its first place.
        if (const auto *step = dynamic_cast<const LessonCommand *>(child(i))) {
            for (const QString &name : step->selectionsAfter(undone)) {
                if (!names.contains(name))
                    names.append(name);
            }
        }
    }
    return names;
}

} // namespace velunar::editor
