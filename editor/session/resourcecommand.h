#pragma once

#include "document/attachedresources.h"
#include "session/lessoncommand.h"

#include <optional>

namespace velunar::editor {

// An attached resource added to or deleted from a page's list. The first resource of a page
// makes its "附加资源" element; undo takes it away again.
class ResourceCommand : public LessonCommand {
public:
    enum class Change { Add, Delete };
    ResourceCommand(document::Lesson &lesson, int page, Change change, const QString &category,
                    const QString &path, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

private:
    Change m_change;
    QString m_category;
    QString m_path;
    bool m_done = false;
    // The page's attached resources before and after the first redo; none before when the page
    // had no element for them.
    std::optional<document::AttachedResources> m_before;
    std::optional<document::AttachedResources> m_after;
};

} // namespace velunar::editor
