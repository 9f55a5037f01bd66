#pragma once

#include "document/lessoncomponent.h"
#include "session/lessoncommand.h"

namespace velunar::editor {

// A new component, appended as the last child of its page.
class AddComponentCommand : public LessonCommand {
public:
    AddComponentCommand(document::Lesson &lesson, int page, document::LessonComponent component,
                        QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;
    QString selectionAfter(bool undone) const override;

private:
    document::LessonComponent m_component;
};

} // namespace velunar::editor
