// The attached-resources window: the list it reads from the page, adding with the duplicate
// and association checks, deleting with the selection rules, and demonstrating each kind.

#include "fakedevice_helper.h"
#include "mediafixtures_helper.h"

#include "document/lessonio.h"
#include "document/projectdocument.h"
#include "media/mediaplayer.h"
#include "page/pagewindow.h"
#include "platform/process.h"
#include "session/editorstate.h"
#include "session/resourcecommand.h"
#include "shell/pagewindowopener.h"
#include "ui/scriptedmodalrunner.h"
#include "ui/scriptedprompter.h"
#include "widgets/attachedresourceswindow.h"

#include <QAbstractButton>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using velunar::document::ProjectDocument;
using velunar::media::MediaPlayer;
using velunar::ui::Prompter;
using velunar::ui::ScriptedPrompter;
using velunar::widgets::AttachedResourcesWindow;

namespace {

// Drives AttachedResourcesWindow against a lesson read from a small ProjectDocument, with Fixture
// wiring the window's Context callbacks to recorders. The change callback pushes a ResourceCommand
// onto a QUndoStack and counts marks. openViewer and openDocument log their arguments, and
// defaultApplication returns a value the test can set. Each test edits `document` or `context`
// first and then calls open(), which reads the document into `lesson`; checks later write the
// lesson back through LessonIO to see what the window stored. Resources is the page element whose
// text holds the count and whose per-category children hold ';'-joined path lists.
const QString Resources = QStringLiteral("@1/页面1/附加资源");

// Builds the smallest project the window works on: root @1 with one child 页面1 that carries 顺序=1.
// Fixture calls it only when the document has no root name yet; the last two tests call it
// directly.
void newProject(ProjectDocument &document)
{
    document.newDocument(QStringLiteral("新项目1"));
    document.setText(QStringLiteral("@1"), QStringLiteral("#背景1"));
    document.insertChild(QStringLiteral("@1"), QStringLiteral("页面1"), QStringLiteral("#背景2"));
    document.addAttribute(QStringLiteral("@1/页面1"), QStringLiteral("顺序"), QStringLiteral("1"));
}

// A window over one page with a fake music device and recorded viewer and document calls.
struct Fixture {
    // player is built over device, so every command the window sends to the music player is logged
    // by FakeDevice. mode defaults to Editor, the layout that has add and delete buttons.
    Fixture(AttachedResourcesWindow::Mode mode = AttachedResourcesWindow::Mode::Editor)
        : player(device)
    {
        if (document.rootName().isEmpty())
            newProject(document);
        context.mode = mode;
    }

    // Call it only after all edits to document and to context fields such as mode or resolvePath.
    // It reads document into lesson again, which drops any earlier window edits, fills in the rest
    // of context and builds a new window.
    AttachedResourcesWindow &open()
    {
        lesson = velunar::document::LessonIO::read(document);
        context.lesson = &lesson;
        context.page = 1;
        context.prompter = &prompter;
        context.musicPlayer = &player;
        // As in the editor: every change is a step on the undo stack.
        context.change = [this](const QString &category, const QString &path, bool add) {
            // One mark per change call, so one per add or delete that takes effect; refused adds
            // and deletes with nothing selected leave it as it was.
            ++dirtyMarks;
            using velunar::editor::ResourceCommand;
            // The command works on the same lesson the window edits. QUndoStack::push takes
            // ownership of it.
            history.push(new ResourceCommand(
                lesson, 1, add ? ResourceCommand::Change::Add : ResourceCommand::Change::Delete,
                category, path));
        };
        context.openViewer = [this](const QString &kind, const QString &path) {
            viewerCalls << kind + QLatin1Char('|') + path;
        };
        // Records every path it is asked about and returns `association`.
        // documentWithoutAssociation sets this to empty so the window asks before adding a
        // document.
        context.defaultApplication = [this](const QString &path) {
            lookedUp << path;
            return association;
        };
        // Returns true, so demonstrating a document never reaches the platform launcher;
        // documentOpensWithTheDesktop clears this to test the default opener.
        context.openDocument = [this](const QString &path) {
            openedDocuments << path;
            return true;
        };
        // Any earlier window is destroyed here. deletingPlayingMusicStopsIt relies on that
        // destruction, through reset(), to check that music stops.
        window = std::make_unique<AttachedResourcesWindow>(context);
        return *window;
    }

