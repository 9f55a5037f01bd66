// The main window's music command: the file dialog, the command strings, the captions of both
// routes and the status timer that notices the end of the music.

#include "fakedevice_helper.h"
#include "mediafixtures_helper.h"

#include "media/mediaplayer.h"
#include "shell/application.h"
#include "shell/mainwindow.h"
#include "shell/musiccommand.h"
#include "ui/fixedscreen.h"
#include "ui/manualclock.h"
#include "ui/scriptedmodalrunner.h"
#include "ui/scriptedprompter.h"
#include "widgets/sidemenu.h"

#include <QAction>
#include <QTemporaryDir>
#include <QtTest>

using velunar::editor::MusicCommand;
using velunar::media::MediaPlayer;
using velunar::ui::ScriptedPrompter;

class TestMusicCommand : public QObject {
    Q_OBJECT

private slots:
    void togglesWithCaptionsAndTimer();
    void mainWindowRoutesWithRealMusic();
};

void TestMusicCommand::togglesWithCaptionsAndTimer()
{
    FakeDevice device;
    MediaPlayer player(device);
    ScriptedPrompter prompter;
    QList<bool> shown;
    MusicCommand::Hooks hooks;
    hooks.prompter = &prompter;
    hooks.showPlaying = [&](bool playing) { shown << playing; };
    MusicCommand music(hooks, &player);
    QCOMPARE(music.timerInterval(), 0);

    // Cancelled: nothing happens.
    prompter.answerOpenFile(QString());
    music.toggle();
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(prompter.prompts()[0].dialog.title, QStringLiteral("请选择音频文件:"));
    QCOMPARE(prompter.prompts()[0].dialog.filter,
             QStringLiteral("常见音频类型(*.wav;*.mp3;*.wma;*.mid;*.rmi;*.ogg;*.flac)|"
                            "*.wav;*.mp3;*.wma;*.mid;*.rmi;*.ogg;*.flac|所有文件(*.*)|*.*"));
    QVERIFY(prompter.prompts()[0].dialog.fileName.isEmpty());
    QVERIFY(device.commandsStartingWith(QStringLiteral("open")).isEmpty());
    QVERIFY(shown.isEmpty());

    // Started: open, play, "playing" shown, timer at 500 ms.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("背景 音乐.mp3"));
    QFile(file).open(QIODevice::WriteOnly);
    prompter.answerOpenFile(file);
    music.toggle();
    const QString first = device.lastAlias();
    QCOMPARE(device.commandsStartingWith(QStringLiteral("play")),
             QStringList({QStringLiteral("play ") + first}));
    QCOMPARE(shown, QList<bool>({true}));
    QCOMPARE(music.timerInterval(), 500);

    // A tick while it plays changes nothing.
    music.timerTick();
    QCOMPARE(shown, QList<bool>({true}));
    QCOMPARE(music.timerInterval(), 500);

    // Used again while playing: stops and closes without asking.
    music.toggle();
    QCOMPARE(prompter.prompts().size(), 2);
    QCOMPARE(device.commands.mid(device.commands.size() - 3),
             QStringList({QStringLiteral("status ") + first + QStringLiteral(" mode"),
                          QStringLiteral("stop ") + first, QStringLiteral("close ") + first}));
    QCOMPARE(shown, QList<bool>({true, false}));
    QCOMPARE(music.timerInterval(), 0);

    // The music ends by itself: the tick restores the command but keeps the device open.
    prompter.answerOpenFile(file);
    music.toggle();
    const QString second = device.lastAlias();
    QVERIFY(second != first);
    device.finishAll();
    device.commands.clear();
    music.timerTick();
    QCOMPARE(shown, QList<bool>({true, false, true, false}));
    QCOMPARE(music.timerInterval(), 0);
    QCOMPARE(device.commands,
             QStringList({QStringLiteral("status ") + second + QStringLiteral(" mode")}));
    QCOMPARE(device.openDevices(), 1);

    // The next use asks for a file and closes the finished device before opening the new one.
    prompter.answerOpenFile(file);
    device.commands.clear();
    music.toggle();
    const QStringList tail = device.commands.mid(1, 2);
    QCOMPARE(tail,
             QStringList({QStringLiteral("stop ") + second, QStringLiteral("close ") + second}));
    QCOMPARE(device.openDevices(), 1);
    QVERIFY(device.lastAlias() != second);

    // A file that cannot be opened still shows "playing" until the next tick.
    device.acceptOpen = false;
    music.toggle(); // stops the one playing
    prompter.answerOpenFile(file);
    music.toggle();
    QCOMPARE(shown.last(), true);
    QCOMPARE(music.timerInterval(), 500);
    music.timerTick();
    QCOMPARE(shown.last(), false);
    QCOMPARE(music.timerInterval(), 0);
    QVERIFY(prompter.unexpectedPrompts().isEmpty());
}

void TestMusicCommand::mainWindowRoutesWithRealMusic()
{
    QTemporaryDir dir;
    QString why;
    const QString wav =
        mediafixtures::make(dir.path(), QStringLiteral("铃 声"), QStringLiteral("wav"), &why);
    if (wav.isEmpty())
        QSKIP(qPrintable(why));
    ScriptedPrompter prompter;
    velunar::ui::ScriptedModalRunner runner;
    velunar::ui::ManualClock clock;
    velunar::ui::FixedScreen screen;
    velunar::editor::Application app({&prompter, &runner, &clock, &screen});
    velunar::editor::MainWindow &window = app.mainWindow();
    auto *side = window.findChild<velunar::widgets::SideMenu *>(QStringLiteral("卷帘式菜单1"));
    auto *music = app.findChild<MusicCommand *>();
    QVERIFY(side && music);
    QAction *item = window.action(velunar::editor::Command::Music);

    // The side menu route starts it.
    prompter.answerOpenFile(wav);
    app.dispatcher().runSideMenu(1, 2);
    QCOMPARE(music->player().GetStatus(), QStringLiteral("playing"));
    QCOMPARE(item->text(), QStringLiteral("音乐停止(&S)"));
    QCOMPARE(side->itemCaption(1, 2), QStringLiteral("音乐停止"));
    QCOMPARE(side->itemIcon(1, 2), 15);
    QCOMPARE(side->itemHint(1, 2), QStringLiteral("停止当前播放的音乐"));
    QCOMPARE(music->timerInterval(), 500);

    // The sound ends by itself (half a second); the next tick restores both routes.
    QTRY_COMPARE_WITH_TIMEOUT(music->player().GetStatus(), QStringLiteral("stopped"), 10000);
    music->timerTick();
    QCOMPARE(item->text(), QStringLiteral("音乐播放(&A)"));
    QCOMPARE(side->itemCaption(1, 2), QStringLiteral("音乐播放"));
    QCOMPARE(side->itemIcon(1, 2), 6);
    QCOMPARE(side->itemHint(1, 2), QStringLiteral("播放音乐文件"));

    // The menu route starts it again and stops it.
    prompter.answerOpenFile(wav);
    item->trigger();
    QCOMPARE(music->player().GetStatus(), QStringLiteral("playing"));
    item->trigger();
    QVERIFY(music->player().GetStatus() != QStringLiteral("playing"));
    QCOMPARE(item->text(), QStringLiteral("音乐播放(&A)"));
    QCOMPARE(prompter.prompts().size(), 2);
    QVERIFY(prompter.unexpectedPrompts().isEmpty());
}

QTEST_MAIN(TestMusicCommand)
#include "tst_musiccommand.moc"
