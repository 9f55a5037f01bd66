/*
 * Drives the background chooser dialog in its default-background and page modes without a real
 * user. Each test queues a callback with m_runner.onNext that inspects and clicks the dialog while
 * it is running, then calls runDefaultBackgroundChooser or runPageBackgroundChooser. Afterwards it
 * checks the stored setting, the lesson's texts and the undo stack's modified state. init gives
 * every test a fresh temporary program folder and a new EditorState wired to the test prompter and
 * runner, and cleanup fails the test on any prompter problem. Controls are found by object name,
 * with radio buttons and thumbnails numbered 1 to 13.
 */
#include "scriptedprompter_helper.h"

#include "document/lessonio.h"
#include "platform/paths.h"
#include "session/editorstate.h"
#include "settings/settings.h"
#include "shell/backgroundchooser.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace velunar;
using editor::BackgroundChooser;
using Answer = ui::Prompter::Answer;

namespace {

// Looks up by object name with the number appended; returns null when no such child exists.
QRadioButton *radio(QDialog &dialog, int n)
{
    return dialog.findChild<QRadioButton *>(QStringLiteral("单选框%1").arg(n));
}

QLabel *picture(QDialog &dialog, int n)
{
    return dialog.findChild<QLabel *>(QStringLiteral("图片框%1").arg(n));
}

// Generic lookup for the other named controls; the names are passed as UTF-8 literals.
template <typename T> T *child(QDialog &dialog, const char *name)
{
    return dialog.findChild<T *>(QString::fromUtf8(name));
}

// The numbers of the checked radio buttons.
QList<int> checkedRadios(QDialog &dialog)
{
    // Walks radios 1 to 13 in order, so the list is ascending and empty when nothing is checked.
    QList<int> checked;
    for (int n = 1; n <= 13; ++n) {
        if (radio(dialog, n)->isChecked())
            checked << n;
    }
    return checked;
}

void click(QWidget *widget)
{
    // QVERIFY returns from this helper on failure, so a null widget is never clicked.
    QVERIFY(widget);
    // Clicks six pixels in and halfway down; on an 80x16 radio that is the point (6, 8).
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
}

} // namespace

class ChooserTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layoutAndThumbnails();
    void defaultModeOpensOnSettingWithGlobalBoxHidden();
    void radioClicksKeepOneSelected();
    void cancelledCustomPickStillSelectsCustom();
    void customPickStoresPath();
    void defaultModeConfirmChangesOpenProjectWithoutDirtyFlag();
    void pageModeConfirm();
    void pageModeCancelChangesNothing();
    void pageModeUnreadablePage();
    void unknownBuiltinNumberShowsNoSelection();

private:
    QString makePicture(const QString &name);
    // A two-page project; page 2 has the given background.
    void openProject(const QString &page2Background);

    // Held by pointer so init can replace it, deleting the previous test's folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    lctest::TestPrompter m_prompter;
    lctest::TestModalRunner m_runner;
    // Recreated in init so no lesson or undo history carries over between tests.
    std::unique_ptr<editor::EditorState> m_state;
};

void ChooserTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Settings written by a test go to the program folder, so each test starts from an empty
    // settings file.
    platform::setProgramFolderOverride(m_dir->path());
    m_prompter.clear();
    m_state = std::make_unique<editor::EditorState>();
    m_state->prompter = &m_prompter;
    m_state->modalRunner = &m_runner;
}

void ChooserTest::cleanup()
{
    // The failure message lists every recorded problem, one per line.
    QVERIFY2(m_prompter.problems().isEmpty(), qPrintable(m_prompter.problems().join('\n')));
    platform::setProgramFolderOverride(QString());
}

QString ChooserTest::makePicture(const QString &name)
{
    // A small single-colour JPEG; an empty path is returned when saving fails.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = m_dir->filePath(name);
    if (!image.save(path, "JPG"))
        return {};
    return path;
}

