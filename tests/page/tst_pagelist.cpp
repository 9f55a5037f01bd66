// Page list operations of the page window: add, insert, delete, previous, next, the 800 ms
// page-turn guard, the page directory and the page background.

#include "document/pagedirectory.h"
#include "page_helper.h"
#include "session/pagebackgroundcommand.h"

#include "settings/inifile.h"
#include "settings/settings.h"
#include "text/gbk.h"
#include "text/textvalues.h"
#include "widgets/pageboard.h"
#include "widgets/transparentlabel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

#include <ctime>

using namespace pagetest;
using namespace velunar;
using editor::PageWindow;

namespace {

// Milliseconds of processor time since start: a busy machine does not count.
qint64 cpuMs(std::clock_t start)
{
    // The cast to qint64 comes before the multiply, so the product cannot overflow clock_t; with
    // CLOCKS_PER_SEC at 1000000, 1500000 ticks gives 1500 ms.
    return qint64(std::clock() - start) * 1000 / CLOCKS_PER_SEC;
}

// A project of n pages; page k's title box holds "标题k".
void makePages(ProjectDocument &document, int n, const QString &root = QStringLiteral("#背景2"))
{
    // The root background defaults to #背景2, and page k gets #背景k, so a page's background shows
    // where it came from after inserts and deletes.
    newProject(document, root);
    for (int k = 1; k <= n; ++k) {
        addPage(document, k, QStringLiteral("#背景") + QString::number(k));
        addTextBox(document, k, 1, QStringLiteral("标题") + QString::number(k));
    }
}

// Found by object name and dereferenced directly, so a window without 页码标签 crashes rather than
// failing.
QString pageLabel(const PageWindow &window)
{
    return window.findChild<QLabel *>(QStringLiteral("页码标签"))->text();
}

// A failed QVERIFY2 returns from this helper only; the test goes on after it, though it is already
// marked failed.
void click(PageWindow &window, const QString &button)
{
    auto *b = window.findChild<QAbstractButton *>(button);
    QVERIFY2(b, qPrintable(button));
    b->click();
}

// A missing title reads as "?", so a compare shows a readable mismatch instead of an empty
// optional.
QString titleOf(const ProjectDocument &document, int page)
{
    return document.text(QStringLiteral("@1/页面%1/文本框1").arg(page))
        .value_or(QStringLiteral("?"));
}

QString orderOf(const ProjectDocument &document, int page)
{
    return document.attribute(QStringLiteral("@1/页面%1").arg(page), QStringLiteral("顺序"))
        .value_or(QStringLiteral("?"));
}

// The default text boxes of a page made on a W × H screen.
void verifyDefaultTextBoxes(const ProjectDocument &document, int page, int w, int h)
{
    // On 1024 × 768 the checks expect 文本框1 width 724, 文本框2 height 468 and 文本框3 top 618, each
    // measured from the screen size at the time the page was made.
    const QString path = QStringLiteral("@1/页面%1/").arg(page);
    QCOMPARE(document.childNames(QStringLiteral("@1/页面%1").arg(page)),
             (QStringList{QStringLiteral("文本框1"), QStringLiteral("文本框2"),
                          QStringLiteral("文本框3")}));
    QCOMPARE(document.text(path + QStringLiteral("文本框1")), QStringLiteral("编辑课件页面标题"));
    QCOMPARE(document.attribute(path + QStringLiteral("文本框1"), QStringLiteral("宽度")),
             QString::number(w - 300));
    QCOMPARE(document.attribute(path + QStringLiteral("文本框2"), QStringLiteral("高度")),
             QString::number(h - 300));
    QCOMPARE(document.attribute(path + QStringLiteral("文本框3"), QStringLiteral("顶边")),
             QString::number(h - 150));
    QVERIFY(document.text(path + QStringLiteral("文本框2"))->contains(text::lineBreakToken()));
}

} // namespace

class PageListTest : public QObject {
    Q_OBJECT
private slots:
    void insertOnSecondOfThree();
    void addPageAtTheEnd();
    void deletePages();
    void deleteOnlyPageIsRefusedButCounted();
    void deleteCancelledChangesNothing();
    void nextClicksUnderTheGuard();
    void guardBoundary_data();
    void guardBoundary();
    void previousPage();
    void pageDirectory();
    void movingAPageIsOneUndoStepThatRenumbers_data();
    void movingAPageIsOneUndoStepThatRenumbers();
    void draggingAPictureInTheDirectoryMovesThePage();
    void directoryPicturesFollowThePages();
    void directoryRouting();
    void pageBackground();
    void largeProjectInLinearTime();
};

