/*
 * Tests the prompter layer that the editor's dialogs go through. It covers turning Windows-style
 * '|'-separated file filters into Qt name filters and default extensions, the built-in filter for
 * each file kind, and remembering the last folder per kind across dialogs and wrapper objects. It
 * also covers installing Qt's Chinese translations and the scripted doubles that tests drive
 * instead of real dialogs. ScriptedPrompter is given answers in order and records every prompt, so
 * each case scripts answers first, then makes the call, then inspects prompts() and
 * unexpectedPrompts(). The message-box case runs a real QtPrompter against a timer that finds and
 * leaves the modal box, then repeats the same message through the scripted prompter to check that
 * both give the same answer.
 */
#include "platform/paths.h"
#include "shell/foldermemoryprompter.h"
#include "shell/qttranslations.h"
#include "ui/filefilter.h"
#include "ui/qtprompter.h"
#include "ui/scriptedmodalrunner.h"
#include "ui/scriptedprompter.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velunar::ui;

// Each private slot is a Qt Test case; a slot with a _data twin runs once per row added there.
class PromptersTest : public QObject {
    Q_OBJECT

private slots:
    void windowsFiltersBecomeQtNameFilters_data();
    void windowsFiltersBecomeQtNameFilters();
    void defaultExtension();
    void filtersOfTheFileKinds();
    void fileDialogsStartInTheFolderLastUsedForTheirKind();
    void standardDialogsSpeakChinese();
    void scriptedPrompterAnswersInOrderAndFlagsSurprises();
    void leavingAMessageBox_data();
    void leavingAMessageBox();
    void scriptedModalRunnerHandsOverAndCloses();
};

// A Windows filter alternates a display name and a ';'-separated pattern list, joined by '|'. The
// Qt form is the name, a blank, and the patterns in parentheses separated by blanks. The rows show
// that *.* becomes *, that a name with no patterns inside it still gets them, and that a trailing
// name with no pattern half ("B") is dropped.
void PromptersTest::windowsFiltersBecomeQtNameFilters_data()
{
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QStringList>("qt");
    QTest::newRow("project") << "课件项目文件(*.epm)|*.epm" << QStringList{"课件项目文件 (*.epm)"};
    QTest::newRow("several patterns") << "图片文件(*.bmp;*.jpg)|*.bmp;*.jpg|所有文件(*.*)|*.*"
                                      << QStringList{"图片文件 (*.bmp *.jpg)", "所有文件 (*)"};
    QTest::newRow("name without patterns in it")
        << "矢量动画|*.swf" << QStringList{"矢量动画 (*.swf)"};
    QTest::newRow("dangling name") << "A|*.a|B" << QStringList{"A (*.a)"};
    QTest::newRow("empty") << "" << QStringList{};
}

void PromptersTest::windowsFiltersBecomeQtNameFilters()
{
    QFETCH(QString, windows);
    QFETCH(QStringList, qt);
    QCOMPARE(qtNameFilters(windows), qt);
}

// The extension is added only when the file part has none: the dot in the folder a.b does not
// count. An empty path stays empty instead of becoming a bare extension.
void PromptersTest::defaultExtension()
{
    QCOMPARE(withDefaultExtension("/p/课件1", "epm"), QStringLiteral("/p/课件1.epm"));
    QCOMPARE(withDefaultExtension("/p/课件1.epm", "epm"), QStringLiteral("/p/课件1.epm"));
    QCOMPARE(withDefaultExtension("/p/a.b/课件1", "epm"), QStringLiteral("/p/a.b/课件1.epm"));
    QCOMPARE(withDefaultExtension("", "epm"), QString());
}

