// The clipboard of the page window: Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+D and Delete on the selected
// components, within a page, across pages and across projects through the system clipboard.

#include "page_helper.h"

#include "document/lesson.h"
#include "page/componentclipboard.h"
#include "widgets/componentkind.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTest>

using namespace pagetest;
using namespace velunar;
using editor::PageWindow;
using Attributes = QList<std::pair<QString, QString>>;

namespace {

// A click on a component: Shift or Ctrl adds it to the selection.
void click(QWidget *control, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The click lands at (3, 3) inside the control. Only the press carries the left button in
    // buttons, as a real click does.
    sendMouse(control, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(3, 3),
              modifiers);
    sendMouse(control, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(3, 3),
              modifiers);
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Keys go to whichever widget has focus, which is why the window must be active first.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Shows the window and waits for it to become active so key clicks reach it. If it never becomes
// active, this only warns and the test carries on.
struct ShownWindow {
    std::unique_ptr<PageWindow> window;
    explicit ShownWindow(PageFixture &f) : window(f.openWindow())
    {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the page window did not become active");
    }
    PageWindow *operator->() const { return window.get(); }
};

// Reads the live lesson and returns nullptr when the page or the component does not exist.
const document::LessonComponent *componentOf(PageFixture &f, int page, const QString &name)
{
    const document::LessonPage *p = f.state.lesson.page(page);
    return p ? p->component(name) : nullptr;
}

// Every attribute but the four of the geometry.
Attributes ownAttributes(const document::LessonComponent &c)
{
    // Dropping the geometry lets a copy placed elsewhere compare equal to its original.
    Attributes own;
    const QStringList geometry{QStringLiteral("左边"), QStringLiteral("顶边"),
                               QStringLiteral("宽度"), QStringLiteral("高度")};
    for (const auto &attribute : c.attributes()) {
        if (!geometry.contains(attribute.first))
            own.append(attribute);
    }
    return own;
}

QStringList componentNames(PageFixture &f, int page)
{
    QStringList names;
    for (const document::LessonComponent *c : f.state.lesson.page(page)->components())
        names.append(c->name());
    return names;
}

} // namespace

class ClipboardTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test, so a copy left over from one test cannot feed the next test's paste.
    void init() { QGuiApplication::clipboard()->clear(); }
    void copyAndPasteWithinAndAcrossPages();
    void pasteIntoAnotherProjectNamesTheFile();
    void severalComponentsAtOnce();
    void foreignClipboardDataIsRefused_data();
    void foreignClipboardDataIsRefused();
};

void ClipboardTest::copyAndPasteWithinAndAcrossPages()
{
    PageFixture f;
    const QString green = fixturePath(QStringLiteral("green.png"));
    newProject(f.doc);
    addPage(f.doc, 1);
    addTextBox(f.doc, 1, 1, QStringLiteral("甲★○换行●☆乙"), QRect(10, 10, 200, 60),
               QStringLiteral("黑体,26,真,假,假,假"), 1, false, 255);
    addPictureBox(f.doc, 1, 1, green, QRect(50, 50, 100, 80), 3, 65280, 2, true);
    addPage(f.doc, 2);
    addPictureBox(f.doc, 2, 1, QStringLiteral("无"), QRect(300, 300, 50, 50));
    ShownWindow w(f);
    QWidget *picture = w->controlOf(QStringLiteral("图片框1"));
    QVERIFY(picture);

    click(picture);
    press(Qt::Key_C, Qt::ControlModifier);
    // Copying writes the component format to the clipboard but leaves the document alone, so the
    // undo stack stays empty.
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(
        QStringLiteral("application/x-velunar-components")));
    QCOMPARE(f.state.undoStack.count(), 0);

    // On its own page the copy gets the next number and lands 10 px right and down, again and
    // again while a copy sits there.
    press(Qt::Key_V, Qt::ControlModifier);
    const document::LessonComponent &original = *componentOf(f, 1, QStringLiteral("图片框1"));
    const document::LessonComponent *first = componentOf(f, 1, QStringLiteral("图片框2"));
    QVERIFY(first);
    // The copy lands 10 px right and down of the original at 50,50, so at 60,60.
    QCOMPARE(first->geometry(), QRect(60, 60, 100, 80));
    QCOMPARE(ownAttributes(*first), ownAttributes(original));
    QCOMPARE(first->text(), green);
    QCOMPARE(w->selectedNames(), QStringList{QStringLiteral("图片框2")});
    QCOMPARE(f.state.undoStack.count(), 1);
    const QByteArray afterFirst = f.bytes();
    press(Qt::Key_V, Qt::ControlModifier);
    // The second paste offsets from the first copy, not from the original: 60+10 gives 70.
    QCOMPARE(componentOf(f, 1, QStringLiteral("图片框3"))->geometry(), QRect(70, 70, 100, 80));
    QCOMPARE(w->controlOf(QStringLiteral("图片框3"))->geometry(), QRect(70, 70, 100, 80));

    // One undo takes one paste away.
    press(Qt::Key_Z, Qt::ControlModifier);
    // The snapshot taken after the first paste must match byte for byte.
    QCOMPARE(f.bytes(), afterFirst);

    // Another page: the smallest free number there, at the same place.
    f.clock.advance(1000);
    press(Qt::Key_PageDown);
    QCOMPARE(f.state.currentPage, 2);
    press(Qt::Key_V, Qt::ControlModifier);
    // Page 2 already holds 图片框1, so 2 is the smallest free number there. No copy sits at 50,50 on
    // that page, so no offset is applied.
    const document::LessonComponent *there = componentOf(f, 2, QStringLiteral("图片框2"));
    QVERIFY(there);
    QCOMPARE(there->geometry(), QRect(50, 50, 100, 80));
    QCOMPARE(ownAttributes(*there), ownAttributes(original));
    QCOMPARE(there->text(), green);

    // A text box keeps its text, font, colour and alignment.
    f.clock.advance(1000);
    press(Qt::Key_PageUp);
    click(w->controlOf(QStringLiteral("文本框1")));
    press(Qt::Key_C, Qt::ControlModifier);
    // The plain-text form differs from the stored text, while the paste at 531 brings the stored
    // text back unchanged.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("甲\n乙"));
    press(Qt::Key_V, Qt::ControlModifier);
    const document::LessonComponent *text = componentOf(f, 1, QStringLiteral("文本框2"));
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral("甲★○换行●☆乙"));
    QCOMPARE(ownAttributes(*text), ownAttributes(*componentOf(f, 1, QStringLiteral("文本框1"))));
    // The copy of the text box at 10,10 lands at 20,20.
    QCOMPARE(text->geometry(), QRect(20, 20, 200, 60));
}

