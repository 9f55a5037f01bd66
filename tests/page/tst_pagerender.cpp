// Page rendering: the page window's layout, the live controls of a page, backgrounds, the
// failure messages, clearing a page and releasing the media players.

#include "page_helper.h"

#include "carried/carriedfiles.h"
#include "page/textediting.h"
#include "shell/pagewindowopener.h"
#include "text/textvalues.h"
#include "widgets/componenttemplates.h"
#include "widgets/flashframe.h"
#include "widgets/pageboard.h"
#include "widgets/pagecomponents.h"
#include "widgets/pagerenderer.h"
#include "widgets/picturebox.h"
#include "widgets/picturebutton.h"
#include "widgets/texteditor.h"
#include "widgets/transparentlabel.h"
#include "widgets/videoboard.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace pagetest;
using namespace velunar;
using editor::PageWindow;
using SelectedKind = editor::PageWindowState::SelectedKind;

// Each slot builds its own PageFixture and project document, opens a page window or drives a board
// directly, then checks the widgets, the page state and the prompts the fixture's prompter
// recorded.
class PageRenderTest : public QObject {
    Q_OBJECT
private slots:
    void windowLayout();
    void mixedPage();
    void pageLabelAndButtons_data();
    void pageLabelAndButtons();
    void textBoxes();
    void pictureAndVideoBoxes();
    void backgrounds_data();
    void backgrounds();
    void stackingWithinKind();
    void clonesKeepTemplateLookAndBindings();
    void failurePaths();
    void clearAndDestroyReleasePlayers();
    void opensThroughTheModalRunner();
    void pageLabelTextStandsOut();
};

void PageRenderTest::windowLayout()
{
    PageFixture f;
    // The screen size sets the window and board geometry: both take the full 1280 × 800, and every
    // row and panel position below is worked from those numbers.
    f.screen.setSize(QSize(1280, 800));
    newProject(f.doc);
    addPage(f.doc, 1, QStringLiteral("#背景1"));
    addTextBox(f.doc, 1, 1, QStringLiteral("标题"));
    auto window = f.openWindow();

    QCOMPARE(window->geometry(), QRect(0, 0, 1280, 800));
    auto *board = window->findChild<QWidget *>(QStringLiteral("背景画板"));
    QVERIFY(board);
    QCOMPARE(board->geometry(), QRect(0, 0, 1280, 800));

    // Each entry is object name, caption and left edge. All six sit 70 px above the bottom (800 −
    // 70 = 730) at 85 × 25. The lefts step by 90, except for the 113 gap between 203 and 316.
    const QList<std::tuple<QString, QString, int>> firstRow{
        {QStringLiteral("添加页面按钮"), QStringLiteral("添加页面"), 23},
        {QStringLiteral("插入页面按钮"), QStringLiteral("插入页面"), 113},
        {QStringLiteral("删除页面按钮"), QStringLiteral("删除页面"), 203},
        {QStringLiteral("目录按钮"), QStringLiteral("目  录"), 316},
        {QStringLiteral("背景按钮"), QStringLiteral("页面背景"), 406},
        {QStringLiteral("附加资源按钮"), QStringLiteral("附加资源"), 496},
    };
    for (const auto &[name, caption, left] : firstRow) {
        auto *button = window->findChild<QAbstractButton *>(name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->geometry(), QRect(left, 800 - 70, 85, 25));
    }
    // The second row sits 38 px above the bottom, at y = 762. Only positions are compared here;
    // the page label's size is checked on its own below.
    const QList<std::pair<QString, int>> secondRow{{QStringLiteral("预览按钮"), 23},
                                                   {QStringLiteral("上页按钮"), 144},
                                                   {QStringLiteral("下页按钮"), 234},
                                                   {QStringLiteral("页码标签"), 334},
                                                   {QStringLiteral("退出按钮"), 496}};
    for (const auto &[name, left] : secondRow) {
        auto *control = window->findChild<QWidget *>(name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->pos(), QPoint(left, 800 - 38));
    }
    QCOMPARE(window->findChild<QWidget *>(QStringLiteral("页码标签"))->size(), QSize(122, 25));
    QCOMPARE(window->findChild<QAbstractButton *>(QStringLiteral("预览按钮"))->text(),
             QStringLiteral("预  览"));
    QCOMPARE(window->findChild<QAbstractButton *>(QStringLiteral("退出按钮"))->text(),
             QStringLiteral("退  出"));

    auto *panel = window->findChild<QWidget *>(QStringLiteral("属性画板"));
    QVERIFY(panel);
    // The property panel is pinned 5 px in from the bottom-right corner: x = 1280 − 142 − 5 = 1133
    // and y = 800 − 304 − 5 = 491.
    QCOMPARE(panel->geometry(), QRect(1280 - 142 - 5, 800 - 304 - 5, 142, 304));
    QVERIFY(panel->findChild<QComboBox *>(QStringLiteral("组件组合框")));
    auto *table = panel->findChild<QTableWidget *>(QStringLiteral("高级表格1"));
    QVERIFY(table);
    QCOMPARE(table->columnWidth(1), 72);

    // The eight 5 × 5 handles are visible because opening the window selects the page's one text
    // box.
    for (const char16_t *name : {u"左上标签", u"上标签", u"右上标签", u"左标签", u"右标签",
                                 u"左下标签", u"下标签", u"右下标签"}) {
        auto *handle = board->findChild<QLabel *>(QString::fromUtf16(name));
        QVERIFY(handle);
        QCOMPARE(handle->size(), QSize(5, 5));
        QVERIFY(!handle->isHidden());
    }
    // The templates live on the board but stay hidden; the components on a page are clones of
    // them, as clonesKeepTemplateLookAndBindings shows.
    for (const char16_t *name : {u"模板编辑框", u"模板透明标签", u"模板图片框", u"模板视频框",
                                 u"模板音乐框", u"模板动画框"}) {
        auto *t = board->findChild<QWidget *>(QString::fromUtf16(name));
        QVERIFY(t);
        QVERIFY(t->isHidden());
    }
    // A well-formed page opens without any message.
    QVERIFY(f.prompter.prompts().isEmpty());
}