// Insert while page 2 of 3 is shown: the new page takes number 2, later pages are renamed and
// renumbered, and the window shows the new page.
void PageListTest::insertOnSecondOfThree()
{
    PageFixture f;
    makePages(f.doc, 3);
    auto window = f.openWindow();
    click(*window, QStringLiteral("下页按钮"));
    QCOMPARE(f.state.currentPage, 2);
    // The page turn on 474 started the 800 ms guard; without this advance the insert would be
    // ignored.
    f.clock.advance(1000);

    click(*window, QStringLiteral("插入页面按钮"));
    // A copy of the document, taken after the insert, for the checks that follow.
    const ProjectDocument d = f.document();
    // The old pages 2 and 3 moved up; the new page 2 is the root's last child.
    QCOMPARE(d.childNames(QStringLiteral("@1")),
             (QStringList{QStringLiteral("页面1"), QStringLiteral("页面3"), QStringLiteral("页面4"),
                          QStringLiteral("页面2")}));
    QCOMPARE(titleOf(d, 3), QStringLiteral("标题2"));
    QCOMPARE(titleOf(d, 4), QStringLiteral("标题3"));
    for (int k = 1; k <= 4; ++k)
        QCOMPARE(orderOf(d, k), QString::number(k));
    QCOMPARE(d.text(QStringLiteral("@1/页面2")), QStringLiteral("#背景2")); // the root's value
    verifyDefaultTextBoxes(d, 2, 1024, 768);
    QCOMPARE(pageLabel(*window), QStringLiteral("第 2 页共 4 页"));
    // The three default text boxes of the new page each have a label on the board.
    QCOMPARE(window->pageState().components.textLabels.size(), 3);
    QVERIFY(f.state.isModified());
    QVERIFY(f.prompter.prompts().isEmpty());
}

void PageListTest::addPageAtTheEnd()
{
    PageFixture f;
    makePages(f.doc, 2, QString());
    // An empty project background takes the settings' default.
    settings::writeSetting(settings::keys::defaultBackground, QStringLiteral("#背景9"));
    auto window = f.openWindow();
    f.screen.setSize(QSize(1280, 1024)); // the screen at the moment the page is made
    click(*window, QStringLiteral("添加页面按钮"));
    const ProjectDocument d = f.document();
    // The new page comes at the end and becomes the current page.
    QCOMPARE(d.childCount(QStringLiteral("@1")), 3);
    QCOMPARE(d.text(QStringLiteral("@1/页面3")), QStringLiteral("#背景9"));
    QCOMPARE(orderOf(d, 3), QStringLiteral("3"));
    verifyDefaultTextBoxes(d, 3, 1280, 1024);
    QCOMPARE(f.state.currentPage, 3);
    QCOMPARE(pageLabel(*window), QStringLiteral("第 3 页共 3 页"));
    QVERIFY(f.state.isModified());
}

