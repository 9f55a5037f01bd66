// 转换为视频 in the animation box menu: the movie becomes an mp4 beside the project (never over an
// existing file) and a video box with the same number and geometry takes the box's place, as
// one step that undoes to the byte.

#include "page_helper.h"

#include "media/swfvideoencoder.h"
#include "page/componentediting.h"
#include "widgets/componentkind.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QTest>

using namespace pagetest;
using namespace velunar;

namespace {

// Returns the path of the fixture movie under the build-time fixtures root; both tests copy it
// into a temporary folder so the mp4 made from it lands there and never beside the fixture.
QString movieFixture()
{
    return QStringLiteral(VELUNAR_FIXTURES "/swf/simple_shapes-layers/test.swf");
}

// Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent by
// hand to act as the user picking the box. A name not in the list gives index -1 and clears the
// choice.
void choose(editor::PageWindow &w, const QString &name)
{
    QComboBox *chooser = w.chooser();
    chooser->setCurrentIndex(chooser->findText(name));
    emit chooser->activated(chooser->currentIndex());
}

// Looks up the animation box context menu item by its text and returns nullptr when it is absent,
// so a caller can QVERIFY the result before triggering it.
QAction *convertItem(editor::PageWindow &w)
{
    QMenu *menu = w.editing().contextMenu(widgets::ComponentKind::AnimationBox);
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("转换为视频"))
            return action;
    return nullptr;
}

} // namespace

class ConvertVideoTest : public QObject {
    Q_OBJECT
private slots:
    void replacesTheAnimationBoxAsOneUndoableStep();
    void aTakenVideoNumberAndABadMovie();
};

