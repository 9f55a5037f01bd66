#include "scriptedprompter_helper.h"

#include "document/projectlifecycle.h"
#include "platform/paths.h"
#include "session/editorstate.h"
#include "settings/settings.h"
#include "text/gbk.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace velunar;
using lctest::TestPrompter;
using Answer = ui::Prompter::Answer;
using Icon = ui::Prompter::Icon;

class LifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newProjectsAreNumberedAcrossCloseAndOpen();
    void newProjectPageOneBytes();
    void projectOptionAfterNew_data();
    void projectOptionAfterNew();
    void saveOfNewProjectAsksAndAdoptsPath();
    void failedSaveKeepsPathAndFlag();
    void saveAsCancelledChangesNothing();
    void saveAsWritesAndAdopts();
    void commandsWithoutProject();
    void closeWithYesAndCancelledDialogLosesChanges();
    void closeStopsWhenSaveFails();
    void openBrokenFileKeepsPreviousProject();
    void openAfterNoLoadsWithCleanFlag();
    void savePromptWithCancel();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    // Makes a new project and marks it modified.
    void newModifiedProject();

    std::unique_ptr<QTemporaryDir> m_dir;
    TestPrompter m_prompter;
    lctest::TestModalRunner m_runner;
    lctest::TestScreen m_screen;
    lctest::TestMainWindowView m_view;
    std::unique_ptr<editor::EditorState> m_state;
    std::unique_ptr<editor::ProjectLifecycle> m_lifecycle;
    int m_pageWindowOpens = 0;
    int m_previews = 0;
};

void LifecycleTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    platform::setProgramFolderOverride(m_dir->path());
    QDir(m_dir->path()).mkdir(QStringLiteral("item"));
    m_prompter.clear();
    m_screen.setSize(QSize(1024, 768));
    m_view = lctest::TestMainWindowView();
    m_state = std::make_unique<editor::EditorState>();
    m_state->prompter = &m_prompter;
    m_state->modalRunner = &m_runner;
    m_state->screen = &m_screen;
    m_lifecycle = std::make_unique<editor::ProjectLifecycle>(*m_state, m_view);
    m_pageWindowOpens = 0;
    m_previews = 0;
    m_lifecycle->setOpenPageWindowHook([this] { ++m_pageWindowOpens; });
    m_lifecycle->setStartPreviewHook([this] { ++m_previews; });
}

void LifecycleTest::cleanup()
{
    QVERIFY2(m_prompter.problems().isEmpty(), qPrintable(m_prompter.problems().join('\n')));
    platform::setProgramFolderOverride(QString());
}

QString LifecycleTest::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

void LifecycleTest::newModifiedProject()
{
    m_lifecycle->newProject();
    m_state->dirty = true;
}

void LifecycleTest::newProjectsAreNumberedAcrossCloseAndOpen()
{
    m_lifecycle->newProject();
    QCOMPARE(m_state->projectPath, QStringLiteral("新项目1"));
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar —新项目1"));
    QCOMPARE(m_view.statusText(), QStringLiteral("新项目1"));
    QCOMPARE(m_state->document.rootName(), QStringLiteral("新项目1"));
    QVERIFY(!m_state->dirty);

    m_lifecycle->closeProject();
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar"));
    QCOMPARE(m_view.statusText(), QString());
    QVERIFY(!m_state->hasProject());

    m_lifecycle->newProject();
    QCOMPARE(m_state->projectPath, QStringLiteral("新项目2"));
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar —新项目2"));
    QCOMPARE(m_state->document.text(QStringLiteral("@1/页面1/文本框1")),
             std::optional<QString>(QStringLiteral("编辑课件页面标题")));
    QVERIFY(m_view.systemMenuRestores >= 3);
    QVERIFY(m_prompter.prompts().isEmpty());
}