void ChooserTest::openProject(const QString &page2Background)
{
    // Root @1 carries the lesson-wide background "#背景1"; page 1 always has "#背景1" and page 2 the
    // given value.
    document::ProjectDocument doc;
    QVERIFY(doc.newDocument(QStringLiteral("课件")));
    QVERIFY(doc.setText(QStringLiteral("@1"), QStringLiteral("#背景1")));
    QVERIFY(
        doc.insertChild(QStringLiteral("@1"), QStringLiteral("页面1"), QStringLiteral("#背景1")));
    QVERIFY(doc.insertChild(QStringLiteral("@1"), QStringLiteral("页面2"), page2Background));
    m_state->lesson = document::LessonIO::read(doc);
    // A project path is set, so the state has a named project open.
    m_state->projectPath = m_dir->filePath(QStringLiteral("课件.epm"));
}

void ChooserTest::layoutAndThumbnails()
{
    BackgroundChooser chooser(*m_state, BackgroundChooser::Mode::DefaultBackground);
    QCOMPARE(chooser.windowTitle(), QStringLiteral("设置页面背景"));
    QCOMPARE(chooser.height(), 400);
    // Positions are indexed by n - 1: three rows of five, five and three controls, with thumbnails
    // at y 14, 125 and 236.
    const int pictureX[] = {16, 133, 251, 369, 488, 16, 133, 251, 369, 488, 16, 133, 371};
    const int pictureY[] = {14, 14, 14, 14, 14, 125, 125, 125, 125, 125, 236, 236, 236};
    const int radioX[] = {28, 138, 264, 383, 502, 28, 146, 264, 383, 501, 27, 145, 381};
    const int radioY[] = {99, 99, 99, 99, 99, 210, 210, 210, 210, 210, 321, 321, 321};
    for (int n = 1; n <= 13; ++n) {
        QLabel *thumbnail = picture(chooser, n);
        QVERIFY(thumbnail);
        QCOMPARE(thumbnail->geometry(), QRect(pictureX[n - 1], pictureY[n - 1], 102, 77));
        // Thumbnails are tagged 100 + n and radios n, e.g. thumbnail 7 is "107" and radio 7 is
        // "7".
        QCOMPARE(thumbnail->property("tag").toString(), QString::number(100 + n));
        QRadioButton *button = radio(chooser, n);
        QVERIFY(button);
        QCOMPARE(button->geometry(), QRect(radioX[n - 1], radioY[n - 1], 80, 16));
        QCOMPARE(button->property("tag").toString(), QString::number(n));
        QCOMPARE(button->text(),
                 n == 13 ? QStringLiteral("自定义背景") : QStringLiteral("背景图片%1").arg(n));
        // Built-in pictures are shown; the custom thumbnail stays empty for a built-in value.
        QCOMPARE(thumbnail->pixmap().isNull(), n == 13);
    }
    QCOMPARE(child<QPushButton>(chooser, "自定按钮")->geometry(), QRect(499, 288, 85, 25));
    QCOMPARE(child<QWidget>(chooser, "分隔条1")->geometry(), QRect(15, 345, 576, 3));
    QCOMPARE(child<QCheckBox>(chooser, "选择框1")->geometry(), QRect(19, 367, 216, 16));
    QCOMPARE(child<QCheckBox>(chooser, "选择框1")->text(),
             QStringLiteral("设置为全局背景 (应用于所有页面)"));
    QCOMPARE(child<QPushButton>(chooser, "确定按钮")->geometry(), QRect(395, 365, 85, 25));
    QCOMPARE(child<QPushButton>(chooser, "确定按钮")->text(), QStringLiteral("确 定(&Y)"));
    QCOMPARE(child<QPushButton>(chooser, "取消按钮")->geometry(), QRect(499, 365, 85, 25));
}

void ChooserTest::defaultModeOpensOnSettingWithGlobalBoxHidden()
{
    settings::writeSetting(settings::keys::defaultBackground, QStringLiteral("#背景7"));
    // The callback runs while the dialog is modal, so the check happens on the dialog as it
    // opened.
    m_runner.onNext([](QDialog &dialog) {
        QCOMPARE(checkedRadios(dialog), QList<int>{7});
        QVERIFY(child<QCheckBox>(dialog, "选择框1")->isHidden());
        auto &chooser = static_cast<BackgroundChooser &>(dialog);
        // The stored value "#背景7" selects radio 7 and stays as the remembered value.
        QCOMPARE(chooser.selection(), 7);
        QCOMPARE(chooser.rememberedValue(), QStringLiteral("#背景7"));
    });
    editor::runDefaultBackgroundChooser(*m_state, nullptr);
    QCOMPARE(m_runner.runs(), 1);
}

