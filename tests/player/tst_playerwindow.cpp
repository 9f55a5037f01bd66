// The player's window on a project file: the page label, the page-turn guard, the directory, the
// components of a page, and the music boxes with their timer, all with a fake media backend and
// a hand-moved clock.

#include "player_helper.h"

#include "media/windowhandles.h"

#include "../platform/fifofeeder_helper.h"

#include "media/mediaplayer.h"
#include "playerresources.h"
#include "playerwindow.h"
#include "text/gbk.h"
#include "text/textvalues.h"
#include "ui/fixedscreen.h"
#include "ui/manualclock.h"
#include "ui/scriptedmodalrunner.h"
#include "ui/scriptedprompter.h"
#include "widgets/componentkind.h"
#include "widgets/flashframe.h"
#include "widgets/pageboard.h"
#include "widgets/pagerenderer.h"
#include "widgets/picturebox.h"
#include "widgets/picturebutton.h"
#include "widgets/transparentlabel.h"
#include "widgets/videoboard.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <climits>
#include <ctime>

using namespace velunar;
using playertest::FakeMci;
using playertest::ProjectBuilder;
using Icon = player::PlayerMusic::Icon;

namespace {

// Milliseconds of processor time since start: a busy machine does not count.
qint64 cpuMs(std::clock_t start)
{
    // The difference is multiplied by 1000 in 64 bits before dividing, so sub-second times keep
    // their milliseconds: with CLOCKS_PER_SEC at 1,000,000, a difference of 1,500,000 ticks gives
    // 1500.
    return qint64(std::clock() - start) * 1000 / CLOCKS_PER_SEC;
}

// These two values go into a box's 播放方式 property. The tests below show that a box with automatic
// starts when its page shows, and a box with onClick waits for a click on it.
const QString automatic = QStringLiteral("自动播放");
const QString onClick = QStringLiteral("点击后播放");

} // namespace

// The fixtures are shared by every test slot. QTest calls init before each slot, and init resets
// the fake backend, the design size, the screen and the prompter. The temporary folder, the clock
// and the modal runner carry over from one slot to the next.
class PlayerWindowTest : public QObject {
    Q_OBJECT

private:
    // Every generated picture, sound and project file is written here. The folder lives as long as
    // the test object, so files from earlier slots remain, and a reused name is overwritten.
    QTemporaryDir m_dir;
    // Every MediaPlayer the window creates is built on this one fake, so its counts of plays,
    // modes, placements and open devices cover all boxes together. init assigns a fresh FakeMci in
    // place, so each slot counts from zero.
    FakeMci m_mci;
    // The prompter records messages instead of showing them. Checking that messageTexts() is empty
    // is how the tests prove nothing was asked.
    ui::ScriptedPrompter m_prompter;
    // The clock moves only when a test calls advance, which lets the 800 ms page-turn guard be
    // tested to the millisecond. init does not reset it, so its time only grows across slots.
    ui::ManualClock m_clock{10000};
    // Reports a 1024 × 768 screen unless a test calls setSize; init restores that size.
    ui::FixedScreen m_screen{QSize(1024, 768)};

    // A sound file the media commands can name (its content does not matter to the fake).
    QString soundFile(const QString &name)
    {
        // The path sits in the temporary folder, and the sound's name is what the fake's plays()
        // and modes() are keyed by.
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // A few bytes, enough for the file to exist on disk.
        file.write("RIFF");
        return path;
    }

    // The tests inspect this runner's record of opened dialogs through opened(), and onNext hands
    // it a callback that receives the next dialog, so the dialog's contents can be read.
    ui::ScriptedModalRunner m_runner;
    // openFile copies this into PlayerSetup::designSize, and init clears it again.
    QSize m_designSize; // the courseware's resolution; empty: a preview

    // Writes a solid-colour picture in the format its extension names. It returns an empty string
    // if saving fails, and the callers pass that result straight on as a component's file.
    QString pictureFile(const QString &name, QSize size, QColor colour)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = m_dir.filePath(name);
        return picture.save(path) ? path : QString();
    }

    // The length of the run of pixels of a colour that starts at from and goes right.
    static int runRight(const QImage &image, QPoint from, QColor colour)
    {
        // The count starts at from.x() and stops at the image's right edge or at the first pixel
        // that is not close to the colour. A 40-pixel red run starting at x = 100 gives 40.
        int x = from.x();
        while (x < image.width() && closeTo(image.pixelColor(x, from.y()), colour))
            ++x;
        return x - from.x();
    }
    // Each of red, green and blue may differ by at most 39, and alpha is ignored. For example,
    // (250, 220, 120) and (230, 200, 100) count as close, because no channel differs by more than
    // 20.
    static bool closeTo(QColor a, QColor b)
    {
        return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 &&
               qAbs(a.blue() - b.blue()) < 40;
    }
    // The width from the leftmost to the rightmost dark pixel of the text in area.
    static int inkWidth(const QImage &image, const QRect &area)
    {
        // left starts at INT_MAX and right at -1, so the first dark pixel found sets both.
        int left = INT_MAX;
        int right = -1;
        // Clipping to the image lets a scaled area that runs past the shot's edge be measured on
        // real pixels only.
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (qGray(image.pixel(x, y)) < 90) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        // When no pixel was dark the result is 0. Otherwise it is inclusive: ink from x = 570 to x
        // = 800 gives 231.
        return right < 0 ? 0 : right - left + 1;
    }

    // Every call saves the builder under the same file name, overwriting the project of an earlier
    // call. That name holds a space and non-ASCII characters. If saving fails the result is null,
    // which the tests catch with QVERIFY(window).
    std::unique_ptr<player::PlayerWindow> open(ProjectBuilder &project, int startPage = 1,
                                               const QString &resourceFolder = QString())
    {
        const QString path = m_dir.filePath(QStringLiteral("课件 项目.epm"));
        if (!project.save(path))
            return nullptr;
        return openFile(path, startPage, resourceFolder);
    }

    // With no resource folder the window is a preview. With one, resources are looked up inside
    // that folder.
    std::unique_ptr<player::PlayerWindow> openFile(const QString &path, int startPage = 1,
                                                   const QString &resourceFolder = QString())
    {
        player::PlayerSetup setup;
        setup.preview = resourceFolder.isEmpty();
        setup.resourceFolder = resourceFolder;
        setup.projectPath = path;
        setup.startPage = startPage;
        setup.designSize = m_designSize;
        // The seams put the scripted prompter, hand-moved clock, fixed screen and scripted runner
        // in place of the real ones, and animation sound is switched off.
        player::PlayerSeams seams;
        seams.prompter = &m_prompter;
        seams.clock = &m_clock;
        seams.screen = &m_screen;
        seams.modalRunner = &m_runner;
        seams.animationSound = false;
        // Each call makes a new player on the shared fake, so a window with several boxes gets one
        // player per request while m_mci sees them all.
        seams.mediaPlayers = [this] { return std::make_unique<media::MediaPlayer>(m_mci); };
        auto window = std::make_unique<player::PlayerWindow>(setup, seams);
        // The attached-resources hook is installed before start() and show(), the order used by
        // every test here.
        player::installAttachedResources(*window);
        window->start();
        window->show();
        return window;
    }

    static QString pageLabel(const player::PlayerWindow &window)
    {
        // The label is found by object name, and its text has the form 第 n 页共 m 页.
        return window.findChild<QLabel *>(QStringLiteral("页码标签"))->text();
    }
    static QAbstractButton *button(const player::PlayerWindow &window, const QString &name)
    {
        // Returns null when no button has that name. click() passes the result straight to QTest.
        return window.findChild<QAbstractButton *>(name);
    }
    static widgets::PictureButton *musicButton(const player::PlayerWindow &window, int k)
    {
        // Music buttons carry the tag 400 plus the box number, so box 2 is found by tag 402. The
        // result is null if the page has no such box.
        for (widgets::PictureButton *b : window.components().musicButtons)
            if (widgets::tagOf(b) == 400 + k)
                return b;
        return nullptr;
    }
    static QString iconOf(const player::PlayerWindow &window, int k)
    {
        const widgets::PictureButton *b = musicButton(window, k);
        // A missing button yields the text (no button), so a comparison fails with a readable
        // value instead of a null dereference.
        return b ? b->property("musicIcon").toString() : QStringLiteral("(no button)");
    }
    void click(const player::PlayerWindow &window, const QString &name)
    {
        QTest::mouseClick(button(window, name), Qt::LeftButton);
    }

