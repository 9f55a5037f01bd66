// Plays a lesson-like movie at 1024x768: a dozen buttons and titles with drop shadows, glows
// and bevels drifting over a gradient background, and reports frames per second.
// Run: taskset -c 0 build/bin/bench_swffilters [frames] [--changing]
// With --changing, the filtered clips also turn inside themselves every frame, so no layer can
// be kept from one frame to the next.
#include "swf/shapebuilder.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace velunar::swf;

namespace {

// Builds a w by h box with rounded corners and a linear gradient from top to bottom. The
// gradient's a and d are zero and b and c carry h/32768 and -w/32768, which sizes the gradient
// square to the box; tx and ty move its centre to the box's centre.
std::shared_ptr<ShapeCharacter> roundedBox(quint16 id, const QColor &top, const QColor &bottom,
                                           int w, int h)
{
    auto s = std::make_shared<ShapeCharacter>();
    s->id = id;
    ShapeLayer layer;
    FillStyle f;
    f.type = FillStyle::Linear;
    f.matrix.a = 0;
    f.matrix.b = h / 32768.0;
    f.matrix.c = -w / 32768.0;
    f.matrix.d = 0;
    f.matrix.tx = w / 2.0;
    f.matrix.ty = h / 2.0;
    f.gradient.records = {{0, top}, {255, bottom}};
    layer.fills.push_back(f);
    ShapePath p;
    p.fill1 = 1;
    // The corner radius is a quarter of the shorter side: a 3000 by 1400 box gets r = 350.
    const int r = std::min(w, h) / 4;
    // A straight edge still gets a control point, set to its midpoint, so the control point lies
    // on the line.
    auto edge = [](QPoint a, QPoint b, bool curve = false, QPoint c = {}) {
        Edge e;
        e.from = a;
        e.to = b;
        e.curve = curve;
        e.control = curve ? c : (a + b) / 2;
        return e;
    };
    // Eight edges go round the box from the end of the top-left corner. Each corner is a curve
    // whose control point is the box's own corner. The last edge ends at (r, 0), where the first
    // edge starts, which closes the outline.
    p.edges = {edge({r, 0}, {w - r, 0}), edge({w - r, 0}, {w, r}, true, {w, 0}),
               edge({w, r}, {w, h - r}), edge({w, h - r}, {w - r, h}, true, {w, h}),
               edge({w - r, h}, {r, h}), edge({r, h}, {0, h - r}, true, {0, h}),
               edge({0, h - r}, {0, r}), edge({0, r}, {r, 0}, true, {0, 0})};
    layer.paths.push_back(p);
    s->data.layers.push_back(layer);
    s->bounds = QRectF(0, 0, w, h);
    // The shape is built once from the finished data, so the layer has to be pushed before this
    // call.
    s->built = ShapeBuilder::build(s->data);
    return s;
}

// Places character id at depth, or moves what is already there when id is 0. The matrix is a
// rotation by angle with no scale, followed by a move to (x, y).
FrameCommand place(int depth, quint16 id, double x, double y, double angle = 0)
{
    FrameCommand c;
    c.depth = depth;
    c.characterId = id;
    c.move = id == 0;
    c.hasMatrix = true;
    c.matrix.a = c.matrix.d = std::cos(angle);
    c.matrix.b = std::sin(angle);
    c.matrix.c = -std::sin(angle);
    c.matrix.tx = x;
    c.matrix.ty = y;
    return c;
}

// Picks one of three filter lists from k % 3, so the twelve clips get four of each. Every list
// ends with the drop shadow: the shadow alone, the glow then the shadow, or the bevel then the
// shadow.
std::vector<Filter> lessonFilters(int k)
{
    Filter shadow;
    shadow.type = Filter::DropShadow;
    shadow.color = QColor(0, 0, 0, 160);
    shadow.blurX = shadow.blurY = 8;
    shadow.angle = M_PI / 4;
    shadow.distance = 5;
    shadow.passes = 2;
    Filter glow;
    glow.type = Filter::Glow;
    glow.color = QColor(255, 230, 80);
    glow.blurX = glow.blurY = 10;
    glow.passes = 2;
    Filter bevel;
    bevel.type = Filter::Bevel;
    bevel.blurX = bevel.blurY = 4;
    bevel.distance = 3;
    bevel.angle = M_PI / 4;
    bevel.inner = true;
    bevel.color = QColor(0, 0, 0, 120);
    if (k % 3 == 0)
        return {shadow};
    if (k % 3 == 1)
        return {glow, shadow};
    return {bevel, shadow};
}

std::shared_ptr<Movie> lessonMovie(int frames, bool changing)
{
    auto m = std::make_shared<Movie>();
    m->version = 8;
    m->frameRect = QRectF(0, 0, 1024 * 20, 768 * 20);
    m->frameRate = 30;
    m->characters.insert(
        1, roundedBox(1, QColor(40, 90, 160), QColor(200, 230, 255), 1024 * 20, 768 * 20));
    for (int i = 0; i < 4; ++i)
        m->characters.insert(quint16(2 + i),
                             roundedBox(quint16(2 + i), QColor::fromHsv(i * 80, 160, 250),
                                        QColor::fromHsv(i * 80, 255, 160), 3000, 1400));
    // Sprite 20 + k: a button face and its label bar; with `changing`, the bar turns.
    for (int k = 0; k < 12; ++k) {
        auto clip = std::make_shared<SpriteCharacter>();
        clip->id = quint16(20 + k);
        // A clip has 24 frames with --changing and one frame without it. Its contents are placed
        // in frame 0 and only moved after that.
        for (int f = 0; f < (changing ? 24 : 1); ++f) {
            std::vector<FrameCommand> frame;
            frame.push_back(place(1, f == 0 ? quint16(2 + k % 4) : 0, 0, 0));
            frame.push_back(place(2, f == 0 ? quint16(2 + (k + 1) % 4) : 0, 600, 300,
                                  changing ? f * 2 * M_PI / 24 : 0));
            clip->timeline.frames.push_back(frame);
        }
        clip->timeline.frameCount = int(clip->timeline.frames.size());
        m->characters.insert(clip->id, clip);
    }
    for (int f = 0; f < frames; ++f) {
        std::vector<FrameCommand> frame;
        // The background is placed once, at depth 1, below the clips at depths 10 to 21.
        if (f == 0)
            frame.push_back(place(1, 1, 0, 0));
        for (int k = 0; k < 12; ++k) {
            // Buttons drift by whole pixels; titles stay.
            const double x = 1000 + (k % 4) * 4800 + (k < 6 ? (f % 100) * 20 : 0);
            const double y = 1000 + (k / 4) * 4600;
            FrameCommand c = place(10 + k, f == 0 ? quint16(20 + k) : 0, x, y);
            // Filters ride only on the placing command in frame 0; later frames just move the
            // clip.
            if (f == 0) {
                c.hasFilters = true;
                c.filters = lessonFilters(k);
            }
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
    int frames = 300;
    bool changing = false;
    // Any argument other than --changing is read as the frame count, and the last one counts. A
    // non-number gives atoi 0, which std::max raises to 1.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--changing") == 0)
            changing = true;
        else
            frames = std::max(1, atoi(argv[i]));
    }
    // The movie holds 120 frames whatever number of frames is measured.
    auto movie = lessonMovie(120, changing);
    SwfPlayer player(movie);
    SwfRenderer renderer;
    QImage image(1024, 768, QImage::Format_ARGB32_Premultiplied);
    // Five frames are drawn before timing starts, and the last of them is saved so it can be
    // checked by eye.
    for (int i = 0; i < 5; ++i) {
        player.advance();
        QPainter p(&image);
        renderer.render(p, player, QRectF(0, 0, 1024, 768));
    }
    image.save(QStringLiteral("/tmp/bench_swffilters.png"));
    int cut = 0;
    timespec cpuStart{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
    for (int i = 0; i < frames; ++i) {
        player.advance();
        QPainter p(&image);
        renderer.render(p, player, QRectF(0, 0, 1024, 768));
        // Adds one for each frame the renderer reports as cut short.
        cut += renderer.lastFrameCut();
    }
    timespec cpuEnd{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuEnd);
    // The nanosecond difference may be negative; it is added to the whole seconds as a double, so
    // the total still comes out right.
    const double cpu =
        double(cpuEnd.tv_sec - cpuStart.tv_sec) + (cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e9;
    std::printf("frames: %d%s\ncpu seconds: %.3f (%.1f fps)\nframes cut short: %d\n", frames,
                changing ? " (filtered clips change every frame)" : "", cpu, frames / cpu, cut);
    return 0;
}
