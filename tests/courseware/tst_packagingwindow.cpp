/*
 * Tests the packaging dialog by opening it through a scripted modal runner, clicking its controls,
 * and checking the prompts it raised, the files it made and the processes it asked to start. Each
 * test first queues answers on the scripted prompter, since the prompter hands them out in order.
 * Then runWindow opens the window and runs a drive callback inside the modal call. init gives
 * every test a fresh temporary folder, redirected temporary and program folders, a recording
 * launcher, and an editor state holding a saved two-page project. cleanup checks that no
 * unscripted prompt was raised and clears the global overrides.
 */
#include "carried/carriedfiles.h"
#include "courseware/coursewarereader.h"
#include "document/lessonio.h"
#include "document/projectdocument.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "session/editorstate.h"
#include "settings/settings.h"
#include "shell/packagingwindow.h"
#include "ui/fixedscreen.h"
#include "ui/scriptedmodalrunner.h"
#include "ui/scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace velunar;
using ui::Prompter;
using ui::ScriptedPrompter;

namespace {

// Looks a control up by its object name; a missing one is reported with a warning and comes back
// null, so callers either QVERIFY it or would dereference null.
template <typename T> T *child(QWidget &parent, const char *name)
{
    T *widget = parent.findChild<T *>(QString::fromUtf8(name));
    if (!widget)
        qWarning("missing control %s", name);
    return widget;
}

// Built once per process and shared by every test, including the carried files handed to the
// window constructed directly in closingWhileBusyIsRefused.
const QByteArray &playerProgram()
{
    static const QByteArray program = editor::carriedPlayerProgram();
    return program;
}

} // namespace

class PackagingWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout();
    void browseProposesDataFolders();
    void emptyFolderAsksForOne();
    void packagesAndOpensTheFolder_data();
    void packagesAndOpensTheFolder();
    void startingTwiceOnOneFolderFails();
    void answeringNoStopsAfterCollecting();
    void missingFilesAreListedFirst();
    void relativeFolderLiesBesideTheProject();
    void closingWhileBusyIsRefused();

private:
    // Resolves against the temporary folder recreated by init, so each test writes into an empty
    // tree.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    // Opens the window through the modal runner and hands it to drive.
    void runWindow(const std::function<void(editor::PackagingWindow &)> &drive);
    void useOptions(const char *build, const char *pack, const char *autoOpen);

    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPrompter m_prompter;
    ui::ScriptedModalRunner m_runner;
    // A fixed 1366×768 screen; packagesAndOpensTheFolder expects the packaged configuration to
    // record the resolution "1366*768".
    ui::FixedScreen m_screen{QSize(1366, 768)};
    // Records launch requests instead of running programs; its calls are cleared in init, so each
    // test sees only its own launches.
    platform::RecordingProcessLauncher m_launcher;
    std::unique_ptr<editor::EditorState> m_state;
    // Set by runWindow: -1 if the window was still visible when drive returned, otherwise the
    // dialog's result code.
    int m_result = -1;
};

void PackagingWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QDir().mkpath(path(QStringLiteral("tmp")));
    // Points TMPDIR at a folder inside the test's own tree, so temporary files are made there and
    // removed with it.
    qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("tmp"))));
    QDir().mkpath(path(QStringLiteral("program")));
    // Overrides the program folder with an empty one under the test's tree; it is reset in
    // cleanup.
    platform::setProgramFolderOverride(path(QStringLiteral("program")));
    platform::setProcessLauncher(&m_launcher);
    m_launcher.calls.clear();
    m_prompter.clear();
    m_state = std::make_unique<editor::EditorState>();
    m_state->prompter = &m_prompter;
    m_state->modalRunner = &m_runner;
    m_state->screen = &m_screen;

    // A saved two-page project with a picture of its own.
    QDir().mkpath(path(QStringLiteral("课件")));
    const QString picture = path(QStringLiteral("课件/图.jpg"));
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("JPEG");
    file.close();
    // The project path is set before saving; the relative-folder test resolves the output folder
    // against this project's folder.
    m_state->projectPath = path(QStringLiteral("课件/第一课.epm"));
    document::ProjectDocument d;
    d.newDocument(QStringLiteral("第一课"));
    // Page 1 uses a built-in background, while page 2 and its picture box name the picture file;
    // the packaged project later refers to it as "图.jpg".
    d.insertChild(QStringLiteral("@1"), QStringLiteral("页面1"), QStringLiteral("#背景3"));
    d.insertChild(QStringLiteral("@1"), QStringLiteral("页面2"), picture);
    d.insertChild(QStringLiteral("@1/页面2"), QStringLiteral("图片框1"), picture);
    QVERIFY(d.save(m_state->projectPath));
    // Tests then change this in-memory lesson without saving, to show that memory, not the saved
    // file, is packaged.
    m_state->lesson = document::LessonIO::read(d);
}

