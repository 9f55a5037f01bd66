#pragma once

#include "document/element.h"
#include "document/lessonpage.h"
#include "session/lessoncommand.h"

#include <map>
#include <memory>
#include <optional>

namespace velunar::editor {

// Page n deleted with its components and attached resources; the pages after it are renumbered
// one down. Undo puts the page back at its place among the root's children.
class DeletePageCommand : public LessonCommand {
public:
    DeletePageCommand(document::Lesson &lesson, int page);

    void undo() override;
    void redo() override;
    int pageAfter(bool undone) const override;

private:
    qsizetype m_position = -1;
    std::optional<document::LessonPage> m_deleted;
    // The headers of the renumbered pages as they were, by their old number.
    std::map<int, std::unique_ptr<document::Element>> m_headers;
};

} // namespace velunar::editor
