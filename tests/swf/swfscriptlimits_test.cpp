// Hostile scripts: memory they make and keep, and time they take, stay bounded; a movie whose
// scripts go beyond the bound plays on without them.
#include "actionbuilder_helper.h"
#include "swfwriter_helper.h"

#include "swf/avm1.h"
#include "swf/swfparser.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <limits>

#include <gtest/gtest.h>

#include <cmath>

#include <time.h>

using namespace swftest;
using namespace velunar::swf;

namespace {

QRect px(int x, int y, int w, int h)
{
    return QRect(x * 20, y * 20, w * 20, h * 20);
}

Avm1Value rootVariable(const SwfPlayer &player, const char *name)
{
    const auto &script = player.root().script;
    return script ? script->properties.value(QLatin1String(name)) : Avm1Value();
}

// s = a string of 2^doublings letters "a"
ActionBuilder &buildString(ActionBuilder &a, int doublings)
{
    a.push({"s", "a"}).op(op::setVariable).push({"i", 0}).op(op::setVariable);
    a.label("double").push({"i"}).op(op::getVariable).push({doublings}).op(op::less);
    a.op(op::logicalNot).branchIf("built");
    a.push({"s", "s"}).op(op::getVariable).push({"s"}).op(op::getVariable).op(op::add);
    a.op(op::setVariable).increment("i").jump("double");
    return a.label("built");
}

// push s.method()
ActionBuilder &callOnS(ActionBuilder &a, const char *variable, const char *method)
{
    return a.push({0, variable}).op(op::getVariable).push({method}).op(op::callMethod);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELUNAR_UNDER_ASAN 1
#endif
#endif

// Peak resident memory of this process since the last reset, where the system lets a process
// reset it; -1 otherwise (and under the address sanitizer, whose held-back blocks count).
qint64 peakResidentKb(bool reset)
{
#if defined(__SANITIZE_ADDRESS__) || defined(VELUNAR_UNDER_ASAN)
    Q_UNUSED(reset);
    return -1;
#else
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return -1;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
#endif
}

// Processor time of this thread: what the scripts' time limit counts.
qint64 threadMillis()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Starts a player whose ticks have all the time they need: for the tests of memory, which a
// slow build (the sanitizers, a busy machine) must not turn into tests of the time limit.
void beginWithoutTimeLimit(SwfPlayer &player)
{
    ScriptLimits roomy;
    roomy.millisPerTick = 60 * 1000;
    player.setScriptLimits(roomy);
    player.begin();
}

} // namespace

TEST(SwfScriptLimits, AMovieThatKeepsGrowingItsVariablesIsStoppedAndPlaysOn)
{
    // Frame 1 builds a long string and an array; frame 2 stores upper-case copies of the
    // string into the array without end; frame 3 shows blue and goes back to frame 2.
    ActionBuilder init;
    buildString(init, 18).push({"v", 0, "Array"}).op(op::newObject).op(op::setVariable);
    init.push({"n", 0}).op(op::setVariable);
    ActionBuilder grow;
    grow.label("top").push({"v"}).op(op::getVariable).push({"n"}).op(op::getVariable);
    callOnS(grow, "s", "toUpperCase").op(op::setMember).increment("n").jump("top");
    const auto m = parse(
        movie({backgroundColor(Qt::white), solidRect(1, px(0, 0, 100, 100), Qt::red),
               solidRect(2, px(0, 0, 100, 100), Qt::blue), placeObject2({1, 1}),
               doAction(init.code()), showFrame(), doAction(grow.code()), showFrame(),
               placeObject2({1, 2, true}), doAction(actGotoFrame(1) + actPlay()), showFrame()}));
    ASSERT_TRUE(m);
    const qint64 peakBefore = peakResidentKb(true);
    SwfPlayer player(m, false);
    beginWithoutTimeLimit(player);
    qint64 mostHeld = 0;
    double stored = 0;
    for (int frames = 0; frames < 80 && !player.scriptsStopped(); ++frames) {
        stored = rootVariable(player, "n").toNumber();
        player.advance();
        mostHeld = std::max(mostHeld, player.scriptMemory());
    }
    EXPECT_TRUE(player.scriptsStopped());
    EXPECT_GT(stored, 0);
    // What the scripts held never went far past the cap: an eighth beyond it between two
    // measures, and what one tick may make.
    EXPECT_LE(mostHeld, limits::maxScriptMemory + limits::maxScriptMemory / 8 +
                            limits::maxScriptBytesPerTick);
    EXPECT_LT(player.scriptMemory(), 1 << 20); // stopping let go of the values
    const qint64 peakAfter = peakResidentKb(false);
    if (peakBefore > 0 && peakAfter > 0) {
        EXPECT_LT(peakAfter - peakBefore, 200 * 1024)
            << "peak resident memory grew by " << (peakAfter - peakBefore) << " KB";
    }
    // Without its scripts the movie loops over its three frames and draws them.
    SwfRenderer renderer;
    bool sawBlue = false, sawRed = false;
    for (int i = 0; i < 6; ++i) {
        player.advance();
        const QColor c = renderer.renderImage(player, QSize(20, 20)).pixelColor(10, 10);
        sawBlue |= player.currentFrame() == 3 && c == QColor(Qt::blue);
        sawRed |= player.currentFrame() == 1 && c == QColor(Qt::red);
    }
    EXPECT_TRUE(sawBlue && sawRed);
    EXPECT_TRUE(player.isPlaying());
}

TEST(SwfScriptLimits, ScriptsThatLetGoOfWhatTheyMadeKeepRunning)
{
    // Every frame replaces t with a new upper-case copy of a long string: far more than the
    // cap is made over the frames, but never held at once.
    ActionBuilder init;
    buildString(init, 18).push({"k", 0}).op(op::setVariable);
    ActionBuilder step;
    step.push({"t"});
    callOnS(step, "s", "toUpperCase").op(op::setVariable).increment("k");
    const auto m = parse(movie({doAction(init.code()), showFrame(), doAction(step.code()),
                                showFrame(), doAction(actGotoFrame(1) + actPlay()), showFrame()}));
    ASSERT_TRUE(m);
    SwfPlayer player(m, false);
    beginWithoutTimeLimit(player);
    const int frames = int(limits::maxScriptMemory / (512 * 1024)) * 3 / 2;
    for (int i = 0; i < frames; ++i)
        player.advance();
    EXPECT_FALSE(player.scriptsStopped());
    EXPECT_EQ(rootVariable(player, "k").toNumber(), frames); // going back runs frame 2 again
    EXPECT_EQ(rootVariable(player, "t").string.size(), 1 << 18);
}

TEST(SwfScriptLimits, StringBuiltinsAreChargedByTheLengthTheyMake)
{
    // A runaway loop making one string from a 64K-character one, dropping it each time: one
    // tick makes no more than its share of memory.
    struct Case {
        const char *name;
        std::function<void(ActionBuilder &)> make; // pushes the new string
        qsizetype length;
    };
    const qsizetype n = 1 << 16;
    const QList<Case> cases = {
        {"toUpperCase", [](ActionBuilder &a) { callOnS(a, "s", "toUpperCase"); }, n},
        {"toLowerCase", [](ActionBuilder &a) { callOnS(a, "u", "toLowerCase"); }, n},
        {"add", [](ActionBuilder &a) { a.push({"s"}).op(op::getVariable).push({"b"}).op(op::add); },
         n + 1},
        {"string add",
         [](ActionBuilder &a) { a.push({"s"}).op(op::getVariable).push({"b"}).op(op::stringAdd); },
         n + 1},
        {"substr",
         [](ActionBuilder &a) {
             a.push({1, 1, "s"}).op(op::getVariable).push({"substr"}).op(op::callMethod);
         },
         n - 1},
        {"substring",
         [](ActionBuilder &a) {
             a.push({"s"}).op(op::getVariable).push({2, int(n)}).op(op::substring);
         },
         n - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActionBuilder a;
        buildString(a, 16);
        a.push({"u"});
        callOnS(a, "s", "toUpperCase").op(op::setVariable).push({"made", 0}).op(op::setVariable);
        a.label("top");
        c.make(a);
        a.op(op::pop).increment("made").jump("top");
        const auto m = parse(movie({doAction(a.code()), showFrame()}));
        ASSERT_TRUE(m);
        SwfPlayer player(m);
        const double made = rootVariable(player, "made").toNumber();
        EXPECT_GE(made, 1);
        const double bytes = 32 + 2.0 * double(c.length);
        EXPECT_LE(made * bytes, double(limits::maxScriptBytesPerTick) + bytes);
    }
}

TEST(SwfScriptLimits, ATicksScriptsEndWithinTheirTime)
{
    // Turning a long text into a number over and over, and upper-casing it: each instruction
    // does much work, yet each tick ends in about its time.
    const QList<QByteArray> loops = {
        ActionBuilder()
            .label("top")
            .push({"s"})
            .op(op::getVariable)
            .push({0})
            .op(0x0B)
            .op(op::pop)
            .jump("top")
            .code(),
        [] {
            ActionBuilder a;
            a.label("top");
            return callOnS(a, "s", "toUpperCase").op(op::pop).jump("top").code();
        }(),
    };
    for (const QByteArray &loop : loops) {
        ActionBuilder init;
        buildString(init, 16);
        const auto m =
            parse(movie({doAction(init.code() + loop), showFrame(), doAction(loop), showFrame()}));
        ASSERT_TRUE(m);
        const qint64 start = threadMillis();
        SwfPlayer player(m);
        for (int i = 0; i < 4; ++i)
            player.advance();
        EXPECT_EQ(player.currentFrame(), 1);
        // Five ticks of 100 ms; what is left is room for a slow machine.
        EXPECT_LT(threadMillis() - start, 5 * limits::maxScriptMillisPerTick + 2000);
    }
}

TEST(SwfScriptLimits, TextsBecomeNumbersAsBefore)
{
    // Blanks may lead a number but not follow it; hexadecimal and octal wrap to 32 bits.
    const QList<QPair<QByteArray, double>> cases = {
        {"12", 12},    {" \t\r12", 12},   {"12 ", NAN},          {"-3.5", -3.5}, {"+4", 4},
        {"1e3", 1000}, {".5", 0.5},       {"0x1F", 31},          {"0X1f", 31},   {"0xFFFFFFFF", -1},
        {"010", 8},    {" 010", 10},      {"-010", -8},          {"", NAN},      {"  ", NAN},
        {"abc", NAN},  {"12abc", NAN},    {"+-4", NAN},          {"0x", NAN},    {"1e400", NAN},
        {"-inf", NAN}, {"Infinity", NAN}, {"\xef\xbc\x91", NAN}, // a full-width digit
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        ActionBuilder a;
        a.push({"r", text, 1, "Number"}).op(op::callFunction).op(op::setVariable);
        SwfPlayer player(parse(movie({doAction(a.code()), showFrame()})));
        const double r = rootVariable(player, "r").toNumber();
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(r)) << r;
        else
            EXPECT_EQ(r, expected);
    }
}

TEST(SwfScriptLimits, ObjectsOnlyACycleKeepsAreFreed)
{
    // Every frame makes 5000 objects that each keep themselves in a member (o.self = o) and
    // keeps only the last in `o`. Reference counts alone would never free the others.
    ActionBuilder step;
    step.push({"i", 0}).op(op::setVariable);
    step.label("top").push({"o", 0, "Object"}).op(op::newObject).op(op::setVariable);
    step.push({"o"}).op(op::getVariable).push({"self", "o"}).op(op::getVariable);
    step.op(op::setMember).increment("i");
    step.push({"i"}).op(op::getVariable).push({5000}).op(op::less).branchIf("top");
    const auto m = parse(movie(
        {doAction(step.code()), showFrame(), doAction(actGotoFrame(0) + actPlay()), showFrame()}));
    ASSERT_TRUE(m);
    std::weak_ptr<ScriptObject> early, last;
    {
        SwfPlayer player(m, false);
        beginWithoutTimeLimit(player);
        player.advance();
        early = rootVariable(player, "o").object;
        ASSERT_FALSE(early.expired());
        for (int i = 0; i < 8; ++i)
            player.advance();
        EXPECT_TRUE(early.expired())
            << "a cycle no script reaches stayed alive while the movie played";
        last = rootVariable(player, "o").object;
        ASSERT_FALSE(last.expired());
        EXPECT_EQ(last.lock()->properties.value(QStringLiteral("self")).object, last.lock());
    }
    EXPECT_TRUE(last.expired()) << "a cycle outlived its movie";
}

TEST(SwfScriptLimits, ACompareFunctionThatContradictsItselfSortsSafely)
{
    // function () { if (c) return -1; c = 1; return 1; }: "not before" the first time it is
    // asked, "before" ever after, whatever it compares.
    ActionBuilder body;
    body.push({"c"}).op(op::getVariable).branchIf("again");
    body.push({"c", 1}).op(op::setVariable).push({1}).op(0x3E);
    body.label("again").push({-1}).op(0x3E);
    const QByteArray bodyCode = body.code();
    QByteArray define("\0\0\0", 3); // no name, no parameters
    define += char(bodyCode.size() & 0xff);
    define += char(bodyCode.size() >> 8);

    // a = [39, ..., 0]; a.sort(f)
    ActionBuilder a;
    QVariantList items{"a"};
    for (int i = 0; i < 40; ++i)
        items.append(i);
    items.append(40);
    a.push(items).op(0x42).op(op::setVariable);
    a.op(0x9B, define);
    const QByteArray code = a.code() + bodyCode + [] {
        ActionBuilder call;
        call.push({1, "a"}).op(op::getVariable).push({"sort"}).op(op::callMethod).op(op::pop);
        return call.code();
    }();
    SwfPlayer player(parse(movie({doAction(code), showFrame()})));
    const Avm1Value sorted = rootVariable(player, "a");
    ASSERT_TRUE(sorted.isObject() && sorted.object->isArray);
    // Whatever order it gives, the sort keeps every element once.
    QList<int> seen;
    for (const Avm1Value &v : sorted.object->elements)
        seen.append(v.toInt());
    std::sort(seen.begin(), seen.end());
    QList<int> all;
    for (int i = 0; i < 40; ++i)
        all.append(i);
    EXPECT_EQ(seen, all);
}

// A movie asks for another to play in one of its clips: only a file inside its own folder
// arrives (from the next frame, its scripts running), never one outside it or by full path.
TEST(SwfScriptLimits, AClipPlaysOnlyAMovieFromTheMoviesOwnFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("lesson"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ActionBuilder child;
    child.push({"child plays"}).op(0x26);
    const QByteArray childMovie = movie({doAction(child.code()), showFrame()});
    for (const QString &path :
         {folder + QStringLiteral("/child.swf"), dir.filePath(QStringLiteral("outside.swf"))}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(childMovie);
    }
    const struct {
        QString url;
        bool arrives;
    } cases[] = {{QStringLiteral("child.swf"), true},
                 {QStringLiteral("child.swf?lesson=2"), true},
                 {QStringLiteral("../outside.swf"), false},
                 {folder + QStringLiteral("/child.swf"), false},
                 {QStringLiteral("missing.swf"), false}};
    for (const auto &c : cases) {
        // createEmptyMovieClip("c", 1); c.loadMovie(url)
        ActionBuilder a;
        a.push({1, "c", 2, "this"}).op(op::getVariable).push({"createEmptyMovieClip"});
        a.op(op::callMethod).op(op::pop);
        a.push({c.url, 1, "c"}).op(op::getVariable).push({"loadMovie"}).op(op::callMethod);
        a.op(op::pop);
        SwfPlayer player(parse(movie({doAction(a.code()), showFrame(), showFrame()})), false);
        player.setMovieFolder(folder);
        QStringList traces;
        player.onTrace = [&](const QString &line) { traces.append(line); };
        player.begin();
        EXPECT_TRUE(traces.isEmpty()) << qPrintable(c.url);
        player.advance();
        player.advance();
        EXPECT_EQ(traces, c.arrives ? QStringList{QStringLiteral("child plays")} : QStringList())
            << qPrintable(c.url);
    }
}

// Scripts number depths from -16384; depths at the ends of the 32-bit range keep their numbers
// through making a clip, finding it, asking its depth and the next free one, and swapping.
TEST(SwfScriptLimits, DepthsAtTheEndsOfTheIntegerRangeKeepTheirNumbers)
{
    constexpr int highest = std::numeric_limits<int>::max();
    for (const int depth : {highest, highest - 16383, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(depth);
        auto callOnThis = [](ActionBuilder &a, const char *method) -> ActionBuilder & {
            return a.push({"this"}).op(op::getVariable).push({method}).op(op::callMethod);
        };
        ActionBuilder a;
        // createEmptyMovieClip("c", depth); d = c.getDepth(); n = getNextHighestDepth();
        // i = getInstanceAtDepth(depth)._name; c.swapDepths(highest); e = c.getDepth()
        a.push({depth, "c", 2});
        callOnThis(a, "createEmptyMovieClip").op(op::pop);
        a.push({"d"});
        callOnS(a, "c", "getDepth").op(op::setVariable);
        a.push({"n", 0});
        callOnThis(a, "getNextHighestDepth").op(op::setVariable);
        a.push({"i", depth, 1});
        callOnThis(a, "getInstanceAtDepth").push({"_name"}).op(op::getMember).op(op::setVariable);
        a.push({highest, 1, "c"}).op(op::getVariable).push({"swapDepths"}).op(op::callMethod);
        a.op(op::pop).push({"e"});
        callOnS(a, "c", "getDepth").op(op::setVariable);
        SwfPlayer player(parse(movie({doAction(a.code()), showFrame()})));
        EXPECT_EQ(rootVariable(player, "d").number, depth);
        EXPECT_EQ(rootVariable(player, "n").number, std::max<double>(0, double(depth) + 1));
        EXPECT_EQ(rootVariable(player, "i").string, QStringLiteral("c"));
        EXPECT_EQ(rootVariable(player, "e").number, highest);
    }
}

// substring(s, index, count) of the oldest scripts counts from 1; an index at the bottom of the
// integer range starts at the beginning.
TEST(SwfScriptLimits, SubstringFromTheLowestIndexStartsAtTheBeginning)
{
    ActionBuilder a;
    a.push({"r", "abc", std::numeric_limits<int>::min(), 2}).op(op::substring).op(op::setVariable);
    SwfPlayer player(parse(movie({doAction(a.code()), showFrame()})));
    EXPECT_EQ(rootVariable(player, "r").string, QStringLiteral("ab"));
}
