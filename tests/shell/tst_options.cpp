/*
 * Exercises the system-options dialog both directly, for its layout, and through runOptionsDialog
 * with a scripted modal runner. It checks how stored settings select the radios and boxes, and
 * what Confirm, Cancel and the site button write or launch. init points the program folder at a
 * fresh temporary directory and wires the shared prompter and runner into the editor state, so
 * each test starts with no settings file. cleanup fails the test on any problem the prompter
 * logged and clears the override. Settings are read back and compared as text.
 */
#include "scriptedprompter_helper.h"

#include "platform/paths.h"
#include "platform/process.h"
#include "session/editorstate.h"
#include "settings/settings.h"
#include "shell/optionsdialog.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace velunar;

namespace {

// Logs a warning with the control's name when it is missing; the caller still receives null.
template <typename T> T *child(QWidget &parent, const char *name)
{
    T *widget = parent.findChild<T *>(QString::fromUtf8(name));
    if (!widget)
        qWarning("missing control %s", name);
    return widget;
}

void click(QWidget *widget)
{
    QVERIFY(widget);
    // Clicks 6 px in from the left edge at mid-height, where a radio or check box draws its
    // indicator.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
}

} // namespace

class OptionsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout();
    void defaultsWithoutSettingsFile();
    void openingFromSettings_data();
    void openingFromSettings();
    void disabledSingleFileBoxIsStillWritten();
    void cancelWritesNothing();
    void siteButtonOpensBrowserAndKeepsDialog();

private:
    // Runs the dialog through the modal runner and hands it to drive.
    void runDialog(const std::function<void(QDialog &)> &drive);

    // Recreated in each init; replacing it destroys the previous directory and any settings file
    // written there.
    std::unique_ptr<QTemporaryDir> m_dir;
    lctest::TestPrompter m_prompter;
    lctest::TestModalRunner m_runner;
    // Holds pointers to the prompter and runner, set in init, for runOptionsDialog to use.
    editor::EditorState m_state;
};

void OptionsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Each test then starts from a program folder with no settings file, which
    // defaultsWithoutSettingsFile and cancelWritesNothing rely on.
    platform::setProgramFolderOverride(m_dir->path());
    m_state.prompter = &m_prompter;
    m_state.modalRunner = &m_runner;
}

void OptionsTest::cleanup()
{
    QVERIFY2(m_prompter.problems().isEmpty(), qPrintable(m_prompter.problems().join('\n')));
    platform::setProgramFolderOverride(QString());
}

void OptionsTest::runDialog(const std::function<void(QDialog &)> &drive)
{
    m_runner.onNext(drive);
    // The runner passes the dialog to drive when runOptionsDialog opens it; the parent is null.
    editor::runOptionsDialog(m_state, nullptr);
}

void OptionsTest::layout()
{
    // Built directly rather than through the runner, so only what construction sets up is checked.
    editor::OptionsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("系统配置"));
    QCOMPARE(dialog.height(), 292);

    struct Expected {
        const char *name;
        QRect geometry;
        const char *text;
    };
    // Geometries are relative to each control's parent: radios and check boxes to their group box,
    // the buttons to the dialog.
    const Expected controls[] = {
        {"分组框1", {16, 8, 392, 104}, "项目选项"},
        {"项目单选框1", {16, 24, 240, 16}, "新建或打开项目时,自动进入编辑模式"},
        {"项目单选框2", {16, 48, 240, 16}, "新建或打开项目时,自动进入预览模式"},
        {"项目单选框3", {16, 72, 240, 16}, "新建或打开项目时,不执行任何自动操作"},
        {"分组框2", {16, 128, 392, 136}, "编译选项"},
        {"编译单选框1", {16, 24, 320, 16}, "编译为独立可执行文件 (当资源文件体积较大时不推荐)"},
        {"编译单选框2", {16, 48, 336, 16}, "资源文件以文件形式存放至指定的项目文件夹中"},
        {"选择框单文件打包", {32, 71, 304, 16}, "所有资源文件打包成单个文件"},
        {"外形框1", {20, 96, 352, 2}, nullptr},
        {"选择框自动打开文件夹", {18, 108, 304, 16}, "打包结束后,自动打开所在文件夹"},
        {"确定按钮", {427, 19, 85, 25}, "确 定(&Y)"},
        {"取消按钮", {427, 71, 85, 25}, "取 消(&C)"},
        {"官网", {432, 120, 85, 25}, "官网"},
    };
    for (const Expected &expected : controls) {
        auto *widget = child<QWidget>(dialog, expected.name);
        QVERIFY2(widget, expected.name);
        QCOMPARE(widget->geometry(), expected.geometry);
        // The separator frame has no text to compare.
        if (!expected.text)
            continue;
        QString text;
        // Group boxes show their caption as title() rather than text(), so each kind is read its
        // own way.
        if (auto *box = qobject_cast<QGroupBox *>(widget))
            text = box->title();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        QCOMPARE(text, QString::fromUtf8(expected.text));
    }
    // Group-box members sit inside their group box.
    QCOMPARE(child<QWidget>(dialog, "项目单选框2")->parentWidget()->objectName(),
             QStringLiteral("分组框1"));
    QCOMPARE(child<QWidget>(dialog, "选择框自动打开文件夹")->parentWidget()->objectName(),
             QStringLiteral("分组框2"));
}

