#pragma once

#include "document/lessoncomponent.h"
#include "session/lessoncommand.h"

#include <optional>

namespace velunar::editor {

// A component replaced by another at its place among the page's children (an animation box by
// the video made of it). Undo puts the old component back exactly as it was stored.
class ReplaceComponentCommand : public LessonCommand {
public:
    ReplaceComponentCommand(document::Lesson &lesson, int page, const QString &oldName,
                            document::LessonComponent replacement, const QString &text);

    void undo() override;
    void redo() override;
    QString selectionAfter(bool undone) const override;

private:
    QString m_oldName;
    document::LessonComponent m_replacement;
    qsizetype m_position = -1;
    std::optional<document::LessonComponent> m_old;
};

} // namespace velunar::editor
