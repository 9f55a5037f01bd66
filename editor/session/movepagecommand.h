#pragma once

#include "document/element.h"
#include "session/lessoncommand.h"

#include <map>
#include <memory>

namespace velunar::editor {

// Page `from` moved to place `to`: it becomes 页面<to>, and the pages between close up (one
// down when it moves later, one up when it moves earlier), each with "顺序" kept in step, as
// inserting and deleting pages renumber them. The pages' elements keep their places among the
// root's children; only names and "顺序" change.
class MovePageCommand : public LessonCommand {
public:
    MovePageCommand(document::Lesson &lesson, int from, int to);

    void undo() override;
    void redo() override;
    int pageAfter(bool undone) const override;

private:
    int m_from;
    int m_to;
    // The headers of the renumbered pages as they were, by their old number.
    std::map<int, std::unique_ptr<document::Element>> m_headers;
};

} // namespace velunar::editor
