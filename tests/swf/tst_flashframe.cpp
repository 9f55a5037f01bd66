/*
 * Exercises the FlashFrame widget end to end: each movie is built in memory with the swftest
 * writer and ActionBuilder, converted with FlashFrame::convert, loaded, then driven by
 * advanceFrame, stop and play, and simulated mouse and key events, while pixels of grabbed widget
 * images are checked. Every test that makes a frame turns sound off before loading, and tests that
 * send mouse or key events first show the widget and wait until it is exposed. Coordinates are
 * widget pixels: the stage is scaled to fit and centred, so a 200x200 widget shows a 100x100 stage
 * at scale 2.
 */
#include "actionbuilder_helper.h"
#include "swfwriter_helper.h"

#include "widgets/flashframe.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace swftest;
using velunar::widgets::FlashFrame;

class TestFlashFrame : public QObject {
    Q_OBJECT
private slots:
    void conversionGivesDataOrAnErrorText();
    void loadedMoviePlaysScaledAndEmptyShowsNothing();
    void stopHoldsThePictureAndPlayGoesOn();
    void mouseClicksReachButtons();
    void deviceFontTextShowsChinese();
    void clipsAreDraggedWithTheMouse();
    void typingGoesIntoTheClickedInputField();
};

namespace {

// Pixels to twips at 20 twips a pixel; px(40, 40, 20, 20) gives QRect(800, 800, 400, 400).
QRect px(int x, int y, int w, int h)
{
    return QRect(x * 20, y * 20, w * 20, h * 20);
}

// Two frames: a red square at the stage's centre, then the square moved to the top left.
// A button at the bottom right goes to frame 1 and stops when clicked.
QByteArray testMovie()
{
    // Frame 1 puts the red square at stage 40..60 on depth 1 and the button, drawn with the blue
    // shape in every state, at depth 3 offset by 85 pixels, so it covers 85..95. Frame 2 moves
    // depth 1 by -40 pixels, putting the square at 0..20. The rate 20 is what
    // conversionGivesDataOrAnErrorText checks.
    return movie({backgroundColor(Qt::white), solidRect(1, px(40, 40, 20, 20), Qt::red),
                  solidRect(2, px(0, 0, 10, 10), Qt::blue),
                  button2(3, 2, 2, 2, 2, {{0x0008, actGotoFrame(0) + actStop()}}),
                  placeObject2({1, 1}), placeObject2({2, 3, false, 85 * 20, 85 * 20}), showFrame(),
                  placeObject2({1, 0, true, -40 * 20, -40 * 20}), showFrame()},
                 QSize(100, 100), 8, "CWS", 20);
}

// DefineFunction: an unnamed function of no parameters with the given body (it is pushed).
QByteArray defineFunction(const QByteArray &body)
{
    // Action header with an empty name and zero parameters, then the body size low byte first;
    // only its low 16 bits are written, so a body must stay under 65536 bytes.
    QByteArray a("\x9b\x05\x00\x00\x00\x00", 6);
    a += char(body.size() & 0xff);
    a += char(body.size() >> 8);
    return a + body;
}

// this.method();
QByteArray callOnThis(const char *method)
{
    ActionBuilder b;
    // callMethod takes the argument count (0) first, then the object, then the method name; the
    // returned value is popped so the stack is left as it was.
    b.push({0, "this"}).op(op::getVariable).push({method}).op(op::callMethod).op(op::pop);
    return b.code();
}

// Counts pixels with gray below 100; the tests' white or empty backgrounds give 0, so a count
// above 0 means something dark was drawn.
int darkPixels(QWidget &w)
{
    const QImage img = w.grab().toImage();
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            dark += qGray(img.pixel(x, y)) < 100;
    return dark;
}

// Grabs the whole widget on each call, so it reflects the latest state after advancing or input.
QColor pixel(QWidget &w, int x, int y)
{
    return w.grab().toImage().pixelColor(x, y);
}

} // namespace

void TestFlashFrame::conversionGivesDataOrAnErrorText()
{
    // Bytes that are not a movie give null data together with a non-empty error text.
    const FlashFrame::Conversion bad = FlashFrame::convert("not a movie at all");
    QVERIFY(!bad.data);
    QVERIFY(!bad.error.isEmpty());
    const FlashFrame::Conversion good = FlashFrame::convert(testMovie());
    QVERIFY(good.data);
    QVERIFY(good.error.isEmpty());
    QCOMPARE(good.data->frameRate, 20.0);
}