void PageRenderTest::mixedPage()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addTextBox(f.doc, 1, 2, QStringLiteral("第二个"), QRect(100, 100, 300, 40));
    addPictureBox(f.doc, 1, 1, QStringLiteral("无"));
    addMusicBox(f.doc, 1, 3, QStringLiteral("无"));
    // This child of the page is not a component. The chooser below still lists only three items,
    // so it is skipped.
    f.doc.insertChild(QStringLiteral("@1/页面1"), QStringLiteral("附加资源"), QStringLiteral("0"));
    auto window = f.openWindow();

    QComboBox *chooser = window->chooser();
    // Chooser items are not in the order they were added: the picture box comes first, though the
    // text box was added first. Each item carries a tag made of a kind in the hundreds plus the
    // box number, e.g. picture box 1 → 201, text box 2 → 102, music box 3 → 403.
    QCOMPARE(chooser->count(), 3);
    QList<std::pair<QString, int>> items;
    for (int i = 0; i < chooser->count(); ++i)
        items.append({chooser->itemText(i), chooser->itemData(i).toInt()});
    const QList<std::pair<QString, int>> expected{{QStringLiteral("图片框1"), 201},
                                                  {QStringLiteral("文本框2"), 102},
                                                  {QStringLiteral("音乐框3"), 403}};
    QCOMPARE(items, expected);
    // The first component added to the page becomes the current chooser item.
    QCOMPARE(chooser->currentText(), QStringLiteral("文本框2"));

    auto &page = window->pageState();
    // There are three players for a single music box numbered 3. The player count follows the
    // highest music number on the page, as clearAndDestroyReleasePlayers also shows with numbers 2
    // and 1.
    QCOMPARE(page.mediaPlayers.size(), std::size_t(3));
    QCOMPARE(page.selectedKind, SelectedKind::TextBox);
    // The selected tag is the label's, 602, not the chooser's 102. A text box's label is tagged in
    // the six hundreds, while its editor keeps the 1xx tag; in textBoxes the editor of box 1 is
    // 101.
    QCOMPARE(page.selectedTag, 602);

    // A text box shows as its label; its editor is made only when editing starts.
    QVERIFY(page.components.textEditors.isEmpty());
    QCOMPARE(page.components.textLabels.size(), 1);
    QCOMPARE(page.components.pictureBoxes.size(), 1);
    QCOMPARE(page.components.musicButtons.size(), 1);
    QVERIFY(page.components.videoBoards.isEmpty());
    QCOMPARE(widgets::tagOf(page.components.textLabels[0]), 602);
    QCOMPARE(widgets::tagOf(page.components.pictureBoxes[0]), 201);
    QCOMPARE(widgets::tagOf(page.components.musicButtons[0]), 403);
    QVERIFY(!page.components.textLabels[0]->isHidden());

    // The handles frame the selected label (100, 100, 300 × 40).
    auto *board = window->board();
    // Each handle leaves a one-pixel gap outside the label's edge. Top-left spans 94–98 against
    // the edge at 100. Bottom is at y = 100 + 40 + 1 = 141 and x = 250 − 3 = 247, about the
    // midpoint. Right is at x = 400 + 1 = 401 and y = 120 − 2 = 118.
    QCOMPARE(board->findChild<QLabel *>(QStringLiteral("左上标签"))->pos(), QPoint(94, 94));
    QCOMPARE(board->findChild<QLabel *>(QStringLiteral("下标签"))->pos(), QPoint(247, 141));
    QCOMPARE(board->findChild<QLabel *>(QStringLiteral("右标签"))->pos(), QPoint(401, 118));
    QVERIFY(f.prompter.prompts().isEmpty());
    // Rendering alone does not mark the project modified.
    QVERIFY(!f.state.isModified());
}

