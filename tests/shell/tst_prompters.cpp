#include "ui/filefilter.h"
#include "ui/scriptedmodalrunner.h"
#include "ui/scriptedprompter.h"

#include <QDialog>
#include <QTest>

using namespace velunar::ui;

class PromptersTest : public QObject {
    Q_OBJECT

private slots:
    void windowsFiltersBecomeQtNameFilters_data();
    void windowsFiltersBecomeQtNameFilters();
    void defaultExtension();
    void scriptedPrompterAnswersInOrderAndFlagsSurprises();
    void scriptedModalRunnerHandsOverAndCloses();
};

void PromptersTest::windowsFiltersBecomeQtNameFilters_data()
{
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QStringList>("qt");
    QTest::newRow("project") << "课件项目文件(*.epm)|*.epm" << QStringList{"课件项目文件 (*.epm)"};
    QTest::newRow("several patterns") << "图片文件(*.bmp;*.jpg)|*.bmp;*.jpg|所有文件(*.*)|*.*"
                                      << QStringList{"图片文件 (*.bmp *.jpg)", "所有文件 (*.*)"};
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

void PromptersTest::defaultExtension()
{
    QCOMPARE(withDefaultExtension("/p/课件1", "epm"), QStringLiteral("/p/课件1.epm"));
    QCOMPARE(withDefaultExtension("/p/课件1.epm", "epm"), QStringLiteral("/p/课件1.epm"));
    QCOMPARE(withDefaultExtension("/p/a.b/课件1", "epm"), QStringLiteral("/p/a.b/课件1.epm"));
    QCOMPARE(withDefaultExtension("", "epm"), QString());
}

void PromptersTest::scriptedPrompterAnswersInOrderAndFlagsSurprises()
{
    ScriptedPrompter prompter;
    prompter.answerMessage(Prompter::Answer::No);
    prompter.answerSaveFile("/x/a.epm");
    QCOMPARE(prompter.message({"问题", "", Prompter::Icon::Question, Prompter::Buttons::YesNo}),
             Prompter::Answer::No);
    Prompter::FileDialog dialog;
    dialog.title = "保存项目:";
    dialog.filter = "课件项目文件(*.epm)|*.epm";
    QCOMPARE(prompter.saveFile(dialog), QStringLiteral("/x/a.epm"));
    QVERIFY(prompter.unexpectedPrompts().isEmpty());
    QCOMPARE(prompter.prompts().at(0).title, QStringLiteral("信息："));
    QCOMPARE(prompter.prompts().at(1).dialog.filter, dialog.filter);

    // Nothing scripted, or a different kind: recorded and answered with Cancel / nothing.
    QCOMPARE(prompter.inform("多余"), Prompter::Answer::Cancel);
    prompter.answerOpenFile("/x/b.epm");
    QCOMPARE(prompter.saveFile(dialog), QString());
    QCOMPARE(prompter.unexpectedPrompts().size(), 2);
    QCOMPARE(prompter.pendingAnswers(), 1);
}

void PromptersTest::scriptedModalRunnerHandsOverAndCloses()
{
    ScriptedModalRunner runner;
    QDialog dialog;
    dialog.setObjectName("测试窗口");
    bool wasVisible = false;
    runner.onNext([&](QDialog &d) { wasVisible = d.isVisible(); });
    QCOMPARE(runner.run(dialog), int(QDialog::Rejected));
    QVERIFY(wasVisible);
    QVERIFY(!dialog.isVisible());
    runner.onNext([](QDialog &d) { d.accept(); });
    QCOMPARE(runner.run(dialog), int(QDialog::Accepted));
    QCOMPARE(runner.opened(), QStringList({"测试窗口", "测试窗口"}));
}

QTEST_MAIN(PromptersTest)
#include "tst_prompters.moc"
