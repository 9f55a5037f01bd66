#pragma once

#include "document/lessoncomponent.h"
#include "session/lessoncommand.h"

namespace velunar::editor {

// A component changed in place: moved, resized, a property edited, its text edited. It keeps the
// component before and after the change.
class ComponentChangeCommand : public LessonCommand {
public:
    ComponentChangeCommand(document::Lesson &lesson, int page, document::LessonComponent before,
                           document::LessonComponent after, const QString &text);

    void undo() override;
    void redo() override;
    QString selectionAfter(bool undone) const override;

private:
    void put(const document::LessonComponent &component);

    document::LessonComponent m_before;
    document::LessonComponent m_after;
};

} // namespace velunar::editor