void PageRenderTest::pageLabelAndButtons_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    // Previous is enabled only when the shown page is above 1, and next only when it is below the
    // page count. A single page disables both.
    QTest::newRow("1 of 1") << 1 << 1 << QStringLiteral("第 1 页共 1 页") << false << false;
    QTest::newRow("2 of 5") << 5 << 2 << QStringLiteral("第 2 页共 5 页") << true << true;
    QTest::newRow("5 of 5") << 5 << 5 << QStringLiteral("第 5 页共 5 页") << true << false;
    QTest::newRow("1 of 5") << 5 << 1 << QStringLiteral("第 1 页共 5 页") << false << true;
}

void PageRenderTest::pageLabelAndButtons()
{
    QFETCH(int, pages);
    QFETCH(int, shown);
    PageFixture f;
    newProject(f.doc);
    // Each page gets a text box whose text names the page, so the last check proves which page was
    // actually rendered.
    for (int p = 1; p <= pages; ++p) {
        addPage(f.doc, p);
        addTextBox(f.doc, p, 1, QStringLiteral("页") + QString::number(p));
    }
    auto window = f.openWindow();
    // Opening the window renders page 1, so only other pages need a clear and a second render.
    if (shown != 1) {
        window->clearPage();
        window->renderPage(shown);
    }
    QTEST(window->findChild<QLabel *>(QStringLiteral("页码标签"))->text(), "label");
    QTEST(window->findChild<QAbstractButton *>(QStringLiteral("上页按钮"))->isEnabled(),
          "previous");
    QTEST(window->findChild<QAbstractButton *>(QStringLiteral("下页按钮"))->isEnabled(), "next");
    QCOMPARE(f.state.currentPage, shown);
    QCOMPARE(f.state.pageCount, pages);
    QCOMPARE(window->pageState().components.textLabels.at(0)->text(),
             QStringLiteral("页") + QString::number(shown));
}