void PackagingWindowTest::cleanup()
{
    // Any prompt raised beyond the queued answers fails the test here, with the prompts' texts as
    // the message.
    QVERIFY2(m_prompter.unexpectedPrompts().isEmpty(),
             qPrintable(m_prompter.unexpectedPrompts().join('\n')));
    platform::setProcessLauncher(nullptr);
    platform::setProgramFolderOverride(QString());
    qunsetenv("TMPDIR");
}

void PackagingWindowTest::runWindow(const std::function<void(editor::PackagingWindow &)> &drive)
{
    // Registers the drive for the next dialog the runner opens, so it runs while the window is
    // modal; the result is captured before the runner returns.
    m_runner.onNext([&](QDialog &dialog) {
        auto *window = qobject_cast<editor::PackagingWindow *>(&dialog);
        QVERIFY(window);
        drive(*window);
        m_result = window->isVisible() ? -1 : window->result();
    });
    // Opens the window the way the editor does, through the state's modal runner, with no parent.
    editor::openPackagingWindow(*m_state, nullptr);
    QCOMPARE(m_runner.opened().last(), QStringLiteral("课件项目打包"));
}

void PackagingWindowTest::useOptions(const char *build, const char *pack, const char *autoOpen)
{
    // Written before runWindow so the window reads them when packaging starts.
    settings::writeSetting(settings::keys::buildOption, QString::fromLatin1(build));
    settings::writeSetting(settings::keys::packOption, QString::fromLatin1(pack));
    settings::writeSetting(settings::keys::autoOpen, QString::fromLatin1(autoOpen));
}

void PackagingWindowTest::layout()
{
    runWindow([](editor::PackagingWindow &w) {
        QCOMPARE(w.windowTitle(), QStringLiteral("课件项目打包"));
        QCOMPARE(w.height(), 152);
        const struct {
            const char *name;
            QRect geometry;
        } controls[] = {
            {"图片框1", QRect(15, 13, 33, 34)},    {"标签1", QRect(64, 10, 280, 16)},
            {"编辑框1", QRect(64, 29, 280, 18)},   {"文件夹按钮", QRect(343, 30, 18, 16)},
            {"进度标签", QRect(16, 60, 344, 16)},  {"进度条1", QRect(16, 79, 344, 16)},
            {"确定按钮", QRect(147, 112, 85, 25)},
        };
        for (const auto &c : controls) {
            QWidget *control = child<QWidget>(w, c.name);
            QVERIFY2(control, c.name);
            QCOMPARE(control->geometry(), c.geometry);
        }
        QCOMPARE(child<QLabel>(w, "标签1")->text(), QStringLiteral("请选择课件打包后存放的目录"));
        QCOMPARE(child<QPushButton>(w, "确定按钮")->text(), QStringLiteral("开 始(&S)"));
        QVERIFY(child<QLineEdit>(w, "编辑框1")->text().isEmpty());
        // Progress label and bar stay hidden until packaging starts.
        QVERIFY(!child<QLabel>(w, "进度标签")->isVisible());
        QVERIFY(!child<QProgressBar>(w, "进度条1")->isVisible());
    });
}

