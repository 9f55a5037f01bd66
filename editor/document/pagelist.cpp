#include "document/pagelist.h"

#include "document/defaulttextboxes.h"
#include "session/addpagecommand.h"
#include "session/deletepagecommand.h"
#include "session/editorstate.h"
#include "session/movepagecommand.h"
#include "settings/settings.h"
#include "text/textvalues.h"
#include "ui/clock.h"
#include "ui/prompter.h"
#include "ui/screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace velunar::editor {

namespace {

constexpr qint64 pageTurnGuardMs = 800;
constexpr int directoryTitleLength = 8;

QString pageName(int page)
{
    return document::LessonPage::nameOf(page);
}

} // namespace

PageList::PageList(EditorState &state, PageView &view) : m_state(state), m_view(view) {}

bool PageList::acceptPageTurn()
{
    const qint64 now = m_state.clock ? m_state.clock->nowMs() : 0;
    if (m_state.pageTurnAccepted && now - m_state.lastPageTurnMs <= pageTurnGuardMs)
        return false;
    m_state.pageTurnAccepted = true;
    m_state.lastPageTurnMs = now;
    return true;
}

void PageList::readFailed()
{
    if (m_state.prompter)
        m_state.prompter->inform(QStringLiteral("项目文件读取失败!"));
}

// The root's background, or the settings' default when the project has none.
std::optional<QString> PageList::newPageBackground()
{
    if (m_state.lesson.isEmpty()) {
        readFailed();
        return std::nullopt;
    }
    const QString root = m_state.lesson.defaultBackground();
    if (!root.isEmpty())
        return root;
    return settings::defaultBackground();
}

document::LessonPage PageList::newPage(int number, const QString &background) const
{
    document::LessonPage page(number, background);
    const QSize screen = m_state.screen ? m_state.screen->size()
                         : QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->size()
                             : QSize(1024, 768);
    addDefaultTextBoxes(page, screen);
    return page;
}

void PageList::addPage()
{
    if (!acceptPageTurn())
        return;
    const std::optional<QString> background = newPageBackground();
    if (!background)
        return;
    // The shown page is cleared first: a text still being edited goes into its own page before
    // the pages change.
    m_view.clearPage();
    const int page = m_state.lesson.childCount() + 1;
    m_state.undoStack.push(new AddPageCommand(m_state.lesson, newPage(page, *background),
                                              QStringLiteral("添加 ") + pageName(page)));
    m_view.renderPage(page);
}

void PageList::insertPage()
{
    if (!acceptPageTurn())
        return;
    const std::optional<QString> background = newPageBackground();
    if (!background)
        return;
    const int current = m_state.currentPage;
    // The shown page is cleared before the pages are renumbered: a text still being edited goes
    // into its own page, not into the new page that takes its number.
    m_view.clearPage();
    m_state.undoStack.push(new AddPageCommand(m_state.lesson, newPage(current, *background),
                                              QStringLiteral("插入 ") + pageName(current)));
    m_view.renderPage(current);
}

void PageList::deletePage()
{
    if (!acceptPageTurn() || !m_state.prompter)
        return;
    if (m_state.pageCount == 1) {
        m_state.prompter->inform(
            QStringLiteral("课件项目必须保持至少1个以上页面！删除操作被拒绝。"),
            QStringLiteral("注意:"), ui::Prompter::Icon::Information);
        return;
    }
    const auto answer = m_state.prompter->message(
        {QStringLiteral("删除页面将同时删除页面上所有组件及内容，你确定要删除当前页面吗？"),
         QStringLiteral("警告:"), ui::Prompter::Icon::Question, ui::Prompter::Buttons::OkCancel,
         nullptr});
    if (answer != ui::Prompter::Answer::Ok)
        return;

    const int current = m_state.currentPage;
    const int count = m_state.pageCount;
    // The shown page is cleared before the pages are renumbered: a text still being edited goes
    // into its own page, not into the page that takes its number.
    m_view.clearPage();
    m_state.undoStack.push(new DeletePageCommand(m_state.lesson, current));
    m_state.pageCount = count - 1;
    m_view.renderPage(current >= count ? m_state.pageCount : current);
}

void PageList::previousPage()
{
    if (!acceptPageTurn())
        return;
    m_view.clearPage();
    m_view.renderPage(m_state.currentPage - 1);
}

void PageList::nextPage()
{
    if (!acceptPageTurn())
        return;
    m_view.clearPage();
    m_view.renderPage(m_state.currentPage + 1);
}

void PageList::goToPage(int page)
{
    m_view.clearPage();
    m_view.renderPage(page);
}

void PageList::movePage(int from, int to)
{
    const int count = m_state.lesson.childCount();
    if (from == to || from < 1 || to < 1 || from > count || to > count ||
        !m_state.lesson.page(from) || !m_state.lesson.page(to))
        return;
    // Cleared first: a text still being edited goes into its own page before it is renumbered.
    m_view.clearPage();
    m_state.undoStack.push(new MovePageCommand(m_state.lesson, from, to));
    m_view.renderPage(to);
}

QString PageList::directoryText(int page, const std::optional<QString> &title)
{
    QString shown = QStringLiteral("无标题");
    if (title) {
        // Count characters, not UTF-16 units: a character outside the basic plane is one.
        bool cut = false;
        const QStringView head = text::leadingCharacters(*title, directoryTitleLength, &cut);
        shown = cut ? head.toString() + QStringLiteral(" ...") : *title;
    }
    return pageName(page) + QStringLiteral(": ") + shown;
}

QList<PageList::DirectoryItem> PageList::directoryItems() const
{
    QList<DirectoryItem> items;
    if (m_state.lesson.isEmpty())
        return items;
    const int listed = qMin(m_state.lesson.childCount(), directoryPageLimit - 1);
    for (int k = 1; k <= listed; ++k) {
        std::optional<QString> title;
        if (const document::LessonPage *page = m_state.lesson.page(k)) {
            if (const document::LessonComponent *box = page->component(QStringLiteral("文本框1")))
                title = box->text();
        }
        items.append({k, directoryText(k, title)});
    }
    return items;
}

} // namespace velunar::editor