void PromptersTest::filtersOfTheFileKinds()
{
    // kind is the category fileKindOfFilter derives from a filter. The last two rows are filters
    // the editor does not define: a text-only filter still maps to the document kind, and an
    // unknown one falls back to a catch-all kind.
    const struct {
        QString filter;
        QString kind;
        QStringList listed;  // patterns the first entry must offer
        bool editors = true; // one of the editor's own filters
    } cases[] = {
        {projectFileFilter(), "项目", {"*.epm"}},
        {pictureFileFilter(), "图片", {"*.bmp", "*.jpg", "*.jpeg", "*.gif", "*.png", "*.ico"}},
        {videoFileFilter(), "视频", {"*.avi", "*.rmvb", "*.mp4", "*.mkv", "*.webm"}},
        {audioFileFilter(), "音乐", {"*.wav", "*.mp3", "*.mid", "*.ogg", "*.flac"}},
        {animationFileFilter(), "动画", {"*.swf"}},
        {documentFileFilter(), "文档", {"*.txt", "*.doc"}},
        {"文本(*.txt)|*.txt", "文档", {"*.txt"}, false},
        {"压缩包(*.zip)|*.zip", "文件", {"*.zip"}, false},
    };
    for (const auto &c : cases) {
        QCOMPARE(fileKindOfFilter(c.filter), c.kind);
        // section(1, 1) takes the text between the first and second '|', which is the first
        // entry's pattern list; for the picture filter, splitting on ';' gives *.bmp, *.jpg and so
        // on.
        const QStringList first = c.filter.section('|', 1, 1).split(';');
        for (const QString &pattern : c.listed)
            QVERIFY2(first.contains(pattern), qPrintable(c.filter));
        if (c.editors) {
            // Every filter of the editor ends with all files, which here means every name.
            QVERIFY2(c.filter.endsWith("|所有文件(*.*)|*.*"), qPrintable(c.filter));
            // In the Qt form the catch-all *.* has become *, so the last name filter also matches
            // names with no dot.
            QCOMPARE(qtNameFilters(c.filter).last(), QStringLiteral("所有文件 (*)"));
        }
    }
}

void PromptersTest::fileDialogsStartInTheFolderLastUsedForTheirKind()
{
    QTemporaryDir dir;
    // The program folder is pointed at a scratch directory, so no folders are remembered at the
    // start; the override is reset at the end.
    velunar::platform::setProgramFolderOverride(dir.path());
    const QString pictures = dir.path() + "/图片";
    const QString videos = dir.path() + "/视频";
    QVERIFY(QDir().mkpath(pictures) && QDir().mkpath(videos));
    // FolderMemoryPrompter wraps the scripted prompter. It adjusts each dialog's initial folder
    // before passing it on and notes the folder of each chosen file, so inner.prompts() shows the
    // folder the user would see.
    ScriptedPrompter inner;
    velunar::editor::FolderMemoryPrompter prompter(inner);
    auto dialog = [](const QString &filter, const QString &folder = {}, const QString &name = {}) {
        Prompter::FileDialog d;
        d.filter = filter;
        d.initialFolder = folder;
        d.fileName = name;
        return d;
    };
    // Reads the initialFolder of the last dialog that reached the inner prompter, that is, after
    // the wrapper adjusted it.
    auto shownFolder = [&inner] { return inner.prompts().last().dialog.initialFolder; };

    // The answer is queued before the call because the scripted prompter hands out answers in
    // order as dialogs arrive. With nothing remembered yet, the empty folder passes through, and
    // choosing a.png records pictures for the picture kind.
    inner.answerOpenFile(pictures + "/a.png");
    prompter.openFile(dialog(pictureFileFilter()));
    QCOMPARE(shownFolder(), QString());
    // Another kind keeps the folder its caller gives until one was chosen for it.
    inner.answerOpenFile(videos + "/b.mp4");
    prompter.openFile(dialog(videoFileFilter(), "/给定"));
    QCOMPARE(shownFolder(), QStringLiteral("/给定"));
    // A cancelled dialog changes nothing.
    inner.answerOpenFile(QString());
    // videos was remembered from b.mp4 two calls earlier, so it replaces the caller's empty
    // folder.
    prompter.openFile(dialog(videoFileFilter()));
    QCOMPARE(shownFolder(), videos);
    // Pictures from anywhere (a row, the background chooser) start where pictures came from.
    inner.answerOpenFile(QString());
    prompter.openFile(dialog(pictureFileFilter(), "/给定"));
    QCOMPARE(shownFolder(), pictures);
    // A file name with a folder of its own (the file a row names now) starts there.
    inner.answerOpenFile(QString());
    // The name carries its own folder, so the remembered pictures folder is not applied and the
    // empty initialFolder passes through.
    prompter.openFile(dialog(pictureFileFilter(), {}, videos + "/现在.png"));
    QCOMPARE(shownFolder(), QString());
    // Saving counts too; the memory lives in the settings file, and a folder that is gone is
    // passed over.
    inner.answerSaveFile(videos + "/课件.epm");
    prompter.saveFile(dialog(projectFileFilter()));
    // A second wrapper over the same inner prompter reads the memory back, so the memory is not
    // held only by the first object.
    velunar::editor::FolderMemoryPrompter again(inner);
    inner.answerOpenFile(QString());
    again.openFile(dialog(projectFileFilter(), "/item"));
    QCOMPARE(shownFolder(), videos);
    // Once the remembered pictures folder is deleted, the caller's folder is used again.
    QVERIFY(QDir(pictures).removeRecursively());
    inner.answerOpenFile(QString());
    again.openFile(dialog(pictureFileFilter(), "/item"));
    QCOMPARE(shownFolder(), QStringLiteral("/item"));
    QVERIFY(inner.unexpectedPrompts().isEmpty());
    velunar::platform::setProgramFolderOverride(QString());
}

