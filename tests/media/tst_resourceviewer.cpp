// The resource viewer window: its full-screen layout per kind, the video fitted above the status
// bar and released when the window goes, pictures and animations, and the editor's quick
// commands reaching it.

#include "fakedevice_helper.h"
#include "mediafixtures_helper.h"

#include "media/mciinterpreter.h"
#include "media/mediaplayer.h"
#include "media/windowhandles.h"
#include "shell/application.h"
#include "shell/mainwindow.h"
#include "ui/fixedscreen.h"
#include "ui/manualclock.h"
#include "ui/scriptedmodalrunner.h"
#include "ui/scriptedprompter.h"
#include "widgets/captionbutton.h"
#include "widgets/flashframe.h"
#include "widgets/picturebox.h"
#include "widgets/resourceviewer.h"
#include "widgets/videosurface.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using velunar::media::MediaPlayer;
using velunar::widgets::ResourceViewer;

namespace {

// A minimal uncompressed SWF: 550 × 400 stage, a background colour and two frames.
QByteArray tinySwf()
{
    QByteArray bits;
    int bitCount = 0;
    // Appends the low n bits of value, most significant first, and starts a new zero byte at each
    // byte boundary. For example, put(15, 5) on an empty buffer gives the single byte 0x78: bits
    // 01111 followed by three zero bits.
    auto put = [&](quint32 value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (bitCount % 8 == 0)
                bits.append(char(0));
            if (value >> i & 1)
                bits[bits.size() - 1] = char(bits.at(bits.size() - 1) | (0x80 >> (bitCount % 8)));
            ++bitCount;
        }
    };
    // The five fields are packed back to back with no padding between them. The last byte's unused
    // low bits stay zero.
    put(15, 5);
    put(0, 15);
    put(11000, 15);
    put(0, 15);
    put(8000, 15);
    // The packed bits become the start of the body, and the fields below follow on the next whole
    // byte.
    QByteArray body = bits;
    body.append(char(0)).append(char(12)); // 12 frames a second
    body.append(char(2)).append(char(0));  // two frames
    // The header holds the tag code shifted left by 6 with the data length in the low 6 bits,
    // stored low byte first. For example, tag(9, three bytes) gives 9 << 6 | 3 = 579 = 0x0243,
    // appended as 0x43 0x02. The data must be shorter than 64 bytes to stay out of the code bits.
    auto tag = [&](int code, const QByteArray &data) {
        const quint16 header = quint16(code << 6 | data.size());
        body.append(char(header & 0xff)).append(char(header >> 8)).append(data);
    };
    tag(9, QByteArray("\x20\x80\xc0", 3)); // SetBackgroundColor
    tag(1, {});                            // ShowFrame
    tag(1, {});
    tag(0, {}); // End
    QByteArray swf("FWS");
    swf.append(char(6));
    // The length counts the 8 header bytes (3 signature, 1 version, 4 length) plus the body, and
    // the loop writes it low byte first.
    const quint32 length = quint32(8 + body.size());
    for (int i = 0; i < 4; ++i)
        swf.append(char(length >> (8 * i) & 0xff));
    return swf + body;
}

// Returns the path on success and an empty string if the file cannot be opened for writing.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

// Reads the Window role of the palette, which is where the viewer's background colour is checked.
QColor windowColour(const QWidget &w)
{
    return w.palette().color(QPalette::Window);
}

} // namespace

class TestResourceViewer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void layoutPerKind_data();
    void layoutPerKind();
    void videoFitsAboveTheStatusBar();
    void realVideoPlaysAndStopsWithTheWindow();
    void pictures();
    void animations();
    void quickCommandsOpenTheViewer();

private:
    QTemporaryDir m_dir;
};

void TestResourceViewer::initTestCase()
{
    // Without this hook, the real-video test would have no VideoSurface to find under the viewer.
    velunar::widgets::VideoSurface::install(velunar::media::MciInterpreter::instance());
}

// The rows give the kind string, the expected background (an invalid QColor skips the check), and
// the object name of the one content control that must be visible.
void TestResourceViewer::layoutPerKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QString>("shown"); // the content control shown, "" for none
    QTest::newRow("video") << "视频" << QColor(Qt::black) << "画板1";
    QTest::newRow("picture") << "图片" << QColor(236, 236, 236) << "图片框1";
    QTest::newRow("animation") << "动画" << QColor(236, 236, 236) << "超文本浏览框1";
    QTest::newRow("other") << "文档" << QColor() << "";
}

