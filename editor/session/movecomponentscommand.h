#pragma once

#include "document/lessoncomponent.h"
#include "session/lessoncommand.h"

#include <QList>

#include <optional>

namespace velunar::editor {

namespace limits {
// Arrow-key nudges of the same components closer together than this are one undo step.
inline constexpr qint64 nudgeMergePauseMs = 1000;
} // namespace limits

// Components of one page moved or resized together: dragged as a selection, or nudged with the
// arrow keys. A nudge carries the time of its key press; nudges of the same components on the
// same page within the merge pause of each other become one step.
class MoveComponentsCommand : public LessonCommand {
public:
    struct Change {
        document::LessonComponent before;
        document::LessonComponent after;
    };

    MoveComponentsCommand(document::Lesson &lesson, int page, QList<Change> changes,
                          const QString &text, std::optional<qint64> nudgeTimeMs = std::nullopt);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;
    QString selectionAfter(bool undone) const override;
    QStringList selectionsAfter(bool undone) const override;

private:
    QStringList names() const;
    void put(bool before);

    QList<Change> m_changes;
    std::optional<qint64> m_nudgeTimeMs;
};

} // namespace velunar::editor