    // Flattens each top-level row to "column0|column1". Column 0 holds the category with a leading
    // space, so expected rows read " 视频|/v/一.avi".
    QStringList rows() const
    {
        QStringList texts;
        for (int r = 0; r < window->list()->topLevelItemCount(); ++r) {
            const QTreeWidgetItem *item = window->list()->topLevelItem(r);
            texts << item->text(0) + QLatin1Char('|') + item->text(1);
        }
        return texts;
    }
    // Returns -1 both when there is no current item and when the current item is not selected, so
    // clearSelection() alone counts as no selection.
    int selectedRow() const
    {
        QTreeWidgetItem *item = window->list()->currentItem();
        return item && item->isSelected() ? window->list()->indexOfTopLevelItem(item) : -1;
    }
    // setCurrentItem also selects the row by default; deleteSelected and demonstrate act on that
    // row.
    void select(int row) { window->list()->setCurrentItem(window->list()->topLevelItem(row)); }
    QString text(const QString &path) const
    {
        return current().text(path).value_or(QStringLiteral("<none>"));
    }
    // The open lesson as a document.
    ProjectDocument current() const { return velunar::document::LessonIO::write(lesson); }
    // The serialized lesson. It is compared before and after a refused add to show that nothing
    // was written.
    QByteArray bytes() const { return velunar::document::LessonIO::toBytes(lesson); }

    // The project as the test builds it; open() takes it as the lesson.
    ProjectDocument document;
    // The window edits this lesson through a pointer in context, so it must outlive window.
    velunar::document::Lesson lesson;
    QUndoStack history;
    ScriptedPrompter prompter;
    FakeDevice device;
    MediaPlayer player;
    AttachedResourcesWindow::Context context;
    // Declared after lesson, history, prompter, device and player, so it is destroyed before any
    // of them.
    std::unique_ptr<AttachedResourcesWindow> window;
    // Tests reset it to 0 to count only the changes that follow.
    int dirtyMarks = 0;
    QStringList viewerCalls;
    QStringList openedDocuments;
    QStringList lookedUp;
    // Non-empty by default, so documents are added without a prompt unless a test clears it.
    QString association = QStringLiteral("libreoffice-writer.desktop");
};

} // namespace

class TestAttachedResources : public QObject {
    Q_OBJECT

private slots:
    void listsThePageInCategoryOrder();
    void duplicateCheck_data();
    void duplicateCheck();
    void firstAndSecondResourceStorage();
    void addMenuAsksPerCategory();
    void documentWithoutAssociation_data();
    void documentWithoutAssociation();
    void deleteEntriesAndSelection();
    void deleteOnlyEntryThenAddAgain();
    void demonstrateHandsEachKindOn();
    void documentOpensWithTheDesktop();
    void musicCaptionCycle();
    void deletingPlayingMusicStopsIt();
    void realMusicCaptionCycle();
    void playerWindowHasNoAddOrDelete();
    void pageWindowButtonOpensTheWindow();
};

// The page stores 文档 first, but rows come out grouped as 视频, 音乐, 文档. The ";;" and the trailing ';'
// in the 音乐 list produce no rows.
void TestAttachedResources::listsThePageInCategoryOrder()
{
    Fixture f;
    f.document.insertChild(QStringLiteral("@1/页面1"), QStringLiteral("附加资源"),
                           QStringLiteral("4"));
    // Stored in another order than listed; empty pieces are skipped.
    f.document.insertChild(Resources, QStringLiteral("文档"), QStringLiteral("/资料/说明.txt"));
    f.document.insertChild(Resources, QStringLiteral("音乐"),
                           QStringLiteral("/音乐/晨曲.mp3;;/音乐/夜曲.wav;"));
    f.document.insertChild(Resources, QStringLiteral("视频"), QStringLiteral("/v/一.avi"));
    AttachedResourcesWindow &w = f.open();
    QCOMPARE(f.rows(), QStringList({" 视频|/v/一.avi", " 音乐|/音乐/晨曲.mp3",
                                    " 音乐|/音乐/夜曲.wav", " 文档|/资料/说明.txt"}));
    QCOMPARE(w.resourceCount(), 4);
    QCOMPARE(w.list()->columnCount(), 2);
    // Rows 0 and 1 are 视频 and 音乐, and each category has its own icon, so the cache keys must
    // differ.
    QVERIFY(!w.list()->topLevelItem(0)->icon(0).isNull());
    QVERIFY(w.list()->topLevelItem(0)->icon(0).cacheKey() !=
            w.list()->topLevelItem(1)->icon(0).cacheKey());
    // These are the Editor-layout sizes; playerWindowHasNoAddOrDelete checks the shorter Player
    // layout.
    QCOMPARE(w.height(), 284);
    QCOMPARE(w.list()->geometry(), QRect(12, 32, 396, 198));
    QCOMPARE(w.demoButton()->text(), QStringLiteral("演 示(&V)"));
    QCOMPARE(w.windowTitle(), QStringLiteral("附加资源"));

    // A page without the element lists nothing and counts 0.
    Fixture empty;
    // newProject creates no 附加资源 element at all.
    QCOMPARE(empty.open().resourceCount(), 0);
    QCOMPARE(empty.rows(), QStringList());
}