void TestResourceViewer::layoutPerKind()
{
    QFETCH(QString, kind);
    QFETCH(QColor, background);
    QFETCH(QString, shown);
    FakeDevice device;
    MediaPlayer player(device);
    // The Context holds, in order: the kind, the file path, the screen size, the player and a
    // prompter.
    ResourceViewer::Context context{kind, QStringLiteral("/媒体/课 件.dat"), QSize(1024, 768),
                                    &player, nullptr};
    ResourceViewer viewer(context);
    // The viewer covers the whole given screen from the origin, with no frame.
    QCOMPARE(viewer.geometry(), QRect(0, 0, 1024, 768));
    QVERIFY(viewer.windowFlags() & Qt::FramelessWindowHint);
    // The status bar takes the bottom 20 pixels (y 748 to 768), and the end button sits inside
    // that strip at its left.
    QCOMPARE(viewer.endButton()->geometry(), QRect(2, 752, 170, 16));
    QCOMPARE(viewer.endButton()->text(), QStringLiteral("单击此处结束演示"));
    QCOMPARE(viewer.statusBar()->geometry(), QRect(0, 748, 1024, 20));
    // The path label's width follows the screen width: 586 for a 1024-wide screen.
    QCOMPARE(viewer.statusPath()->width(), 1024 - 438);
    QCOMPARE(viewer.statusPath()->text(), QStringLiteral("/媒体/课 件.dat"));
    // The end button lies above everything else.
    QCOMPARE(viewer.children().last(), viewer.endButton());
    if (background.isValid())
        QCOMPARE(windowColour(viewer), background);

    const QStringList contents = {QStringLiteral("画板1"), QStringLiteral("图片框1"),
                                  QStringLiteral("超文本浏览框1")};
    // All three content controls exist for every kind. At most one is visible, and for a kind like
    // "other" none is.
    for (const QString &name : contents) {
        auto *child = viewer.findChild<QWidget *>(name);
        QVERIFY(child);
        QCOMPARE(child->isVisibleTo(&viewer), name == shown);
    }
    // The loading board is centred: (1024 − 240) / 2 = 392 and (768 − 56) / 2 = 356.
    if (kind == QStringLiteral("视频"))
        QCOMPARE(viewer.loadingBoard()->geometry(), QRect(392, 356, 240, 56));
    if (kind == QStringLiteral("图片"))
        QCOMPARE(viewer.pictureBox()->geometry(), QRect(0, 0, 1024, 748));
    // The animation frame is one pixel shorter than the picture box: 747 against 748.
    if (kind == QStringLiteral("动画"))
        QCOMPARE(viewer.animationFrame()->geometry(), QRect(0, 0, 1024, 747));
    // Only a video touches the video player.
    QVERIFY(kind == QStringLiteral("视频") || device.commands.isEmpty());
}

void TestResourceViewer::videoFitsAboveTheStatusBar()
{
    FakeDevice device;
    // The fake device answers the natural-size query with a 640×480 video.
    device.naturalSize = QStringLiteral("0 0 640 480");
    MediaPlayer player(device);
    const QString path = writeFile(m_dir.filePath(QStringLiteral("片头.avi")), "x");
    QVERIFY(!path.isEmpty());
    {
        ResourceViewer viewer({QStringLiteral("视频"), path, QSize(1024, 768), &player, nullptr});
        // Building the viewer sends nothing; loading waits until the window is shown.
        QVERIFY(device.commands.isEmpty()); // nothing loads before the window shows
        viewer.show();
        // The start happens after show, so the check polls until videoStarted is true.
        QTRY_VERIFY(viewer.videoStarted());
        const QString alias = device.lastAlias();
        QVERIFY(!alias.isEmpty());
        // The open's parent is the viewer's own window handle.
        QVERIFY(device.commandsStartingWith(QStringLiteral("open"))
                    .last()
                    .contains(QStringLiteral(" parent %1 ")
                                  .arg(velunar::media::WindowHandles::handleOf(&viewer))));
        // There is exactly one put: 640×480 fitted into the 1024×747 box above the status bar. The
        // height is 747, the width is 747 × 4 / 3 = 996, and x is (1024 − 996) / 2 = 14.
        QCOMPARE(device.commandsStartingWith(QStringLiteral("put")),
                 QStringList({QStringLiteral("put %1 window at 14 0 996 747").arg(alias)}));
        QVERIFY(!viewer.loadingBoard()->isVisible());
        QCOMPARE(player.GetStatus(), QStringLiteral("playing"));
        device.commands.clear();
        // A second startVideo sends no commands.
        viewer.startVideo(); // once only
        QVERIFY(device.commands.isEmpty());
    }
    // Closing the window stops and closes the video.
    QCOMPARE(device.commands.mid(device.commands.size() - 2),
             QStringList({QStringLiteral("stop ") + device.lastAlias(),
                          QStringLiteral("close ") + device.lastAlias()}));
    // Destroying the viewer at the end of the block stopped and closed its device, leaving none
    // open.
    QCOMPARE(device.openDevices(), 0);

    // A video that cannot be opened leaves the black window with the board hidden.
    device.acceptOpen = false;
    // The same player is reused, now with opens refused. The attempt still counts as started, and
    // the loading board stays hidden.
    ResourceViewer failed({QStringLiteral("视频"), path, QSize(800, 600), &player, nullptr});
    failed.show();
    QTRY_VERIFY(failed.videoStarted());
    QVERIFY(!failed.loadingBoard()->isVisible());
}