void PageListTest::deletePages()
{
    using Answer = ui::Prompter::Answer;
    {
        // On the last page: page 2 of 2 is shown.
        PageFixture f;
        makePages(f.doc, 3);
        auto window = f.openWindow();
        // Clearing and rendering page 3 shows it directly, bypassing two guarded next clicks.
        window->clearPage();
        window->renderPage(3);
        // Ok is queued for the delete confirmation checked below.
        f.prompter.answerMessage(Answer::Ok);
        click(*window, QStringLiteral("删除页面按钮"));
        const auto &prompt = f.prompter.prompts().at(0);
        QCOMPARE(
            prompt.text,
            QStringLiteral("删除页面将同时删除页面上所有组件及内容，你确定要删除当前页面吗？"));
        QCOMPARE(prompt.title, QStringLiteral("警告:"));
        QCOMPARE(prompt.icon, ui::Prompter::Icon::Question);
        QCOMPARE(prompt.buttons, ui::Prompter::Buttons::OkCancel);
        QCOMPARE(f.document().childNames(QStringLiteral("@1")),
                 (QStringList{QStringLiteral("页面1"), QStringLiteral("页面2")}));
        QCOMPARE(pageLabel(*window), QStringLiteral("第 2 页共 2 页"));
        // After the last page goes, the board shows page 2's own title box.
        QCOMPARE(window->pageState().components.textLabels.at(0)->text(), QStringLiteral("标题2"));
        QVERIFY(f.state.isModified());
    }
    {
        // On the first page: the former page 2 is shown as page 1.
        PageFixture f;
        makePages(f.doc, 3);
        auto window = f.openWindow();
        // Deleting page 1: the remaining pages shift down by one in name and 顺序.
        f.prompter.answerMessage(Answer::Ok);
        click(*window, QStringLiteral("删除页面按钮"));
        const ProjectDocument d = f.document();
        QCOMPARE(d.childNames(QStringLiteral("@1")),
                 (QStringList{QStringLiteral("页面1"), QStringLiteral("页面2")}));
        QCOMPARE(titleOf(d, 1), QStringLiteral("标题2"));
        QCOMPARE(titleOf(d, 2), QStringLiteral("标题3"));
        QCOMPARE(orderOf(d, 1), QStringLiteral("1"));
        QCOMPARE(orderOf(d, 2), QStringLiteral("2"));
        // The new page 1 keeps the background of the page it was, #背景2.
        QCOMPARE(d.text(QStringLiteral("@1/页面1")), QStringLiteral("#背景2"));
        QCOMPARE(pageLabel(*window), QStringLiteral("第 1 页共 2 页"));
        QCOMPARE(window->pageState().components.textLabels.at(0)->text(), QStringLiteral("标题2"));
    }
}

void PageListTest::deleteOnlyPageIsRefusedButCounted()
{
    PageFixture f;
    makePages(f.doc, 1);
    auto window = f.openWindow();
    click(*window, QStringLiteral("删除页面按钮"));
    // Only the refusal is shown; no confirmation is asked first.
    QCOMPARE(f.prompter.prompts().size(), 1);
    const auto &prompt = f.prompter.prompts().at(0);
    QCOMPARE(prompt.text, QStringLiteral("课件项目必须保持至少1个以上页面！删除操作被拒绝。"));
    QCOMPARE(prompt.title, QStringLiteral("注意:"));
    QCOMPARE(prompt.icon, ui::Prompter::Icon::Information);
    QCOMPARE(f.document().childCount(QStringLiteral("@1")), 1);
    QVERIFY(!f.state.isModified());

    // The refusal was an accepted page turn: an add 500 ms later is ignored, one at 801 works.
    f.clock.advance(500);
    click(*window, QStringLiteral("添加页面按钮"));
    QCOMPARE(f.document().childCount(QStringLiteral("@1")), 1);
    // 500 + 301 = 801 ms since the refusal, just past the guard.
    f.clock.advance(301);
    click(*window, QStringLiteral("添加页面按钮"));
    QCOMPARE(f.document().childCount(QStringLiteral("@1")), 2);
}