private slots:
    // Opens page 4 of 6 on the fixed 1024 × 768 screen. Both the window and its board take up the
    // whole screen.
    void startPageAndLayout()
    {
        ProjectBuilder project(6);
        auto window = open(project, 4);
        QVERIFY(window);
        QCOMPARE(pageLabel(*window), QStringLiteral("第 4 页共 6 页"));
        QCOMPARE(window->geometry(), QRect(0, 0, 1024, 768));
        QCOMPARE(window->board()->geometry(), QRect(0, 0, 1024, 768));
        // The six bottom controls stand 40 pixels above the board's bottom, at their lefts.
        const QList<std::pair<QString, int>> bottom{
            {QStringLiteral("退出按钮"), 19},  {QStringLiteral("上页按钮"), 132},
            {QStringLiteral("下页按钮"), 222}, {QStringLiteral("页码标签"), 320},
            {QStringLiteral("目录按钮"), 444}, {QStringLiteral("附加资源按钮"), 536}};
        // Each control's top is at 768 − 40 = 728, and its left is the listed value.
        for (const auto &[name, left] : bottom) {
            const QWidget *control = window->findChild<QWidget *>(name);
            QVERIFY2(control, qPrintable(name));
            QCOMPARE(control->pos(), QPoint(left, 768 - 40));
            QVERIFY(control->isVisible());
        }
        // The built-in background of a preview comes from the run folder; without one the board
        // stays plain, and nothing was asked.
        QVERIFY(m_prompter.messageTexts().isEmpty());
    }

    // A page made for 1024 × 768 on a screen of another size (the reader said No, or the display
    // offers no such mode): enlarged or reduced to fill the screen with its proportions kept,
    // black around it; its controls answer where they are drawn.
    void pageFitsAnotherScreen_data()
    {
        // The board is the page scaled by the smaller of the two ratios and centred. For wider,
        // 1600/1024 = 1.5625 and 900/768 = 1.171875, so the board is 1200 × 900 at x = (1600 −
        // 1200)/2 = 200. For taller, the ratios are 1.25 and 1.333, so the board is 1280 × 960 at
        // y = (1024 − 960)/2 = 32.
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("board");
        QTest::newRow("wider") << QSize(1600, 900) << QRect(200, 0, 1200, 900);
        QTest::newRow("smaller") << QSize(800, 600) << QRect(0, 0, 800, 600);
        QTest::newRow("taller") << QSize(1280, 1024) << QRect(0, 32, 1280, 960);
        QTest::newRow("same") << QSize(1024, 768) << QRect(0, 0, 1024, 768);
    }
    void pageFitsAnotherScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, board);
        const QSize page(1024, 768);
        // The scale is taken from the expected board. For the wider row it is 1200/1024 =
        // 1.171875, and every page coordinate below is multiplied by it.
        const qreal scale = qreal(board.width()) / page.width();
        const QColor paper(250, 220, 120);
        const QColor green(0, 255, 0);
        const QColor red(255, 0, 0);
        // A small picture filled with the paper colour serves as the page background. The corner
        // checks below show it stretched over the whole board.
        ProjectBuilder project(1, pictureFile(QStringLiteral("纸.png"), QSize(64, 48), paper));
        // A 40 × 30 picture at its own size (display mode 0) in a green 200 × 150 box.
        project.addComponent(1, QStringLiteral("图片框1"),
                             pictureFile(QStringLiteral("红.png"), QSize(40, 30), red),
                             {{QStringLiteral("左边"), QStringLiteral("100")},
                              {QStringLiteral("顶边"), QStringLiteral("100")},
                              {QStringLiteral("宽度"), QStringLiteral("200")},
                              {QStringLiteral("高度"), QStringLiteral("150")},
                              {QStringLiteral("边框"), QStringLiteral("0")},
                              {QStringLiteral("背景颜色"), QStringLiteral("65280")},
                              {QStringLiteral("显示方式"), QStringLiteral("0")},
                              {QStringLiteral("播放动画"), QStringLiteral("假")}});
        // One rectangle places the text box and also bounds the ink measured at design size and
        // after scaling.
        const QRect textBox(560, 200, 420, 90);
        project.addComponent(1, QStringLiteral("文本框2"), QStringLiteral("中文课件"),
                             {{QStringLiteral("左边"), QString::number(textBox.x())},
                              {QStringLiteral("顶边"), QString::number(textBox.y())},
                              {QStringLiteral("宽度"), QString::number(textBox.width())},
                              {QStringLiteral("高度"), QString::number(textBox.height())},
                              {QStringLiteral("字体"), QStringLiteral("黑体,36,假,假,假,假")},
                              {QStringLiteral("对齐方式"), QStringLiteral("0")},
                              {QStringLiteral("允许多行"), QStringLiteral("假")},
                              {QStringLiteral("文本颜色"), QStringLiteral("0")}});
        // A click-to-play box at 600, 400 measuring 64 × 64, so its centre at 632, 432 is the
        // point clicked later.
        project.addComponent(1, QStringLiteral("音乐框1"), soundFile(QStringLiteral("琴.wav")),
                             {{QStringLiteral("左边"), QStringLiteral("600")},
                              {QStringLiteral("顶边"), QStringLiteral("400")},
                              {QStringLiteral("宽度"), QStringLiteral("64")},
                              {QStringLiteral("高度"), QStringLiteral("64")},
                              {QStringLiteral("播放方式"), onClick},
                              {QStringLiteral("播放次数"), QStringLiteral("1")},
                              {QStringLiteral("全局播放"), QStringLiteral("假")}});
        // A 320 × 240 video in a 400 × 150 box.
        project.addComponent(1, QStringLiteral("视频框1"), soundFile(QStringLiteral("影.avi")),
                             {{QStringLiteral("左边"), QStringLiteral("100")},
                              {QStringLiteral("顶边"), QStringLiteral("400")},
                              {QStringLiteral("宽度"), QStringLiteral("400")},
                              {QStringLiteral("高度"), QStringLiteral("150")},
                              {QStringLiteral("边框"), QStringLiteral("0")},
                              {QStringLiteral("背景颜色"), QStringLiteral("0")},
                              {QStringLiteral("播放方式"), automatic},
                              {QStringLiteral("播放次数"), QStringLiteral("1")}});
        // The fake reports this rectangle as the video's natural size. Its third and fourth
        // fields, 320 and 240, give a 4 : 3 ratio.
        m_mci.naturalSize = QStringLiteral("0 0 320 240");
        const QString path = m_dir.filePath(QStringLiteral("适配.epm"));
        QVERIFY(project.save(path));
        // From here on, openFile tells the window that the page was made for 1024 × 768.
        m_designSize = page;

        // The text as the page's own size shows it, to compare the scaled text with.
        m_screen.setSize(page);
        // The first window is opened on a screen of the page's own size. Its block ends before the
        // second window opens, so only one window exists at a time.
        int designInk = 0;
        {
            auto window = openFile(path);
            designInk = inkWidth(window->grab().toImage(), textBox);
            // More than 40 pixels of ink proves the text was actually drawn, so a later comparison
            // is not between two empty measurements.
            QVERIFY(designInk > 40);
        }

        // Only now does the screen take the size from the test row, and the window opened next
        // must fit the page to it.
        m_screen.setSize(screen);
        auto window = openFile(path);
        QCOMPARE(window->geometry(), QRect(QPoint(0, 0), screen));
        QCOMPARE(window->board()->geometry(), board);
        const QImage shot = window->grab().toImage();
        QCOMPARE(shot.size(), screen);
        // Maps a page point into the shot. In the taller row, at(100, 100) is (0, 32) + (125,
        // 125), which is (125, 157).
        const auto at = [&](qreal x, qreal y) {
            return board.topLeft() + QPoint(qRound(x * scale), qRound(y * scale));
        };
        // The background fills the board to its edges; outside it the window is black.
        for (const QPoint corner :
             {board.topLeft() + QPoint(2, 2), board.bottomRight() - QPoint(2, 60)})
            QVERIFY2(closeTo(shot.pixelColor(corner), paper),
                     qPrintable(QString::number(corner.x())));
        // Points that fall outside the shot are skipped. In the same and smaller rows the board
        // fills the screen, so every point is skipped. In the wider row, (198, 449) lies on the
        // left black band and is checked.
        for (const QPoint outside :
             {board.topLeft() - QPoint(2, 2), board.bottomRight() + QPoint(2, 2),
              QPoint(board.left() - 2, board.center().y()),
              QPoint(board.center().x(), board.bottom() + 2)}) {
            if (shot.rect().contains(outside))
                QCOMPARE(shot.pixelColor(outside), QColor(Qt::black));
        }
        // The box and the picture in it grow or shrink with the page.
        const QPoint box = at(100, 100);
        // Row 115 of the box lies below the 30-pixel-high picture, so the whole box width there is
        // green. In the wider row, 200 × 1.171875 ≈ 234 pixels are expected, within 2.
        const int middle = qRound(115 * scale);
        QVERIFY(qAbs(runRight(shot, box + QPoint(0, middle), green) - 200 * scale) <= 2);
        // Row 10 crosses the picture, which sits at the box's top left. The red run must be about
        // 40 × scale wide.
        QVERIFY(qAbs(runRight(shot, box + QPoint(0, qRound(10 * scale)), red) - 40 * scale) <= 2);
        // The run starts one pixel past the scaled red edge and must be green for the remaining
        // 160 × scale. The tolerance is 3 to absorb the rounding at both ends.
        QVERIFY(
            qAbs(runRight(shot, box + QPoint(qRound(40 * scale) + 1, qRound(10 * scale)), green) -
                 160 * scale) <= 3);
        // So does the text.
        const QRect scaledText(at(textBox.x(), textBox.y()), textBox.size() * scale);
        const int ink = inkWidth(shot, scaledText);
        // Scaled text is allowed to differ from the design ink times the scale by 10 % plus 2
        // pixels, because glyphs do not scale exactly.
        QVERIFY2(qAbs(ink - designInk * scale) <= designInk * scale * 0.1 + 2,
                 qPrintable(QStringLiteral("%1 for %2").arg(ink).arg(designInk * scale)));
        // The bottom controls stand on the board.
        QCOMPARE(button(*window, QStringLiteral("退出按钮"))->pos(),
                 board.topLeft() + QPoint(19, board.height() - 40));

        // The video fills the height of its enlarged or reduced board, proportions kept.
        const QStringList placed = m_mci.placements.last().split(u' ');
        const int videoHeight = window->components().videoBoards[0]->height();
        QCOMPARE(placed.value(3).toInt(), videoHeight);
        // The video fills the board's height, and its width follows the 320 : 240 ratio. A board
        // 150 high gives 200 wide.
        QVERIFY(qAbs(placed.value(2).toInt() - videoHeight * 4 / 3) <= 1);
        // A click where the music button is drawn reaches it.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at(632, 432));
        QCOMPARE(m_mci.plays(QStringLiteral("琴.wav")), 1);

        // The display mode arrives late: at the page's own size the page is its own size again,
        // its background redrawn over the whole board.
        window->resize(page);
        // After the resize the board is back at the origin, and the picture box keeps its design
        // geometry without scaling.
        QCOMPARE(window->board()->geometry(), QRect(QPoint(0, 0), page));
        QCOMPARE(window->components().pictureBoxes[0]->geometry(), QRect(100, 100, 200, 150));
        const QImage after = window->grab().toImage();
        QVERIFY(closeTo(after.pixelColor(1020, 700), paper));
        QCOMPARE(runRight(after, QPoint(100, 110), red), 40);
        QVERIFY(qAbs(inkWidth(after, textBox) - designInk) <= 2);
        // 200 × 150 is centred in the 400-wide board, at x = (400 − 200)/2 = 100.
        QCOMPARE(m_mci.placements.last(), QStringLiteral("100 0 200 150"));
        // The music started by the click keeps its single playing device through the resize.
        QCOMPARE(m_mci.modes(QStringLiteral("琴.wav")), QStringList{QStringLiteral("playing")});
        QVERIFY(m_prompter.messageTexts().isEmpty());
    }

    // A preview fills its window whatever its size: the window getting the screen's size only
    // when shown stretches the background over the whole board again.
    void previewBackgroundFollowsTheWindow()
    {
        // This is a preview, since there is no resource folder and no design size, so the board
        // follows whatever size the window is given.
        const QColor paper(250, 220, 120);
        ProjectBuilder project(1, pictureFile(QStringLiteral("纸.png"), QSize(64, 48), paper));
        auto window = open(project);
        window->resize(1280, 1024);
        QCOMPARE(window->board()->geometry(), QRect(0, 0, 1280, 1024));
        // The point 1270, 900 lies outside the first 1024 × 768 area, so paper there shows the
        // background was redrawn after the resize.
        QVERIFY(closeTo(window->grab().toImage().pixelColor(1270, 900), paper));
    }

    // On page 1 the previous-page button starts disabled.
    void pageTurnsAreGuardedFor800Ms()
    {
        ProjectBuilder project(6);
        auto window = open(project);
        QVERIFY(!button(*window, QStringLiteral("上页按钮"))->isEnabled());
        // The first turn comes at clock 10000 and is accepted. Later clicks are timed from this
        // turn.
        click(*window, QStringLiteral("下页按钮"));
        QCOMPARE(window->currentPage(), 2);
        m_clock.advance(500);
        click(*window, QStringLiteral("下页按钮"));
        QCOMPARE(window->currentPage(), 2); // within 800 ms of the last turn: ignored
        // 500 + 299 = 799 ms since the last accepted turn, which is still refused. The refused
        // click at 500 ms did not restart the guard.
        m_clock.advance(299);
        click(*window, QStringLiteral("上页按钮"));
        QCOMPARE(window->currentPage(), 2);
        // Exactly 800 ms after the accepted turn the click is honoured, so the guard refuses only
        // intervals shorter than 800.
        m_clock.advance(1);
        click(*window, QStringLiteral("上页按钮"));
        QCOMPARE(window->currentPage(), 1);
        QCOMPARE(pageLabel(*window), QStringLiteral("第 1 页共 6 页"));

        // Directory jumps: guarded too, and the current page changes nothing.
        m_clock.advance(100);
        // routeMenuCommand returns true for a directory command that names a page even when the
        // guard refuses the jump, 100 ms after the last turn.
        QVERIFY(window->routeMenuCommand(5));
        QCOMPARE(window->currentPage(), 1);
        m_clock.advance(800);
        // 900 ms have passed since the turn at 800 ms, so the jump to page 6 goes through.
        QVERIFY(window->routeMenuCommand(6));
        QCOMPARE(pageLabel(*window), QStringLiteral("第 6 页共 6 页"));
        // On the last page the next-page button is disabled.
        QVERIFY(!button(*window, QStringLiteral("下页按钮"))->isEnabled());
        // Command 100 names no page of six, and routeMenuCommand returns false for it.
        QVERIFY(!window->routeMenuCommand(100));
    }

    // The keys of a show turn pages through the same guard as the buttons.
    void pageKeysTurnThroughTheGuard()
    {
        ProjectBuilder project(6);
        auto window = open(project);
        window->show();
        window->activateWindow();
        // Waiting for the window to become active ensures the key clicks reach it.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const auto press = [&window](Qt::Key key) { QTest::keyClick(window.get(), key); };
        // The first key turn is accepted. Then 500 ms is refused, and 500 + 300 = 800 ms lets End
        // reach page 6.
        press(Qt::Key_PageDown);
        QCOMPARE(window->currentPage(), 2);
        m_clock.advance(500);
        press(Qt::Key_PageDown);
        QCOMPARE(window->currentPage(), 2);
        m_clock.advance(300);
        press(Qt::Key_End);
        QCOMPARE(window->currentPage(), 6);
        // Home 100 ms after End is refused, and 800 ms later it reaches page 1.
        m_clock.advance(100);
        press(Qt::Key_Home);
        QCOMPARE(window->currentPage(), 6);
        m_clock.advance(800);
        press(Qt::Key_Home);
        QCOMPARE(pageLabel(*window), QStringLiteral("第 1 页共 6 页"));
        m_clock.advance(800);
        // PageUp on page 1 leaves the page where it is, even with the guard open.
        press(Qt::Key_PageUp);
        QCOMPARE(window->currentPage(), 1);
    }

    // Page 2 gets a nine-character text and page 3 loses its text box, keeping only a video box.
    void directoryListsEveryPage()
    {
        ProjectBuilder project(3);
        // The directory shows only the first eight characters of a longer title, followed by "
        // ...".
        project.document().setText(QStringLiteral("@1/页面2/文本框1"),
                                   QStringLiteral("一二三四五六七八九"));
        // Without a text box, page 3's directory entry reads 无标题. The video box whose content is 无
        // gives no title.
        project.document().deleteElement(QStringLiteral("@1/页面3/文本框1"));
        project.addComponent(3, QStringLiteral("视频框1"), QStringLiteral("无"),
                             {{QStringLiteral("边框"), QStringLiteral("0")},
                              {QStringLiteral("背景颜色"), QStringLiteral("0")}});
        // Separators are skipped, so only the titles are compared.
        auto window = open(project);
        QStringList items;
        for (QAction *action : window->pageDirectory()->actions())
            if (!action->isSeparator())
                items.append(action->text());
        QCOMPARE(items, (QStringList{QStringLiteral("页面1: 第1页的标题"),
                                     QStringLiteral("页面2: 一二三四五六七八 ..."),
                                     QStringLiteral("页面3: 无标题")}));
        window->pageDirectory()->actions().at(4)->trigger(); // page 3 (after two separators)
        QCOMPARE(window->currentPage(), 3);
    }

    void largeProjectOpensInLinearTime()
    {
        // 80,000 pages without components, 3.5 MB: filling the directory searched all pages for
        // each page's title, and each menu item added searched the items before it, 85 s in all.
        constexpr int pages = 80000;
        // The project is written by hand as GBK text declared gb2312. Each page element carries
        // its number as its order attribute and shares the 背景1 background.
        QString text =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<课件>#背景1");
        for (int k = 1; k <= pages; ++k)
            text += QStringLiteral("\r\n\t<页面%1 顺序=\"%1\">#背景1</页面%1>").arg(k);
        text += QStringLiteral("\r\n</课件>");
        const QString path = m_dir.filePath(QStringLiteral("大.epm"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text is encoded to GBK to match the declaration in the file's first line.
        file.write(text::toGbk(text));
        file.close();

        // CPU time is used so that a loaded machine does not push the 2000 ms bound over.
        std::clock_t started = std::clock();
        auto window = openFile(path);
        QVERIFY(window);
        QCOMPARE(pageLabel(*window), QStringLiteral("第 1 页共 80000 页"));
        // The directory lists the pages a reader can jump to, those before 100.
        const QList<QAction *> items = window->pageDirectory()->actions();
        // Ninety-nine page items with 98 separators between them make 197 actions.
        QCOMPARE(items.size(), 2 * 99 - 1);
        QCOMPARE(items.last()->text(), QStringLiteral("页面99: 无标题"));
        QVERIFY2(cpuMs(started) < 2000, qPrintable(QString::number(cpuMs(started))));

        started = std::clock();
        // The jump goes straight to the last page, and the page label shows that it arrived.
        window->jumpToPage(pages);
        QCOMPARE(pageLabel(*window), QStringLiteral("第 80000 页共 80000 页"));
        QVERIFY2(cpuMs(started) < 2000, qPrintable(QString::number(cpuMs(started))));
        // The empty-page message was recorded twice, matching the two pages shown here.
        QCOMPARE(m_prompter.messageTexts(), QStringList(2, widgets::emptyPageMessage()));
    }

    void hugeTextBoxShowsItsStartQuickly()
    {
        // A text box of three million characters in two paragraphs: the player laid it all out in
        // a hidden editor, 90 s and 1 GB for 200 MB.
        ProjectBuilder project(1);
        // The first paragraph ends in the line-break token. Six-character chunks are then added
        // until the text reaches at least 3,000,000 characters.
        QString huge = QStringLiteral("第0行：汉字") + text::lineBreakToken();
        while (huge.size() < 3000000)
            huge += QStringLiteral("课件文本汉字");
        project.document().setText(QStringLiteral("@1/页面1/文本框1"), huge);
        const std::clock_t started = std::clock();
        auto window = open(project);
        QVERIFY(window);
        // Grabbing forces the page to paint, so laying out the text counts toward the time bound.
        window->grab();
        QVERIFY2(cpuMs(started) < 2000, qPrintable(QString::number(cpuMs(started))));
        QCOMPARE(window->components().textLabels.size(), 1);
        const QString shown = window->components().textLabels.first()->text();
        // The label holds only maxShownTextCharacters characters, while the lesson keeps the full
        // text.
        QCOMPARE(shown.size(), widgets::limits::maxShownTextCharacters);
        QVERIFY(shown.startsWith(QStringLiteral("第0行：汉字\n课件文本汉字课件")));
        QCOMPARE(window->lesson().page(1)->component(QStringLiteral("文本框1"))->text(), huge);
        // In the label the token shows as a newline. In the title it appears as the two characters
        // ★○, which bring 第0行：汉字 to eight characters, the cut point before " ...".
        QCOMPARE(window->pageDirectory()->actions().first()->text(),
                 QStringLiteral("页面1: 第0行：汉字★○ ..."));
    }

    void videoShowsThePlaceholderAndAnimationsPlay()
    {
        // A video box naming a file that does not exist shows the placeholder. The box whose
        // content is 无 does not.
        ProjectBuilder project(1);
        project.addComponent(1, QStringLiteral("视频框1"), QStringLiteral("/nowhere/film.avi"),
                             {{QStringLiteral("边框"), QStringLiteral("1")},
                              {QStringLiteral("背景颜色"), QStringLiteral("0")}});
        project.addComponent(1, QStringLiteral("视频框2"), QStringLiteral("无"),
                             {{QStringLiteral("边框"), QStringLiteral("1")},
                              {QStringLiteral("背景颜色"), QStringLiteral("0")}});
        // The fixture animation exists and plays. The second names a missing file.
        project.addComponent(1, QStringLiteral("动画框1"),
                             QStringLiteral(VELUNAR_FIXTURES "/swf/simple_shapes-layers/test.swf"));
        project.addComponent(1, QStringLiteral("动画框2"), QStringLiteral("/nowhere/missing.swf"));
        auto window = open(project);
        const auto &videos = window->components().videoBoards;
        QCOMPARE(videos.size(), 2);
        QVERIFY(videos[0]->placeholderShown());
        QVERIFY(!videos[1]->placeholderShown());
        QCOMPARE(m_mci.openDevices(), 0); // a box without "自动播放" waits for a click
        const auto &frames = window->components().animationFrames;
        QCOMPARE(frames.size(), 2);
        QVERIFY(frames[0]->movie());
        QVERIFY(frames[0]->isPlaying());
        QVERIFY(!frames[1]->isPlaying()); // missing file: an empty box, no message
        QVERIFY(m_prompter.messageTexts().isEmpty());
    }

    // Video boxes play in their own board: an automatic one when the page shows, a click-to-play
    // one on a click (a click while it plays stops it). Each plays its count of times as a music
    // box does, fitted into its board with its proportions kept, and a page turn stops it.
    void videoBoxesPlayInTheirBoards()
    {
        // Two pages are used so that nextPage can be checked stopping playback.
        ProjectBuilder project(2);
        // Every video box gets a 400 × 150 board with no border, plus the given play mode and
        // count.
        const auto video = [](const QString &mode, const QString &repeat) {
            return QMap<QString, QString>{{QStringLiteral("宽度"), QStringLiteral("400")},
                                          {QStringLiteral("高度"), QStringLiteral("150")},
                                          {QStringLiteral("边框"), QStringLiteral("0")},
                                          {QStringLiteral("背景颜色"), QStringLiteral("0")},
                                          {QStringLiteral("播放方式"), mode},
                                          {QStringLiteral("播放次数"), repeat}};
        };
        project.addComponent(1, QStringLiteral("视频框1"), soundFile(QStringLiteral("a.avi")),
                             video(automatic, QStringLiteral("2")));
        project.addComponent(1, QStringLiteral("视频框2"), soundFile(QStringLiteral("b.avi")),
                             video(onClick, QStringLiteral("1")));
        // The natural size is 320 × 240, so each fitted placement keeps a 4 : 3 ratio.
        m_mci.naturalSize = QStringLiteral("0 0 320 240");
        auto window = open(project);
        const auto &boards = window->components().videoBoards;
        QCOMPARE(boards.size(), 2);
        QCOMPARE(m_mci.modes(QStringLiteral("a.avi")), QStringList{QStringLiteral("playing")});
        QVERIFY(m_mci.modes(QStringLiteral("b.avi")).isEmpty());
        // 320 × 240 in a 400 × 150 box: 200 × 150, centred, in the box's own board.
        QCOMPARE(m_mci.placements, QStringList{QStringLiteral("100 0 200 150")});
        // The device's parent is the native handle of the first box's own board.
        QCOMPARE(m_mci.parents.last(), QString::number(media::WindowHandles::handleOf(boards[0])));
        // The music timer runs at one second once something is playing.
        QCOMPARE(window->musicTimerInterval(), 1000);

        // Played twice, then the device goes.
        for (int tick = 0; tick < 4; ++tick) {
            m_mci.finish(QStringLiteral("a.avi"));
            window->musicTick();
        }
        QCOMPARE(m_mci.plays(QStringLiteral("a.avi")), 2);
        QVERIFY(m_mci.modes(QStringLiteral("a.avi")).isEmpty());

        // On the click-to-play box, the first click starts it and the second stops it. That
        // accounts for one play.
        QTest::mouseClick(boards[1], Qt::LeftButton);
        QCOMPARE(m_mci.modes(QStringLiteral("b.avi")), QStringList{QStringLiteral("playing")});
        QTest::mouseClick(boards[1], Qt::LeftButton);
        QVERIFY(m_mci.modes(QStringLiteral("b.avi")).isEmpty());
        QCOMPARE(m_mci.plays(QStringLiteral("b.avi")), 1);

        // A page turn stops what plays.
        QTest::mouseClick(boards[1], Qt::LeftButton);
        QCOMPARE(m_mci.openDevices(), 1);
        // The clock is advanced one second so the page turn is outside the guard.
        m_clock.advance(1000);
        window->nextPage();
        QCOMPARE(window->currentPage(), 2);
        QCOMPARE(m_mci.openDevices(), 0);
        QVERIFY(m_prompter.messageTexts().isEmpty());
    }

    // The box has only its play mode. Opening the page reports a file read failure as an
    // information prompt, and nothing plays.
    void unreadableMusicBoxStopsThePage()
    {
        ProjectBuilder project(1);
        project.addComponent(1, QStringLiteral("音乐框1"), soundFile(QStringLiteral("a.wav")),
                             {{QStringLiteral("播放方式"), automatic}}); // no repeat, no global
        auto window = open(project);
        QCOMPARE(m_prompter.messageTexts(), QStringList{QStringLiteral("项目文件读取失败!")});
        QCOMPARE(m_prompter.prompts().first().icon, ui::Prompter::Icon::Information);
        QCOMPARE(m_mci.plays(QStringLiteral("a.wav")), 0);
    }

    void repeatCountPlaysThatManyTimes_data()
    {
        // 257 and 258 wrap to 1 and 2, in the same way repeatCountTable shows 256 giving 0. A
        // count of 0 still plays once, and a fraction is cut down.
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<int>("plays");
        QTest::newRow("3") << QStringLiteral("3") << 3;
        QTest::newRow("257 wraps to 1") << QStringLiteral("257") << 1;
        QTest::newRow("0 plays once") << QStringLiteral("0") << 1;
        QTest::newRow("fraction truncated") << QStringLiteral("2.9") << 2;
        QTest::newRow("258 wraps to 2") << QStringLiteral("258") << 2;
    }
    void repeatCountPlaysThatManyTimes()
    {
        QFETCH(QString, repeat);
        QFETCH(int, plays);
        ProjectBuilder project(1);
        // This is music box 1 on page 1, automatic, with the given repeat text, and not global.
        project.addMusicBox(1, 1, soundFile(QStringLiteral("a.wav")), automatic, repeat, false);
        auto window = open(project);
        QCOMPARE(window->musicTimerInterval(), 1000);
        QCOMPARE(iconOf(*window, 1), QStringLiteral("playing"));
        // Six rounds, each a tick while playing followed by a finish and a tick. That covers the
        // largest count, 3, with spare ticks that must start nothing more.
        for (int tick = 0; tick < 6; ++tick) {
            window->musicTick(); // still playing: nothing new
            m_mci.finish(QStringLiteral("a.wav"));
            window->musicTick();
        }
        QCOMPARE(m_mci.plays(QStringLiteral("a.wav")), plays);
        QCOMPARE(iconOf(*window, 1), QStringLiteral("stopped"));
        // After its last play the box shows stopped and no device remains open.
        QCOMPARE(m_mci.openDevices(), 0);
    }

    void clickStartsAndStops()
    {
        ProjectBuilder project(1);
        project.addMusicBox(1, 2, soundFile(QStringLiteral("b.wav")), onClick, QStringLiteral("1"),
                            false);
        auto window = open(project);
        // A click-to-play box does not start on its own, and a timer tick does not start it
        // either.
        QCOMPARE(m_mci.plays(QStringLiteral("b.wav")), 0);
        window->musicTick();
        QCOMPARE(m_mci.plays(QStringLiteral("b.wav")), 0);

        QTest::mouseClick(musicButton(*window, 2), Qt::LeftButton);
        QCOMPARE(m_mci.modes(QStringLiteral("b.wav")), QStringList{QStringLiteral("playing")});
        QCOMPARE(iconOf(*window, 2), QStringLiteral("playing"));
        QCOMPARE(window->musicTimerInterval(), 1000);
        // A click while it plays stops it and closes its device.
        QTest::mouseClick(musicButton(*window, 2), Qt::LeftButton);
        QVERIFY(m_mci.modes(QStringLiteral("b.wav")).isEmpty());
        QCOMPARE(iconOf(*window, 2), QStringLiteral("stopped"));
        // Clicked again after the end of the media: the finished device is released first.
        QTest::mouseClick(musicButton(*window, 2), Qt::LeftButton);
        m_mci.finish(QStringLiteral("b.wav"));
        // The first click after the stop plays again (2). It then finishes, and the next click
        // starts a third play instead of stopping.
        QTest::mouseClick(musicButton(*window, 2), Qt::LeftButton);
        QCOMPARE(m_mci.modes(QStringLiteral("b.wav")), QStringList{QStringLiteral("playing")});
        QCOMPARE(m_mci.plays(QStringLiteral("b.wav")), 3);
    }

    void globalMusicGoesOnToLaterPages()
    {
        ProjectBuilder project(3);
        // Page 2 has a global and a local box, each to play twice. Page 3 has its own global box.
        project.addMusicBox(2, 1, soundFile(QStringLiteral("global.wav")), automatic,
                            QStringLiteral("2"), true);
        project.addMusicBox(2, 2, soundFile(QStringLiteral("local.wav")), automatic,
                            QStringLiteral("2"), false);
        project.addMusicBox(3, 1, soundFile(QStringLiteral("three.wav")), automatic,
                            QStringLiteral("5"), true);
        // Starting on page 2 plays both of its boxes once.
        auto window = open(project, 2);
        QCOMPARE(m_mci.plays(QStringLiteral("global.wav")), 1);
        QCOMPARE(m_mci.plays(QStringLiteral("local.wav")), 1);

        click(*window, QStringLiteral("下页按钮"));
        QCOMPARE(window->currentPage(), 3);
        // On page 3 the global box of page 2 keeps one playing device, while the local one has
        // stopped.
        QCOMPARE(m_mci.modes(QStringLiteral("global.wav")), QStringList{QStringLiteral("playing")});
        QVERIFY(m_mci.modes(QStringLiteral("local.wav")).isEmpty());
        QCOMPARE(m_mci.modes(QStringLiteral("three.wav")), QStringList{QStringLiteral("playing")});

        // On page 3 the global box of page 2 still repeats.
        m_mci.finish(QStringLiteral("global.wav"));
        window->musicTick();
        QCOMPARE(m_mci.plays(QStringLiteral("global.wav")), 2);
        // Tag 401 on page 3 belongs to that page's own box, three.wav.
        QCOMPARE(iconOf(*window, 1), QStringLiteral("playing")); // page 3's own box 1

        // Back to page 2: every box of page 3 stops, global or not; page 2's boxes start anew,
        // and the global one is not doubled.
        m_clock.advance(1000);
        click(*window, QStringLiteral("上页按钮"));
        QCOMPARE(window->currentPage(), 2);
        QVERIFY(m_mci.modes(QStringLiteral("three.wav")).isEmpty());
        // A single playing entry for global.wav shows it was not opened a second time when its
        // page came back.
        QCOMPARE(m_mci.modes(QStringLiteral("global.wav")), QStringList{QStringLiteral("playing")});
        QCOMPARE(m_mci.modes(QStringLiteral("local.wav")), QStringList{QStringLiteral("playing")});
    }

    void earlierGlobalMusicIsNotRepeatedAfterGoingBack()
    {
        ProjectBuilder project(3);
        project.addMusicBox(3, 1, soundFile(QStringLiteral("late.wav")), automatic,
                            QStringLiteral("9"), true);
        // Starting on page 2 and turning to page 3 starts the page 3 global box.
        auto window = open(project, 2);
        click(*window, QStringLiteral("下页按钮"));
        QCOMPARE(m_mci.plays(QStringLiteral("late.wav")), 1);
        // A global box is stopped when the reader goes back before its page.
        m_clock.advance(1000);
        click(*window, QStringLiteral("上页按钮"));
        QVERIFY(m_mci.modes(QStringLiteral("late.wav")).isEmpty());
        // After going back, a tick does not start it again, so its play count stays at 1.
        window->musicTick();
        QCOMPARE(m_mci.plays(QStringLiteral("late.wav")), 1);
    }

    void closingTheWindowStopsEveryDevice()
    {
        ProjectBuilder project(2);
        // Page 1's global box keeps playing on page 2, so one device is open when the exit button
        // is pressed.
        project.addMusicBox(1, 1, soundFile(QStringLiteral("g.wav")), automatic,
                            QStringLiteral("1"), true);
        auto window = open(project);
        click(*window, QStringLiteral("下页按钮"));
        QCOMPARE(m_mci.openDevices(), 1);
        click(*window, QStringLiteral("退出按钮"));
        QVERIFY(!window->isVisible());
        // Hiding the window alone is not tested to close devices. Destroying the window leaves
        // none open.
        window.reset();
        QCOMPARE(m_mci.openDevices(), 0);
    }

    // A packaged page's attached resources: listed from the resource folder, no add or delete,
    // and a picture demonstrated in the resource viewer.
    void attachedResourcesOfThePage()
    {
        ProjectBuilder project(2);
        // Page 2 gets an attached-resources element with two children, a picture and a document,
        // named by bare file names.
        project.document().insertChild(QStringLiteral("@1/页面2"), QStringLiteral("附加资源"),
                                       QStringLiteral("2"));
        project.document().insertChild(QStringLiteral("@1/页面2/附加资源"), QStringLiteral("图片"),
                                       QStringLiteral("红.png"));
        project.document().insertChild(QStringLiteral("@1/页面2/附加资源"), QStringLiteral("文档"),
                                       QStringLiteral("说明.txt"));
        // A resource folder makes the window non-preview. It ends in a slash, and each resource is
        // expected in a subfolder named after its kind.
        const QString item = m_dir.filePath(QStringLiteral("item")) + u'/';
        auto window = open(project, 2, item);
        QStringList rows;
        QStringList buttons;
        int clientHeight = 0;
        // The callback reads the dialog's list, buttons and height when the runner opens it.
        m_runner.onNext([&](QDialog &dialog) {
            const auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("超级列表框1"));
            for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                rows.append(list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(1));
            for (const QAbstractButton *b : dialog.findChildren<QAbstractButton *>())
                buttons.append(b->objectName());
            clientHeight = dialog.height();
        });
        click(*window, QStringLiteral("附加资源按钮"));
        QCOMPARE(m_runner.opened(), QStringList{QStringLiteral("附加资源")});
        // Each row is a space, then the kind, a bar, and the kind's folder inside the resource
        // folder followed by the file name.
        QCOMPARE(rows,
                 (QStringList{QStringLiteral(" 图片|") + item + QStringLiteral("图片/红.png"),
                              QStringLiteral(" 文档|") + item + QStringLiteral("文档/说明.txt")}));
        QVERIFY(buttons.contains(QStringLiteral("演示按钮")));
        QVERIFY(!buttons.contains(QStringLiteral("添加按钮")));
        QVERIFY(!buttons.contains(QStringLiteral("删除按钮")));
        QCOMPARE(clientHeight, 266);
    }

    // A packaged project names its resources by bare file names; whatever a hand-made one says
    // instead, only that name is looked up in the resource folder, so nothing outside it is read,
    // and a FIFO there is refused without waiting on it.
    void packagedResourcesStayInTheResourceFolder()
    {
        const QString package = m_dir.filePath(QStringLiteral("包"));
        // The item folder has picture and animation subfolders. secret.png sits in the package
        // folder above it.
        const QString item = package + QStringLiteral("/item/");
        QVERIFY(QDir().mkpath(item + QStringLiteral("图片")));
        QVERIFY(QDir().mkpath(item + QStringLiteral("动画")));
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(package + QStringLiteral("/secret.png"))); // beside the folder
        QVERIFY(red.save(item + QStringLiteral("图片/inside.png")));
        QVERIFY(testfifo::makeFifo(item + QStringLiteral("动画/pipe.swf")));
        // The feeder offers 80 << 20 = 83,886,080 bytes to the FIFO. fed() staying false shows the
        // window never read from it.
        testfifo::FifoFeeder feeder(item + QStringLiteral("动画/pipe.swf"), 80 << 20);

        const QMap<QString, QString> picture{{QStringLiteral("边框"), QStringLiteral("0")},
                                             {QStringLiteral("背景颜色"), QStringLiteral("0")},
                                             {QStringLiteral("显示方式"), QStringLiteral("1")},
                                             {QStringLiteral("播放动画"), QStringLiteral("假")}};
        // The background and the first picture box both name the file above the folder through
        // ../../, and both stay empty.
        ProjectBuilder project(1, QStringLiteral("../../secret.png"));
        project.addComponent(1, QStringLiteral("图片框1"), QStringLiteral("../../secret.png"),
                             picture);
        // Only inside.png is kept from the Windows-style path, and it is found in the picture
        // subfolder.
        project.addComponent(1, QStringLiteral("图片框2"),
                             QStringLiteral("C:\\课件\\图片\\inside.png"), picture);
        project.addComponent(1, QStringLiteral("动画框1"), QStringLiteral("pipe.swf"));
        QElapsedTimer timer;
        timer.start();
        auto window = open(project, 1, item);
        QVERIFY(window);
        // Opening must finish within five seconds, even though a FIFO is named.
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(m_prompter.messageTexts().isEmpty());
        QVERIFY(!feeder.fed());
        QCOMPARE(window->components().animationFrames.size(), 1);
        QVERIFY(!window->components().animationFrames.first()->isPlaying());
        const auto &pictures = window->components().pictureBoxes;
        QCOMPARE(pictures.size(), 2);
        QVERIFY(!pictures[0]->hasPicture());
        QVERIFY(pictures[1]->hasPicture());
        // The spot at 300, 300 holds the board's own background colour, because the outside
        // background was not drawn.
        QCOMPARE(window->board()->canvas().pixelColor(300, 300),
                 window->board()->backgroundColor());

        // resourcePath keeps only the part after the last slash or backslash and looks it up in
        // the kind's subfolder. A result of .., . or nothing gives an empty path.
        const QList<std::pair<QString, QString>> paths{
            {QStringLiteral("../../../../dev/zero"), item + QStringLiteral("图片/zero")},
            {QStringLiteral("/etc/passwd"), item + QStringLiteral("图片/passwd")},
            {QStringLiteral("a/b\\c.jpg"), item + QStringLiteral("图片/c.jpg")},
            {QStringLiteral(".."), QString()},
            {QStringLiteral("x/."), QString()},
            {QStringLiteral("dir/"), QString()}};
        for (const auto &[text, expected] : paths)
            QCOMPARE(window->resourcePath(QStringLiteral("图片"), text), expected);
    }

    void repeatCountTable()
    {
        // The count is kept to a byte: 256 gives 0 and -1 gives 255. Leading spaces are skipped,
        // the digits read stop at the first non-digit, so " 12x" gives 12, and text with no digits
        // gives 0.
        const QList<std::pair<QString, int>> cases{
            {QStringLiteral("3"), 3},    {QStringLiteral("257"), 1}, {QStringLiteral("256"), 0},
            {QStringLiteral("-1"), 255}, {QStringLiteral("abc"), 0}, {QStringLiteral(" 12x"), 12},
            {QStringLiteral("7.99"), 7}, {QStringLiteral(""), 0}};
        for (const auto &[text, expected] : cases)
            QCOMPARE(int(player::PlayerMusic::repeatCount(text)), expected);
    }

    // QTest runs this before every test function, so each slot starts with a fresh fake, a 1024 ×
    // 768 screen, no design size and no recorded messages.
    void init()
    {
        m_mci = FakeMci();
        m_designSize = QSize();
        m_screen.setSize(QSize(1024, 768));
        m_prompter.clear();
    }
};

// QTEST_MAIN supplies main, which builds the application object the widgets need and runs every
// private slot of the class.
QTEST_MAIN(PlayerWindowTest)
#include "tst_playerwindow.moc"