void TestFlashFrame::loadedMoviePlaysScaledAndEmptyShowsNothing()
{
    FlashFrame frame;
    frame.setSoundEnabled(false);
    frame.resize(200, 100); // the 100x100 stage shows at 50..150 horizontally
    frame.setAutoFillBackground(true);
    QPalette pal = frame.palette();
    pal.setColor(QPalette::Window, Qt::darkGray);
    frame.setPalette(pal);
    // Before any movie is loaded, the current frame is 0; a loaded movie numbers its frames from
    // 1.
    QVERIFY(frame.isEmpty());
    QCOMPARE(frame.currentFrame(), 0);

    frame.loadMovie(FlashFrame::convert(testMovie()).data);
    QVERIFY(frame.isPlaying());
    QCOMPARE(frame.currentFrame(), 1);
    // At scale 1 the stage starts at x 50, so stage centre (50, 50) is widget (100, 50), and
    // widget (60, 10) is stage (10, 10), still background in frame 1.
    QCOMPARE(pixel(frame, 100, 50), QColor(Qt::red));
    QCOMPARE(pixel(frame, 60, 10), QColor(Qt::white));
    frame.advanceFrame();
    QCOMPARE(frame.currentFrame(), 2);
    // In frame 2 the square covers widget x 50..70 and y 0..20, so (60, 10) is now red.
    QCOMPARE(pixel(frame, 60, 10), QColor(Qt::red));
    frame.advanceFrame();
    QCOMPARE(frame.currentFrame(), 1); // looped

    frame.loadEmpty();
    QVERIFY(frame.isEmpty());
    QVERIFY(!frame.isPlaying());
    // With no movie, only the dark gray window colour set above is painted.
    QCOMPARE(pixel(frame, 100, 50), QColor(Qt::darkGray));
    frame.advanceFrame(); // nothing to play
    QCOMPARE(frame.currentFrame(), 0);
}

void TestFlashFrame::stopHoldsThePictureAndPlayGoesOn()
{
    FlashFrame frame;
    frame.setSoundEnabled(false);
    // A square widget the size of the stage gives scale 1 with no offset, so widget and stage
    // pixels coincide.
    frame.resize(100, 100);
    frame.loadMovie(FlashFrame::convert(testMovie()).data);
    frame.advanceFrame();
    QCOMPARE(frame.currentFrame(), 2);
    frame.stop();
    QVERIFY(!frame.isPlaying());
    QVERIFY(!frame.isEmpty());
    frame.advanceFrame(); // time stands still
    QCOMPARE(frame.currentFrame(), 2);
    QCOMPARE(pixel(frame, 10, 10), QColor(Qt::red));
    frame.play();
    QVERIFY(frame.isPlaying());
    frame.advanceFrame();
    // Playing resumes from frame 2 and wraps to frame 1.
    QCOMPARE(frame.currentFrame(), 1);
}

void TestFlashFrame::mouseClicksReachButtons()
{
    FlashFrame frame;
    frame.setSoundEnabled(false);
    frame.resize(200, 200); // scale 2
    frame.loadMovie(FlashFrame::convert(testMovie()).data);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.advanceFrame();
    // In frame 2, widget (10, 10) is stage (5, 5), inside the red square but not on the button;
    // widget (180, 180) is stage (90, 90), inside the button.
    QCOMPARE(frame.currentFrame(), 2);
    QTest::mouseMove(&frame, QPoint(10, 10));
    QTest::mouseClick(&frame, Qt::LeftButton, {}, QPoint(10, 10)); // no button there
    QCOMPARE(frame.currentFrame(), 2);
    QTest::mouseMove(&frame, QPoint(180, 180));
    QTest::mouseClick(&frame, Qt::LeftButton, {}, QPoint(180, 180));
    // The button's actions go to frame index 0, which is reported as frame 1, and then stop.
    QCOMPARE(frame.currentFrame(), 1);
    QVERIFY(!frame.isPlaying());
}