void LifecycleTest::newProjectPageOneBytes()
{
    settings::writeSetting(settings::keys::defaultBackground, QStringLiteral("#背景7"));
    m_screen.setSize(QSize(800, 600));
    m_lifecycle->newProject();

    const QString token = QStringLiteral("★○换行●☆");
    const QString instructions =
        QStringLiteral("操作方法：") + token + QStringLiteral("　　1、双击文本区域进入文本编辑。") +
        token +
        QStringLiteral(
            "　　2、点击属性面板工具条，鼠标指针将会变成十字型，在窗口空白处按下鼠标左键并"
            "拖动，便可以添加新组件。") +
        token +
        QStringLiteral(
            "　　3、鼠标点击窗口任一组件，或在属性面板组合框中选择，可以选中相应的组件，然"
            "后在属性面板表格中可以设置窗口组件的属性。") +
        token +
        QStringLiteral(
            "　　4、点击&lt;添加页面&gt;按钮，可以在项目最后一页后添加新页面；点击&lt;插入"
            "页面&gt;按钮，可以在当前页面前插入一个新页面。") +
        token + QStringLiteral("　　5、点击&lt;页面背景&gt;按钮可以设置页面背景图。") + token +
        QStringLiteral("　　6、点击&lt;附加资源&gt;按钮可以载入各种多媒体资源和文档") + token +
        QStringLiteral("　　6、点击&lt;向前/向后&gt;按钮可以切换课件页面") + token +
        QStringLiteral(
            "　　7、在相关窗口组件上点击鼠标右键，可以弹出操作菜单，进行媒体播放或删除组件"
            "。") +
        token + QStringLiteral("　　8、文本区域编辑字符必须控制在输入框范围内，才能全部显示") +
        token + QStringLiteral("　　9、点击属性面板最上方，可以随意拖动属性面板到合适的位置。");
    const QString hint =
        QStringLiteral("友情提示：") + token +
        QStringLiteral("　　1、课件项目每个页面由&lt;窗口区&gt;和&lt;附加资源区&gt;组成") + token +
        QStringLiteral("　　2、点击&lt;目录&gt;按钮，可以在各个页面之间随意切换。");
    const QString expected =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>"
                       "\r\n<新项目1>#背景7"
                       "\r\n\t<页面1 顺序=\"1\">#背景7"
                       "\r\n\t\t<文本框1 对齐方式=\"1\" 允许多行=\"假\" 文本颜色=\"0\" "
                       "字体=\"宋体,26,假,假,假,假\" 左边=\"150\" 顶边=\"50\" 宽度=\"500\" "
                       "高度=\"60\">编辑课件页面标题</文本框1>"
                       "\r\n\t\t<文本框2 对齐方式=\"0\" 允许多行=\"真\" 文本颜色=\"0\" "
                       "字体=\"宋体,18,假,假,假,假\" 左边=\"50\" 顶边=\"130\" 宽度=\"700\" "
                       "高度=\"300\">") +
        instructions +
        QStringLiteral("</文本框2>"
                       "\r\n\t\t<文本框3 对齐方式=\"0\" 允许多行=\"真\" 文本颜色=\"0\" "
                       "字体=\"宋体,18,假,假,假,假\" 左边=\"50\" 顶边=\"450\" 宽度=\"700\" "
                       "高度=\"100\">") +
        hint +
        QStringLiteral("</文本框3>"
                       "\r\n\t</页面1>"
                       "\r\n</新项目1>");
    const QByteArray bytes = m_state->document.toBytes();
    QCOMPARE(text::fromGbk(bytes), expected);
    QCOMPARE(bytes, text::toGbk(expected));
}

void LifecycleTest::projectOptionAfterNew_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("pageWindowOpens");
    QTest::addColumn<int>("previews");
    QTest::addColumn<bool>("toolsGroupShown");
    QTest::newRow("missing") << QString() << 1 << 0 << false;
    QTest::newRow("1") << QStringLiteral("1") << 1 << 0 << false;
    QTest::newRow("2") << QStringLiteral("2") << 0 << 1 << false;
    QTest::newRow("3") << QStringLiteral("3") << 0 << 0 << true;
    // Compared as text: "2.0" is no "2".
    QTest::newRow("2.0") << QStringLiteral("2.0") << 0 << 0 << true;
}

void LifecycleTest::projectOptionAfterNew()
{
    QFETCH(QString, option);
    QFETCH(int, pageWindowOpens);
    QFETCH(int, previews);
    QFETCH(bool, toolsGroupShown);
    if (!option.isNull())
        settings::writeSetting(settings::keys::projectOption, option);

    m_lifecycle->newProject();
    QCOMPARE(m_pageWindowOpens, pageWindowOpens);
    QCOMPARE(m_previews, previews);
    QCOMPARE(m_view.sideMenuGroups, toolsGroupShown ? QList<int>{1} : QList<int>{});
}

