/*
 * Sets a page's background and, optionally, the lesson's default background. The headers are
 * snapshotted around the first redo, and later undos and redos only restore those snapshots.
 */
#include "session/pagebackgroundcommand.h"

#include "document/lesson.h"

namespace velunar::editor {

namespace {

// Owned deep copy of a header element, so later edits to the lesson do not change the snapshot.
std::unique_ptr<document::Element> copyOf(const document::Element &element)
{
    return std::make_unique<document::Element>(element);
}

} // namespace

PageBackgroundCommand::PageBackgroundCommand(document::Lesson &lesson, int page,
                                             const QString &value, bool alsoDefault)
    : LessonCommand(lesson, page,
                    QStringLiteral("修改 ") + document::LessonPage::nameOf(page) +
                        QStringLiteral(" 背景")),
      m_value(value), m_alsoDefault(alsoDefault)
{
}

void PageBackgroundCommand::redo()
{
    document::LessonPage *p = page();
    if (!p)
        return;
    // Later redos restore the after snapshots instead of running the setters again, so each redo
    // gives the same result as the first.
    if (m_pageAfter) {
        m_lesson.restorePageHeader(m_page, *m_pageAfter);
        if (m_rootAfter)
            m_lesson.setHeader(*m_rootAfter);
        return;
    }
    // If the page is missing on the first redo, no snapshot is taken and undo does nothing.
    m_pageBefore = copyOf(p->header());
    if (m_alsoDefault) {
        m_rootBefore = copyOf(m_lesson.header());
        m_lesson.setDefaultBackground(m_value);
        // The root header is captured only when the default background is also changed; otherwise
        // undo and redo leave it alone.
        m_rootAfter = copyOf(m_lesson.header());
    }
    p->setBackground(m_value);
    m_pageAfter = copyOf(p->header());
}

void PageBackgroundCommand::undo()
{
    // The page is restored under its own number, and the root only when it was changed.
    if (m_pageBefore)
        m_lesson.restorePageHeader(m_page, *m_pageBefore);
    if (m_rootBefore)
        m_lesson.setHeader(*m_rootBefore);
}

} // namespace velunar::editor