void PageRenderTest::textBoxes()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    // The stored text uses this token for line breaks; the label and the editor both show it as a
    // newline.
    const QString token = text::lineBreakToken();
    // The font text lists face and size, then bold, italic, underline and strikeout as true/false
    // words. Alignment 2 gives right. The colour 255 is read with red in the low byte, giving
    // (255, 0, 0).
    addTextBox(f.doc, 1, 1, QStringLiteral("甲") + token + QStringLiteral("乙"),
               QRect(10, 20, 300, 120), QStringLiteral("黑体,20,真,假,真,假"), 2, true, 255);
    // 16711680 is 0xFF0000, which under the same byte order is blue (0, 0, 255). Alignment 1 gives
    // centred, and false turns off both word wrap and multi-line editing.
    addTextBox(f.doc, 1, 2, QStringLiteral("<b>x</b>"), QRect(10, 200, 300, 40),
               QStringLiteral("楷体"), 1, false, 16711680);
    addTextBox(f.doc, 1, 3, QStringLiteral("z"), QRect(10, 300, 300, 40), QString(), 0, false, 0);
    auto window = f.openWindow();
    const auto &c = window->pageState().components;
    QCOMPARE(c.textLabels.size(), 3);

    // No editor exists until editorFor asks for one; it then joins the components' editor list.
    QVERIFY(c.textEditors.isEmpty());
    auto *label = c.textLabels[0];
    QCOMPARE(label->text(), QStringLiteral("甲\n乙"));
    // The editor made for editing takes the box's text and look.
    auto *editor = window->textEditing().editorFor(label);
    QVERIFY(editor);
    QCOMPARE(c.textEditors, QList<widgets::TextEditor *>{editor});
    QCOMPARE(widgets::tagOf(editor), 101);
    QVERIFY(editor->isHidden());
    // toPlainText already returns the box's text while the editor is hidden, before its document
    // has been laid out for showing.
    QCOMPARE(editor->toPlainText(), QStringLiteral("甲\n乙"));
    // The hidden editor lays its text out when it shows for editing.
    editor->show();
    QCOMPARE(editor->document()->blockCount(), 2);
    QCOMPARE(editor->toPlainText(), QStringLiteral("甲\n乙"));
    editor->hide();
    QCOMPARE(label->geometry(), QRect(10, 20, 300, 120));
    QCOMPARE(editor->geometry(), QRect(10, 20, 300, 120));
    for (const QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(editor)}) {
        QCOMPARE(w->font().family(), QStringLiteral("黑体"));
        QCOMPARE(w->font().pointSize(), 20);
        QVERIFY(w->font().bold());
        QVERIFY(!w->font().italic());
        QVERIFY(w->font().underline());
        QVERIFY(!w->font().strikeOut());
    }
    QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(editor->textAlignment(), Qt::AlignRight);
    QVERIFY(label->wordWrap());
    QVERIFY(editor->isMultiLine());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(editor->textColour(), QColor(255, 0, 0));
    // The label draws no background of its own, so the board's picture shows behind the text.
    QVERIFY(!label->autoFillBackground());

    // Markup is shown as text; a font with one field keeps its face and takes the default size;
    // an empty font text gives the default font.
    auto *second = c.textLabels[1];
    QCOMPARE(second->textFormat(), Qt::PlainText);
    QCOMPARE(second->text(), QStringLiteral("<b>x</b>"));
    QCOMPARE(second->font().family(), QStringLiteral("楷体"));
    QCOMPARE(second->font().pointSize(), 18);
    QCOMPARE(second->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(!second->wordWrap());
    QCOMPARE(second->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // Its editor follows it, and is made once.
    auto *secondEditor = window->textEditing().editorFor(second);
    QVERIFY(secondEditor);
    QVERIFY(!secondEditor->isMultiLine());
    QCOMPARE(secondEditor->textAlignment(), Qt::AlignHCenter);
    QCOMPARE(secondEditor->textColour(), QColor(0, 0, 255));
    QCOMPARE(secondEditor->font().family(), QStringLiteral("楷体"));
    QCOMPARE(secondEditor->toPlainText(), QStringLiteral("<b>x</b>"));
    // A second request returns the same editor rather than making another, so the list stays at
    // two.
    QCOMPARE(window->textEditing().editorFor(second), secondEditor);
    QCOMPARE(c.textEditors.size(), 2);
    // An empty font text gives the default face and size 18, the same size the one-field font
    // took.
    QCOMPARE(c.textLabels[2]->font().family(), QStringLiteral("宋体"));
    QCOMPARE(c.textLabels[2]->font().pointSize(), 18);
    QVERIFY(f.prompter.prompts().isEmpty());
}

void PageRenderTest::pictureAndVideoBoxes()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    // The arguments after the rect are border style, background colour, display mode and a flag.
    // With the flag set, the two-frame GIF animates; the same file with the flag cleared loads but
    // stays still.
    addPictureBox(f.doc, 1, 1, fixturePath(QStringLiteral("blink.gif")), QRect(10, 10, 64, 64), 5,
                  255, 2, true);
    addPictureBox(f.doc, 1, 2, fixturePath(QStringLiteral("blink.gif")), QRect(100, 10, 64, 64), 1,
                  0, 0, false);
    // A missing file and the "无" value both leave the box empty, and neither prompts.
    addPictureBox(f.doc, 1, 3, QStringLiteral("/nonexistent/none.jpg"));
    addPictureBox(f.doc, 1, 4, QStringLiteral("无"));
    // A video box with "无" shows no placeholder. One that names a file shows it, even though the
    // file does not exist.
    addVideoBox(f.doc, 1, 1, QStringLiteral("无"));
    addVideoBox(f.doc, 1, 2, QStringLiteral("/somewhere/lesson.avi"));
    addAnimationBox(f.doc, 1, 1, QStringLiteral("/somewhere/intro.swf"));
    auto window = f.openWindow();
    const auto &c = window->pageState().components;

    QCOMPARE(c.pictureBoxes.size(), 4);
    widgets::PictureBox *animated = c.pictureBoxes[0];
    QCOMPARE(animated->borderStyle(), 5);
    QCOMPARE(animated->backgroundColor(), QColor(255, 0, 0));
    QCOMPARE(animated->displayMode(), 2);
    QVERIFY(animated->hasPicture());
    QCOMPARE(animated->frameCount(), 2);
    QVERIFY(animated->isAnimating());
    widgets::PictureBox *still = c.pictureBoxes[1];
    QVERIFY(still->hasPicture());
    QVERIFY(!still->isAnimating());
    QCOMPARE(still->displayMode(), 0);
    QVERIFY(!c.pictureBoxes[2]->hasPicture());
    QVERIFY(!c.pictureBoxes[3]->hasPicture());
    for (auto *p : c.pictureBoxes)
        QVERIFY(!p->isHidden());

    QCOMPARE(c.videoBoards.size(), 2);
    QVERIFY(!c.videoBoards[0]->placeholderShown());
    QVERIFY(c.videoBoards[1]->placeholderShown());
    QCOMPARE(c.videoBoards[1]->borderStyle(), 1);
    // Video boxes are tagged in the three hundreds: number 2 → 302.
    QCOMPARE(widgets::tagOf(c.videoBoards[1]), 302);
    // Only the background colour shows in the box without a file.
    const QImage empty = c.videoBoards[0]->grab().toImage();
    const QImage withFile = c.videoBoards[1]->grab().toImage();
    // The centre pixel tells the two boxes apart: the box without a file is plain black there,
    // while the placeholder draws something else.
    const QPoint centre(80, 60);
    QCOMPARE(empty.pixelColor(centre), QColor(Qt::black));
    QVERIFY(withFile.pixelColor(centre) != QColor(Qt::black));

    QCOMPARE(c.animationFrames.size(), 1);
    // An animation file is not played. The frame stays empty but keeps its tag, 501.
    QVERIFY(c.animationFrames[0]->isEmpty());
    QCOMPARE(widgets::tagOf(c.animationFrames[0]), 501);
    QCOMPARE(c.animationFrames[0]->geometry(), QRect(600, 200, 200, 150));
    QVERIFY(f.prompter.prompts().isEmpty());
}

