// Plays a dense generated movie (hundreds of gradient shapes, a sprite hierarchy, morphs) at
// 1024x768 and reports frames per second. Run: taskset -c 0 build/bin/bench_swf [frames]
#include "swf/shapebuilder.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <ctime>

using namespace velunar::swf;

namespace {

std::vector<Edge> starEdges(int points, int outer, int inner)
{
    std::vector<Edge> edges;
    QPoint prev(outer, 0);
    for (int i = 1; i <= points * 2; ++i) {
        const double a = M_PI * i / points;
        const int r = (i % 2) ? inner : outer;
        const QPoint next(int(std::lround(r * std::cos(a))), int(std::lround(r * std::sin(a))));
        // The last edge closes on the start point.
        const QPoint to = i == points * 2 ? QPoint(outer, 0) : next;
        Edge e;
        e.from = prev;
        e.to = to;
        e.curve = i % 3 == 0;
        const double ca = M_PI * (i - 0.5) / points;
        e.control = e.curve ? QPoint(int(r * 1.2 * std::cos(ca)), int(r * 1.2 * std::sin(ca)))
                            : QPoint((prev.x() + to.x()) / 2, (prev.y() + to.y()) / 2);
        edges.push_back(e);
        prev = to;
    }
    return edges;
}

FillStyle gradientFill(int k)
{
    FillStyle f;
    f.type = k % 3 == 0 ? FillStyle::Linear : k % 3 == 1 ? FillStyle::Radial : FillStyle::Solid;
    f.color = QColor::fromHsv((k * 37) % 360, 200, 230, 220);
    f.matrix.a = f.matrix.d = 0.1;
    f.gradient.records = {{0, QColor::fromHsv((k * 53) % 360, 255, 255)},
                          {128, QColor(255, 255, 255, 200)},
                          {255, QColor::fromHsv((k * 91) % 360, 255, 120)}};
    f.gradient.spread = k % 2;
    return f;
}

std::shared_ptr<ShapeCharacter> star(quint16 id, int k)
{
    auto s = std::make_shared<ShapeCharacter>();
    s->id = id;
    ShapeLayer layer;
    layer.fills.push_back(gradientFill(k));
    LineStyle line;
    line.width = 40;
    line.color = QColor(20, 20, 20);
    layer.lines.push_back(line);
    ShapePath p;
    p.fill1 = 1;
    p.line = qEnvironmentVariableIsSet("BENCH_NO_STROKES") ? 0 : 1;
    p.edges = starEdges(5 + k % 4, 1200, 500);
    layer.paths.push_back(p);
    s->data.layers.push_back(layer);
    s->bounds = QRectF(-1500, -1500, 3000, 3000);
    s->built = ShapeBuilder::build(s->data);
    return s;
}

FrameCommand place(int depth, quint16 id, double x, double y, double scale, double angle)
{
    FrameCommand c;
    c.depth = depth;
    c.characterId = id;
    c.move = id == 0;
    c.hasMatrix = true;
    c.matrix.a = scale * std::cos(angle);
    c.matrix.b = scale * std::sin(angle);
    c.matrix.c = -scale * std::sin(angle);
    c.matrix.d = scale * std::cos(angle);
    c.matrix.tx = x;
    c.matrix.ty = y;
    return c;
}

std::shared_ptr<Movie> denseMovie(int frames)
{
    auto m = std::make_shared<Movie>();
    m->version = 8;
    m->frameRect = QRectF(0, 0, 1024 * 20, 768 * 20);
    m->frameRate = 60;
    const int shapeCount = 40;
    for (int i = 0; i < shapeCount; ++i)
        m->characters.insert(quint16(1 + i), star(quint16(1 + i), i));
    // Morph: a star that grows and turns from one colour to another.
    auto morph = std::make_shared<MorphShapeCharacter>();
    morph->id = 100;
    MorphFillStyle mf;
    mf.start = gradientFill(0);
    mf.end = gradientFill(5);
    morph->fills.push_back(mf);
    ShapePath mp;
    mp.fill1 = 1;
    mp.edges = starEdges(6, 800, 300);
    morph->startShape.layers.emplace_back().paths.push_back(mp);
    morph->endEdges = starEdges(6, 1600, 900);
    morph->startBounds = QRectF(-1000, -1000, 2000, 2000);
    morph->endBounds = QRectF(-2000, -2000, 4000, 4000);
    morph->valid = true;
    m->characters.insert(100, morph);
    // Sprite 200: ten shapes turning around its centre over 24 frames.
    auto leaf = std::make_shared<SpriteCharacter>();
    leaf->id = 200;
    for (int f = 0; f < 24; ++f) {
        std::vector<FrameCommand> frame;
        for (int i = 0; i < 10; ++i) {
            const double a = 2 * M_PI * (i / 10.0 + f / 24.0);
            frame.push_back(place(i + 1, f == 0 ? quint16(1 + i) : 0, 2500 * std::cos(a),
                                  2500 * std::sin(a), 0.5, a));
        }
        leaf->timeline.frames.push_back(frame);
    }
    leaf->timeline.frameCount = 24;
    m->characters.insert(200, leaf);
    // Sprite 201: five of sprite 200.
    auto branch = std::make_shared<SpriteCharacter>();
    branch->id = 201;
    std::vector<FrameCommand> bframe;
    for (int i = 0; i < 5; ++i)
        bframe.push_back(place(i + 1, 200, (i - 2) * 4000, (i % 2) * 3000, 0.6, i * 0.3));
    branch->timeline.frames.push_back(bframe);
    m->characters.insert(201, branch);
    // Main timeline: 300 shapes drifting, 3 branches, 20 morphs.
    for (int f = 0; f < frames; ++f) {
        std::vector<FrameCommand> frame;
        for (int i = 0; i < 300; ++i) {
            const double x = std::fmod(i * 977.0 + f * 40.0, 1024 * 20);
            const double y = std::fmod(i * 613.0 + f * 25.0, 768 * 20);
            frame.push_back(
                place(i + 1, f == 0 ? quint16(1 + i % shapeCount) : 0, x, y, 0.4, f * 0.05 + i));
        }
        for (int i = 0; i < 3; ++i)
            frame.push_back(
                place(400 + i, f == 0 ? 201 : 0, 4000 + i * 6000, 7000 + i * 2000, 1.0, f * 0.02));
        for (int i = 0; i < 20; ++i) {
            FrameCommand c =
                place(500 + i, f == 0 ? 100 : 0, 1000 + i * 1000, 13000 - (i % 4) * 800, 0.8, 0);
            c.ratio = (f * 1093 + i * 3000) % 65536;
            frame.push_back(c);
        }
        m->timeline.frames.push_back(frame);
    }
    m->timeline.frameCount = frames;
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's raster engine may still hand fills to its own thread pool without an application
    // object; the CPU time below counts every thread, and `taskset -c 0` keeps them on one core.
    Q_UNUSED(argc);
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : 600;
    auto movie = denseMovie(120);
    SwfPlayer player(movie);
    SwfRenderer renderer;
    QImage image(1024, 768, QImage::Format_ARGB32_Premultiplied);
    // Warm-up: fills the morph cache for the first loop as real playback would.
    for (int i = 0; i < 10; ++i) {
        player.advance();
        renderer.renderImage(player, image.size());
    }
    QElapsedTimer timer;
    timer.start();
    timespec cpuStart{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
    for (int i = 0; i < frames; ++i) {
        player.advance();
        QPainter p(&image);
        renderer.render(p, player, QRectF(0, 0, 1024, 768));
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    timespec cpuEnd{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuEnd);
    // CPU time of the whole process (all threads): the figure that does not depend on what
    // else the machine is doing.
    const double cpu =
        double(cpuEnd.tv_sec - cpuStart.tv_sec) + (cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e9;
    std::printf("frames: %d\nwall seconds: %.3f (%.1f fps)\ncpu seconds: %.3f (%.1f fps)\n"
                "objects per frame: ~%d\n",
                frames, seconds, frames / seconds, cpu, frames / cpu, 300 + 3 * 5 * 10 + 20);
    return 0;
}