void PageListTest::deleteCancelledChangesNothing()
{
    PageFixture f;
    makePages(f.doc, 2);
    auto window = f.openWindow();
    // Cancel is queued for the confirmation, so nothing is deleted.
    f.prompter.answerMessage(ui::Prompter::Answer::Cancel);
    click(*window, QStringLiteral("删除页面按钮"));
    QCOMPARE(f.document().childCount(QStringLiteral("@1")), 2);
    QVERIFY(!f.state.isModified());
    // The cancelled delete still took the guard's time.
    f.clock.advance(800);
    click(*window, QStringLiteral("下页按钮"));
    QCOMPARE(f.state.currentPage, 1);
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void PageListTest::nextClicksUnderTheGuard()
{
    PageFixture f;
    makePages(f.doc, 5);
    // The clock starts well away from zero, so the guard is measured from the accepted click and
    // not from time 0.
    f.clock.setNow(5000);
    auto window = f.openWindow();
    click(*window, QStringLiteral("下页按钮")); // at 0 ms: accepted
    QCOMPARE(f.state.currentPage, 2);
    f.clock.advance(500);
    click(*window, QStringLiteral("下页按钮")); // at 500 ms: too soon
    QCOMPARE(f.state.currentPage, 2);
    f.clock.advance(400);
    click(*window, QStringLiteral("下页按钮")); // at 900 ms after the accepted one
    QCOMPARE(f.state.currentPage, 3);
    QCOMPARE(pageLabel(*window), QStringLiteral("第 3 页共 5 页"));
    QVERIFY(!f.state.isModified());
}

// 799 and 800 ms after an accepted turn are refused and 801 is accepted: the gap must be strictly
// more than 800 ms.
void PageListTest::guardBoundary_data()
{
    QTest::addColumn<qint64>("gap");
    QTest::addColumn<int>("page");
    QTest::newRow("799") << qint64(799) << 2;
    QTest::newRow("exactly 800") << qint64(800) << 2;
    QTest::newRow("801") << qint64(801) << 3;
}

void PageListTest::guardBoundary()
{
    QFETCH(qint64, gap);
    PageFixture f;
    makePages(f.doc, 3);
    // The first page turn is accepted even at time 0 of the clock.
    f.clock.setNow(0);
    auto window = f.openWindow();
    click(*window, QStringLiteral("下页按钮"));
    QCOMPARE(f.state.currentPage, 2);
    f.clock.advance(gap);
    click(*window, QStringLiteral("下页按钮"));
    QTEST(f.state.currentPage, "page");
}

void PageListTest::previousPage()
{
    PageFixture f;
    makePages(f.doc, 3);
    auto window = f.openWindow();
    window->clearPage();
    // Page 3 is shown directly, then one previous click moves to page 2.
    window->renderPage(3);
    click(*window, QStringLiteral("上页按钮"));
    QCOMPARE(f.state.currentPage, 2);
    QCOMPARE(window->pageState().components.textLabels.at(0)->text(), QStringLiteral("标题2"));
    // Page 2 has a single text box, and the chooser holds one entry.
    QCOMPARE(window->chooser()->count(), 1);
}

// Directory item texts: a title over eight characters is cut to eight and followed by " ...",
// exactly eight is kept whole, a page without a text box gets 无标题, and a line break token is kept
// as it is. Separators stand between items, so four pages give seven actions.
void PageListTest::pageDirectory()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addTextBox(f.doc, 1, 1, QStringLiteral("一二三四五六七八九十"));
    addPage(f.doc, 2);
    addTextBox(f.doc, 2, 1, QStringLiteral("一二三四五六七八"));
    addPage(f.doc, 3);
    addPictureBox(f.doc, 3, 1, QStringLiteral("无"));
    addPage(f.doc, 4);
    addTextBox(f.doc, 4, 1, QStringLiteral("甲") + text::lineBreakToken());
    auto window = f.openWindow();

    window->fillPageDirectory();
    const QList<QAction *> actions = window->pageDirectory()->actions();
    QStringList texts;
    for (QAction *a : actions)
        texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    const QStringList expected{
        QStringLiteral("页面1: 一二三四五六七八 ..."),
        QStringLiteral("-"),
        QStringLiteral("页面2: 一二三四五六七八"),
        QStringLiteral("-"),
        QStringLiteral("页面3: 无标题"),
        QStringLiteral("-"),
        QStringLiteral("页面4: 甲") + text::lineBreakToken(),
    };
    QCOMPARE(texts, expected);
    // actions[4] is the third page's item; its data carries the page number.
    QCOMPARE(actions[4]->data().toInt(), 3);

    // Filling again replaces the items.
    window->fillPageDirectory();
    // Seven again, not fourteen: the earlier items were removed before the new ones were added.
    QCOMPARE(window->pageDirectory()->actions().size(), 7);

    // A character outside the basic plane counts as one.
    QCOMPARE(editor::PageList::directoryText(7, QStringLiteral("𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈")),
             QStringLiteral("页面7: 𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇 ..."));
}

