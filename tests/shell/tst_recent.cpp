// Recent projects: the last eight opened or saved, most recent first, in the project menu and on
// the welcome area; a missing file greyed out and removable; a project file dropped on the main
// window opens after the save prompt; one named on the command line opens after start-up.

#include "shellfixture_helper.h"

#include "document/lessonio.h"
#include "document/recentprojects.h"
#include "settings/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QtTest>

using namespace velunar;
using Answer = ui::Prompter::Answer;
using shelltest::EditorFixture;

namespace {

QString makeProject(const QString &folder, const QString &name)
{
    document::Lesson lesson(name);
    lesson.appendPage(document::LessonPage(1, QStringLiteral("#背景1")));
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".epm");
    return document::LessonIO::save(lesson, path) ? path : QString();
}

QStringList listed(const QListWidget &list)
{
    QStringList paths;
    for (int i = 0; i < list.count(); ++i)
        paths << list.item(i)->data(Qt::UserRole).toString();
    return paths;
}

} // namespace

class RecentTest : public QObject {
    Q_OBJECT

private slots:
    void lastEightMostRecentFirst();
    void missingFileIsGreyedAndRemovable();
    void droppedProjectFileOpensAfterTheSavePrompt();
    void commandLineOpensTheNamedProject_data();
    void commandLineOpensTheNamedProject();
};

void RecentTest::lastEightMostRecentFirst()
{
    EditorFixture f;
    QVERIFY(f.start());
    settings::writeSetting(settings::keys::projectOption, QStringLiteral("3"));
    QStringList files;
    for (int i = 1; i <= 10; ++i)
        files << makeProject(f.folders.root(), QStringLiteral("课件%1").arg(i));
    for (const QString &file : files)
        QVERIFY(f.app().openProjectFile(file));
    // Opening one again moves it to the front; the oldest fall off beyond eight.
    QVERIFY(f.app().openProjectFile(files[4]));
    QStringList expected{files[4], files[9], files[8], files[7],
                         files[6], files[5], files[3], files[2]};
    QCOMPARE(editor::RecentProjects::list(), expected);

    // Saving under a new name counts as well; a new project's bare name does not.
    const QString saved = f.folders.root() + QStringLiteral("/另存.epm");
    f.prompter.answerSaveFile(saved);
    f.prompter.answerMessage(Answer::Ok);
    f.app().dispatcher().run(editor::Command::SaveProjectAs);
    f.app().dispatcher().run(editor::Command::NewProject);
    expected.prepend(saved);
    expected.removeLast();
    QCOMPARE(editor::RecentProjects::list(), expected);

    // Both routes show the list in that order.
    QCOMPARE(listed(*f.window().recentList()), expected);
    emit f.window().recentMenu()->aboutToShow();
    QStringList inMenu;
    for (QAction *action : f.window().recentMenu()->actions()) {
        if (!action->data().toString().isEmpty())
            inMenu << action->data().toString();
    }
    QCOMPARE(inMenu, expected);
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void RecentTest::missingFileIsGreyedAndRemovable()
{
    EditorFixture f;
    settings::writeSetting(settings::keys::projectOption, QStringLiteral("3"));
    const QString kept = makeProject(f.folders.root(), QStringLiteral("留下"));
    const QString gone = makeProject(f.folders.root(), QStringLiteral("删除"));
    editor::RecentProjects::note(kept);
    editor::RecentProjects::note(gone);
    QVERIFY(QFile::remove(gone));
    QVERIFY(f.start());

    QListWidget *list = f.window().recentList();
    QVERIFY(list->isVisible());
    QCOMPARE(listed(*list), QStringList({gone, kept}));
    QVERIFY(list->item(0)->toolTip().contains(QStringLiteral("文件不存在")));
    QVERIFY(list->item(0)->foreground().color() != list->item(1)->foreground().color());
    emit f.window().recentMenu()->aboutToShow();
    const QList<QAction *> actions = f.window().recentMenu()->actions();
    QVERIFY(!actions.at(0)->isEnabled());
    QVERIFY(actions.at(1)->isEnabled());

    // Clicking the missing one opens nothing; Delete takes it off the list and the settings.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QVERIFY(!f.state().hasProject());
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(editor::RecentProjects::list(), QStringList({kept}));
    QCOMPARE(listed(*list), QStringList({kept}));

    // One click on a listed project opens it; the welcome area makes way.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QCOMPARE(f.state().projectPath, kept);
    QVERIFY(!list->isVisible());
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void RecentTest::droppedProjectFileOpensAfterTheSavePrompt()
{
    EditorFixture f;
    QVERIFY(f.start());
    settings::writeSetting(settings::keys::projectOption, QStringLiteral("3"));
    const QString dropped = makeProject(f.folders.root(), QStringLiteral("拖入"));
    const QString other = f.folders.root() + QStringLiteral("/picture.png");
    QVERIFY(QFile(other).open(QIODevice::WriteOnly));
    QCOMPARE(editor::MainWindow::droppedProjectFile(
                 {QUrl::fromLocalFile(other), QUrl(QStringLiteral("http://example.org/a.epm"))}),
             QString());

    f.app().dispatcher().run(editor::Command::NewProject);
    shelltest::markModified(f.state());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(other), QUrl::fromLocalFile(dropped)});
    const auto dropOnWindow = [&] {
        const QPoint at(300, 200);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&f.window(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&f.window(), &drop);
        QVERIFY(drop.isAccepted());
    };
    // The project has unsaved changes: the save prompt comes first; Cancel keeps it open.
    f.prompter.answerMessage(Answer::Cancel);
    dropOnWindow();
    QTRY_COMPARE(f.prompter.prompts().size(), 1);
    QCOMPARE(f.prompter.prompts().at(0).text, QStringLiteral("当前项目已被编辑,要保存当前项目吗?"));
    QCOMPARE(f.state().projectPath, QStringLiteral("新项目1"));
    f.prompter.answerMessage(Answer::No);
    dropOnWindow();
    QTRY_COMPARE(f.state().projectPath, dropped);
    QVERIFY(!f.state().isModified());
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void RecentTest::commandLineOpensTheNamedProject_data()
{
    QTest::addColumn<QString>("name"); // the file named, in the scratch folder
    QTest::addColumn<bool>("exists");
    QTest::newRow("existing file") << QStringLiteral("课件.epm") << true;
    QTest::newRow("path with blanks") << QStringLiteral("我的 课件/第 1 课.epm") << true;
    QTest::newRow("missing file") << QStringLiteral("不存在.epm") << false;
}

void RecentTest::commandLineOpensTheNamedProject()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    EditorFixture f;
    QVERIFY(f.start());
    settings::writeSetting(settings::keys::projectOption, QStringLiteral("3"));
    const QString path = f.folders.root() + QLatin1Char('/') + name;
    if (exists) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        const QString made = makeProject(f.folders.root(), QStringLiteral("样本"));
        QVERIFY(QFile::copy(made, path));
    }

    if (!exists)
        f.prompter.answerMessage(Answer::Ok);
    f.app().openFromCommandLine({QStringLiteral("Velunar"), path});
    if (exists) {
        QCOMPARE(f.state().projectPath, path);
        QVERIFY(f.prompter.prompts().isEmpty());
    } else {
        // The message Open gives for a file it cannot read, and no project.
        QCOMPARE(f.prompter.prompts().size(), 1);
        QCOMPARE(f.prompter.prompts().at(0).text, QStringLiteral("项目文件读取失败!"));
        QVERIFY(!f.state().hasProject());
    }
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

QTEST_MAIN(RecentTest)
#include "tst_recent.moc"