void PageRenderTest::backgrounds_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("builtin"); // 0: the plain board
    // Only "#背景" followed by a number from 1 to 12 picks a carried picture. 13, 0, no number, an
    // empty value, a missing file and a file that is not a picture all fall back to the plain
    // board, and none of them prompts.
    QTest::newRow("built-in 12") << QStringLiteral("#背景12") << 12;
    QTest::newRow("built-in 1") << QStringLiteral("#背景1") << 1;
    QTest::newRow("number 13") << QStringLiteral("#背景13") << 0;
    QTest::newRow("number 0") << QStringLiteral("#背景0") << 0;
    QTest::newRow("no number") << QStringLiteral("#背景") << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/bg.jpg") << 0;
    QTest::newRow("not a picture") << fixturePath(QStringLiteral("../../page/page_helper.h")) << 0;
}

void PageRenderTest::backgrounds()
{
    QFETCH(QString, value);
    QFETCH(int, builtin);
    PageFixture f;
    newProject(f.doc);
    // Page 1 has a picture, so a page without one must not keep it.
    addPage(f.doc, 1, QStringLiteral("#背景3"));
    addTextBox(f.doc, 1, 1, QStringLiteral("a"));
    addPage(f.doc, 2, value);
    addTextBox(f.doc, 2, 1, QStringLiteral("b"));
    auto window = f.openWindow();
    // Page 2 is reached by clearing and rendering again, so page 1's picture was drawn first and
    // has to be replaced, not kept.
    window->clearPage();
    window->renderPage(2);

    const QImage canvas = window->board()->canvas();
    // The canvas is 1024 × 768, whatever the window size.
    QCOMPARE(canvas.size(), QSize(1024, 768));
    if (builtin == 0) {
        // The plain case samples the two corners and the centre against the board's own background
        // colour.
        for (const QPoint p : {QPoint(0, 0), QPoint(512, 384), QPoint(1023, 767)})
            QCOMPARE(canvas.pixelColor(p), window->board()->backgroundColor());
    } else {
        // The built-in picture is taken from the carried files and compared against that same
        // picture stretched by the test.
        const QImage picture = QImage::fromData(editor::carriedBackground(builtin));
        QVERIFY(!picture.isNull());
        // Stretched over the whole board: the picture's corners land in the board's corners.
        const QImage scaled =
            picture.scaled(canvas.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(canvas.format());
        // The points sit 2–3 px in from the corners, and the tolerance is 24 per channel. Smooth
        // scaling blends edge pixels, and the two scalings need not match exactly.
        for (const QPoint p : {QPoint(2, 2), QPoint(512, 384), QPoint(1021, 765), QPoint(3, 764)}) {
            const QColor a = canvas.pixelColor(p), b = scaled.pixelColor(p);
            QVERIFY2(qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 &&
                         qAbs(a.blue() - b.blue()) < 24,
                     qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        }
    }
    QVERIFY(f.prompter.prompts().isEmpty());
}

void PageRenderTest::stackingWithinKind()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    // The first component becomes the selection and is brought to the top; the others keep
    // the order they were made in.
    addMusicBox(f.doc, 1, 1, QStringLiteral("无"), QRect(900, 10, 32, 32));
    addPictureBox(f.doc, 1, 2, QStringLiteral("无"), QRect(100, 100, 100, 100), 0, 255);
    addPictureBox(f.doc, 1, 1, QStringLiteral("无"), QRect(150, 150, 100, 100), 0, 65280);
    addTextBox(f.doc, 1, 1, QStringLiteral("一"), QRect(400, 100, 100, 100));
    addTextBox(f.doc, 1, 2, QStringLiteral("二"), QRect(450, 150, 100, 100));
    // A text label lies over a picture box.
    addPictureBox(f.doc, 1, 3, QStringLiteral("无"), QRect(600, 100, 100, 100));
    addTextBox(f.doc, 1, 3, QStringLiteral("三"), QRect(650, 150, 100, 100));
    auto window = f.openWindow();
    const auto &c = window->pageState().components;
    // 401 is music box 1, the first component added, so it is the selection even though other
    // kinds come later.
    QCOMPARE(window->pageState().selectedTag, 401);
    // Later over earlier, in document order, whatever the numbers.
    QCOMPARE(window->board()->childAt(QPoint(175, 175)), c.pictureBoxes[1]);
    QCOMPARE(window->board()->childAt(QPoint(120, 120)), c.pictureBoxes[0]);
    QCOMPARE(window->board()->childAt(QPoint(475, 175)), c.textLabels[1]);
    QCOMPARE(window->board()->childAt(QPoint(675, 175)), c.textLabels[2]);
    QCOMPARE(widgets::tagOf(c.pictureBoxes[1]), 201);
}

void PageRenderTest::clonesKeepTemplateLookAndBindings()
{
    // The board and templates are built directly, with no window, so the renderer is checked on
    // its own.
    widgets::PageBoard board;
    board.resize(400, 300);
    widgets::ComponentTemplates templates(&board);
    // Changes made to the templates must reach every clone; the cursor and the margin are checked
    // on the clones below.
    templates.musicButtonTemplate()->setCursor(Qt::WhatsThisCursor);
    templates.textLabelTemplate()->setMargin(3);
    int clicks = 0;
    QList<QWidget *> bound;
    // The binding runs once per music button clone: it records the clone and counts its clicks.
    templates.addBinding(widgets::ComponentTemplates::Template::MusicButton, [&](QWidget *clone) {
        bound.append(clone);
        connect(static_cast<QAbstractButton *>(clone), &QAbstractButton::clicked, clone,
                [&clicks] { ++clicks; });
    });

    document::ProjectDocument document;
    newProject(document);
    addPage(document, 1);
    addMusicBox(document, 1, 1, QStringLiteral("a.mp3"), QRect(10, 10, 32, 32));
    addMusicBox(document, 1, 4, QStringLiteral("b.mp3"), QRect(60, 10, 32, 32));
    addTextBox(document, 1, 1, QStringLiteral("t"));
    widgets::PageRenderer renderer(board, templates);
    widgets::PageComponents components;
    // The renderer reads the document through LessonIO and fills the components for page 1. The
    // outcome reports the status, the highest music number (4, from boxes 1 and 4) and the name of
    // the first component.
    const auto outcome = renderer.render(document::LessonIO::read(document), 1, components);
    QCOMPARE(outcome.status, widgets::PageRenderer::Outcome::Status::Rendered);
    QCOMPARE(outcome.highestMusicNumber, 4);
    QCOMPARE(outcome.firstComponent, QStringLiteral("音乐框1"));

    QCOMPARE(components.musicButtons.size(), 2);
    QCOMPARE(bound, (QList<QWidget *>{components.musicButtons[0], components.musicButtons[1]}));
    auto *second = components.musicButtons[1];
    QCOMPARE(second->cursor().shape(), Qt::WhatsThisCursor);
    QVERIFY(!second->normalPicture().isNull());
    QCOMPARE(second->normalPicture().toImage(),
             templates.musicButtonTemplate()->normalPicture().toImage());
    QCOMPARE(components.textLabels[0]->margin(), 3);
    // The board must be shown for the simulated click to reach the button.
    board.show();
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    // destroyAll removes only the clones; the one PictureButton left on the board is the template.
    components.destroyAll();
    QVERIFY(components.isEmpty());
    QVERIFY(board.findChildren<widgets::PictureButton *>().size() == 1); // the template
}

void PageRenderTest::failurePaths()
{
    using Icon = ui::Prompter::Icon;
    {
        // No project document: the pages cannot be counted; nothing else happens.
        PageFixture f;
        auto window = f.openWindow();
        // With no project, the message comes once, with no icon and the default title. The page
        // label stays empty and the chooser gets nothing.
        QCOMPARE(f.prompter.messageTexts(), QStringList{QStringLiteral("项目文件读取失败!")});
        QCOMPARE(f.prompter.prompts()[0].icon, Icon::None);
        QCOMPARE(f.prompter.prompts()[0].title, ui::defaultMessageTitle());
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("页码标签"))->text(), QString());
        QCOMPARE(window->chooser()->count(), 0);
    }
    {
        // A page that is not there: the label follows the count, then the read fails.
        PageFixture f;
        newProject(f.doc);
        addPage(f.doc, 1);
        addTextBox(f.doc, 1, 1, QStringLiteral("a"));
        auto window = f.openWindow();
        window->clearPage();
        // This asks for page 3 of a one-page project. The label is still written as "第 3 页共 1 页"
        // before the read fails, and no component is made.
        window->renderPage(3);
        QCOMPARE(f.prompter.messageTexts(), QStringList{QStringLiteral("项目文件读取失败!")});
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("页码标签"))->text(),
                 QStringLiteral("第 3 页共 1 页"));
        QVERIFY(window->pageState().components.isEmpty());
    }
    {
        // A missing attribute stops the page there; what was made stays.
        PageFixture f;
        newProject(f.doc);
        addPage(f.doc, 1);
        addPictureBox(f.doc, 1, 1, QStringLiteral("无"));
        addTextBox(f.doc, 1, 1, QStringLiteral("a"));
        addMusicBox(f.doc, 1, 2, QStringLiteral("无"));
        // Text box 2 is written by hand with only one attribute, so reading it fails partway
        // through.
        f.doc.insertChild(QStringLiteral("@1/页面1"), QStringLiteral("文本框2"),
                          QStringLiteral("b"));
        f.doc.addAttribute(QStringLiteral("@1/页面1/文本框2"), QStringLiteral("左边"),
                           QStringLiteral("5"));
        addMusicBox(f.doc, 1, 5, QStringLiteral("无"));
        auto window = f.openWindow();
        QCOMPARE(f.prompter.messageTexts(), QStringList{QStringLiteral("项目文件读取失败!")});
        const auto &c = window->pageState().components;
        QCOMPARE(c.pictureBoxes.size(), 1);
        // There are two labels: text box 1, and the half-read text box 2, which was made before
        // the missing attribute stopped the page.
        QCOMPARE(c.textLabels.size(), 2);
        QCOMPARE(c.musicButtons.size(), 1); // the box after the failure is not made
        // The chooser has three items, not four, because the failed text box is not listed.
        QCOMPARE(window->chooser()->count(), 3);
        // After a failure no media players are made and nothing is selected, so the handles stay
        // hidden.
        QVERIFY(window->pageState().mediaPlayers.empty());
        QVERIFY(window->board()->findChild<QLabel *>(QStringLiteral("左上标签"))->isHidden());
    }
    {
        // A page without children: the background, then the information message.
        PageFixture f;
        newProject(f.doc);
        addPage(f.doc, 1, QStringLiteral("#背景12"));
        auto window = f.openWindow();
        QCOMPARE(f.prompter.messageTexts(),
                 QStringList{QStringLiteral("当前页面没有添加任何组件，或项目文件读取失败!")});
        QCOMPARE(f.prompter.prompts()[0].icon, Icon::Information);
        // The background is drawn before the message, so the centre pixel differs from the plain
        // colour.
        QVERIFY(window->board()->canvas().pixelColor(512, 384) !=
                window->board()->backgroundColor());
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("页码标签"))->text(),
                 QStringLiteral("第 1 页共 1 页"));
    }
}