void OptionsTest::defaultsWithoutSettingsFile()
{
    runDialog([](QDialog &dialog) {
        QVERIFY(child<QRadioButton>(dialog, "项目单选框1")->isChecked());
        QVERIFY(!child<QRadioButton>(dialog, "项目单选框2")->isChecked());
        QVERIFY(!child<QRadioButton>(dialog, "编译单选框1")->isChecked());
        QVERIFY(child<QRadioButton>(dialog, "编译单选框2")->isChecked());
        auto *singleFile = child<QCheckBox>(dialog, "选择框单文件打包");
        QVERIFY(singleFile->isEnabled());
        QVERIFY(singleFile->isChecked());
        QVERIFY(child<QCheckBox>(dialog, "选择框自动打开文件夹")->isChecked());
    });
    QVERIFY(!QFile::exists(settings::settingsFilePath()));
    // Packaging keeps its own default until the dialog has been confirmed once.
    QCOMPARE(settings::packOptionTextForPackaging(), QStringLiteral("1"));

    // Confirm writes the file: project "1" and build "2" follow the default radios, and the pack
    // and auto-open values then read back as "0".
    runDialog([](QDialog &dialog) { click(child<QPushButton>(dialog, "确定按钮")); });
    QCOMPARE(settings::projectOptionText(), QStringLiteral("1"));
    QCOMPARE(settings::buildOptionText(), QStringLiteral("2"));
    QCOMPARE(settings::packOptionTextForPackaging(), QStringLiteral("0"));
    QCOMPARE(settings::autoOpenText(), QStringLiteral("0"));
}

void OptionsTest::openingFromSettings_data()
{
    QTest::addColumn<QString>("projectOption");
    QTest::addColumn<QString>("buildOption");
    QTest::addColumn<QString>("packOption");
    QTest::addColumn<QString>("autoOpen");
    QTest::addColumn<int>("projectRadio"); // 0: none selected
    QTest::addColumn<int>("buildRadio");   // 0: none selected
    QTest::addColumn<bool>("singleFileTicked");
    QTest::addColumn<bool>("autoOpenTicked");
    QTest::addColumn<QString>("projectOptionAfterConfirm");

    // Pack "1" and auto-open "1" show unticked boxes, while "0" and the other values in these rows
    // show ticked ones; build "1" also disables the single-file box.
    QTest::newRow("3 and single executable") << "3"
                                             << "1"
                                             << "1"
                                             << "1" << 3 << 1 << false << false << "3";
    // "2.0" selects the second radio in both groups and is written back on confirm as "2".
    QTest::newRow("2.0 compares as 2") << "2.0"
                                       << "2"
                                       << "0"
                                       << "0" << 2 << 2 << true << true << "2";
    // Unknown values select no radio, and the project value "7" survives confirm unchanged.
    QTest::newRow("unknown values select nothing") << "7"
                                                   << "x"
                                                   << ""
                                                   << "2" << 0 << 0 << true << true << "7";
}