void PromptersTest::standardDialogsSpeakChinese()
{
    // Qt's own translations (installed by scripts/setup) give the standard buttons and the file
    // dialog Chinese texts.
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    // The text is checked before the translations are installed, so the later checks show that
    // installing them made the difference.
    QVERIFY(!english.button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("取消")));
    QObject owner;
    QVERIFY(velunar::editor::installQtChineseTranslations(&owner));
    QDialogButtonBox chinese(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    QVERIFY2(chinese.button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("取消")),
             qPrintable(chinese.button(QDialogButtonBox::Cancel)->text()));
    QVERIFY2(chinese.button(QDialogButtonBox::Open)->text().contains(QStringLiteral("打开")),
             qPrintable(chinese.button(QDialogButtonBox::Open)->text()));
    // The file dialog's label is checked through its translation context directly, since no file
    // dialog is opened here.
    QVERIFY(QCoreApplication::translate("QFileDialog", "File &name:") != "File &name:");
}

void PromptersTest::scriptedPrompterAnswersInOrderAndFlagsSurprises()
{
    ScriptedPrompter prompter;
    // Two answers are queued; each prompt takes the next one, and it must be of the matching kind.
    prompter.answerMessage(Prompter::Answer::No);
    prompter.answerSaveFile("/x/a.epm");
    QCOMPARE(prompter.message({"问题", "", Prompter::Icon::Question, Prompter::Buttons::YesNo}),
             Prompter::Answer::No);
    Prompter::FileDialog dialog;
    dialog.title = "保存项目:";
    dialog.filter = "课件项目文件(*.epm)|*.epm";
    QCOMPARE(prompter.saveFile(dialog), QStringLiteral("/x/a.epm"));
    QVERIFY(prompter.unexpectedPrompts().isEmpty());
    // The recorded title is neither string passed in, so prompts() keeps the title as filled in by
    // the prompter, not the raw argument.
    QCOMPARE(prompter.prompts().at(0).title, QStringLiteral("信息："));
    QCOMPARE(prompter.prompts().at(1).dialog.filter, dialog.filter);

    // Nothing scripted, or a different kind: recorded and answered with Cancel / nothing.
    QCOMPARE(prompter.inform("多余"), Prompter::Answer::Cancel);
    // An open-file answer does not satisfy a save-file dialog. The save returns empty, both
    // surprises land in unexpectedPrompts, and the mismatched answer stays queued as the one
    // pending answer.
    prompter.answerOpenFile("/x/b.epm");
    QCOMPARE(prompter.saveFile(dialog), QString());
    QCOMPARE(prompter.unexpectedPrompts().size(), 2);
    QCOMPARE(prompter.pendingAnswers(), 1);
}