void LifecycleTest::saveOfNewProjectAsksAndAdoptsPath()
{
    // A file that happens to carry the new project's name in the working directory is not the
    // project's file.
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QString stray = writeFile(QStringLiteral("新项目1"), QByteArrayLiteral("stray"));
    newModifiedProject();
    const QString path = m_dir->filePath(QStringLiteral("a.epm"));
    m_prompter.answerSaveFile(path);
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->saveProject();

    const auto &dialog = m_prompter.prompts().at(0);
    QCOMPARE(dialog.kind, TestPrompter::Kind::SaveFile);
    QCOMPARE(dialog.text, QStringLiteral("保存项目:"));
    QCOMPARE(dialog.dialog.filter, QStringLiteral("课件项目文件(*.epm)|*.epm"));
    QCOMPARE(dialog.dialog.defaultExtension, QStringLiteral("epm"));
    QCOMPARE(m_prompter.prompts().at(1).text, QStringLiteral("项目文件保存成功!"));
    QCOMPARE(m_prompter.prompts().at(1).icon, Icon::Information);
    QVERIFY(QFile::exists(path));
    QFile strayFile(stray);
    QVERIFY(strayFile.open(QIODevice::ReadOnly));
    QCOMPARE(strayFile.readAll(), QByteArrayLiteral("stray"));
    QDir::setCurrent(cwd);
    QCOMPARE(m_state->projectPath, path);
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar - ") + path);
    QCOMPARE(m_view.statusText(), path);
    QVERIFY(!m_state->dirty);

    // The next Save writes the same file without asking.
    m_state->document.setText(QStringLiteral("@1"), QStringLiteral("#背景3"));
    m_state->dirty = true;
    m_prompter.clear();
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->saveProject();
    QCOMPARE(m_prompter.messageTexts(), QStringList{QStringLiteral("项目文件保存成功!")});
    QCOMPARE(m_prompter.prompts().size(), 1);
    editor::EditorState reread;
    QVERIFY(reread.document.load(path));
    QCOMPARE(reread.document.text(QStringLiteral("@1")),
             std::optional<QString>(QStringLiteral("#背景3")));
    QVERIFY(!m_state->dirty);
}

void LifecycleTest::failedSaveKeepsPathAndFlag()
{
    newModifiedProject();
    const QString unwritable = m_dir->filePath(QStringLiteral("missing/a.epm"));
    m_prompter.answerSaveFile(unwritable);
    m_prompter.answerMessage(Answer::Ok);
    QVERIFY(!m_lifecycle->saveOperation());
    QCOMPARE(m_prompter.prompts().at(1).text,
             QStringLiteral("保存项目文件到“") + unwritable + QStringLiteral("”失败!"));
    QCOMPARE(m_prompter.prompts().at(1).icon, Icon::Error);
    QCOMPARE(m_state->projectPath, QStringLiteral("新项目1"));
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar —新项目1"));
    QVERIFY(m_state->dirty);
}

void LifecycleTest::saveAsCancelledChangesNothing()
{
    const QString path = m_dir->filePath(QStringLiteral("b.epm"));
    newModifiedProject();
    m_prompter.answerSaveFile(path);
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->saveProject();
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    m_state->document.setText(QStringLiteral("@1"), QStringLiteral("#背景9"));
    m_state->dirty = true;
    const QString caption = m_view.caption();

    m_prompter.clear();
    m_prompter.answerSaveFile(QString());
    m_lifecycle->saveProjectAs();
    QCOMPARE(m_prompter.prompts().size(), 1);
    QCOMPARE(m_prompter.prompts().at(0).text, QStringLiteral("项目另存为:"));
    QCOMPARE(m_view.caption(), caption);
    QCOMPARE(m_state->projectPath, path);
    QVERIFY(m_state->dirty);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("b.epm")});
}

void LifecycleTest::saveAsWritesAndAdopts()
{
    newModifiedProject();
    const QString path = m_dir->filePath(QStringLiteral("c.epm"));
    m_prompter.answerSaveFile(path);
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->saveProjectAs();
    QVERIFY(QFile::exists(path));
    QCOMPARE(m_prompter.messageTexts(), QStringList{QStringLiteral("项目文件保存成功!")});
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar - ") + path);
    QVERIFY(!m_state->dirty);
}

void LifecycleTest::commandsWithoutProject()
{
    m_prompter.answerMessage(Answer::Ok);
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->saveProject();
    m_lifecycle->saveProjectAs();
    QCOMPARE(m_prompter.messageTexts(), QStringList({QStringLiteral("当前没有打开课件项目!"),
                                                     QStringLiteral("当前没有打开课件项目!")}));
    QCOMPARE(m_prompter.prompts().at(0).icon, Icon::Information);
    // Close without a project asks nothing and leaves the window as it is.
    m_lifecycle->closeProject();
    QCOMPARE(m_prompter.prompts().size(), 2);
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar"));
}

void LifecycleTest::closeWithYesAndCancelledDialogLosesChanges()
{
    newModifiedProject();
    m_prompter.answerMessage(Answer::Yes);
    m_prompter.answerSaveFile(QString());
    m_lifecycle->closeProject();

    const auto &question = m_prompter.prompts().at(0);
    QCOMPARE(question.text, QStringLiteral("当前项目已被编辑,要保存当前项目吗?"));
    QCOMPARE(question.icon, Icon::Question);
    QCOMPARE(question.buttons, ui::Prompter::Buttons::YesNo);
    QCOMPARE(m_prompter.prompts().at(1).text, QStringLiteral("保存项目:"));
    QVERIFY(!m_state->hasProject());
    QVERIFY(!m_state->dirty);
    QVERIFY(!m_state->document.isLoaded());
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar"));
    QCOMPARE(m_view.statusText(), QString());
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
}

