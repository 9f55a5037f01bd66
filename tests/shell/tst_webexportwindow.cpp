/*
 * Drives the web-export window through its named child controls, with a scripted prompter
 * answering its dialogs, a recording launcher capturing what the open button runs, and a converter
 * that turns .wma files into three-byte .mp3 files. init builds a fresh temporary folder holding a
 * one-page lesson whose music box points at a .wma file inside 课件, beside the project path. Each
 * test sets or browses for an output folder, presses the confirm button, then checks the files on
 * disk, the last prompt and the window's controls. cleanup fails the test if the prompter reports
 * unexpected prompts.
 */
#include "document/lessoncomponent.h"
#include "document/lessonpage.h"
#include "platform/process.h"
#include "session/editorstate.h"
#include "shell/webexportwindow.h"
#include "ui/scriptedprompter.h"
#include "webexport/webmediaconverter.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace velunar;
using document::ComponentKind;
using ui::Prompter;
using ui::ScriptedPrompter;

namespace {

// Finds a control by object name; when none exists it logs that name and returns null, so the
// warning tells which control the window lacks.
template <typename T> T *child(QWidget &parent, const char *name)
{
    T *widget = parent.findChild<T *>(QString::fromUtf8(name));
    if (!widget)
        qWarning("missing control %s", name);
    return widget;
}

// Copies as it is told; with `hold` a conversion waits until the export is cancelled (or five
// seconds pass), so the test can press 取消 while the export runs.
class HoldingConverter : public webexport::WebMediaConverter {
public:
    bool hold = false;

    // Only .wma paths are planned for conversion to .mp3, so 曲 1.wma is converted; every other
    // path gets a default Plan.
    Plan plan(const QString &path) const override
    {
        return path.endsWith(QStringLiteral(".wma")) ? Plan{Plan::Action::Convert, ".mp3"} : Plan{};
    }
    QString convert(const QString &, const QString &dst, const Progress &progress) override
    {
        // With hold set, this polls progress every 10 ms up to 500 times, about five seconds; a
        // false answer returns an error without writing dst. Without hold the loop does not run.
        for (int i = 0; hold && i < 500; ++i) {
            if (!progress(0.5))
                return QStringLiteral("cancelled");
            QThread::msleep(10);
        }
        QFile f(dst);
        // The three bytes written are what the first test checks by size; an empty string means
        // success.
        return f.open(QIODevice::WriteOnly) && f.write("MP3") == 3 ? QString()
                                                                   : QStringLiteral("write");
    }
    QString encodeAnimation(const QString &, const QString &, const QSize &,
                            const Progress &) override
    {
        return QStringLiteral("no animations here");
    }
};

} // namespace

class WebExportWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void browseProposesANewFolderAndPublishOpensTheLesson();
    void cancelStopsTheExportAndLeavesNothing();
    void scormMakesTheZipAndNamesTheMissingFile();
    void aFolderInUseIsRefused();

private:
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    // Starts the export (its nested loop returns when it has ended).
    void publish(editor::WebExportWindow &w)
    {
        QTest::mouseClick(child<QPushButton>(w, "确定按钮"), Qt::LeftButton);
    }

    // Recreated in each init, so every test starts from its own empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPrompter m_prompter;
    platform::RecordingProcessLauncher m_launcher;
    HoldingConverter m_converter;
    std::unique_ptr<editor::EditorState> m_state;
};

void WebExportWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Routes launches to m_launcher so tests can read the recorded calls; cleanup unsets it again.
    platform::setProcessLauncher(&m_launcher);
    m_launcher.calls.clear();
    m_prompter.clear();
    m_converter.hold = false;
    m_state = std::make_unique<editor::EditorState>();
    m_state->prompter = &m_prompter;

    // The project lives in 课件, which the first test expects as the folder dialog's starting
    // folder.
    QDir().mkpath(path(QStringLiteral("课件")));
    QFile music(path(QStringLiteral("课件/曲 1.wma")));
    QVERIFY(music.open(QIODevice::WriteOnly));
    music.write("WMA");
    music.close();
    m_state->projectPath = path(QStringLiteral("课件/第一课.epm"));
    document::Lesson lesson(QStringLiteral("第一课"));
    // The export is expected to write media/系统背景3.jpg for this background.
    document::LessonPage page(1, QStringLiteral("#背景3"));
    document::LessonComponent box(ComponentKind::MusicBox, 1, music.fileName());
    box.setGeometry(QRect(10, 10, 32, 32));
    page.appendComponent(box);
    lesson.appendPage(page);
    m_state->lesson = lesson;
}

void WebExportWindowTest::cleanup()
{
    QVERIFY2(m_prompter.unexpectedPrompts().isEmpty(),
             qPrintable(m_prompter.unexpectedPrompts().join('\n')));
    platform::setProcessLauncher(nullptr);
}

