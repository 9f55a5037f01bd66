/*
 * Inserts a page by moving every page from the insertion number up by one, then appending the new
 * page's element. Undo takes the new page out and puts the moved pages back under their saved
 * headers.
 */
#include "session/addpagecommand.h"

#include "document/lesson.h"

namespace velunar::editor {

AddPageCommand::AddPageCommand(document::Lesson &lesson, document::LessonPage page,
                               const QString &text)
    : LessonCommand(lesson, page.number(), text), m_newPage(std::move(page))
{
}

void AddPageCommand::redo()
{
    // The lesson's child count is the highest number the loop checks; numbers with no page are
    // skipped.
    m_count = m_lesson.childCount();
    m_headers.clear();
    // Counts down, so each page moves into a number the page above it has already left.
    for (int i = m_count; i >= m_page; --i) {
        if (const document::LessonPage *p = m_lesson.page(i)) {
            m_headers[i] = std::make_unique<document::Element>(p->header());
            m_lesson.renumberPage(i, i + 1);
        }
    }
    m_lesson.appendPage(m_newPage);
}

void AddPageCommand::undo()
{
    m_lesson.takePage(m_page);
    // Ascending order: each page moves back down into the number freed by the previous restore,
    // and the first into the number freed by the taken page.
    for (const auto &[number, header] : m_headers)
        m_lesson.restorePageHeader(number + 1, *header);
}

int AddPageCommand::pageAfter(bool undone) const
{
    // After undo, the page number is kept within the lesson's child count, so an appended page
    // falls back to one that still exists.
    return undone ? qMin(m_page, m_lesson.childCount()) : m_page;
}

} // namespace velunar::editor