namespace {

// Pages titled A, B, C, D (文本框1 of each), each with "顺序".
void titledPages(ProjectDocument &doc, const QString &titles)
{
    // Page k's 文本框1 holds the k-th letter of titles and its background is #背景k.
    newProject(doc);
    for (int k = 1; k <= titles.size(); ++k) {
        addPage(doc, k, QStringLiteral("#背景%1").arg(k));
        addTextBox(doc, k, 1, titles.mid(k - 1, 1));
    }
}

// The titles in page order, and whether every page's "顺序" is its number.
QString titlesInOrder(const ProjectDocument &doc, int count)
{
    // A "!" follows any page whose 顺序 differs from its number, so "ABCD" proves both the order and
    // the numbering.
    QString titles;
    for (int k = 1; k <= count; ++k) {
        const QString page = QStringLiteral("@1/页面%1").arg(k);
        titles += doc.text(page + QStringLiteral("/文本框1")).value_or(QStringLiteral("?"));
        if (doc.attribute(page, QStringLiteral("顺序")) != QString::number(k))
            titles += QStringLiteral("!");
    }
    return titles;
}

} // namespace

// Moving 2 to 3 and 3 to 2 give the same order; moving a page to itself or past the last page (5
// of 4) changes nothing and must add no undo step.
void PageListTest::movingAPageIsOneUndoStepThatRenumbers_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("after");
    QTest::newRow("first to last") << 1 << 4 << "BCDA";
    QTest::newRow("last to first") << 4 << 1 << "DABC";
    QTest::newRow("one later") << 2 << 3 << "ACBD";
    QTest::newRow("one earlier") << 3 << 2 << "ACBD";
    QTest::newRow("middle to first") << 3 << 1 << "CABD";
    QTest::newRow("to itself") << 2 << 2 << "ABCD";
    QTest::newRow("beyond the last") << 2 << 5 << "ABCD";
}

void PageListTest::movingAPageIsOneUndoStepThatRenumbers()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, after);
    PageFixture f;
    titledPages(f.doc, QStringLiteral("ABCD"));
    auto window = f.openWindow();
    const QByteArray before = f.bytes();
    const int steps = f.state.undoStack.count();

    // A PageList built on the fixture's state and window, so the move goes through the same undo
    // stack the window uses.
    editor::PageList pages(f.state, *window);
    pages.movePage(from, to);
    QCOMPARE(titlesInOrder(f.document(), 4), after);
    // Whether a move happened is read off the expected order: only an unchanged "ABCD" means no
    // step.
    const bool moved = after != QLatin1String("ABCD");
    QCOMPARE(f.state.undoStack.count(), steps + (moved ? 1 : 0));
    if (!moved)
        return;
    // The moved page is shown; the elements keep their places, only names and 顺序 change.
    QCOMPARE(f.state.currentPage, to);
    QCOMPARE(f.document().childNames(QStringLiteral("@1")).size(), 4);
    // The undo goes straight through the stack and must restore the exact bytes; redo then gives
    // the moved order again.
    f.state.undoStack.undo();
    QCOMPARE(f.bytes(), before);
    f.state.undoStack.redo();
    QCOMPARE(titlesInOrder(f.document(), 4), after);
}

void PageListTest::draggingAPictureInTheDirectoryMovesThePage()
{
    PageFixture f;
    titledPages(f.doc, QStringLiteral("ABCD"));
    auto window = f.openWindow();
    window->show();
    window->showPageDirectory();
    auto *directory = window->findChild<editor::PageDirectory *>();
    QVERIFY(directory && directory->isVisible());
    QListWidget *list = directory->list();
    QCOMPARE(list->count(), 4);
    QVERIFY(!list->item(0)->icon().isNull());
    QWidget *viewport = list->viewport();
    const auto centre = [list](int row) { return list->visualItemRect(list->item(row)).center(); };

    // Page 1 dragged onto the right half of page 3: it goes after it, as page 3.
    const int steps = f.state.undoStack.count();
    // Press on page 1, pass over page 2, and end 20 pixels right of page 3's centre: the right
    // half means after page 3, so A lands in third place.
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre(0));
    QTest::mouseMove(viewport, centre(1));
    QTest::mouseMove(viewport, centre(2) + QPoint(20, 0));
    // The insertion line is shown while the drag is still over the list.
    QVERIFY(directory->findChild<QFrame *>(QStringLiteral("目录插入线"))->isVisible());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre(2) + QPoint(20, 0));
    QCOMPARE(titlesInOrder(f.document(), 4), QStringLiteral("BCAD"));
    QCOMPARE(f.state.undoStack.count(), steps + 1);
    // The moved page is shown under its new number, 3.
    QCOMPARE(f.state.currentPage, 3);
    // The directory stays open, showing the new order.
    QVERIFY(directory->isVisible());
    QCOMPARE(list->item(2)->text(), QStringLiteral("页面3: A"));

    // Let go where it was: nothing moves. A click turns to the page and closes the directory.
    QCOMPARE(directory->dropPage(1, centre(1) + QPoint(-20, 0)), 0);
    QCOMPARE(directory->dropPage(1, centre(0) + QPoint(20, 0)), 0);
    QCOMPARE(directory->dropPage(3, centre(0) + QPoint(-20, 0)), 1);
    // A plain click on the fourth item turns to page 4 and closes the directory.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre(3));
    QCOMPARE(f.state.currentPage, 4);
    QVERIFY(!directory->isVisible());

    f.state.undoStack.undo();
    QCOMPARE(titlesInOrder(f.document(), 4), QStringLiteral("ABCD"));
}