// The duplicate check compares whole paths across all categories and folds only ASCII letters. So
// 'c:\a.MP3' under 视频 blocks 'C:\A.mp3' under 音乐. ä/Ä and full-width ａ/Ａ count as different paths,
// and a longer path that shares a prefix counts as new.
void TestAttachedResources::duplicateCheck_data()
{
    QTest::addColumn<QString>("existingCategory");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("added");
    QTest::addColumn<bool>("refused");
    QTest::newRow("ascii case, other category") << "视频"
                                                << "c:\\a.MP3"
                                                << "音乐"
                                                << "C:\\A.mp3" << true;
    QTest::newRow("same path") << "音乐"
                               << "/m/曲.wav"
                               << "音乐"
                               << "/m/曲.wav" << true;
    QTest::newRow("non-ascii letters not folded") << "音乐"
                                                  << "C:\\ä.mp3"
                                                  << "音乐"
                                                  << "C:\\Ä.mp3" << false;
    QTest::newRow("full-width letters not folded") << "图片"
                                                   << "/p/ａ.jpg"
                                                   << "图片"
                                                   << "/p/Ａ.jpg" << false;
    QTest::newRow("prefix is no duplicate") << "音乐"
                                            << "/m/a.wav"
                                            << "音乐"
                                            << "/m/a.wav2" << false;
}

// Adds one entry, takes a snapshot, then adds the candidate. A refusal shows exactly one
// information message titled "注意:" and leaves bytes, rows, count and dirtyMarks as they were after
// the first add. An acceptance shows no prompt and stores count "2".
void TestAttachedResources::duplicateCheck()
{
    QFETCH(QString, existingCategory);
    QFETCH(QString, existing);
    QFETCH(QString, category);
    QFETCH(QString, added);
    QFETCH(bool, refused);
    Fixture f;
    AttachedResourcesWindow &w = f.open();
    // This first add sets dirtyMarks to 1, the value the refused branch expects to be unchanged.
    QVERIFY(w.addResource(existingCategory, existing));
    const QByteArray before = f.bytes();
    QCOMPARE(w.addResource(category, added), !refused);
    if (refused) {
        QCOMPARE(f.prompter.messageTexts(), QStringList({"已经存在同名资源，请勿重复添加！"}));
        QCOMPARE(f.prompter.prompts().first().title, QStringLiteral("注意:"));
        QCOMPARE(f.prompter.prompts().first().icon, Prompter::Icon::Information);
        QCOMPARE(f.bytes(), before);
        QCOMPARE(f.rows().size(), 1);
        QCOMPARE(w.resourceCount(), 1);
        QCOMPARE(f.dirtyMarks, 1);
    } else {
        QVERIFY(f.prompter.prompts().isEmpty());
        QCOMPARE(f.rows().size(), 2);
        QCOMPARE(f.text(Resources), QStringLiteral("2"));
    }
}

// The first add creates 附加资源 with count "1" plus the category child. Later adds append to that
// category's list with ';', and a category used for the first time gets its own child. Each new
// row becomes the selection.
void TestAttachedResources::firstAndSecondResourceStorage()
{
    Fixture f;
    AttachedResourcesWindow &w = f.open();
    QVERIFY(w.addResource(QStringLiteral("音乐"), QStringLiteral("/音乐/春.mp3")));
    QCOMPARE(f.text(Resources), QStringLiteral("1"));
    QCOMPARE(f.text(Resources + QStringLiteral("/音乐")), QStringLiteral("/音乐/春.mp3"));
    QCOMPARE(f.dirtyMarks, 1);
    QCOMPARE(f.selectedRow(), 0);

    QVERIFY(w.addResource(QStringLiteral("音乐"), QStringLiteral("/音乐/夏 天.wav")));
    QCOMPARE(f.text(Resources + QStringLiteral("/音乐")),
             QStringLiteral("/音乐/春.mp3;/音乐/夏 天.wav"));
    QVERIFY(w.addResource(QStringLiteral("图片"), QStringLiteral("/图/秋.jpg")));
    QCOMPARE(f.text(Resources + QStringLiteral("/图片")), QStringLiteral("/图/秋.jpg"));
    QCOMPARE(f.text(Resources), QStringLiteral("3"));
    QCOMPARE(w.resourceCount(), 3);
    QCOMPARE(f.dirtyMarks, 3);
    // The new 图片 row comes after the two 音乐 rows, so it is index 2, and it is selected.
    QCOMPARE(f.selectedRow(), 2);
    QCOMPARE(f.rows().last(), QStringLiteral(" 图片|/图/秋.jpg"));
    // Children are stored in the order of first use (音乐, then 图片), while the list orders rows by
    // category.
    QCOMPARE(f.current().childNames(Resources),
             QStringList({QStringLiteral("音乐"), QStringLiteral("图片")}));

    // The count continues from what the page stored, not from the rows.
    Fixture g;
    // The page stores "7" and has no entries. One add writes "8", so the count goes up from the
    // stored text and is not a count of the entries.
    g.document.insertChild(QStringLiteral("@1/页面1"), QStringLiteral("附加资源"),
                           QStringLiteral("7"));
    QVERIFY(g.open().addResource(QStringLiteral("视频"), QStringLiteral("/v.avi")));
    QCOMPARE(g.text(Resources), QStringLiteral("8"));
}