void TestResourceViewer::realVideoPlaysAndStopsWithTheWindow()
{
    QString why;
    const QString video =
        mediafixtures::make(m_dir.path(), QStringLiteral("短 片"), QStringLiteral("avi"), &why);
    if (video.isEmpty())
        QSKIP(qPrintable(why));
    MediaPlayer player;
    velunar::ui::ScriptedModalRunner runner;
    QString status;
    QRect surface;
    // The runner calls this while open() shows the dialog modally; it is the only place the live
    // viewer can be reached. Results are copied to outer variables, and clicking the end button
    // closes the viewer.
    runner.onNext([&](QDialog &dialog) {
        auto &viewer = static_cast<ResourceViewer &>(dialog);
        QTRY_VERIFY(viewer.videoStarted());
        status = player.GetStatus();
        const auto surfaces = viewer.findChildren<velunar::widgets::VideoSurface *>();
        // The rectangle is recorded only if exactly one visible surface exists; otherwise it stays
        // empty and the comparison below fails.
        if (surfaces.size() == 1 && surfaces.first()->isVisible())
            surface = surfaces.first()->geometry();
        viewer.endButton()->click();
        QVERIFY(!viewer.isVisible());
    });
    ResourceViewer::open({QStringLiteral("视频"), video, QSize(1024, 768), &player, nullptr},
                         &runner);
    // 747 × 160 / 128 = 933.75, which rounds to 934, and (1024 − 934) / 2 = 45.
    QCOMPARE(status, QStringLiteral("playing"));
    // 160 × 128 into 1024 × 747: as high as the box, centred.
    QCOMPARE(surface, QRect(45, 0, 934, 747));
    QVERIFY(player.GetStatus() != QStringLiteral("playing"));

    // Opened again on the same file it plays again.
    runner.onNext([&](QDialog &dialog) {
        auto &viewer = static_cast<ResourceViewer &>(dialog);
        QTRY_VERIFY(viewer.videoStarted());
        status = player.GetStatus();
    });
    ResourceViewer::open({QStringLiteral("视频"), video, QSize(1024, 768), &player, nullptr},
                         &runner);
    QCOMPARE(status, QStringLiteral("playing"));
    QVERIFY(player.GetStatus() != QStringLiteral("playing"));
}

