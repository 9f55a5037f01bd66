#include "session/movepagecommand.h"

#include "document/lesson.h"

namespace velunar::editor {

namespace {

// A number no page has while the pages make room: page numbers start at 1.
constexpr int parked = 0;

} // namespace

MovePageCommand::MovePageCommand(document::Lesson &lesson, int from, int to)
    : LessonCommand(lesson, from,
                    QStringLiteral("移动 ") + document::LessonPage::nameOf(from) +
                        QStringLiteral(" 到第 %1 页").arg(to)),
      m_from(from), m_to(to)
{
}

void MovePageCommand::redo()
{
    if (m_from == m_to || !m_lesson.page(m_from) || !m_lesson.page(m_to))
        return;
    m_headers.clear();
    const int step = m_from < m_to ? 1 : -1;
    for (int i = m_from; i != m_to + step; i += step)
        m_headers[i] = std::make_unique<document::Element>(m_lesson.page(i)->header());
    m_lesson.renumberPage(m_from, parked);
    for (int i = m_from + step; i != m_to + step; i += step)
        m_lesson.renumberPage(i, i - step);
    m_lesson.renumberPage(parked, m_to);
}

void MovePageCommand::undo()
{
    if (m_headers.empty())
        return;
    // Back in the opposite order, each page into the place the previous one left free.
    const int step = m_from < m_to ? 1 : -1;
    m_lesson.renumberPage(m_to, parked);
    for (int i = m_to; i != m_from; i -= step)
        m_lesson.restorePageHeader(i - step, *m_headers.at(i));
    m_lesson.restorePageHeader(parked, *m_headers.at(m_from));
}

int MovePageCommand::pageAfter(bool undone) const
{
    return undone ? m_from : m_to;
}

} // namespace velunar::editor