// A project moved with its files names them by bare name; a copy pasted into a project
// elsewhere must still find the file, so it names it by its full path.
void ClipboardTest::pasteIntoAnotherProjectNamesTheFile()
{
    QTemporaryDir projects;
    QVERIFY(QDir(projects.path()).mkdir(QStringLiteral("甲")));
    const QString folder = projects.filePath(QStringLiteral("甲"));
    const QString picturePath = folder + QStringLiteral("/图 1.png");
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("green.png")), picturePath));
    Attributes attributes;
    {
        PageFixture a;
        newProject(a.doc);
        addPage(a.doc, 1);
        addPictureBox(a.doc, 1, 1, QStringLiteral("图 1.png"), QRect(50, 50, 100, 80), 1, 255, 0);
        addMusicBox(a.doc, 1, 2, QStringLiteral("无"), QRect(500, 50, 32, 32));
        a.openLesson();
        const QString projectFile = folder + QStringLiteral("/甲课件.epm");
        QFile file(projectFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(a.bytes());
        file.close();
        // Pointing projectPath at the saved file places the project in the folder that holds "图
        // 1.png", so the bare file name resolves against that folder.
        a.state.projectPath = projectFile;
        ShownWindow w(a);
        click(w->controlOf(QStringLiteral("图片框1")));
        click(w->controlOf(QStringLiteral("音乐框2")), Qt::ControlModifier);
        press(Qt::Key_C, Qt::ControlModifier);
        attributes = ownAttributes(*componentOf(a, 1, QStringLiteral("图片框1")));
    }

    PageFixture b;
    newProject(b.doc);
    addPage(b.doc, 1);
    addPictureBox(b.doc, 1, 1, QStringLiteral("无"), QRect(600, 400, 20, 20));
    ShownWindow w(b);
    // In b, 图片框1 is taken, so the picture becomes 图片框2. There is no music box yet, so the music
    // box becomes 音乐框1.
    press(Qt::Key_V, Qt::ControlModifier);
    const document::LessonComponent *picture = componentOf(b, 1, QStringLiteral("图片框2"));
    QVERIFY(picture);
    QCOMPARE(picture->text(), picturePath);
    // Geometry is kept because nothing sits at 50,50 in b.
    QCOMPARE(picture->geometry(), QRect(50, 50, 100, 80));
    QCOMPARE(ownAttributes(*picture), attributes);
    // The music box had no file: it stays without one, numbered 1 in this project.
    QCOMPARE(componentOf(b, 1, QStringLiteral("音乐框1"))->text(), QStringLiteral("无"));
    QCOMPARE(w->selectedNames(),
             (QStringList{QStringLiteral("图片框2"), QStringLiteral("音乐框1")}));
    QVERIFY(w->musicPlayer(1));
    press(Qt::Key_Z, Qt::ControlModifier);
    // One undo removes both pasted components together.
    QCOMPARE(componentNames(b, 1), QStringList{QStringLiteral("图片框1")});
}