void PackagingWindowTest::browseProposesDataFolders()
{
    const QString chosen = path(QStringLiteral("发布"));
    // With data and data001 already present, browsing proposes the next free name: data002 with a
    // trailing slash.
    QDir().mkpath(chosen + QStringLiteral("/data"));
    QDir().mkpath(chosen + QStringLiteral("/data001"));
    m_prompter.answerFolder(chosen);
    // An empty answer stands for a cancelled folder prompt; the edit box must keep data002.
    m_prompter.answerFolder(QString()); // cancelled: the text stays
    runWindow([&](editor::PackagingWindow &w) {
        QTest::mouseClick(child<QPushButton>(w, "文件夹按钮"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(w, "编辑框1")->text(), chosen + QStringLiteral("/data002/"));
        QTest::mouseClick(child<QPushButton>(w, "文件夹按钮"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(w, "编辑框1")->text(), chosen + QStringLiteral("/data002/"));
    });
    QCOMPARE(m_prompter.prompts().size(), 2);
    const ScriptedPrompter::Prompt &prompt = m_prompter.prompts().first();
    QCOMPARE(prompt.kind, ScriptedPrompter::Kind::Folder);
    QCOMPARE(prompt.text, editor::PackagingWindow::browseTitle());
    QVERIFY(prompt.text.contains(QStringLiteral("\r\n")));
    // The folder prompt starts in the project's folder.
    QCOMPARE(prompt.initialFolder, path(QStringLiteral("课件")));
}

void PackagingWindowTest::emptyFolderAsksForOne()
{
    m_prompter.answerMessage(Prompter::Answer::Ok);
    runWindow([this](editor::PackagingWindow &w) {
        // Alt+S is the start button's shortcut; the button answers it with an animated click.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(w.windowHandle(), Qt::Key_S, Qt::AltModifier);
        // The animated click presses the button only after a delay, so the prompt count is polled
        // rather than checked at once.
        QTRY_COMPARE(m_prompter.prompts().size(), 1);
        QVERIFY(w.isVisible());
        // The empty-folder message is raised before any progress is shown.
        QVERIFY(!child<QProgressBar>(w, "进度条1")->isVisible());
    });
    QCOMPARE(m_prompter.messageTexts(), QStringList({QStringLiteral("请先选择项目文件保存目录!")}));
    QCOMPARE(m_prompter.prompts().first().icon, Prompter::Icon::Information);
}

void PackagingWindowTest::packagesAndOpensTheFolder_data()
{
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("pack");
    QTest::addColumn<QString>("autoOpen");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("mode");
    const auto row = [](const char *name, const char *build, const char *pack, const char *autoOpen,
                        const QStringList &entries, const char *mode) {
        QTest::newRow(name) << QString::fromLatin1(build) << QString::fromLatin1(pack)
                            << QString::fromLatin1(autoOpen) << entries
                            << QString::fromLatin1(mode);
    };
    // Each row gives the build, pack and autoOpen settings, the sorted names expected in the
    // output folder, and the mode the packaged configuration must record; for example build "2"
    // with pack "0" gives item.dat beside the program and mode "2".
    row("single file", "1", "1", "0", {QStringLiteral("第一课")}, "3");
    row("archive", "2", "0", "1", {QStringLiteral("item.dat"), QStringLiteral("第一课")}, "2");
    row("folder", "2", "1", "0", {QStringLiteral("item"), QStringLiteral("第一课")}, "1");
}

void PackagingWindowTest::packagesAndOpensTheFolder()
{
    QFETCH(QString, build);
    QFETCH(QString, pack);
    QFETCH(QString, autoOpen);
    QFETCH(QStringList, entries);
    QFETCH(QString, mode);
    useOptions(qPrintable(build), qPrintable(pack), qPrintable(autoOpen));
    // Unsaved edits in memory are what gets packaged.
    m_state->lesson.page(1)->appendComponent(
        document::LessonComponent(document::ComponentKind::TextBox, 1, QStringLiteral("未保存")));
    const QString out = path(QStringLiteral("发布/data/"));
    QDir().mkpath(path(QStringLiteral("发布")));
    // Queued in the order asked: first the start confirmation, then the success message.
    m_prompter.answerMessage(Prompter::Answer::Yes); // the confirmation
    m_prompter.answerMessage(Prompter::Answer::Ok);  // the success message
    QString statusAfter;
    int progressAfter = -1;
    runWindow([&](editor::PackagingWindow &w) {
        child<QLineEdit>(w, "编辑框1")->setText(out);
        QTest::mouseClick(child<QPushButton>(w, "确定按钮"), Qt::LeftButton);
        // The click returns only after packaging has finished, so the window is no longer busy
        // here.
        QVERIFY(!w.isBusy());
        statusAfter = child<QLabel>(w, "进度标签")->text();
        auto *bar = child<QProgressBar>(w, "进度条1");
        // Reported as 100 whenever the bar is at its maximum, whatever range the bar uses.
        progressAfter = bar->value() == bar->maximum() ? 100 : bar->value();
    });
    QCOMPARE(m_result, int(QDialog::Accepted));
    QCOMPARE(statusAfter, QStringLiteral("正在生成可执行文件..."));
    QCOMPARE(progressAfter, 100);

    const QList<ScriptedPrompter::Prompt> &prompts = m_prompter.prompts();
    QCOMPARE(prompts.size(), 2);
    // The first prompt is the confirmation question with a Yes/No choice.
    QCOMPARE(prompts[0].text, courseware::Packager::confirmationQuestion());
    QCOMPARE(prompts[0].title, QStringLiteral("开始打包"));
    QCOMPARE(prompts[0].icon, Prompter::Icon::Question);
    QCOMPARE(prompts[0].buttons, Prompter::Buttons::YesNo);
    courseware::PackagingOptions options;
    options.buildOption = build;
    options.packOption = pack;
    // The success text depends on the build and pack options, so it is rebuilt from the same row
    // values.
    QCOMPARE(prompts[1].text, options.successMessage());
    QCOMPARE(prompts[1].icon, Prompter::Icon::Information);

    QStringList made = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    made.sort();
    QCOMPARE(made, entries);
    courseware::CoursewareReader reader;
    // The packaged program itself is opened as courseware; its configuration carries the mode, the
    // resolution and the project bytes.
    QCOMPARE(reader.open(out + QStringLiteral("第一课")), courseware::CoursewareReader::Status::Ok);
    QCOMPARE(reader.configuration().mode, mode);
    QCOMPARE(reader.configuration().resolution, QStringLiteral("1366*768"));
    document::ProjectDocument packaged;
    QVERIFY(packaged.loadFromBytes(reader.configuration().project));
    QCOMPARE(packaged.text(QStringLiteral("@1/页面1/文本框1")), QStringLiteral("未保存"));
    QCOMPARE(packaged.text(QStringLiteral("@1/页面2/图片框1")), QStringLiteral("图.jpg"));

    // In these rows only autoOpen "0" leads to one non-waiting xdg-open launch on the output
    // folder; "1" launches nothing.
    if (autoOpen == QLatin1String("0")) {
        QCOMPARE(m_launcher.calls.size(), 1);
        QCOMPARE(m_launcher.calls[0].program, QStringLiteral("xdg-open"));
        QCOMPARE(m_launcher.calls[0].args, QStringList({out}));
        QVERIFY(!m_launcher.calls[0].waited);
    } else {
        QVERIFY(m_launcher.calls.isEmpty());
    }
}

// A second start on a folder that already holds a package fails with the subfolder message and
// leaves the window open.
void PackagingWindowTest::startingTwiceOnOneFolderFails()
{
    useOptions("2", "1", "1");
    const QString out = path(QStringLiteral("out"));
    m_prompter.answerMessage(Prompter::Answer::Yes);
    m_prompter.answerMessage(Prompter::Answer::Ok);
    runWindow([&](editor::PackagingWindow &w) {
        child<QLineEdit>(w, "编辑框1")->setText(out);
        QTest::mouseClick(child<QPushButton>(w, "确定按钮"), Qt::LeftButton);
    });
    QCOMPARE(m_result, int(QDialog::Accepted));

    // Answers left over from the first run are dropped, so the second run sees only its single Ok.
    m_prompter.clear();
    m_prompter.answerMessage(Prompter::Answer::Ok);
    runWindow([&](editor::PackagingWindow &w) {
        child<QLineEdit>(w, "编辑框1")->setText(out);
        QTest::mouseClick(child<QPushButton>(w, "确定按钮"), Qt::LeftButton);
        QVERIFY(w.isVisible());
    });
    QCOMPARE(m_prompter.messageTexts(),
             QStringList({QStringLiteral("创建项目打包所需的子文件夹失败!")}));
    QCOMPARE(m_prompter.prompts().first().icon, Prompter::Icon::Information);
}

// Answering No at the confirmation shows the cancelled status, leaves the folder without any
// entries and opens nothing.
void PackagingWindowTest::answeringNoStopsAfterCollecting()
{
    useOptions("1", "1", "0");
    const QString out = path(QStringLiteral("out"));
    m_prompter.answerMessage(Prompter::Answer::No);
    runWindow([&](editor::PackagingWindow &w) {
        child<QLineEdit>(w, "编辑框1")->setText(out);
        QTest::mouseClick(child<QPushButton>(w, "确定按钮"), Qt::LeftButton);
        QVERIFY(w.isVisible());
        QVERIFY(child<QLabel>(w, "进度标签")->isVisible());
        QCOMPARE(child<QLabel>(w, "进度标签")->text(), QStringLiteral("项目打包被取消..."));
    });
    QVERIFY(QDir(out).isEmpty());
    QVERIFY(m_launcher.calls.isEmpty());
}

void PackagingWindowTest::missingFilesAreListedFirst()
{
    useOptions("2", "1", "1");
    const QString gone = path(QStringLiteral("课件/没了.mp3"));
    m_state->lesson.page(1)->appendComponent(
        document::LessonComponent(document::ComponentKind::MusicBox, 1, gone));
    const QString out = path(QStringLiteral("out"));
    // The first prompt raised lists the missing files and asks whether to go on.
    m_prompter.answerMessage(Prompter::Answer::No); // do not go on without the file
    runWindow([&](editor::PackagingWindow &w) {
        child<QLineEdit>(w, "编辑框1")->setText(out);
        QTest::mouseClick(child<QPushButton>(w, "确定按钮"), Qt::LeftButton);
        QVERIFY(w.isVisible());
        QCOMPARE(child<QLabel>(w, "进度标签")->text(), QStringLiteral("项目打包被取消..."));
    });
    QCOMPARE(m_prompter.prompts().size(), 1);
    const ScriptedPrompter::Prompt &asked = m_prompter.prompts().first();
    QCOMPARE(asked.text, QStringLiteral("以下文件不存在：\n") + gone + QStringLiteral("\n\n") +
                             courseware::Packager::missingFilesQuestion());
    QCOMPARE(asked.icon, Prompter::Icon::Warning);
    QCOMPARE(asked.buttons, Prompter::Buttons::YesNo);
    // Stopping leaves nothing behind: the same folder can be used at once.
    QVERIFY(!QFileInfo::exists(out));

    m_prompter.clear();
    // Three answers this time: go on without the file, confirm, and acknowledge success.
    m_prompter.answerMessage(Prompter::Answer::Yes); // go on without it
    m_prompter.answerMessage(Prompter::Answer::Yes); // the confirmation
    m_prompter.answerMessage(Prompter::Answer::Ok);  // the success message
    runWindow([&](editor::PackagingWindow &w) {
        child<QLineEdit>(w, "编辑框1")->setText(out);
        QTest::mouseClick(child<QPushButton>(w, "确定按钮"), Qt::LeftButton);
    });
    QCOMPARE(m_result, int(QDialog::Accepted));
    // Packaging still succeeds without the missing file, and the program is written as executable.
    QVERIFY(QFileInfo(out + QStringLiteral("/第一课")).isExecutable());
}

// A folder typed without a leading "/" is made in the project's folder, whatever folder the
// editor was started from, and the edit box shows where.
void PackagingWindowTest::relativeFolderLiesBesideTheProject()
{
    useOptions("2", "0", "1");
    QDir().mkpath(path(QStringLiteral("elsewhere")));
    const QString started = QDir::currentPath();
    // The working folder is moved elsewhere so that a folder resolved against it would be
    // detected.
    QDir::setCurrent(path(QStringLiteral("elsewhere")));
    m_prompter.answerMessage(Prompter::Answer::Yes);
    m_prompter.answerMessage(Prompter::Answer::Ok);
    QString shown;
    runWindow([&](editor::PackagingWindow &w) {
        child<QLineEdit>(w, "编辑框1")->setText(QStringLiteral("发布/第一版"));
        QDir().mkpath(path(QStringLiteral("课件/发布")));
        QTest::mouseClick(child<QPushButton>(w, "确定按钮"), Qt::LeftButton);
        shown = child<QLineEdit>(w, "编辑框1")->text();
    });
    // Restored before the checks, so a failing check does not leave the working folder changed for
    // later tests.
    QDir::setCurrent(started);
    QCOMPARE(m_result, int(QDialog::Accepted));
    const QString out = path(QStringLiteral("课件/发布/第一版"));
    QCOMPARE(shown, out);
    QStringList made = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    made.sort();
    QCOMPARE(made, QStringList({QStringLiteral("item.dat"), QStringLiteral("第一课")}));
    // Nothing was made in the working folder.
    QVERIFY(QDir(path(QStringLiteral("elsewhere"))).isEmpty());
}

void PackagingWindowTest::closingWhileBusyIsRefused()
{
    useOptions("2", "1", "1");
    m_prompter.answerMessage(Prompter::Answer::Yes);
    m_prompter.answerMessage(Prompter::Answer::Ok);
    editor::PackagingWindow *window = nullptr;
    // Atomic because the background callback runs on the worker thread, while the check at the end
    // runs on the main thread.
    std::atomic<bool> asked{false};
    // The built-in background is written on the worker thread: ask the window to close from
    // there, as a user pressing Escape or the close box would.
    const courseware::Packager::Carried carried{playerProgram(), [&](int n) {
                                                    // Only the first background request queues the
                                                    // close, however many backgrounds are written.
                                                    if (!asked.exchange(true))
                                                        QMetaObject::invokeMethod(window, [&] {
                                                            window->reject();
                                                            window->close();
                                                        });
                                                    return editor::carriedBackground(n);
                                                }};
    // Built directly instead of through the runner, so that the carried files with the closing
    // callback can be passed in.
    editor::PackagingWindow packaging(*m_state, carried);
    window = &packaging;
    QSignalSpy rejected(&packaging, &QDialog::rejected);
    packaging.show();
    child<QLineEdit>(packaging, "编辑框1")->setText(path(QStringLiteral("out")));
    QTest::mouseClick(child<QPushButton>(packaging, "确定按钮"), Qt::LeftButton);
    QVERIFY(asked);
    // The reject and close asked for while busy were refused: no rejected signal, and the dialog
    // ended as accepted with the program written.
    QCOMPARE(rejected.count(), 0);
    QCOMPARE(packaging.result(), int(QDialog::Accepted));
    QVERIFY(QFileInfo(path(QStringLiteral("out/第一课"))).isExecutable());
}

QTEST_MAIN(PackagingWindowTest)
#include "tst_packagingwindow.moc"