void TestResourceViewer::pictures()
{
    QImage small(200, 100, QImage::Format_RGB32);
    small.fill(Qt::red);
    const QString smallPath = m_dir.filePath(QStringLiteral("小图.png"));
    QVERIFY(small.save(smallPath));
    QImage large(3000, 1000, QImage::Format_RGB32);
    large.fill(Qt::blue);
    const QString largePath = m_dir.filePath(QStringLiteral("大 图.jpg"));
    // 3000×1000 is wider than the 1024×768 screen.
    QVERIFY(large.save(largePath));

    ResourceViewer a({QStringLiteral("图片"), smallPath, QSize(1024, 768), nullptr, nullptr});
    QVERIFY(a.pictureBox()->hasPicture());
    QCOMPARE(a.pictureBox()->currentFrame().size(), QSize(200, 100));
    // Larger than the screen: scaled down whole, proportions kept.
    ResourceViewer b({QStringLiteral("图片"), largePath, QSize(1024, 768), nullptr, nullptr});
    // The scale is 1024 / 3000, so the height becomes 1000 × 1024 / 3000 = 341.33, cut to 341.
    QCOMPARE(b.pictureBox()->currentFrame().size(), QSize(1024, 341));
    // A file that cannot be read: an empty picture box.
    ResourceViewer c({QStringLiteral("图片"), m_dir.filePath(QStringLiteral("无.png")),
                      QSize(1024, 768), nullptr, nullptr});
    // A path that cannot be read gives an empty picture box, which is still shown.
    QVERIFY(!c.pictureBox()->hasPicture());
    QVERIFY(c.pictureBox()->isVisibleTo(&c));
}

void TestResourceViewer::animations()
{
    const QString good = writeFile(m_dir.filePath(QStringLiteral("动画 一.swf")), tinySwf());
    const QString bad = writeFile(m_dir.filePath(QStringLiteral("坏.swf")), "not a movie");
    velunar::ui::ScriptedPrompter prompter;
    {
        // This viewer is destroyed at the end of the block, before the failing one is built. The
        // shared prompter must stay empty throughout.
        ResourceViewer viewer({QStringLiteral("动画"), good, QSize(1024, 768), nullptr, &prompter});
        QVERIFY2(viewer.animationError().isEmpty(), qPrintable(viewer.animationError()));
        QVERIFY(!viewer.animationFrame()->isEmpty());
        // The two ShowFrame tags become two frames, and the background comes from the three
        // SetBackgroundColor bytes.
        QCOMPARE(viewer.animationFrame()->movie()->timeline.frames.size(), size_t(2));
        QCOMPARE(viewer.animationFrame()->movie()->background, QColor(0x20, 0x80, 0xc0));
        QVERIFY(prompter.prompts().isEmpty());
    }
    ResourceViewer viewer({QStringLiteral("动画"), bad, QSize(1024, 768), nullptr, &prompter});
    QVERIFY(!viewer.animationError().isEmpty());
    QVERIFY(viewer.animationFrame()->isEmpty());
    // The failure is reported both through animationError and as a single message prompt titled as
    // checked below.
    QCOMPARE(prompter.messageTexts(), QStringList({"不支持的动画格式！"}));
    QCOMPARE(prompter.prompts().first().title, QStringLiteral("错误"));
}

void TestResourceViewer::quickCommandsOpenTheViewer()
{
    // The editor's own wiring: Play Flash asks for the file and shows it in the viewer.
    velunar::ui::ScriptedPrompter prompter;
    velunar::ui::ScriptedModalRunner runner;
    velunar::ui::ManualClock clock;
    // A 1280×800 screen, different from the 1024×768 used elsewhere, shows that the viewer takes
    // its size from the screen.
    velunar::ui::FixedScreen screen(QSize(1280, 800));
    velunar::editor::Application app({&prompter, &runner, &clock, &screen});
    const QString good = writeFile(m_dir.filePath(QStringLiteral("片头.swf")), tinySwf());
    QRect geometry;
    QString kind;
    bool playing = false;
    // The reference form of dynamic_cast throws std::bad_cast if the dialog is not a
    // ResourceViewer.
    runner.onNext([&](QDialog &dialog) {
        auto &viewer = dynamic_cast<ResourceViewer &>(dialog);
        geometry = viewer.geometry();
        kind = viewer.context().kind;
        playing = !viewer.animationFrame()->isEmpty();
    });
    prompter.answerOpenFile(good);
    app.mainWindow().action(velunar::editor::Command::PlayFlash)->trigger();
    // The runner must have run exactly one dialog, with this name.
    QCOMPARE(runner.opened(), QStringList({"资源演示窗口"}));
    QCOMPARE(kind, QStringLiteral("动画"));
    QCOMPARE(geometry, QRect(0, 0, 1280, 800));
    QVERIFY(playing);
    QVERIFY(prompter.unexpectedPrompts().isEmpty());
}

// Builds the application object and runs every private slot, with each _data function supplying
// rows to its test.
QTEST_MAIN(TestResourceViewer)
#include "tst_resourceviewer.moc"