// drawn() is a running total of thumbnails drawn: three at first, none for a reshow, one for the
// page whose background changed, then two for the pages whose numbers a move changes, giving 6.
void PageListTest::directoryPicturesFollowThePages()
{
    PageFixture f;
    titledPages(f.doc, QStringLiteral("ABC"));
    auto window = f.openWindow();
    window->show();
    window->showPageDirectory();
    auto *directory = window->findChild<editor::PageDirectory *>();
    QVERIFY(directory);
    QCOMPARE(directory->thumbnails().drawn(), 3);
    // The first thumbnail is kept to show that the background change redraws it differently.
    const QImage first = directory->list()->item(0)->icon().pixmap(160, 120).toImage();
    // Shown again unchanged: nothing is drawn again.
    directory->hide();
    window->showPageDirectory();
    QCOMPARE(directory->thumbnails().drawn(), 3);
    // A changed page is drawn again, and only that one.
    directory->hide();
    f.state.undoStack.push(
        new editor::PageBackgroundCommand(f.state.lesson, 1, QStringLiteral("#背景9"), false));
    window->showPageDirectory();
    QCOMPARE(directory->thumbnails().drawn(), 4);
    QVERIFY(directory->list()->item(0)->icon().pixmap(160, 120).toImage() != first);
    // Moving pages renumbers them: the moved ones are drawn again for their new numbers.
    editor::PageList(f.state, *window).movePage(3, 2);
    window->showPageDirectory();
    QCOMPARE(directory->thumbnails().drawn(), 6);
}

// The next click starts the guard, yet choosing a directory item right after it still turns the
// page.
void PageListTest::directoryRouting()
{
    PageFixture f;
    makePages(f.doc, 3);
    auto window = f.openWindow();
    window->fillPageDirectory();
    // Choosing an item shows its page at once, without the page-turn guard.
    click(*window, QStringLiteral("下页按钮"));
    // Index 4 is page 3's item; indexes 1 and 3 are separators.
    window->pageDirectory()->actions().at(4)->trigger();
    QCOMPARE(f.state.currentPage, 3);
    QCOMPARE(pageLabel(*window), QStringLiteral("第 3 页共 3 页"));

    // Command id 1 routes to page 1. Ids 100 and 101 are not pages: the calls return false and the
    // current page stays.
    QVERIFY(window->routeMenuCommand(1));
    QCOMPARE(f.state.currentPage, 1);
    QVERIFY(!window->routeMenuCommand(100));
    QVERIFY(!window->routeMenuCommand(101));
    QCOMPARE(f.state.currentPage, 1);
    QCOMPARE(window->chooser()->count(), 1);
}