void ChooserTest::radioClicksKeepOneSelected()
{
    // With no setting written in the fresh folder, the dialog opens on radio 1.
    m_runner.onNext([](QDialog &dialog) {
        QCOMPARE(checkedRadios(dialog), QList<int>{1});
        click(radio(dialog, 10));
        QCOMPARE(checkedRadios(dialog), QList<int>{10});
        // A click on the selected radio keeps it selected.
        click(radio(dialog, 10));
        QCOMPARE(checkedRadios(dialog), QList<int>{10});
        click(radio(dialog, 13));
        QCOMPARE(checkedRadios(dialog), QList<int>{13});
        click(radio(dialog, 2));
        QCOMPARE(checkedRadios(dialog), QList<int>{2});
        click(child<QPushButton>(dialog, "确定按钮"));
    });
    editor::runDefaultBackgroundChooser(*m_state, nullptr);
    QCOMPARE(settings::defaultBackground(), QStringLiteral("#背景2"));
}

void ChooserTest::cancelledCustomPickStillSelectsCustom()
{
    settings::writeSetting(settings::keys::defaultBackground, QStringLiteral("#背景7"));
    // An empty file name plays the part of a cancelled file dialog.
    m_prompter.answerOpenFile(QString());
    m_runner.onNext([](QDialog &dialog) {
        click(child<QPushButton>(dialog, "自定按钮"));
        QCOMPARE(checkedRadios(dialog), QList<int>{13});
        QCOMPARE(static_cast<BackgroundChooser &>(dialog).selection(), 13);
        click(child<QPushButton>(dialog, "确定按钮"));
    });
    editor::runDefaultBackgroundChooser(*m_state, nullptr);

    // The first prompt recorded is the open-file dialog raised by the custom button.
    const auto &prompt = m_prompter.prompts().at(0);
    QCOMPARE(prompt.text, QStringLiteral("请选择图片:"));
    QCOMPARE(prompt.dialog.filter, BackgroundChooser::pictureFilter());
    QVERIFY(prompt.dialog.filter.startsWith(
        QStringLiteral("图片文件(*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.ico;*.cur)|*.bmp;*.jpg;*.jpeg;*."
                       "gif;*.png;*.ico;*.cur|")));
    // Single 13 was not selected when the button was pressed: no initial file name.
    QCOMPARE(prompt.dialog.fileName, QString());
    // The remembered value is still the one the dialog opened with.
    QCOMPARE(settings::defaultBackground(), QStringLiteral("#背景7"));
}

void ChooserTest::customPickStoresPath()
{
    // Two real pictures, so thumbnail 13 can show the stored one and the pick can replace it.
    const QString first = makePicture(QStringLiteral("一.jpg"));
    const QString second = makePicture(QStringLiteral("二.jpg"));
    settings::writeSetting(settings::keys::defaultBackground, first);
    m_prompter.answerOpenFile(second);
    m_runner.onNext([](QDialog &dialog) {
        QCOMPARE(checkedRadios(dialog), QList<int>{13});
        QVERIFY(!picture(dialog, 13)->pixmap().isNull());
        click(child<QPushButton>(dialog, "自定按钮"));
        // Only the last five characters are compared, so the temporary folder's path does not
        // matter.
        QCOMPARE(static_cast<BackgroundChooser &>(dialog).rememberedValue().right(5),
                 QStringLiteral("二.jpg"));
        click(child<QPushButton>(dialog, "确定按钮"));
    });
    editor::runDefaultBackgroundChooser(*m_state, nullptr);
    // The custom radio was selected, so the dialog started on the current picture.
    QCOMPARE(m_prompter.prompts().at(0).dialog.fileName, first);
    QCOMPARE(settings::defaultBackground(), second);
}