// Converts 动画框3 on a saved project whose movie name already has an mp4 beside it, then checks the
// file, the replacing box, its place and selection, and that undo and redo through both the window
// and its action restore the saved bytes.
void ConvertVideoTest::replacesTheAnimationBoxAsOneUndoableStep()
{
    // The missing encoder elements are named in the skip message, so a skipped run says what to
    // install.
    if (!media::SwfVideoEncoder::missingElements().isEmpty())
        QSKIP(qPrintable("GStreamer lacks " + media::SwfVideoEncoder::missingElements().join(", ") +
                         " (scripts/setup installs it)"));
    PageFixture f;
    // A saved project: the video goes into its folder.
    f.state.projectPath = f.folder.filePath(QStringLiteral("课件.epm"));
    // The movie goes into the project folder under a name with a space; the video's name follows
    // it, so the taken 层 次.mp4 makes the next free one 层 次(2).mp4.
    QVERIFY(QFile::copy(movieFixture(), f.folder.filePath(QStringLiteral("层 次.swf"))));
    const QString movie = f.folder.filePath(QStringLiteral("层 次.swf"));
    newProject(f.doc);
    addPage(f.doc, 1);
    addTextBox(f.doc, 1, 1, QStringLiteral("标题"));
    // Box number 3 with this geometry: the video box must come out as 视频框3 with the same
    // rectangle.
    addAnimationBox(f.doc, 1, 3, movie, QRect(120, 140, 300, 200));
    // A picture box after the animation box, so the check on 94 can see that the new box keeps the
    // middle place rather than being appended.
    addPictureBox(f.doc, 1, 1, QStringLiteral("无"));
    // A video of that name exists already: it stays as it is.
    {
        // The inner block closes the file before the window opens, so its four bytes are on disk
        // when the conversion looks for a free name.
        QFile taken(f.folder.filePath(QStringLiteral("层 次.mp4")));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("keep");
    }
    auto w = f.openWindow();
    // Taken after the window opens: every undo below must return to exactly these bytes.
    const QByteArray before = f.bytes();
    choose(*w, QStringLiteral("动画框3"));
    QAction *item = convertItem(*w);
    QVERIFY(item);
    item->trigger();

    // No prompt at all: the taken name is passed over silently instead of asking to overwrite it.
    QVERIFY(f.prompter.prompts().isEmpty());
    const QString video = f.folder.filePath(QStringLiteral("层 次(2).mp4"));
    QVERIFY(QFile::exists(video));
    QFile kept(f.folder.filePath(QStringLiteral("层 次.mp4")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep"));

    const document::LessonPage *page = f.state.lesson.page(1);
    QVERIFY(!page->component(QStringLiteral("动画框3")));
    const document::LessonComponent *box = page->component(QStringLiteral("视频框3"));
    QVERIFY(box);
    // The box text is the video path in native separators, as the second test also expects.
    QCOMPARE(box->text(), QDir::toNativeSeparators(video));
    QCOMPARE(box->geometry(), std::optional<QRect>(QRect(120, 140, 300, 200)));
    // Same place among the page's children: after the text box, before the picture box.
    QCOMPARE(page->childNames(), (QStringList{QStringLiteral("文本框1"), QStringLiteral("视频框3"),
                                              QStringLiteral("图片框1")}));
    // The chooser moves to the new box, and the whole conversion is one undo command that marks
    // the project modified.
    QCOMPARE(w->chooser()->currentText(), QStringLiteral("视频框3"));
    QCOMPARE(f.state.undoStack.count(), 1);
    QVERIFY(f.state.isModified());

    // Undo puts back the animation box, reselects it and drops 视频框3 from the chooser.
    w->undo();
    QCOMPARE(f.bytes(), before);
    QCOMPARE(w->chooser()->currentText(), QStringLiteral("动画框3"));
    QVERIFY(w->chooser()->findText(QStringLiteral("视频框3")) < 0);
    w->redo();
    QVERIFY(f.state.lesson.page(1)->component(QStringLiteral("视频框3")));
    // The undo action's text names the command and the box it converted.
    QCOMPARE(w->undoAction()->text(), QStringLiteral("撤销 转换为视频 动画框3"));
    w->undoAction()->trigger();
    QCOMPARE(f.bytes(), before);
}

// A second conversion where number 1 is already a video box and another movie file is not a movie
// at all; the failed one must leave bytes and undo stack untouched.
void ConvertVideoTest::aTakenVideoNumberAndABadMovie()
{
    if (!media::SwfVideoEncoder::missingElements().isEmpty())
        QSKIP("GStreamer lacks the video encoders (scripts/setup installs them)");
    PageFixture f;
    // A project never saved: the video goes beside the movie.
    QTemporaryDir movies;
    // No projectPath is set here, so the mp4 is expected in this temporary folder next to a.swf.
    const QString movie = movies.filePath(QStringLiteral("a.swf"));
    QVERIFY(QFile::copy(movieFixture(), movie));
    newProject(f.doc);
    addPage(f.doc, 1);
    // 视频框1 already exists, so converting 动画框1 has to take 视频框2.
    addVideoBox(f.doc, 1, 1, QStringLiteral("无"));
    addAnimationBox(f.doc, 1, 1, movie);
    // A movie that is no movie: a message naming it, nothing changed.
    const QString junk = movies.filePath(QStringLiteral("b.swf"));
    {
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a movie");
    }
    addAnimationBox(f.doc, 1, 2, junk, QRect(10, 400, 100, 100));
    auto w = f.openWindow();
    const QByteArray before = f.bytes();
    choose(*w, QStringLiteral("动画框2"));
    // The one Ok answer is queued for the error message the junk movie raises.
    f.prompter.answerMessage(ui::Prompter::Answer::Ok);
    convertItem(*w)->trigger();
    // Exactly one message, and it contains the junk file's native path; the failure text is
    // printed if it does not.
    QCOMPARE(f.prompter.messageTexts().size(), 1);
    QVERIFY2(f.prompter.messageTexts().first().contains(QDir::toNativeSeparators(junk)),
             qPrintable(f.prompter.messageTexts().first()));
    QCOMPARE(f.bytes(), before);
    QCOMPARE(f.state.undoStack.count(), 0);

    choose(*w, QStringLiteral("动画框1"));
    convertItem(*w)->trigger();
    const document::LessonPage *page = f.state.lesson.page(1);
    // The existing video box keeps its text, showing it was not overwritten by the new one.
    QCOMPARE(page->component(QStringLiteral("视频框1"))->text(), QStringLiteral("无"));
    QVERIFY(page->component(QStringLiteral("视频框2")));
    QCOMPARE(page->component(QStringLiteral("视频框2"))->text(),
             QDir::toNativeSeparators(movies.filePath(QStringLiteral("a.mp4"))));
    // Every prompt raised had a queued answer.
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

QTEST_MAIN(ConvertVideoTest)
#include "tst_convertvideo.moc"
