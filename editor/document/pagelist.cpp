#include "document/pagelist.h"

#include "document/defaulttextboxes.h"
#include "session/editorstate.h"
#include "settings/settings.h"
#include "ui/clock.h"
#include "ui/prompter.h"
#include "ui/screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace velunar::editor {

namespace {

const QString rootPath = QStringLiteral("@1");
const QString orderAttribute = QStringLiteral("顺序");
constexpr qint64 pageTurnGuardMs = 800;
constexpr int directoryTitleLength = 8;

QString pageName(int page)
{
    return QStringLiteral("页面") + QString::number(page);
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
    const std::optional<QString> root = m_state.document.text(rootPath);
    if (!root) {
        readFailed();
        return std::nullopt;
    }
    if (!root->isEmpty())
        return root;
    return settings::defaultBackground();
}

bool PageList::addPageElement(int page, const QString &background)
{
    const QString path = pagePath(page);
    if (!m_state.document.insertChild(rootPath, pageName(page), background))
        return false;
    m_state.document.addAttribute(path, orderAttribute, QString::number(page));
    const QSize screen = m_state.screen ? m_state.screen->size()
                         : QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->size()
                             : QSize(1024, 768);
    addDefaultTextBoxes(m_state.document, page, screen);
    return true;
}

// Renames page `from` to `to` and keeps its "顺序" in step (a page that lacks it gets it).
bool PageList::renumberPage(int from, int to)
{
    if (!m_state.document.renameElement(pagePath(from), pageName(to)))
        return false;
    const QString path = pagePath(to);
    const QString order = QString::number(to);
    if (!m_state.document.setAttribute(path, orderAttribute, order))
        m_state.document.addAttribute(path, orderAttribute, order);
    return true;
}

void PageList::addPage()
{
    if (!acceptPageTurn())
        return;
    const std::optional<QString> background = newPageBackground();
    if (!background)
        return;
    bool ok = false;
    const QStringList pages = m_state.document.childNames(rootPath, &ok);
    if (!ok) {
        readFailed();
        return;
    }
    const int page = int(pages.size()) + 1;
    if (!addPageElement(page, *background)) {
        readFailed();
        return;
    }
    m_view.clearPage();
    m_view.renderPage(page);
    m_state.dirty = true;
}

void PageList::insertPage()
{
    if (!acceptPageTurn())
        return;
    const std::optional<QString> background = newPageBackground();
    if (!background)
        return;
    const int current = m_state.currentPage;
    for (int i = m_state.pageCount; i >= current; --i)
        renumberPage(i, i + 1);
    addPageElement(current, *background);
    m_view.clearPage();
    m_view.renderPage(current);
    m_state.dirty = true;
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

    m_state.dirty = true;
    const int current = m_state.currentPage;
    const int count = m_state.pageCount;
    m_state.document.deleteElement(pagePath(current));
    for (int i = current + 1; i <= count; ++i)
        renumberPage(i, i - 1);
    m_view.clearPage();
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

QString PageList::directoryText(int page, const std::optional<QString> &title)
{
    QString shown = QStringLiteral("无标题");
    if (title) {
        // Count characters, not UTF-16 units: a character outside the basic plane is one.
        const QList<uint> characters = title->toUcs4();
        shown = characters.size() > directoryTitleLength
                    ? QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()),
                                        directoryTitleLength) +
                          QStringLiteral(" ...")
                    : *title;
    }
    return pageName(page) + QStringLiteral(": ") + shown;
}

QList<PageList::DirectoryItem> PageList::directoryItems() const
{
    QList<DirectoryItem> items;
    const std::optional<int> count = m_state.document.childCount(rootPath);
    if (!count)
        return items;
    for (int k = 1; k <= *count; ++k) {
        const auto title = m_state.document.text(pagePath(k) + QStringLiteral("/文本框1"));
        items.append({k, directoryText(k, title)});
    }
    return items;
}

} // namespace velunar::editor