void OptionsTest::openingFromSettings()
{
    QFETCH(QString, projectOption);
    QFETCH(QString, buildOption);
    QFETCH(QString, packOption);
    QFETCH(QString, autoOpen);
    QFETCH(int, projectRadio);
    QFETCH(int, buildRadio);
    QFETCH(bool, singleFileTicked);
    QFETCH(bool, autoOpenTicked);
    QFETCH(QString, projectOptionAfterConfirm);
    // Written before the dialog opens, so the dialog reads them when it is built.
    settings::writeSetting(settings::keys::projectOption, projectOption);
    settings::writeSetting(settings::keys::buildOption, buildOption);
    settings::writeSetting(settings::keys::packOption, packOption);
    settings::writeSetting(settings::keys::autoOpen, autoOpen);

    runDialog([&](QDialog &dialog) {
        for (int i = 1; i <= 3; ++i) {
            auto *radio = dialog.findChild<QRadioButton *>(QStringLiteral("项目单选框%1").arg(i));
            QCOMPARE(radio->isChecked(), i == projectRadio);
        }
        for (int i = 1; i <= 2; ++i) {
            auto *radio = dialog.findChild<QRadioButton *>(QStringLiteral("编译单选框%1").arg(i));
            QCOMPARE(radio->isChecked(), i == buildRadio);
        }
        auto *singleFile = child<QCheckBox>(dialog, "选择框单文件打包");
        // The single-file box is enabled unless the single-executable radio is chosen, so with no
        // build radio selected it stays enabled.
        QCOMPARE(singleFile->isEnabled(), buildRadio != 1);
        QCOMPARE(singleFile->isChecked(), singleFileTicked);
        QCOMPARE(child<QCheckBox>(dialog, "选择框自动打开文件夹")->isChecked(), autoOpenTicked);
        click(child<QPushButton>(dialog, "确定按钮"));
    });
    QCOMPARE(settings::projectOptionText(), projectOptionAfterConfirm);
    // With neither build radio selected the build option is left alone.
    QCOMPARE(settings::buildOptionText(),
             buildRadio == 0 ? buildOption : QString::number(buildRadio));
}

void OptionsTest::disabledSingleFileBoxIsStillWritten()
{
    runDialog([](QDialog &dialog) {
        auto *singleFile = child<QCheckBox>(dialog, "选择框单文件打包");
        // The unticked state survives the box being disabled and enabled again, and is still
        // written while the box is disabled.
        click(singleFile);
        QVERIFY(!singleFile->isChecked());
        click(child<QRadioButton>(dialog, "编译单选框1"));
        QVERIFY(!singleFile->isEnabled());
        click(child<QRadioButton>(dialog, "编译单选框2"));
        QVERIFY(singleFile->isEnabled());
        QVERIFY(!singleFile->isChecked());
        click(child<QRadioButton>(dialog, "编译单选框1"));
        QVERIFY(!singleFile->isEnabled());
        click(child<QRadioButton>(dialog, "项目单选框3"));
        click(child<QCheckBox>(dialog, "选择框自动打开文件夹"));
        click(child<QPushButton>(dialog, "确定按钮"));
        QVERIFY(!dialog.isVisible());
    });
    QCOMPARE(settings::projectOptionText(), QStringLiteral("3"));
    QCOMPARE(settings::buildOptionText(), QStringLiteral("1"));
    // Traced: the unticked single-file box reads back as pack "1", and auto-open, unticked from
    // its default, reads "1".
    QCOMPARE(settings::packOptionTextForPackaging(), QStringLiteral("1"));
    QCOMPARE(settings::autoOpenText(), QStringLiteral("1"));
}

void OptionsTest::cancelWritesNothing()
{
    runDialog([](QDialog &dialog) {
        click(child<QRadioButton>(dialog, "项目单选框2"));
        click(child<QRadioButton>(dialog, "编译单选框1"));
        click(child<QPushButton>(dialog, "取消按钮"));
        QVERIFY(!dialog.isVisible());
    });
    // Cancel closes the dialog without creating the settings file, even after radios were changed.
    QVERIFY(!QFile::exists(settings::settingsFilePath()));
}

void OptionsTest::siteButtonOpensBrowserAndKeepsDialog()
{
    // Records launches instead of starting a browser; the scoped object installs the recorder only
    // for this test.
    platform::RecordingProcessLauncher launcher;
    platform::ScopedProcessLauncher scoped(&launcher);
    runDialog([](QDialog &dialog) {
        click(child<QPushButton>(dialog, "官网"));
        QVERIFY(dialog.isVisible());
    });
    // The site button launches once and leaves the dialog open and the settings file unwritten.
    QCOMPARE(launcher.calls.size(), 1);
    // The maker site address goes to xdg-open as its only argument.
    QCOMPARE(launcher.calls.at(0).program, QStringLiteral("xdg-open"));
    QCOMPARE(launcher.calls.at(0).args, QStringList{editor::OptionsDialog::makerSiteAddress()});
    QVERIFY(!QFile::exists(settings::settingsFilePath()));
}

QTEST_MAIN(OptionsTest)
#include "tst_options.moc"