void TestAttachedResources::addMenuAsksPerCategory()
{
    Fixture f;
    AttachedResourcesWindow &w = f.open();
    QStringList items;
    for (QAction *action : w.addMenu()->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // Five categories with a separator between each pair; each action's text is also its object
    // name, which the loop uses to find it.
    QCOMPARE(items, QStringList({"视频文件", "-", "音乐文件", "-", "矢量动画", "-", "图片文件", "-",
                                 "其它文档"}));

    const struct {
        const char16_t *item;
        const char16_t *title;
        const char16_t *filterStart;
        const char16_t *row;
    } cases[] = {
        {u"视频文件", u"请选择视频文件:",
         u"常见视频类型(*.asf;*.wmv;*.avi;*.mpeg;*.mpg;*.mov;*.rm;*.rmvb;*.mp4;*.mkv;*.webm)|",
         u" 视频"},
        {u"音乐文件", u"请选择音频文件:",
         u"常见音频类型(*.wav;*.mp3;*.wma;*.mid;*.rmi;*.ogg;*.flac)|", u" 音乐"},
        {u"矢量动画", u"请选择矢量动画文件:", u"矢量动画文件(*.swf)|*.swf", u" 动画"},
        {u"图片文件", u"请选择图片:",
         u"图片文件(*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.ico;*.cur)|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*."
         u"ico;*.cur|",
         u" 图片"},
        {u"其它文档", u"请选择文档:", u"常用文档(*.txt;*.doc;*.xls;*.wps;*.rtf)|", u" 文档"},
    };
    // n is the number of rows so far. Each case first cancels and checks the count is still n,
    // then adds one file and checks that row.
    int n = 0;
    for (const auto &c : cases) {
        QAction *action = w.addMenu()->findChild<QAction *>(QString::fromUtf16(c.item));
        QVERIFY(action);
        f.prompter.answerOpenFile(QString()); // cancel: nothing changes
        action->trigger();
        QCOMPARE(f.rows().size(), n);
        // The path is unique per case, so the duplicate check never refuses it. For 其它文档 the
        // fixture's non-empty association means no association prompt appears.
        const QString path = QStringLiteral("/文件/%1.x").arg(n);
        f.prompter.answerOpenFile(path);
        action->trigger();
        // Each case records two prompts, the cancelled one and the answered one; this is the
        // answered one.
        const ScriptedPrompter::Prompt &prompt = f.prompter.prompts().last();
        QCOMPARE(prompt.kind, ScriptedPrompter::Kind::OpenFile);
        QCOMPARE(prompt.dialog.title, QString::fromUtf16(c.title));
        QVERIFY2(prompt.dialog.filter.startsWith(QString::fromUtf16(c.filterStart)),
                 qPrintable(prompt.dialog.filter));
        // The dialog opens with no file name filled in.
        QVERIFY(prompt.dialog.fileName.isEmpty());
        ++n;
        QCOMPARE(f.rows().last(), QString::fromUtf16(c.row) + QLatin1Char('|') + path);
    }
    // With two prompts per case, the 其它文档 case holds indexes 8 and 9. Index 8 is its cancelled
    // prompt, and its filter is checked in full here, including the all-files entry.
    QCOMPARE(f.prompter.prompts().at(8).dialog.filter,
             QStringLiteral("常用文档(*.txt;*.doc;*.xls;*.wps;*.rtf)|*.txt;*.doc;*.xls;*.wps;*.rtf|"
                            "所有文件(*.*)|*.*"));
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

// Only 文档 adds ask defaultApplication. An association means the file is added silently; an empty
// one brings a Yes/No warning whose answer decides the add. A name without an extension is asked
// about even though the fixture would report an association.
void TestAttachedResources::documentWithoutAssociation_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("association");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("answer"); // Prompter::Answer
    QTest::addColumn<bool>("added");
    // answer is read only when asked is true.
    QTest::newRow("associated") << "/d/讲义.doc"
                                << "writer.desktop" << false << 0 << true;
    QTest::newRow("none, yes") << "/d/数据.xyz"
                               << "" << true << int(Prompter::Answer::Yes) << true;
    QTest::newRow("none, no") << "/d/数据.xyz"
                              << "" << true << int(Prompter::Answer::No) << false;
    QTest::newRow("no extension") << "/d/README"
                                  << "writer.desktop" << true << int(Prompter::Answer::No) << false;
}

void TestAttachedResources::documentWithoutAssociation()
{
    QFETCH(QString, path);
    QFETCH(QString, association);
    QFETCH(bool, asked);
    QFETCH(int, answer);
    QFETCH(bool, added);
    Fixture f;
    f.association = association;
    AttachedResourcesWindow &w = f.open();
    // Scripted before the add, so the warning finds its answer ready.
    if (asked)
        f.prompter.answerMessage(Prompter::Answer(answer));
    QCOMPARE(w.addResource(QStringLiteral("文档"), path), added);
    if (asked) {
        QCOMPARE(
            f.prompter.messageTexts(),
            QStringList({QStringLiteral("你所添加的资源文件，当前系统没有默认的关联程序，将可能无"
                                        "法演示！\r\n你确定要添加此资源文件吗？")}));
        QCOMPARE(f.prompter.prompts().first().icon, Prompter::Icon::Warning);
        QCOMPARE(f.prompter.prompts().first().buttons, Prompter::Buttons::YesNo);
    } else {
        QVERIFY(f.prompter.prompts().isEmpty());
    }
    QCOMPARE(f.rows().size(), added ? 1 : 0);
    QCOMPARE(f.text(Resources), added ? QStringLiteral("1") : QStringLiteral("<none>"));
    // Other categories are never looked up.
    f.lookedUp.clear();
    // '.xyz' under 音乐 is added with an empty association and no lookup.
    QVERIFY(w.addResource(QStringLiteral("音乐"), QStringLiteral("/m/曲.xyz")));
    QVERIFY(f.lookedUp.isEmpty());
}

void TestAttachedResources::deleteEntriesAndSelection()
{
    Fixture f;
    AttachedResourcesWindow &w = f.open();
    for (const char *name : {"/p/一.jpg", "/p/二.jpg", "/p/三.jpg"})
        QVERIFY(w.addResource(QStringLiteral("图片"), QString::fromUtf8(name)));
    QVERIFY(w.addResource(QStringLiteral("视频"), QStringLiteral("/v/四.avi")));
    // Rows as listed after the adds: 一 二 三 四.
    f.dirtyMarks = 0;

    // Nothing selected: nothing happens.
    f.window->list()->clearSelection();
    // With no row selected, this deletes nothing and does not call change.
    w.deleteSelected();
    QCOMPARE(f.rows().size(), 4);
    QCOMPARE(f.dirtyMarks, 0);

    // A middle row: the next row moves into its place and is selected; the list joins the rest.
    f.select(1);
    w.deleteSelected();
    // Deleting 二 leaves "/p/一.jpg;/p/三.jpg" in the 图片 list and takes the count from 4 to 3.
    QCOMPARE(f.text(Resources + QStringLiteral("/图片")), QStringLiteral("/p/一.jpg;/p/三.jpg"));
    QCOMPARE(f.rows(), QStringList({" 图片|/p/一.jpg", " 图片|/p/三.jpg", " 视频|/v/四.avi"}));
    QCOMPARE(f.selectedRow(), 1);
    QCOMPARE(f.text(Resources), QStringLiteral("3"));
    QCOMPARE(w.resourceCount(), 3);
    QCOMPARE(f.dirtyMarks, 1);

    // The last row: the new last row is selected.
    f.select(2);
    w.deleteSelected();
    QCOMPARE(f.selectedRow(), 1);
    QCOMPARE(f.text(Resources + QStringLiteral("/视频")), QString());
    QCOMPARE(f.text(Resources), QStringLiteral("2"));

    // The first entry of a list.
    f.select(0);
    w.deleteSelected();
    QCOMPARE(f.text(Resources + QStringLiteral("/图片")), QStringLiteral("/p/三.jpg"));
    QCOMPARE(f.selectedRow(), 0);

    // The delete button does the same.
    auto *button = w.findChild<QAbstractButton *>(QStringLiteral("删除按钮"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("删除文件(&D)"));
    button->click();
    QCOMPARE(f.rows(), QStringList());
    QCOMPARE(f.selectedRow(), -1);
    QCOMPARE(f.text(Resources), QStringLiteral("0"));
    // The list elements stay, empty.
    QCOMPARE(f.current().childNames(Resources),
             QStringList({QStringLiteral("图片"), QStringLiteral("视频")}));
    QCOMPARE(f.text(Resources + QStringLiteral("/图片")), QString());
}

// Deleting the only entry leaves an empty 音乐 element. The next add must store just "/m/新.mp3" with
// no ';' in front, and it counts up from the clamped 0 to 1.
void TestAttachedResources::deleteOnlyEntryThenAddAgain()
{
    Fixture f;
    f.document.insertChild(QStringLiteral("@1/页面1"), QStringLiteral("附加资源"),
                           QStringLiteral("0")); // a count that is already out of step
    f.document.insertChild(Resources, QStringLiteral("音乐"), QStringLiteral("/m/唯一.mp3"));
    AttachedResourcesWindow &w = f.open();
    f.select(0);
    w.deleteSelected();
    QCOMPARE(f.text(Resources + QStringLiteral("/音乐")), QString());
    QCOMPARE(f.text(Resources), QStringLiteral("0")); // never below 0
    // Adding to the emptied list writes no empty entry in front.
    QVERIFY(w.addResource(QStringLiteral("音乐"), QStringLiteral("/m/新.mp3")));
    QCOMPARE(f.text(Resources + QStringLiteral("/音乐")), QStringLiteral("/m/新.mp3"));
    QCOMPARE(f.text(Resources), QStringLiteral("1"));
}

// Kinds other than 音乐 and 文档 go to openViewer as kind and path. The button, demonstrate() and a
// row double-click all reach it, and no music-device command is sent.
void TestAttachedResources::demonstrateHandsEachKindOn()
{
    Fixture f;
    AttachedResourcesWindow &w = f.open();
    // Nothing selected: nothing happens.
    w.demonstrate();
    QVERIFY(f.viewerCalls.isEmpty());
    QVERIFY(w.demonstratedKind().isEmpty());

    QVERIFY(w.addResource(QStringLiteral("视频"), QStringLiteral("/v/片.avi")));
    QVERIFY(w.addResource(QStringLiteral("图片"), QStringLiteral("/p/图.jpg")));
    QVERIFY(w.addResource(QStringLiteral("动画"), QStringLiteral("/f/动.swf")));
    f.select(0);
    w.demoButton()->click();
    f.select(1);
    w.demonstrate();
    // A double-click on a row demonstrates it too.
    QTreeWidgetItem *third = w.list()->topLevelItem(2);
    f.select(2);
    // The signal is emitted directly; row 2 is selected first, just as a real double-click would
    // select it.
    emit w.list()->itemDoubleClicked(third, 1);
    QCOMPARE(f.viewerCalls, QStringList({"视频|/v/片.avi", "图片|/p/图.jpg", "动画|/f/动.swf"}));
    QCOMPARE(w.demonstratedKind(), QStringLiteral("动画"));
    QCOMPARE(w.demonstratedPath(), QStringLiteral("/f/动.swf"));
    QVERIFY(f.device.commands.isEmpty());
}

void TestAttachedResources::documentOpensWithTheDesktop()
{
    // The production opener: xdg-open with the path as one argument, in the file's folder.
    velunar::platform::RecordingProcessLauncher launcher;
    // The recording launcher receives the launch that the checks below read.
    velunar::platform::ScopedProcessLauncher scope(&launcher);
    Fixture f;
    f.open();
    // Cleared so the window uses its own document opener. The window built by open() keeps the
    // recording lambda and is left unused, so a second window is built with the cleared context.
    f.context.openDocument = {};
    AttachedResourcesWindow w(f.context);
    // Spaces, ';' and "$(" must reach the program unchanged as one argument.
    const QString path = QStringLiteral("/资料/课 本;$(rm -rf x).txt");
    QVERIFY(w.addResource(QStringLiteral("文档"), path));
    w.demonstrate();
    QCOMPARE(launcher.calls.size(), 1);
    QCOMPARE(launcher.calls[0].program, QStringLiteral("xdg-open"));
    QCOMPARE(launcher.calls[0].args, QStringList({path}));
    // The working directory is the path's parent folder.
    QCOMPARE(launcher.calls[0].workingDirectory, QStringLiteral("/资料"));
    QCOMPARE(w.demonstratedKind(), QStringLiteral("文档"));
}

// The demo caption follows selection and playback: 停 止 shows only while the selected row is the
// one playing. The music timer interval is 500 while music is tracked and 0 otherwise.
void TestAttachedResources::musicCaptionCycle()
{
    Fixture f;
    AttachedResourcesWindow &w = f.open();
    QVERIFY(w.addResource(QStringLiteral("音乐"), QStringLiteral("/m/一.wav")));
    QVERIFY(w.addResource(QStringLiteral("音乐"), QStringLiteral("/m/二.wav")));
    const QString demo = QStringLiteral("演 示(&V)");
    const QString stop = QStringLiteral("停 止(&S)");

    f.select(0);
    w.demoButton()->click();
    QCOMPARE(f.device.commandsStartingWith(QStringLiteral("play")).size(), 1);
    QCOMPARE(w.demoButton()->text(), stop);
    QCOMPARE(w.playingPath(), QStringLiteral("/m/一.wav"));
    QCOMPARE(w.musicTimerInterval(), 500);

    // Another row shows 演 示 while the first music goes on; back on it, 停 止 again.
    f.select(1);
    QCOMPARE(w.demoButton()->text(), demo);
    QCOMPARE(w.musicPlayer().GetStatus(), QStringLiteral("playing"));
    f.select(0);
    QCOMPARE(w.demoButton()->text(), stop);

    // Clicking again stops it.
    w.demoButton()->click();
    QCOMPARE(w.demoButton()->text(), demo);
    QVERIFY(w.playingPath().isEmpty());
    QCOMPARE(w.musicTimerInterval(), 0);
    QCOMPARE(f.device.openDevices(), 0);

    // Demonstrating the second while the first plays switches over.
    w.demoButton()->click();
    f.select(1);
    w.demoButton()->click();
    QCOMPARE(w.playingPath(), QStringLiteral("/m/二.wav"));
    QCOMPARE(f.device.openDevices(), 1);
    QCOMPARE(w.demoButton()->text(), stop);

    // The music ends: a tick while it plays changes nothing; after the end the caption returns.
    w.musicTimerTick();
    QCOMPARE(w.demoButton()->text(), stop);
    // Ends playback on the fake device, so the next tick finds the music finished.
    f.device.finishAll();
    w.musicTimerTick();
    QCOMPARE(w.demoButton()->text(), demo);
    QCOMPARE(w.musicTimerInterval(), 0);
    QVERIFY(w.playingPath().isEmpty());

    // A file that cannot be opened: 停 止 until the next tick.
    f.device.acceptOpen = false;
    w.demoButton()->click();
    QCOMPARE(w.demoButton()->text(), demo);
    // The timer still starts after the failed open, and the next tick sets it back to 0; no error
    // prompt appears.
    QCOMPARE(w.musicTimerInterval(), 500);
    w.musicTimerTick();
    QCOMPARE(w.musicTimerInterval(), 0);
    QVERIFY(f.prompter.prompts().isEmpty());
}

// Deleting the playing music row closes its device, even after a picture was demonstrated in
// between. Destroying the window closes it too.
void TestAttachedResources::deletingPlayingMusicStopsIt()
{
    Fixture f;
    AttachedResourcesWindow &w = f.open();
    QVERIFY(w.addResource(QStringLiteral("音乐"), QStringLiteral("/m/一.wav")));
    QVERIFY(w.addResource(QStringLiteral("图片"), QStringLiteral("/p/图.jpg")));
    f.select(0);
    w.demonstrate();
    // A picture demonstrated later does not hide which music plays.
    f.select(1);
    w.demonstrate();
    // The picture went to openViewer, so the music device stays open.
    QCOMPARE(f.device.openDevices(), 1);
    f.select(0);
    w.deleteSelected();
    QCOMPARE(f.device.openDevices(), 0);
    QCOMPARE(w.musicTimerInterval(), 0);
    QCOMPARE(w.demoButton()->text(), QStringLiteral("演 示(&V)"));

    // Closing the window stops the music that plays.
    QVERIFY(w.addResource(QStringLiteral("音乐"), QStringLiteral("/m/二.wav")));
    w.demonstrate();
    QCOMPARE(f.device.openDevices(), 1);
    // Destroys the window while music plays.
    f.window.reset();
    QCOMPARE(f.device.openDevices(), 0);
}

// The same caption cycle with real playback. Context sets no musicPlayer, and the status is read
// through w.musicPlayer(). The test is skipped with the fixture's reason when no sound file can be
// made.
void TestAttachedResources::realMusicCaptionCycle()
{
    QTemporaryDir dir;
    QString why;
    const QString wav =
        mediafixtures::make(dir.path(), QStringLiteral("短 曲"), QStringLiteral("wav"), &why);
    if (wav.isEmpty())
        QSKIP(qPrintable(why));
    ProjectDocument document;
    newProject(document);
    velunar::document::Lesson lesson = velunar::document::LessonIO::read(document);
    ScriptedPrompter prompter;
    AttachedResourcesWindow::Context context;
    context.lesson = &lesson;
    context.prompter = &prompter;
    AttachedResourcesWindow w(context);
    w.show();
    QVERIFY(w.addResource(QStringLiteral("音乐"), wav));
    w.demoButton()->click();
    QCOMPARE(w.musicPlayer().GetStatus(), QStringLiteral("playing"));
    QCOMPARE(w.demoButton()->text(), QStringLiteral("停 止(&S)"));
    w.musicTimerTick();
    QCOMPARE(w.demoButton()->text(), QStringLiteral("停 止(&S)"));
    // The half-second sound ends by itself; the next tick puts the caption back.
    QTRY_COMPARE_WITH_TIMEOUT(w.musicPlayer().GetStatus(), QStringLiteral("stopped"), 10000);
    w.musicTimerTick();
    QCOMPARE(w.demoButton()->text(), QStringLiteral("演 示(&V)"));
    QCOMPARE(w.musicTimerInterval(), 0);
    // Once more, stopped by the button this time.
    w.demoButton()->click();
    QCOMPARE(w.musicPlayer().GetStatus(), QStringLiteral("playing"));
    w.demoButton()->click();
    // Checks only that it is no longer playing, without naming the status it ends in.
    QVERIFY(w.musicPlayer().GetStatus() != QStringLiteral("playing"));
    QCOMPARE(w.demoButton()->text(), QStringLiteral("演 示(&V)"));
}

// In Player mode there are no add or delete buttons and no add menu, the layout is shorter, and
// deleteSelected does nothing. Stored entries pass through resolvePath before they are listed and
// demonstrated.
void TestAttachedResources::playerWindowHasNoAddOrDelete()
{
    Fixture f(AttachedResourcesWindow::Mode::Player);
    f.document.insertChild(QStringLiteral("@1/页面1"), QStringLiteral("附加资源"),
                           QStringLiteral("2"));
    f.document.insertChild(Resources, QStringLiteral("图片"), QStringLiteral("a.jpg;b.jpg"));
    // Gets the category and the raw entry, so "a.jpg" under 图片 becomes "/tmp/item/图片/a.jpg".
    f.context.resolvePath = [](const QString &category, const QString &entry) {
        return QStringLiteral("/tmp/item/") + category + QLatin1Char('/') + entry;
    };
    AttachedResourcesWindow &w = f.open();
    QCOMPARE(w.height(), 266);
    QVERIFY(!w.findChild<QAbstractButton *>(QStringLiteral("添加按钮")));
    QVERIFY(!w.findChild<QAbstractButton *>(QStringLiteral("删除按钮")));
    QVERIFY(!w.addMenu());
    QCOMPARE(w.list()->geometry(), QRect(12, 12, 396, 198));
    QCOMPARE(w.demoButton()->geometry(), QRect(167, 227, 85, 25));
    QCOMPARE(f.rows(), QStringList({" 图片|/tmp/item/图片/a.jpg", " 图片|/tmp/item/图片/b.jpg"}));
    f.select(1);
    // Player mode: the two rows stay.
    w.deleteSelected();
    QCOMPARE(f.rows().size(), 2);
    w.demoButton()->click();
    QCOMPARE(f.viewerCalls, QStringList({"图片|/tmp/item/图片/b.jpg"}));
}

// Runs the editor path end to end. openPageWindow opens the page window through the modal runner,
// the outer hook clicks its 附加资源按钮, and the inner hook drives the resources dialog to add one
// music file. The change must reach state.lesson, mark the state modified and leave one undo step.
void TestAttachedResources::pageWindowButtonOpensTheWindow()
{
    velunar::editor::EditorState state;
    ScriptedPrompter prompter;
    velunar::ui::ScriptedModalRunner runner;
    state.prompter = &prompter;
    state.modalRunner = &runner;
    state.projectPath = QStringLiteral("新项目1");
    ProjectDocument document;
    newProject(document);
    state.lesson = velunar::document::LessonIO::read(document);
    state.currentPage = 1;

    QStringList listed;
    // The inner hook is set up inside the outer one, so it handles the dialog that the button
    // click opens.
    runner.onNext([&](QDialog &pageWindow) {
        auto *button = pageWindow.findChild<QAbstractButton *>(QStringLiteral("附加资源按钮"));
        QVERIFY(button);
        runner.onNext([&](QDialog &dialog) {
            auto &w = dynamic_cast<AttachedResourcesWindow &>(dialog);
            prompter.answerOpenFile(QStringLiteral("/音乐/歌.mp3"));
            w.addMenu()->findChild<QAction *>(QStringLiteral("音乐文件"))->trigger();
            listed << w.list()->topLevelItem(0)->text(1);
        });
        button->click();
    });
    velunar::editor::openPageWindow(state, nullptr);
    // The first title is taken from the result itself, so only the second, the resources window's
    // title, is fixed.
    QCOMPARE(runner.opened(), QStringList({runner.opened().value(0), "附加资源"}));
    QCOMPARE(listed, QStringList({"/音乐/歌.mp3"}));
    QCOMPARE(velunar::document::LessonIO::write(state.lesson).text(Resources).value_or(QString()),
             QStringLiteral("1"));
    QVERIFY(state.isModified());
    // The undo text holds only the file name, not the full path.
    QCOMPARE(state.undoStack.undoText(), QStringLiteral("添加附加资源 歌.mp3"));
}

QTEST_MAIN(TestAttachedResources)
#include "tst_attachedresources.moc"
