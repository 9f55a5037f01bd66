#pragma once

#include "session/lessoncommand.h"

#include <QList>

namespace velunar::editor {

// Components brought to the top (置于顶层: after every other component of the page) or sent to the
// bottom (置于底层: before them) of the stored order, which is the order they are drawn in. Several
// keep their order among themselves.
class ComponentOrderCommand : public LessonCommand {
public:
    enum class Place { Top, Bottom };
    ComponentOrderCommand(document::Lesson &lesson, int page, const QStringList &names,
                          Place place);

    void undo() override;
    void redo() override;
    QStringList selectionsAfter(bool undone) const override;
    QString selectionAfter(bool undone) const override;

private:
    QStringList m_names;
    Place m_place;
    // The child positions the components were taken from, one after the other.
    QList<qsizetype> m_taken;
};

} // namespace velunar::editor
