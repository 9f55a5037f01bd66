/*
 * Adds a resource to, or deletes one from, a page's attached-resource list. The list is captured
 * before and after the first redo; later redos and undos write those copies back instead of
 * editing again.
 */
#include "session/resourcecommand.h"

#include "document/lesson.h"
#include "text/textvalues.h"

namespace velunar::editor {

ResourceCommand::ResourceCommand(document::Lesson &lesson, int page, Change change,
                                 const QString &category, const QString &path, QUndoCommand *parent)
    : LessonCommand(lesson, page,
                    (change == Change::Add ? QStringLiteral("添加附加资源 ")
                                           : QStringLiteral("删除附加资源 ")) +
                        text::fileNameOfPath(path),
                    parent),
      m_change(change), m_category(category), m_path(path)
{
}

void ResourceCommand::redo()
{
    document::LessonPage *p = page();
    if (!p)
        return;
    // Later redos reapply the stored result; when the first redo changed nothing, there is nothing
    // to reapply.
    if (m_done) {
        if (m_after)
            p->ensureResources() = *m_after;
        return;
    }
    m_done = true;
    // Only a listed resource is deleted, so a page without the element has nothing to lose.
    if (m_change == Change::Delete && !p->resources())
        return;
    // A page with no resource element leaves m_before empty, which tells undo to remove the
    // element that ensureResources creates below.
    if (const document::AttachedResources *resources = p->resources())
        m_before = *resources;
    document::AttachedResources &resources = p->ensureResources();
    if (m_change == Change::Add)
        resources.add(m_category, m_path);
    else
        resources.remove(m_category, m_path);
    // Copied after the edit, so later redos reproduce exactly this list.
    m_after = resources;
}

void ResourceCommand::undo()
{
    document::LessonPage *p = page();
    if (!p)
        return;
    // An empty m_before means the page had no element before, so the element is removed rather
    // than emptied.
    if (m_before)
        p->ensureResources() = *m_before;
    else
        p->removeResources();
}

} // namespace velunar::editor