void ChooserTest::defaultModeConfirmChangesOpenProjectWithoutDirtyFlag()
{
    openProject(QStringLiteral("#背景1"));
    m_runner.onNext([](QDialog &dialog) {
        click(radio(dialog, 4));
        click(child<QPushButton>(dialog, "确定按钮"));
    });
    editor::runDefaultBackgroundChooser(*m_state, nullptr);
    QCOMPARE(settings::defaultBackground(), QStringLiteral("#背景4"));
    // Default mode rewrites the lesson-wide background at @1 but leaves page 1's own value alone.
    QCOMPARE(document::LessonIO::write(m_state->lesson).text(QStringLiteral("@1")),
             std::optional<QString>(QStringLiteral("#背景4")));
    QCOMPARE(document::LessonIO::write(m_state->lesson).text(QStringLiteral("@1/页面1")),
             std::optional<QString>(QStringLiteral("#背景1")));
    // The change to the open lesson is not an undoable edit, so the project stays unmodified.
    QVERIFY(!m_state->isModified());

    // Without an open project only the setting changes.
    m_state = std::make_unique<editor::EditorState>();
    m_state->prompter = &m_prompter;
    m_state->modalRunner = &m_runner;
    m_runner.onNext([](QDialog &dialog) {
        click(radio(dialog, 12));
        click(child<QPushButton>(dialog, "确定按钮"));
    });
    editor::runDefaultBackgroundChooser(*m_state, nullptr);
    QCOMPARE(settings::defaultBackground(), QStringLiteral("#背景12"));
    QVERIFY(m_state->lesson.isEmpty());
}

void ChooserTest::pageModeConfirm()
{
    const QString custom = makePicture(QStringLiteral("page.jpg"));
    // Page 2 holds a custom picture path, so the page chooser opens on radio 13 with its
    // thumbnail.
    openProject(custom);
    settings::writeSetting(settings::keys::defaultBackground, QStringLiteral("#背景8"));
    QList<QImage> painted;
    m_runner.onNext([](QDialog &dialog) {
        QCOMPARE(checkedRadios(dialog), QList<int>{13});
        QVERIFY(!picture(dialog, 13)->pixmap().isNull());
        QVERIFY(!child<QCheckBox>(dialog, "选择框1")->isHidden());
        click(radio(dialog, 5));
        click(child<QCheckBox>(dialog, "选择框1"));
        click(child<QPushButton>(dialog, "确定按钮"));
    });
    // The callback collects every image the chooser paints; true means the dialog was confirmed.
    QVERIFY(editor::runPageBackgroundChooser(
        *m_state, 2, [&](const QImage &image) { painted << image; }, nullptr));
    QCOMPARE(document::LessonIO::write(m_state->lesson).text(QStringLiteral("@1/页面2")),
             std::optional<QString>(QStringLiteral("#背景5")));
    // With the global box ticked, the lesson-wide background changes too, while page 1 keeps
    // "#背景1".
    QCOMPARE(document::LessonIO::write(m_state->lesson).text(QStringLiteral("@1")),
             std::optional<QString>(QStringLiteral("#背景5")));
    QCOMPARE(document::LessonIO::write(m_state->lesson).text(QStringLiteral("@1/页面1")),
             std::optional<QString>(QStringLiteral("#背景1")));
    QVERIFY(m_state->isModified());
    QCOMPARE(painted.size(), 1);
    // The page gets the whole built-in picture, not a thumbnail.
    QCOMPARE(painted.first().size(), QSize(1024, 768));
    // The settings' default is not the page chooser's business.
    QCOMPARE(settings::defaultBackground(), QStringLiteral("#背景8"));

    // Without the global tick only the page changes; a custom picture that is no picture is
    // stored as chosen and paints nothing.
    const QString notAPicture = m_dir->filePath(QStringLiteral("missing.jpg"));
    // Marking the stack clean makes the next isModified check reflect only the second run.
    m_state->undoStack.setClean();
    painted.clear();
    // A path in the scratch folder that was never written, so it loads as no picture.
    m_prompter.answerOpenFile(notAPicture);
    m_runner.onNext([](QDialog &dialog) {
        click(child<QPushButton>(dialog, "自定按钮"));
        QVERIFY(picture(dialog, 13)->pixmap().isNull());
        click(child<QPushButton>(dialog, "确定按钮"));
    });
    QVERIFY(editor::runPageBackgroundChooser(
        *m_state, 1, [&](const QImage &image) { painted << image; }, nullptr));
    QCOMPARE(document::LessonIO::write(m_state->lesson).text(QStringLiteral("@1/页面1")),
             std::optional<QString>(notAPicture));
    QCOMPARE(document::LessonIO::write(m_state->lesson).text(QStringLiteral("@1")),
             std::optional<QString>(QStringLiteral("#背景5")));
    QVERIFY(m_state->isModified());
    // The paint callback still runs once, with a null image.
    QCOMPARE(painted.size(), 1);
    QVERIFY(painted.first().isNull());
}