void TestFlashFrame::deviceFontTextShowsChinese()
{
    // A text field without embedded outlines is drawn with an installed font.
    FlashFrame frame;
    frame.setSoundEnabled(false);
    frame.resize(200, 100);
    // Font 99 is never defined and outlines are off, so the glyphs have to come from an installed
    // font; more than 100 dark pixels means they were drawn.
    frame.loadMovie(
        FlashFrame::convert(movie({backgroundColor(Qt::white),
                                   editText(1, px(0, 0, 200, 100), 99, 40 * 20, Qt::black,
                                            QString::fromUtf8("中文课件").toUtf8(), false, false),
                                   placeObject2({1, 1}), showFrame()},
                                  QSize(200, 100)))
            .data);
    const QImage img = frame.grab().toImage();
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            dark += qGray(img.pixel(x, y)) < 100;
    QVERIFY2(dark > 100, qPrintable(QString::number(dark)));
}

void TestFlashFrame::clipsAreDraggedWithTheMouse()
{
    // A red piece (a clip at 10,10) that follows the mouse while pressed:
    // piece.onPress = function () { this.startDrag(); }; piece.onRelease = ... stopDrag().
    ActionBuilder set;
    QByteArray script;
    // For each handler: push piece, fetch it, push the handler name, push the new function, then
    // setMember assigns the function to piece.handler.
    for (const char *handler : {"onPress", "onRelease"}) {
        ActionBuilder a;
        a.push({"piece"}).op(op::getVariable).push({handler});
        script += a.code();
        script +=
            defineFunction(callOnThis(handler == QByteArray("onPress") ? "startDrag" : "stopDrag"));
        script += char(op::setMember);
    }
    script += QByteArray("\x07", 1); // stop
    FlashFrame frame;
    frame.setSoundEnabled(false);
    frame.resize(200, 200); // scale 2
    frame.loadMovie(
        FlashFrame::convert(
            movie({backgroundColor(Qt::white), solidRect(1, px(0, 0, 10, 10), Qt::red),
                   sprite(2, {placeObject2({1, 1}), showFrame()}),
                   placeObject2({1, 2, false, 10 * 20, 10 * 20, 1, 1, true, {}, {}, -1, "piece"}),
                   doAction(script), showFrame()}))
            .data);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(pixel(frame, 30, 30), QColor(Qt::red));
    QTest::mouseMove(&frame, QPoint(30, 30));
    QTest::mousePress(&frame, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseMove(&frame, QPoint(130, 130));
    // A 100-pixel mouse move is 50 stage pixels, so the piece ends at widget 120..140, covering
    // (130, 130) and leaving (30, 30) white.
    QTest::mouseRelease(&frame, Qt::LeftButton, {}, QPoint(130, 130));
    QCOMPARE(pixel(frame, 130, 130), QColor(Qt::red));
    QCOMPARE(pixel(frame, 30, 30), QColor(Qt::white));
    // Released: the piece stays where it was dropped.
    QTest::mouseMove(&frame, QPoint(180, 20));
    QCOMPARE(pixel(frame, 130, 130), QColor(Qt::red));
}

void TestFlashFrame::typingGoesIntoTheClickedInputField()
{
    // _root.createTextField("answer", 1, 0, 0, 100, 40); answer.type = "input";
    ActionBuilder a;
    // Arguments are pushed last first (height 40, width 100, y 0, x 0, depth 1, name), then their
    // count 6, then the _root object; the field covers widget 0..200 by 0..80 at scale 2.
    a.push({40, 100, 0, 0, 1, "answer", 6, "_root"}).op(op::getVariable);
    a.push({"createTextField"}).op(op::callMethod).op(op::pop);
    a.push({"answer"}).op(op::getVariable).push({"type", "input"}).op(op::setMember);
    FlashFrame frame;
    frame.setSoundEnabled(false);
    frame.resize(200, 200);
    frame.loadMovie(
        FlashFrame::convert(movie({backgroundColor(Qt::white),
                                   doAction(a.code() + QByteArray("\x07", 1)), showFrame()}))
            .data);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The empty field has no border and no text yet, so nothing dark is drawn.
    QCOMPARE(darkPixels(frame), 0);
    QTest::keyClicks(&frame, "88"); // not focused yet: nothing is typed
    QCOMPARE(darkPixels(frame), 0);
    QTest::mouseClick(&frame, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClicks(&frame, "88");
    const int typed = darkPixels(frame);
    QVERIFY2(typed > 20, qPrintable(QString::number(typed)));
    QTest::keyClick(&frame, Qt::Key_Backspace);
    QTest::keyClick(&frame, Qt::Key_Backspace);
    // Two backspaces remove both typed characters, leaving the field blank again.
    QCOMPARE(darkPixels(frame), 0);
}

QTEST_MAIN(TestFlashFrame)
#include "tst_flashframe.moc"
