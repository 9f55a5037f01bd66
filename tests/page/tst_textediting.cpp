// Editing a text box in place: the editor over the label, saving on focus loss with the
// line-break token, finishing on the other handlers, and saving before the page goes.

#include "page_helper.h"

#include "page/componentediting.h"
#include "page/textediting.h"
#include "page/toolstrip.h"
#include "widgets/pagecomponents.h"
#include "widgets/pagerenderer.h"
#include "widgets/picturebox.h"
#include "widgets/texteditor.h"
#include "widgets/transparentlabel.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace pagetest;
using namespace velunar;
using editor::PageWindow;
using widgets::ComponentKind;
using SelectedKind = editor::PageWindowState::SelectedKind;

namespace {

const QString textBox1 = QStringLiteral("@1/页面1/文本框1");
const QString token = QStringLiteral("★○换行●☆");

bool anyHandleVisible(PageWindow &window)
{
    for (const char16_t *name : {u"左上标签", u"上标签", u"右上标签", u"左标签", u"右标签",
                                 u"左下标签", u"下标签", u"右下标签"}) {
        if (boardOf(window)->findChild<QLabel *>(QString::fromUtf16(name))->isVisible())
            return true;
    }
    return false;
}

void click(QWidget *widget, Qt::MouseButton button, const QPoint &at = QPoint(5, 5))
{
    sendMouse(widget, QEvent::MouseButtonPress, button, button, at);
    sendMouse(widget, QEvent::MouseButtonRelease, button, Qt::NoButton, at);
}

// A double-click as the window system delivers it: press, release, press, double-click, release.
void doubleClick(QWidget *widget, const QPoint &at = QPoint(5, 5))
{
    click(widget, Qt::LeftButton, at);
    sendMouse(widget, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
    sendMouse(widget, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, at);
    sendMouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
}

// Types text as the keyboard would, character by character (any script).
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

struct EditFixture {
    PageFixture f;
    std::unique_ptr<PageWindow> window;
    widgets::TransparentLabel *label = nullptr;

    explicit EditFixture(const QString &text = QStringLiteral("双击修改文本内容"))
    {
        newProject(f.doc);
        addPage(f.doc, 1);
        addTextBox(f.doc, 1, 1, text, QRect(40, 50, 300, 120));
        addPictureBox(f.doc, 1, 1, QStringLiteral("无"), QRect(500, 50, 100, 80));
        addPage(f.doc, 2);
        addPictureBox(f.doc, 2, 1, QStringLiteral("无"));
        window = f.openWindow();
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the page window did not become active");
        label = window->pageState().components.textLabels.first();
    }
    // The text box's editor, once editing has made it.
    widgets::TextEditor *editor() const
    {
        return window->pageState().components.textEditors.value(0);
    }
};

} // namespace

class TextEditingTest : public QObject {
    Q_OBJECT
private slots:
    void doubleClickShowsTheEditor();
    void typedLinesAreStoredWithTheToken();
    void menuEditAndRightClickElsewhere();
    void finishRunsBeforeTheOtherHandlers();
    void savedBeforeThePageGoesOrTheWindowCloses();
    void multiLineOffTakesNoLineEnds();
    void editorIsMadeOnceWithTheWholeText();
};

void TextEditingTest::doubleClickShowsTheEditor()
{
    EditFixture e;
    doubleClick(e.label);

    QVERIFY(!e.label->isVisible());
    QVERIFY(e.editor()->isVisible());
    QVERIFY(e.editor()->hasFocus());
    QCOMPARE(e.editor()->geometry(), e.label->geometry());
    QCOMPARE(e.editor()->toPlainText(), QStringLiteral("双击修改文本内容"));
    QCOMPARE(e.window->pageState().selectedKind, SelectedKind::TextEditing);
    QCOMPARE(e.window->pageState().selectedTag, 601);
    QVERIFY(!anyHandleVisible(*e.window));
    // The editor lies over everything of the page while it is used.
    QWidget *top = boardOf(*e.window)->childAt(e.editor()->geometry().center());
    QVERIFY(top == e.editor() || e.editor()->isAncestorOf(top));

    // Esc while typing leaves the window open and the edit going.
    QTest::keyClick(e.editor(), Qt::Key_Escape);
    QVERIFY(e.window->isVisible());
    QVERIFY(e.editor()->isVisible());
    QCOMPARE(e.window->pageState().selectedKind, SelectedKind::TextEditing);
}

void TextEditingTest::typedLinesAreStoredWithTheToken()
{
    EditFixture e(QStringLiteral("旧"));
    const QRect geometry = e.label->geometry();
    doubleClick(e.label);
    e.editor()->selectAll();
    type(e.editor(), QStringLiteral("甲"));
    QTest::keyClick(e.editor(), Qt::Key_Return);
    type(e.editor(), QStringLiteral("乙"));
    e.f.state.undoStack.setClean();

    // A press on the empty page ends editing.
    click(boardOf(*e.window), Qt::LeftButton, QPoint(700, 400));
    const QString stored = *e.f.document().text(textBox1);
    QCOMPARE(stored, QStringLiteral("甲") + token + QStringLiteral("乙"));
    QVERIFY(!stored.contains(u'\r'));
    QVERIFY(!stored.contains(u'\n'));
    QVERIFY(e.f.state.isModified());
    QVERIFY(e.label->isVisible());
    QVERIFY(!e.editor()->isVisible());
    QCOMPARE(e.label->text().split(u'\n'),
             (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    QVERIFY(anyHandleVisible(*e.window));
    QCOMPARE(e.label->geometry(), geometry);
    QCOMPARE(e.f.document().attribute(textBox1, QStringLiteral("宽度")), QStringLiteral("300"));

    // Shown again from the document, the token gives the two lines back.
    e.window->clearPage();
    e.window->renderPage(1);
    auto *label = e.window->pageState().components.textLabels.first();
    QCOMPARE(label->text().split(u'\n'), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
}

void TextEditingTest::menuEditAndRightClickElsewhere()
{
    EditFixture e;
    click(e.label, Qt::RightButton);
    QMenu *menu = e.window->editing().contextMenu(ComponentKind::TextBox);
    QVERIFY(menu->isVisible());
    menu->actions().first()->trigger(); // "编辑"
    menu->hide();
    QVERIFY(e.editor()->isVisible());
    QVERIFY(!e.label->isVisible());
    QVERIFY(!anyHandleVisible(*e.window));
    type(e.editor(), QStringLiteral("新"));

    // A right-click on another component first restores the label, then shows that menu.
    QWidget *picture = e.window->pageState().components.pictureBoxes.first();
    click(picture, Qt::RightButton);
    QVERIFY(e.label->isVisible());
    QVERIFY(!e.editor()->isVisible());
    QCOMPARE(e.label->text(), e.editor()->toPlainText());
    QVERIFY(e.label->text().contains(QStringLiteral("新")));
    QCOMPARE(*e.f.document().text(textBox1), e.editor()->toPlainText());
    QCOMPARE(e.window->chooser()->currentText(), QStringLiteral("图片框1"));
    QVERIFY(e.window->editing().contextMenu(ComponentKind::PictureBox)->isVisible());
    QVERIFY(anyHandleVisible(*e.window));
    e.window->editing().contextMenu(ComponentKind::PictureBox)->hide();
}

void TextEditingTest::finishRunsBeforeTheOtherHandlers()
{
    // Each of these ends the edit: the label shows the typed text and the element has it.
    const QList<std::pair<QString, std::function<void(EditFixture &)>>> enders{
        {QStringLiteral("tool strip"),
         [](EditFixture &e) {
             QTest::mouseClick(e.window->editing().toolStrip()->button(2), Qt::LeftButton);
         }},
        {QStringLiteral("click on a component"),
         [](EditFixture &e) {
             click(e.window->pageState().components.pictureBoxes.first(), Qt::LeftButton);
         }},
        {QStringLiteral("empty page"),
         [](EditFixture &e) { click(boardOf(*e.window), Qt::LeftButton, QPoint(800, 500)); }},
        {QStringLiteral("refresh"), [](EditFixture &e) { e.window->finishTextEditing(); }},
    };
    for (const auto &[name, end] : enders) {
        EditFixture e;
        doubleClick(e.label);
        e.editor()->selectAll();
        type(e.editor(), name);
        end(e);
        QVERIFY2(e.label->isVisible(), qPrintable(name));
        QVERIFY2(!e.editor()->isVisible(), qPrintable(name));
        QCOMPARE(e.label->text(), name);
        QCOMPARE(*e.f.document().text(textBox1), name);
        QVERIFY2(e.f.state.isModified(), qPrintable(name));
    }
}

void TextEditingTest::savedBeforeThePageGoesOrTheWindowCloses()
{
    // The editor still has the focus when the page is turned or the window is left.
    {
        EditFixture e;
        doubleClick(e.label);
        type(e.editor(), QStringLiteral("翻页"));
        const QString typed = e.editor()->toPlainText();
        e.window->clearPage();
        QCOMPARE(*e.f.document().text(textBox1), typed);
        QVERIFY(e.f.state.isModified());
        e.window->renderPage(2);
        QCOMPARE(e.window->chooser()->currentText(), QStringLiteral("图片框1"));
    }
    {
        EditFixture e;
        doubleClick(e.label);
        e.editor()->selectAll();
        type(e.editor(), QStringLiteral("退出"));
        e.window->findChild<QAbstractButton *>(QStringLiteral("退出按钮"))->click();
        QCOMPARE(*e.f.document().text(textBox1), QStringLiteral("退出"));
        QVERIFY(e.f.state.isModified());
    }
}

void TextEditingTest::multiLineOffTakesNoLineEnds()
{
    EditFixture e(QStringLiteral("一行"));
    click(e.label, Qt::LeftButton);
    // "假" in the 允许多行 row of the property table.
    auto *table = e.window->findChild<QTableWidget *>(QStringLiteral("高级表格1"));
    table->setCurrentCell(6, 1);
    QComboBox *list = e.window->findChild<QComboBox *>(QStringLiteral("属性组合框"));
    QVERIFY(list->isVisible());
    list->setCurrentIndex(1);
    emit list->activated(1);
    QCOMPARE(*e.f.document().attribute(textBox1, QStringLiteral("允许多行")), QStringLiteral("假"));
    QVERIFY(!e.label->wordWrap());
    // Selecting and changing a text box makes no editor; the one editing makes takes the change.
    QVERIFY(!e.editor());

    doubleClick(e.label);
    QVERIFY(e.editor()->isVisible());
    QVERIFY(!e.editor()->isMultiLine());
    QTest::keyClick(e.editor(), Qt::Key_End);
    QTest::keyClick(e.editor(), Qt::Key_Return);
    type(e.editor(), QStringLiteral("字"));
    e.window->finishTextEditing();
    QCOMPARE(*e.f.document().text(textBox1), QStringLiteral("一行字"));
    QCOMPARE(e.label->text(), QStringLiteral("一行字"));
}

void TextEditingTest::editorIsMadeOnceWithTheWholeText()
{
    // The label shows only the start of a text this long; the editor has all of it, so an edit
    // keeps the rest.
    const QString text = QString(widgets::limits::maxShownTextCharacters, u'字') +
                         QStringLiteral("中") + token + QStringLiteral("尾");
    EditFixture e(text);
    QVERIFY(!e.editor());
    QVERIFY(e.label->text().size() < text.size());

    doubleClick(e.label);
    QCOMPARE(e.window->pageState().components.textEditors.size(), 1);
    QVERIFY(e.editor()->isVisible());
    QTest::keyClick(e.editor(), Qt::Key_Home, Qt::ControlModifier);
    type(e.editor(), QStringLiteral("头"));
    e.window->finishTextEditing();
    QCOMPARE(*e.f.document().text(textBox1), QStringLiteral("头") + text);

    // Editing again reuses the editor; undo gives the text back.
    widgets::TextEditor *made = e.editor();
    doubleClick(e.label);
    QCOMPARE(e.window->pageState().components.textEditors, QList<widgets::TextEditor *>{made});
    e.window->finishTextEditing();
    e.window->undo();
    QCOMPARE(*e.f.document().text(textBox1), text);
    auto *label = e.window->pageState().components.textLabels.first();
    QVERIFY(label->text().startsWith(u'字'));
}

QTEST_MAIN(TextEditingTest)
#include "tst_textediting.moc"