void WebExportWindowTest::browseProposesANewFolderAndPublishOpensTheLesson()
{
    const QString chosen = path(QStringLiteral("发布"));
    // With 第一课_网页 already taken in the chosen folder, browse must propose 第一课_网页2.
    QDir().mkpath(chosen + QStringLiteral("/第一课_网页"));
    // Answers are queued in order: the folder for the browse dialog, then Ok for the success
    // message.
    m_prompter.answerFolder(chosen);
    m_prompter.answerMessage(Prompter::Answer::Ok);
    editor::WebExportWindow w(*m_state, &m_converter);
    w.show();
    // The open button stays hidden until an export has succeeded.
    QVERIFY(!child<QPushButton>(w, "打开按钮")->isVisible());
    QTest::mouseClick(child<QPushButton>(w, "文件夹按钮"), Qt::LeftButton);
    const QString out = chosen + QStringLiteral("/第一课_网页2");
    QCOMPARE(child<QLineEdit>(w, "编辑框1")->text(), out);
    QCOMPARE(m_prompter.prompts().first().initialFolder, path(QStringLiteral("课件")));

    publish(w);
    QVERIFY(!w.isBusy());
    QVERIFY(QFile::exists(out + QStringLiteral("/index.html")));
    // The space in 曲 1.wma becomes an underscore and the extension comes from the plan; a size of
    // 3 proves the converter's output was copied.
    QCOMPARE(QFile(out + QStringLiteral("/media/曲_1.mp3")).size(), 3);
    QVERIFY(QFile::exists(out + QStringLiteral("/media/系统背景3.jpg")));
    const ScriptedPrompter::Prompt &done = m_prompter.prompts().last();
    QCOMPARE(done.text, QStringLiteral("网页课件发布成功！"));
    QCOMPARE(done.icon, Prompter::Icon::Information);
    QCOMPARE(child<QProgressBar>(w, "进度条1")->value(),
             child<QProgressBar>(w, "进度条1")->maximum());

    QPushButton *open = child<QPushButton>(w, "打开按钮");
    QVERIFY(open->isVisible());
    QTest::mouseClick(open, Qt::LeftButton);
    // Open must launch exactly once, with index.html as the last argument.
    QCOMPARE(m_launcher.calls.size(), 1);
    QCOMPARE(m_launcher.calls.first().args.last(), out + QStringLiteral("/index.html"));
}

void WebExportWindowTest::cancelStopsTheExportAndLeavesNothing()
{
    m_converter.hold = true;
    editor::WebExportWindow w(*m_state, &m_converter);
    w.show();
    const QString out = path(QStringLiteral("网页"));
    child<QLineEdit>(w, "编辑框1")->setText(out);
    bool sawBusy = false;
    // Fires inside publish's nested loop while the held conversion polls, so it can see the busy
    // state and press cancel mid-export.
    QTimer::singleShot(200, &w, [&] {
        sawBusy = w.isBusy() && !child<QPushButton>(w, "确定按钮")->isEnabled();
        QTest::mouseClick(child<QPushButton>(w, "取消按钮"), Qt::LeftButton);
    });
    publish(w);
    QVERIFY(sawBusy);
    QVERIFY(w.isVisible());
    // Cancelling must remove the partial output folder, leaving only 课件 in the temporary folder.
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("课件")});
    QCOMPARE(child<QLabel>(w, "进度标签")->text(), QStringLiteral("网页课件发布已取消。"));
    // A cancel reports through the progress label, not through a prompt.
    QVERIFY(m_prompter.prompts().isEmpty());
    // Not busy any more: 取消 closes the window.
    QTest::mouseClick(child<QPushButton>(w, "取消按钮"), Qt::LeftButton);
    QVERIFY(!w.isVisible());
}

void WebExportWindowTest::scormMakesTheZipAndNamesTheMissingFile()
{
    // A Windows-style path that does not exist here, so the export finishes with a warning naming
    // it.
    document::LessonComponent missing(ComponentKind::PictureBox, 1,
                                      QStringLiteral("D:\\图\\不在.jpg"));
    missing.setGeometry(QRect(0, 0, 10, 10));
    m_state->lesson.page(1)->appendComponent(missing);
    m_prompter.answerMessage(Prompter::Answer::Ok);
    editor::WebExportWindow w(*m_state, &m_converter);
    w.show();
    const QString out = path(QStringLiteral("平台"));
    child<QLineEdit>(w, "编辑框1")->setText(out);
    child<QCheckBox>(w, "SCORM复选框")->setChecked(true);
    publish(w);
    // With SCORM the output folder holds only a zip named after the lesson, no loose files.
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("第一课.zip")});
    const ScriptedPrompter::Prompt &done = m_prompter.prompts().last();
    QCOMPARE(done.icon, Prompter::Icon::Warning);
    QVERIFY2(done.text.contains(QStringLiteral("D:\\图\\不在.jpg")), qPrintable(done.text));
    QTest::mouseClick(child<QPushButton>(w, "打开按钮"), Qt::LeftButton);
    // For a SCORM export, open launches the output folder itself rather than index.html.
    QCOMPARE(m_launcher.calls.first().args.last(), out);
}

void WebExportWindowTest::aFolderInUseIsRefused()
{
    const QString out = path(QStringLiteral("用过的"));
    QDir().mkpath(out);
    // A file the export did not write marks the folder as in use, so publishing must be refused
    // with one prompt naming the folder.
    QFile mine(out + QStringLiteral("/我的.txt"));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.close();
    m_prompter.answerMessage(Prompter::Answer::Ok);
    editor::WebExportWindow w(*m_state, &m_converter);
    w.show();
    child<QLineEdit>(w, "编辑框1")->setText(out);
    publish(w);
    QCOMPARE(m_prompter.prompts().size(), 1);
    QVERIFY(m_prompter.prompts().first().text.contains(out));
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("我的.txt")});
    // The refusal comes before any progress is shown.
    QVERIFY(!child<QProgressBar>(w, "进度条1")->isVisible());
}

QTEST_MAIN(WebExportWindowTest)
#include "tst_webexportwindow.moc"