void ClipboardTest::severalComponentsAtOnce()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addTextBox(f.doc, 1, 1, QStringLiteral("文字"), QRect(10, 10, 200, 60));
    addPictureBox(f.doc, 1, 1, QStringLiteral("无"), QRect(50, 100, 100, 80));
    addVideoBox(f.doc, 1, 1, QStringLiteral("无"), QRect(300, 50, 160, 120));
    ShownWindow w(f);
    const QByteArray start = f.bytes();

    click(w->controlOf(QStringLiteral("图片框1")));
    // The selection keeps click order, and the chooser shows the first component selected.
    click(w->controlOf(QStringLiteral("文本框1")), Qt::ShiftModifier);
    QCOMPARE(w->selectedNames(),
             (QStringList{QStringLiteral("图片框1"), QStringLiteral("文本框1")}));
    QCOMPARE(w->chooser()->currentText(), QStringLiteral("图片框1"));

    press(Qt::Key_C, Qt::ControlModifier);
    press(Qt::Key_V, Qt::ControlModifier);
    // Pasted components are appended in selection order, picture first and then text.
    QCOMPARE(componentNames(f, 1),
             (QStringList{QStringLiteral("文本框1"), QStringLiteral("图片框1"),
                          QStringLiteral("视频框1"), QStringLiteral("图片框2"),
                          QStringLiteral("文本框2")}));
    QCOMPARE(componentOf(f, 1, QStringLiteral("文本框2"))->geometry(), QRect(20, 20, 200, 60));
    QCOMPARE(w->selectedNames(),
             (QStringList{QStringLiteral("图片框2"), QStringLiteral("文本框2")}));
    const QByteArray pasted = f.bytes();
    press(Qt::Key_Z, Qt::ControlModifier);
    // Undo and redo must restore the exact bytes.
    QCOMPARE(f.bytes(), start);
    press(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(f.bytes(), pasted);

    // Ctrl+D puts a copy beside the selection without the clipboard.
    QGuiApplication::clipboard()->clear();
    press(Qt::Key_D, Qt::ControlModifier);
    // The duplicate offsets 10 px from the selected copies, 图片框2 at 60,110 and 文本框2 at 20,20. It
    // works even though the clipboard was just cleared.
    QCOMPARE(componentOf(f, 1, QStringLiteral("图片框3"))->geometry(), QRect(70, 120, 100, 80));
    QCOMPARE(componentOf(f, 1, QStringLiteral("文本框3"))->geometry(), QRect(30, 30, 200, 60));
    const QByteArray duplicated = f.bytes();

    // Ctrl+X takes both away in one step and keeps them on the clipboard; Delete the same.
    press(Qt::Key_X, Qt::ControlModifier);
    // Cut brings the document back to the state right after the paste, in a single undo step.
    QCOMPARE(f.bytes(), pasted);
    QVERIFY(!w->controlOf(QStringLiteral("图片框3")));
    QVERIFY(!editor::ComponentClipboard::fromMimeData(QGuiApplication::clipboard()->mimeData())
                 .isEmpty());
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.bytes(), duplicated);
    QCOMPARE(w->selectedNames(),
             (QStringList{QStringLiteral("图片框3"), QStringLiteral("文本框3")}));
    press(Qt::Key_Delete);
    QCOMPARE(f.bytes(), pasted);
    // The chooser is back to five entries after the two deleted components are removed.
    QCOMPARE(w->chooser()->count(), 5);
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.bytes(), duplicated);
}

void ClipboardTest::foreignClipboardDataIsRefused_data()
{
    QTest::addColumn<QByteArray>("payload");
    // A payload of the accepted shape. Each row below changes one part of it and expects the paste
    // to be refused.
    const QByteArray good = R"({"format":"velunar-components","version":1,"components":[)"
                            R"({"name":"图片框1","text":"无","file":"","attributes":)"
                            R"([["左边","1"],["顶边","2"],["宽度","3"],["高度","4"]]}]})";
    QTest::newRow("not JSON") << QByteArray("<xml/>");
    QTest::newRow("another format") << QByteArray(good).replace("velunar-components", "other");
    QTest::newRow("not a component") << QByteArray(good).replace("图片框1", "附加资源");
    QTest::newRow("attribute name that would break the file")
        << QByteArray(good).replace(R"("左边")", R"("左边=\"9\" x")");
    // Turns one attribute value from a JSON string into a number.
    QTest::newRow("attribute value not text") << QByteArray(good).replace(R"("1"])", "1]");
}

void ClipboardTest::foreignClipboardDataIsRefused()
{
    QFETCH(QByteArray, payload);
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addPictureBox(f.doc, 1, 1, QStringLiteral("无"), QRect(50, 100, 100, 80));
    ShownWindow w(f);
    const QByteArray before = f.bytes();
    // The clipboard takes ownership of the QMimeData passed to setMimeData, so it is not deleted
    // here.
    auto *data = new QMimeData;
    data->setData(editor::ComponentClipboard::mimeType(), payload);
    QGuiApplication::clipboard()->setMimeData(data);
    // Calls paste directly, so the refusal is checked without going through the key binding.
    w->paste();
    // A refused paste changes no byte of the document and pushes no undo entry.
    QCOMPARE(f.bytes(), before);
    QCOMPARE(f.state.undoStack.count(), 0);
}

QTEST_MAIN(ClipboardTest)
#include "tst_clipboard.moc"