void PageRenderTest::clearAndDestroyReleasePlayers()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addMusicBox(f.doc, 1, 2, QStringLiteral("无"));
    addTextBox(f.doc, 1, 1, QStringLiteral("x"));
    addPage(f.doc, 2);
    addMusicBox(f.doc, 2, 1, QStringLiteral("无"));
    {
        auto window = f.openWindow();
        // Page 1's music box 2 gives two players, and nothing is logged while opening.
        QCOMPARE(window->pageState().mediaPlayers.size(), std::size_t(2));
        QVERIFY(f.mediaLog.isEmpty());

        window->clearPage();
        // Only the player of the music box on the page (number 2) is stopped.
        QCOMPARE(f.mediaLog, QStringList{QStringLiteral("2 stop")});
        QVERIFY(window->pageState().components.isEmpty());
        QCOMPARE(window->chooser()->count(), 0);
        QCOMPARE(window->board()->findChildren<widgets::TransparentLabel *>().size(), 1);
        QCOMPARE(window->pageState().mediaPlayers.size(), std::size_t(2)); // survive a clear

        window->renderPage(2);
        // Rendering page 2, whose highest music number is 1, replaces the two players with one.
        QCOMPARE(window->pageState().mediaPlayers.size(), std::size_t(1));
        // The log is cleared here so that only the entries from the window's destruction are
        // compared below.
        f.mediaLog.clear();
    }
    // The window's destruction stops and then closes each player in order.
    QCOMPARE(f.mediaLog, (QStringList{QStringLiteral("3 stop"), QStringLiteral("3 close")}));
}

