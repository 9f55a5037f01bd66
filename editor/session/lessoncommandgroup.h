#pragma once

#include "session/lessoncommand.h"

namespace velunar::editor {

// One undo step made of several changes on one page: the components pasted, dropped or deleted
// together, the resources a drop attached. Its children are made with it as their parent; they
// are done in order and undone in the reverse order.
class LessonCommandGroup : public LessonCommand {
public:
    LessonCommandGroup(document::Lesson &lesson, int page, const QString &text);

    QString selectionAfter(bool undone) const override;
    // The components the children concern, in their order.
    QStringList selectionsAfter(bool undone) const override;
};

} // namespace velunar::editor
