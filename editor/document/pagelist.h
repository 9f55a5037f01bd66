#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velunar::document {
class LessonPage;
}

namespace velunar::editor {

struct EditorState;

// What the page operations need from the window that shows the pages.
class PageView {
public:
    virtual ~PageView() = default;
    // Removes every component control of the shown page.
    virtual void clearPage() = 0;
    // Builds page n; sets the current page number and the page count.
    virtual void renderPage(int n) = 0;
};

// The page operations of the page window: add, insert and delete pages, turn to the previous or
// next page, jump to a page from the page directory. Pages stay numbered 页面1 … 页面M with "顺序"
// in step, and every operation ends with the new page shown. Adding, inserting and deleting a
// page are commands on the project's undo stack.
//
// Add, insert, delete, previous and next are page turns: a turn is accepted only when none was
// accepted before or more than 800 ms have passed since the last accepted one on the monotonic
// clock. An accepted turn takes its time before anything else, even when it is then refused or
// cancelled; a turn that comes too soon does nothing at all.
class PageList {
public:
    PageList(EditorState &state, PageView &view);

    void addPage();
    void insertPage();
    void deletePage();
    void previousPage();
    void nextPage();
    // A page directory item: no page-turn guard.
    void goToPage(int page);
    // A page dragged to another place in the page directory: one undoable step that renumbers
    // the pages between; the moved page is shown. No page-turn guard, like the directory.
    void movePage(int from, int to);

    struct DirectoryItem {
        int id = 0;   // the page number, also the item's command id
        QString text; // "页面k: " + the title
    };
    // The page directory, one item per page below directoryPageLimit; empty when the pages
    // cannot be counted.
    QList<DirectoryItem> directoryItems() const;
    // A command id of 100 or more is never a page, so the directory lists only the pages
    // before it: those are the ones that can be chosen.
    static constexpr int directoryPageLimit = 100;
    // "页面k: " + the first eight characters of the title (" ..." when cut), or "无标题".
    static QString directoryText(int page, const std::optional<QString> &title);

    // The page-turn guard: true (and the time taken) when a page turn may go ahead now.
    bool acceptPageTurn();

private:
    std::optional<QString> newPageBackground();
    // A page numbered `number` with the background and the default text boxes.
    document::LessonPage newPage(int number, const QString &background) const;
    void readFailed();

    EditorState &m_state;
    PageView &m_view;
};

} // namespace velunar::editor