// The background dialog is driven by queued handlers: radio button 5 picks #背景5, and ticking 选择框1
// applies it to the root as well as to page 1, while page 2 keeps its own.
void PageListTest::pageBackground()
{
    PageFixture f;
    makePages(f.doc, 2);
    auto window = f.openWindow();
    const QImage before = window->board()->canvas();
    f.runner.onNext([](QDialog &dialog) {
        dialog.findChild<QRadioButton *>(QStringLiteral("单选框5"))->click();
        dialog.findChild<QCheckBox *>(QStringLiteral("选择框1"))->setChecked(true);
        dialog.findChild<QAbstractButton *>(QStringLiteral("确定按钮"))->click();
    });
    click(*window, QStringLiteral("背景按钮"));
    // No handler left means the dialog really opened and used the queued one.
    QCOMPARE(f.runner.pendingHandlers(), 0);
    QCOMPARE(f.document().text(QStringLiteral("@1/页面1")), QStringLiteral("#背景5"));
    QCOMPARE(f.document().text(QStringLiteral("@1")), QStringLiteral("#背景5"));
    QCOMPARE(f.document().text(QStringLiteral("@1/页面2")), QStringLiteral("#背景2"));
    QVERIFY(f.state.isModified());
    QVERIFY(window->board()->canvas() != before);

    // Unticked: the page only.
    f.state.undoStack.setClean();
    f.runner.onNext([](QDialog &dialog) {
        dialog.findChild<QRadioButton *>(QStringLiteral("单选框7"))->click();
        dialog.findChild<QAbstractButton *>(QStringLiteral("确定按钮"))->click();
    });
    click(*window, QStringLiteral("背景按钮"));
    QCOMPARE(f.document().text(QStringLiteral("@1/页面1")), QStringLiteral("#背景7"));
    QCOMPARE(f.document().text(QStringLiteral("@1")), QStringLiteral("#背景5"));
    QVERIFY(f.state.isModified());
    QVERIFY(f.prompter.prompts().isEmpty());
}

void PageListTest::largeProjectInLinearTime()
{
    // 20,000 pages: the directory's titles and the renaming of insert and delete each searched
    // all pages for every page they named, and each directory item the items before it.
    constexpr int pages = 20000;
    // The document is built as text, then encoded with toGbk before it is loaded, to match its
    // declared encoding.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<课件>#背景2");
    for (int k = 1; k <= pages; ++k) {
        text += QStringLiteral("\r\n\t<页面%1 顺序=\"%1\">#背景1\r\n\t\t<文本框1 左边=\"10\" "
                               "顶边=\"10\" 宽度=\"200\" 高度=\"60\" 对齐方式=\"0\" "
                               "允许多行=\"真\" 文本颜色=\"0\" 字体=\"宋体,18,假,假,假,假\">标题%1"
                               "</文本框1>\r\n\t</页面%1>")
                    .arg(k);
    }
    text += QStringLiteral("\r\n</课件>");
    PageFixture f;
    QVERIFY(f.doc.loadFromBytes(text::toGbk(text)));
    auto window = f.openWindow();

    const std::clock_t started = std::clock();
    window->fillPageDirectory();
    const QList<QAction *> actions = window->pageDirectory()->actions();
    // Only the pages that can be chosen: a command id of 100 or more is never a page.
    QCOMPARE(actions.size(), 2 * 99 - 1);
    QCOMPARE(actions.last()->text(), QStringLiteral("页面99: 标题99"));

    // Inserting on page 1 pushes every page up by one, so the old page 1 is now page 2 and the
    // last page is 20001.
    click(*window, QStringLiteral("插入页面按钮"));
    const ProjectDocument d = f.document();
    QCOMPARE(d.childCount(QStringLiteral("@1")), pages + 1);
    QCOMPARE(titleOf(d, 2), QStringLiteral("标题1"));
    QCOMPARE(titleOf(d, pages + 1), QStringLiteral("标题20000"));
    QCOMPARE(orderOf(d, pages + 1), QString::number(pages + 1));

    // The insert was a guarded action; a second later the delete is accepted.
    f.clock.advance(1000);
    f.prompter.answerMessage(ui::Prompter::Answer::Ok);
    // Deleting the inserted page 1 brings back the original numbering and titles.
    click(*window, QStringLiteral("删除页面按钮"));
    const ProjectDocument after = f.document();
    QCOMPARE(after.childCount(QStringLiteral("@1")), pages);
    QCOMPARE(titleOf(after, 1), QStringLiteral("标题1"));
    QCOMPARE(titleOf(after, pages), QStringLiteral("标题20000"));
    QCOMPARE(pageLabel(*window), QStringLiteral("第 1 页共 20000 页"));
    // The time limit covers filling, inserting and deleting together; processor time keeps a
    // loaded machine from failing it.
    QVERIFY2(cpuMs(started) < 2000, qPrintable(QString::number(cpuMs(started))));
}

QTEST_MAIN(PageListTest)
#include "tst_pagelist.moc"
