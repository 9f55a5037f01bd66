#include "ui/filefilter.h"
#include "ui/qtprompter.h"
#include "ui/scriptedmodalrunner.h"
#include "ui/scriptedprompter.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace velunar::ui;

class PromptersTest : public QObject {
    Q_OBJECT

private slots:
    void windowsFiltersBecomeQtNameFilters_data();
    void windowsFiltersBecomeQtNameFilters();
    void defaultExtension();
    void scriptedPrompterAnswersInOrderAndFlagsSurprises();
    void leavingAMessageBox_data();
    void leavingAMessageBox();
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

void PromptersTest::leavingAMessageBox_data()
{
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
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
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