void PromptersTest::leavingAMessageBox_data()
{
    // escapeCancels marks a box where Esc or closing means Cancel. The rows show that yes/no gives
    // No on Esc unless escapeCancels is set, yes/no/cancel gives Cancel, and a lone Ok gives Ok.
    // shown lists the translated button texts with their mnemonics.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("escapeCancels");
    QTest::addColumn<bool>("byCloseButton"); // otherwise Esc
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("shown");
    using B = Prompter::Buttons;
    using A = Prompter::Answer;
    const QStringList yesNo{"是(&Y)", "否(&N)"};
    QTest::newRow("yes/no, Esc") << int(B::YesNo) << false << false << int(A::No) << yesNo;
    QTest::newRow("yes/no keeping work, Esc")
        << int(B::YesNo) << true << false << int(A::Cancel) << yesNo;
    QTest::newRow("yes/no keeping work, closed")
        << int(B::YesNo) << true << true << int(A::Cancel) << yesNo;
    QTest::newRow("yes/no/cancel, Esc") << int(B::YesNoCancel) << false << false << int(A::Cancel)
                                        << QStringList{"是(&Y)", "否(&N)", "取消"};
    QTest::newRow("ok, Esc") << int(B::Ok) << false << false << int(A::Ok) << QStringList{"确定"};
}

// Esc and the close button answer what the box's rule says, in the real box and in the
// scripted one alike, and the box shows only its own buttons.
void PromptersTest::leavingAMessageBox()
{
    QFETCH(int, buttons);
    QFETCH(bool, escapeCancels);
    QFETCH(bool, byCloseButton);
    QFETCH(int, answer);
    QFETCH(QStringList, shown);
    Prompter::Message message{"要保存吗?", "", Prompter::Icon::Question, Prompter::Buttons(buttons),
                              nullptr};
    message.escapeCancels = escapeCancels;

    QStringList visible;
    // real.message runs the box's own modal loop and returns only when the box is left. A 10 ms
    // timer started beforehand finds the box as the active modal widget, records its visible
    // buttons, and leaves it. The timer stops at the first visible box, so it acts only once.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The timer can fire before the box exists or is shown; it then waits for the next tick.
        if (!box || !box->isVisible())
            return;
        poll.stop();
        for (QAbstractButton *button : box->buttons())
            if (button->isVisible())
                visible << button->text();
        if (byCloseButton)
            box->close();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    poll.start(10);
    QtPrompter real;
    QCOMPARE(int(real.message(message)), answer);
    visible.sort(); // the platform's button order is not ours to check
    shown.sort();
    QCOMPARE(visible, shown);

    ScriptedPrompter scripted;
    // answerEscape makes the scripted prompter leave the box as Esc would, so it must reach the
    // same answer from escapeCancels and the buttons alone.
    scripted.answerEscape();
    QCOMPARE(int(scripted.message(message)), answer);
    QCOMPARE(scripted.prompts().first().escapeCancels, escapeCancels);
}

void PromptersTest::scriptedModalRunnerHandsOverAndCloses()
{
    ScriptedModalRunner runner;
    QDialog dialog;
    dialog.setObjectName("测试窗口");
    bool wasVisible = false;
    // The handler runs while the dialog is shown. It neither accepts nor rejects, so run closes
    // the dialog and reports Rejected.
    runner.onNext([&](QDialog &d) { wasVisible = d.isVisible(); });
    QCOMPARE(runner.run(dialog), int(QDialog::Rejected));
    QVERIFY(wasVisible);
    QVERIFY(!dialog.isVisible());
    // This handler accepts, so run returns Accepted; opened() lists each run's dialog by object
    // name, once per run.
    runner.onNext([](QDialog &d) { d.accept(); });
    QCOMPARE(runner.run(dialog), int(QDialog::Accepted));
    QCOMPARE(runner.opened(), QStringList({"测试窗口", "测试窗口"}));
}

QTEST_MAIN(PromptersTest)
#include "tst_prompters.moc"