void PageRenderTest::opensThroughTheModalRunner()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addTextBox(f.doc, 1, 1, QStringLiteral("a"));
    addPage(f.doc, 2);
    addTextBox(f.doc, 2, 1, QStringLiteral("b"));
    f.openLesson();
    QString label;
    // The runner calls this while the dialog is open. It reads the page label, then clicks the
    // exit button, which closes the dialog with Accepted.
    f.runner.onNext([&label](QDialog &dialog) {
        label = dialog.findChild<QLabel *>(QStringLiteral("页码标签"))->text();
        dialog.findChild<QAbstractButton *>(QStringLiteral("退出按钮"))->click();
    });
    QCOMPARE(editor::openPageWindow(f.state, nullptr), int(QDialog::Accepted));
    QCOMPARE(label, QStringLiteral("第 1 页共 2 页"));
    // The window is opened through the runner exactly once.
    QCOMPARE(f.runner.opened().size(), 1);
    QVERIFY(!f.state.isModified());
    QVERIFY(f.prompter.prompts().isEmpty());
}

// The page label takes white text over a dark part of the background and black over a light one.
void PageRenderTest::pageLabelTextStandsOut()
{
    widgets::PageBoard board;
    board.resize(200, 100);
    // The left half is dark (20, 30, 40) and the right half white; the picture is the board's own
    // size, so stretching it changes nothing.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x)
            picture.setPixel(x, y, qRgb(20, 30, 40));
    }
    board.drawStretched(picture);
    QCOMPARE(board.textColorOver(QRect(10, 10, 60, 20)), std::optional<QColor>(Qt::white));
    QCOMPARE(board.textColorOver(QRect(120, 10, 60, 20)), std::optional<QColor>(Qt::black));
    // A rectangle outside the 200-wide board gives no colour at all.
    QVERIFY(!board.textColorOver(QRect(300, 10, 60, 20)));
}

QTEST_MAIN(PageRenderTest)
#include "tst_pagerender.moc"
