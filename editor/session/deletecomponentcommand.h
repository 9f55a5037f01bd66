#pragma once

#include "document/lessoncomponent.h"
#include "session/lessoncommand.h"

#include <optional>

namespace velunar::editor {

// A component deleted from its page; undo puts it back at its place among the page's children.
class DeleteComponentCommand : public LessonCommand {
public:
    DeleteComponentCommand(document::Lesson &lesson, int page, const QString &name,
                           QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;
    QString selectionAfter(bool undone) const override;

private:
    QString m_name;
    qsizetype m_position = -1;
    std::optional<document::LessonComponent> m_component;
};

} // namespace velunar::editor