void LifecycleTest::closeStopsWhenSaveFails()
{
    newModifiedProject();
    m_prompter.answerMessage(Answer::Yes);
    m_prompter.answerSaveFile(m_dir->filePath(QStringLiteral("missing/x.epm")));
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->closeProject();
    QCOMPARE(m_state->projectPath, QStringLiteral("新项目1"));
    QVERIFY(m_state->dirty);
    QVERIFY(m_state->document.isLoaded());
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar —新项目1"));
}

void LifecycleTest::openBrokenFileKeepsPreviousProject()
{
    newModifiedProject();
    m_state->document.setText(QStringLiteral("@1"), QStringLiteral("#背景4"));
    const QByteArray before = m_state->document.toBytes();
    const QString broken =
        writeFile(QStringLiteral("broken.epm"),
                  QByteArrayLiteral("<?xml version=\"1.0\"?>\r\n<a x=\"1\" x=\"2\">"));
    const int opensBefore = m_pageWindowOpens;

    m_prompter.answerMessage(Answer::No);
    m_prompter.answerOpenFile(broken);
    m_prompter.answerMessage(Answer::Ok);
    m_lifecycle->openProject();

    const auto &dialog = m_prompter.prompts().at(1);
    QCOMPARE(dialog.kind, TestPrompter::Kind::OpenFile);
    QCOMPARE(dialog.text, QStringLiteral("请选择要打开的课件项目:"));
    QCOMPARE(dialog.dialog.initialFolder, m_dir->path() + QStringLiteral("/item"));
    QCOMPARE(dialog.dialog.filter, QStringLiteral("课件项目文件(*.epm)|*.epm"));
    QCOMPARE(m_prompter.prompts().at(2).text, QStringLiteral("项目文件读取失败!"));
    QCOMPARE(m_prompter.prompts().at(2).icon, Icon::None);

    QCOMPARE(m_state->projectPath, QStringLiteral("新项目1"));
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar —新项目1"));
    QCOMPARE(m_view.statusText(), QStringLiteral("新项目1"));
    QCOMPARE(m_state->document.toBytes(), before);
    QVERIFY(m_state->dirty);
    QCOMPARE(m_pageWindowOpens, opensBefore);
}

void LifecycleTest::openAfterNoLoadsWithCleanFlag()
{
    editor::EditorState other;
    QVERIFY(other.document.newDocument(QStringLiteral("别的项目")));
    QVERIFY(other.document.setText(QStringLiteral("@1"), QStringLiteral("#背景2")));
    QVERIFY(other.document.insertChild(QStringLiteral("@1"), QStringLiteral("页面1"),
                                       QStringLiteral("#背景2")));
    const QString path = m_dir->filePath(QStringLiteral("item/other.epm"));
    QVERIFY(other.document.save(path));

    newModifiedProject();
    settings::writeSetting(settings::keys::projectOption, QStringLiteral("3"));
    m_prompter.answerMessage(Answer::No);
    m_prompter.answerOpenFile(path);
    m_lifecycle->openProject();
    QCOMPARE(m_state->projectPath, path);
    QCOMPARE(m_view.caption(), QStringLiteral("Velunar - ") + path);
    QCOMPARE(m_view.statusText(), path);
    QCOMPARE(m_state->document.rootName(), QStringLiteral("别的项目"));
    QVERIFY(!m_state->dirty);
    QCOMPARE(m_view.sideMenuGroups, QList<int>{1});

    // A cancelled open dialog leaves the project as it is.
    m_prompter.answerOpenFile(QString());
    m_lifecycle->openProject();
    QCOMPARE(m_state->projectPath, path);
}

void LifecycleTest::savePromptWithCancel()
{
    newModifiedProject();
    m_prompter.answerMessage(Answer::Cancel);
    QVERIFY(!m_lifecycle->savePrompt(ui::Prompter::Buttons::YesNoCancel));
    QCOMPARE(m_prompter.prompts().at(0).buttons, ui::Prompter::Buttons::YesNoCancel);
    QVERIFY(m_state->dirty);

    m_prompter.answerMessage(Answer::No);
    QVERIFY(m_lifecycle->savePrompt(ui::Prompter::Buttons::YesNoCancel));
    // Nothing to ask when nothing changed.
    m_state->dirty = false;
    QVERIFY(m_lifecycle->savePrompt());
    QCOMPARE(m_prompter.prompts().size(), 2);
}

QTEST_MAIN(LifecycleTest)
#include "tst_lifecycle.moc"
