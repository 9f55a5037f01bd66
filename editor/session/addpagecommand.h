#pragma once

#include "document/element.h"
#include "document/lessonpage.h"
#include "session/lessoncommand.h"

#include <map>
#include <memory>

namespace velunar::editor {

// A new page numbered n: appended after the last page (n = page count + 1), or inserted before
// page n, whose page and those after it are renumbered one up. The new page's element always goes
// last among the root's children.
class AddPageCommand : public LessonCommand {
public:
    AddPageCommand(document::Lesson &lesson, document::LessonPage page, const QString &text);

    void undo() override;
    void redo() override;
    int pageAfter(bool undone) const override;

private:
    document::LessonPage m_newPage;
    int m_count = 0;
    // The headers of the renumbered pages as they were, by their old number.
    std::map<int, std::unique_ptr<document::Element>> m_headers;
};

} // namespace velunar::editor