void ChooserTest::pageModeCancelChangesNothing()
{
    openProject(QStringLiteral("#背景3"));
    const QByteArray before = document::LessonIO::toBytes(m_state->lesson);
    bool painted = false;
    // The radio and box change inside the dialog, but the cancel must discard both.
    m_runner.onNext([](QDialog &dialog) {
        QCOMPARE(checkedRadios(dialog), QList<int>{3});
        click(radio(dialog, 9));
        click(child<QCheckBox>(dialog, "选择框1"));
        click(child<QPushButton>(dialog, "取消按钮"));
    });
    // Cancel makes the chooser return false, and nothing is painted.
    QVERIFY(!editor::runPageBackgroundChooser(
        *m_state, 2, [&](const QImage &) { painted = true; }, nullptr));
    QCOMPARE(document::LessonIO::toBytes(m_state->lesson), before);
    QVERIFY(!m_state->isModified());
    QVERIFY(!painted);
}

void ChooserTest::pageModeUnreadablePage()
{
    openProject(QStringLiteral("#背景3"));
    const QByteArray before = document::LessonIO::toBytes(m_state->lesson);
    // The lesson has only two pages, so page 9 cannot be read; Ok answers the resulting message
    // box.
    m_prompter.answerMessage(Answer::Ok);
    m_runner.onNext([](QDialog &dialog) {
        QVERIFY(dialog.isVisible());
        // For the unreadable page no radio is checked when the dialog opens.
        QVERIFY(checkedRadios(dialog).isEmpty());
        click(radio(dialog, 6));
        click(child<QPushButton>(dialog, "确定按钮"));
    });
    // No paint callback is given and the result is not checked; only the message and the lesson
    // matter here.
    editor::runPageBackgroundChooser(*m_state, 9, {}, nullptr);
    QCOMPARE(m_prompter.prompts().at(0).text, QStringLiteral("项目文件读取失败!"));
    // The title is compared exactly as the chooser sets it.
    QCOMPARE(m_prompter.prompts().at(0).title, QStringLiteral("aaa"));
    QCOMPARE(m_prompter.prompts().at(0).icon, ui::Prompter::Icon::None);
    // Even after confirming radio 6, the lesson's bytes are unchanged.
    QCOMPARE(document::LessonIO::toBytes(m_state->lesson), before);
    QVERIFY(!m_state->isModified());
}

void ChooserTest::unknownBuiltinNumberShowsNoSelection()
{
    // Number 99 is outside 1 to 13, so no radio is checked.
    settings::writeSetting(settings::keys::defaultBackground, QStringLiteral("#背景99"));
    m_runner.onNext([](QDialog &dialog) {
        QVERIFY(checkedRadios(dialog).isEmpty());
        click(child<QPushButton>(dialog, "确定按钮"));
    });
    editor::runDefaultBackgroundChooser(*m_state, nullptr);
    // Confirming with nothing selected keeps the stored value unchanged.
    QCOMPARE(settings::defaultBackground(), QStringLiteral("#背景99"));

    // A later radio click still works from there.
    m_runner.onNext([](QDialog &dialog) {
        click(radio(dialog, 11));
        QCOMPARE(checkedRadios(dialog), QList<int>{11});
        click(child<QPushButton>(dialog, "确定按钮"));
    });
    editor::runDefaultBackgroundChooser(*m_state, nullptr);
    QCOMPARE(settings::defaultBackground(), QStringLiteral("#背景11"));
}

QTEST_MAIN(ChooserTest)
#include "tst_chooser.moc"
