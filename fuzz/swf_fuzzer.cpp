// SWF files: convert, then play and render offscreen as the animation frame does, with input.
// An input may end with an event script after the last "EVTS": pairs of bytes (what, where)
// that advance frames, move the mouse, press and release it, press keys and draw. Without
// one, the movie plays four frames and is clicked once in the middle of the stage.

#include "fuzzsupport.h"

#include "swf/avm1.h"
#include "swf/swfparser.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"

#include <QElapsedTimer>
#include <QGuiApplication>

using namespace velunar::swf;

namespace {

constexpr int maxEvents = 64;
// An input may take 1 s (scripts/fuzz), and a frame's drawing may take 250 ms: no new event
// starts after this much.
constexpr int maxEventMillis = 250;

// Scripts run within smaller bounds than a real movie's, so that an input with a runaway
// script plays many ticks quickly and can reach every bound: a tick may make about 1.3 MB, and
// what the scripts hold is capped at 1 MB.
ScriptLimits harnessLimits()
{
    ScriptLimits l;
    l.instructionsPerTick = 20000;
    l.millisPerTick = 10;
    l.memory = 1 << 20;
    return l;
}

// A point of the stage, from the 16 x 16 grid over it; 0xff is far outside.
QPointF stagePoint(const Movie &movie, int where)
{
    if (where == 0xff)
        return QPointF(-1e9, -1e9);
    const QRectF r = movie.frameRect;
    return QPointF(r.left() + r.width() * (where & 15) / 15.0,
                   r.top() + r.height() * (where >> 4) / 15.0);
}

const QByteArray defaultEvents("\x05\x00\x00\x00\x01\x77\x02\x77\x03\x77\x00\x00\x05\x00"
                               "\x00\x00\x05\x00\x00\x00",
                               20);

void play(SwfPlayer &player, const QByteArray &events)
{
    SwfRenderer renderer;
    QElapsedTimer time;
    time.start();
    for (qsizetype i = 0; i + 1 < events.size() && i / 2 < maxEvents; i += 2) {
        if (time.elapsed() > maxEventMillis)
            break;
        const int what = quint8(events[i]) % 6, where = quint8(events[i + 1]);
        const QPointF p = stagePoint(player.movie(), where);
        switch (what) {
        case 0:
            player.advance();
            break;
        case 1:
            player.mouseMove(p);
            break;
        case 2:
            player.mousePress(p);
            break;
        case 3:
            player.mouseRelease(p);
            break;
        case 4:
            player.keyPress(where & 0x7f);
            break;
        case 5:
            renderer.renderImage(player, QSize(80, 60));
            break;
        }
    }
    // The accounting of what the scripts hold walks every value they reach.
    if (player.scriptMemory() < 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    new QGuiApplication(qtArgc, qtArgv);
    // Movies over their bounds say so on every run; the harness's log keeps the fuzzer's own.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzsupport::bytes(data, size);
    const qsizetype marker = input.lastIndexOf("EVTS");
    const QByteArray events = marker >= 0 ? input.mid(marker + 4) : defaultEvents;
    const ConversionResult result = SwfParser::parse(marker >= 0 ? input.left(marker) : input);
    if (!result.movie)
        return 0;
    SwfPlayer player(result.movie, false);
    player.setScriptLimits(harnessLimits());
    player.begin();
    play(player, events);
    return 0;
}
