/*
 * Deletes a page and moves every later page down one number. Undo moves those pages back up and
 * reinserts the deleted page's element at its old child position.
 */
#include "session/deletepagecommand.h"

#include "document/lesson.h"

namespace velunar::editor {

DeletePageCommand::DeletePageCommand(document::Lesson &lesson, int page)
    : LessonCommand(lesson, page, QStringLiteral("删除 ") + document::LessonPage::nameOf(page))
{
}

void DeletePageCommand::redo()
{
    // The count is read before the page is taken out, so the loop still reaches the last page.
    const int count = m_lesson.childCount();
    auto taken = m_lesson.takePage(m_page);
    if (!taken)
        return;
    m_position = taken->first;
    m_deleted = std::move(taken->second);
    m_headers.clear();
    // Ascending order: each page moves into the number just freed below it.
    for (int i = m_page + 1; i <= count; ++i) {
        if (const document::LessonPage *p = m_lesson.page(i)) {
            m_headers[i] = std::make_unique<document::Element>(p->header());
            m_lesson.renumberPage(i, i - 1);
        }
    }
}

void DeletePageCommand::undo()
{
    if (!m_deleted)
        return;
    // Descending order: the highest page moves up first, into the number the deletion left free,
    // and each lower page then follows into the number just vacated.
    for (auto it = m_headers.rbegin(); it != m_headers.rend(); ++it)
        m_lesson.restorePageHeader(it->first - 1, *it->second);
    m_lesson.insertPage(m_position, *m_deleted);
}

int DeletePageCommand::pageAfter(bool undone) const
{
    // After redo the number is kept between 1 and the child count. For example, deleting page 3 of
    // 3 shows page 2.
    return undone ? m_page : qMax(1, qMin(m_page, m_lesson.childCount()));
}

} // namespace velunar::editor
