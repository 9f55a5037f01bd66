// The renderer makes the coverage of unclipped fills on images itself; through a clipped painter
// QPainter makes it. Outlines with holes, overlaps, curves and parts far off the picture must come
// out the same both ways.
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace velunar::swf;

namespace {

std::shared_ptr<ShapeCharacter> shape(quint16 id, const QPainterPath &path, const FillStyle &style)
{
    auto s = std::make_shared<ShapeCharacter>();
    s->id = id;
    s->bounds = path.controlPointRect();
    auto built = std::make_shared<BuiltShape>();
    built->layers.emplace_back().fills.push_back({path, style, {}});
    built->outline = path;
    s->built = built;
    return s;
}

FillStyle solid(const QColor &c)
{
    FillStyle f;
    f.color = c;
    return f;
}

// Outlines in twips on a 100x80 pixel stage, one per depth.
std::shared_ptr<Movie> outlineMovie(double angle)
{
    auto m = std::make_shared<Movie>();
    m->version = 8;
    m->frameRect = QRectF(0, 0, 2000, 1600);
    std::vector<QPainterPath> paths;
    {
        // A square with a square hole and an ellipse across the hole's edge (even-odd).
        QPainterPath p;
        p.setFillRule(Qt::OddEvenFill);
        p.addRect(100, 100, 700, 700);
        p.addRect(300, 300, 300, 300);
        p.addEllipse(QPointF(600, 450), 180, 120);
        paths.push_back(p);
    }
    {
        // Two overlapping circles and a hole turning the other way (non-zero).
        QPainterPath p;
        p.setFillRule(Qt::WindingFill);
        p.addEllipse(QPointF(1200, 400), 300, 300);
        p.addEllipse(QPointF(1500, 500), 300, 250);
        p.moveTo(1250, 350);
        p.lineTo(1250, 550);
        p.lineTo(1450, 550);
        p.lineTo(1450, 350);
        p.closeSubpath();
        paths.push_back(p);
    }
    {
        // Curves reaching far beyond every side of the picture.
        QPainterPath p;
        p.moveTo(-30000, 1200);
        p.quadTo(1000, -40000, 40000, 1000);
        p.cubicTo(3000, 30000, 500, 1500, -30000, 1200);
        paths.push_back(p);
    }
    {
        // A thin sliver and a shape wholly off the picture.
        QPainterPath p;
        p.moveTo(100, 1500);
        p.lineTo(1900, 1450);
        p.lineTo(1900, 1458);
        p.closeSubpath();
        p.addRect(5000, 5000, 100, 100);
        paths.push_back(p);
    }
    const QColor colors[] = {QColor(200, 30, 30), QColor(20, 120, 220, 180),
                             QColor(30, 160, 60, 140), QColor(0, 0, 0)};
    std::vector<FrameCommand> frame;
    for (size_t i = 0; i < paths.size(); ++i) {
        FillStyle style = solid(colors[i]);
        if (i == 1) {
            style.type = FillStyle::Linear;
            style.matrix.a = style.matrix.d = 0.05;
            style.matrix.tx = 1350;
            style.gradient.records = {{0, QColor(255, 200, 0)}, {255, QColor(0, 0, 255)}};
        }
        m->characters.insert(quint16(i + 1), shape(quint16(i + 1), paths[i], style));
        FrameCommand c;
        c.depth = int(i + 1);
        c.characterId = quint16(i + 1);
        c.hasMatrix = true;
        // Turned about the stage's centre.
        const QTransform t = QTransform::fromTranslate(-1000, -800) * QTransform().rotate(angle) *
                             QTransform::fromTranslate(1000, 800);
        c.matrix.a = t.m11();
        c.matrix.b = t.m12();
        c.matrix.c = t.m21();
        c.matrix.d = t.m22();
        c.matrix.tx = t.dx();
        c.matrix.ty = t.dy();
        frame.push_back(c);
    }
    m->timeline.frames.push_back(frame);
    m->timeline.frameCount = 1;
    return m;
}

} // namespace

TEST(SwfCoverage, OwnCoverageMatchesThePaintersForHolesOverlapsAndFarCurves)
{
    // The raster engine puts outline points on a 1/64-pixel grid: edge pixels may differ by a
    // few steps. Where two edges of one fill cross inside a pixel, both sum the edges' signed
    // areas, which only approximates the coverage: those few pixels may differ more.
    constexpr int channelTolerance = 5, crossingTolerance = 32, crossingPixels = 16;
    for (double angle : {0.0, 17.0, 90.0, 203.5}) {
        SCOPED_TRACE(angle);
        SwfPlayer player(outlineMovie(angle));
        for (const QSize size : {QSize(100, 80), QSize(317, 250)}) {
            SwfRenderer renderer;
            const QImage own = renderer.renderImage(player, size);
            QImage general(size, QImage::Format_ARGB32_Premultiplied);
            {
                QPainter p(&general);
                p.setClipRect(QRect(QPoint(0, 0), size));
                renderer.render(p, player, QRectF(QPointF(0, 0), size));
            }
            int worst = 0, beyond = 0;
            QPoint where;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb a = own.pixel(x, y), b = general.pixel(x, y);
                    const int d =
                        std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
                    beyond += d > channelTolerance;
                    if (d > worst) {
                        worst = d;
                        where = QPoint(x, y);
                    }
                }
            EXPECT_LE(beyond, crossingPixels) << size.width() << "x" << size.height();
            EXPECT_LE(worst, crossingTolerance) << "at " << where.x() << "," << where.y() << " of "
                                                << size.width() << "x" << size.height();
        }
    }
}

// Strokes whose outline lies off the picture still show the part of their width that reaches in.
TEST(SwfCoverage, StrokesReachingInFromOffThePictureAreDrawn)
{
    auto m = std::make_shared<Movie>();
    m->version = 8;
    m->frameRect = QRectF(0, 0, 2000, 1600);
    auto s = std::make_shared<ShapeCharacter>();
    s->id = 1;
    auto built = std::make_shared<BuiltShape>();
    // 20 pixels wide: one line 6 pixels left of the picture, one 6 pixels below it.
    auto &layer = built->layers.emplace_back();
    for (const QLineF &line : {QLineF(-120, 200, -120, 1400), QLineF(200, 1720, 1800, 1720)}) {
        BuiltShape::Stroke stroke;
        stroke.path.moveTo(line.p1());
        stroke.path.lineTo(line.p2());
        stroke.style.width = 400;
        stroke.style.color = QColor(0, 0, 200);
        stroke.style.startCap = stroke.style.endCap = 1;
        layer.strokes.push_back(stroke);
    }
    s->built = built;
    s->bounds = QRectF(-400, 0, 2400, 2000);
    m->characters.insert(1, s);
    FrameCommand c;
    c.depth = 1;
    c.characterId = 1;
    m->timeline.frames.push_back({c});
    SwfPlayer player(m);
    SwfRenderer renderer;
    const QImage img = renderer.renderImage(player, QSize(100, 80));
    EXPECT_EQ(QColor(img.pixel(1, 40)), QColor(0, 0, 200));
    EXPECT_EQ(QColor(img.pixel(50, 78)), QColor(0, 0, 200));
    EXPECT_EQ(QColor(img.pixel(50, 40)), QColor(Qt::white));
}

// Shapes of absurd size, as a hostile or broken movie can hold, fill exactly the part of the
// picture they cover, drawn straight, through a layer (a blend mode) and under a mask; one lying
// far off the picture draws nothing.
TEST(SwfCoverage, ShapesOfAbsurdSizeCoverWhatTheyReach)
{
    constexpr double huge = 1e12;
    QPainterPath everywhere;
    everywhere.addRect(-huge, -huge, 2 * huge, 2 * huge);
    QPainterPath farAway;
    farAway.addRect(huge, huge, huge, huge);
    QPainterPath leftHalf; // a mask over the left half of the 100x80 picture, in twips
    leftHalf.addRect(-huge, -huge, huge + 1000, 2 * huge);
    struct Case {
        const char *name;
        QPainterPath path;
        bool layered, masked;
        QColor left, right;
    };
    const QColor red(200, 0, 0), white(Qt::white);
    const Case cases[] = {
        {"everywhere", everywhere, false, false, red, red},
        {"everywhere, in a layer", everywhere, true, false, red, red},
        {"everywhere, under a mask", everywhere, false, true, red, white},
        {"everywhere, in a layer under a mask", everywhere, true, true, red, white},
        {"far away", farAway, false, false, white, white},
        {"far away, in a layer under a mask", farAway, true, true, white, white},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto m = std::make_shared<Movie>();
        m->version = 8;
        m->frameRect = QRectF(0, 0, 2000, 1600);
        m->characters.insert(1, shape(1, leftHalf, solid(Qt::black)));
        m->characters.insert(2, shape(2, c.path, solid(red)));
        std::vector<FrameCommand> frame;
        if (c.masked) {
            FrameCommand mask;
            mask.depth = 1;
            mask.characterId = 1;
            mask.clipDepth = 3;
            frame.push_back(mask);
        }
        FrameCommand place;
        place.depth = 2;
        place.characterId = 2;
        if (c.layered) {
            place.hasBlendMode = true;
            place.blendMode = BlendMode::Multiply;
        }
        frame.push_back(place);
        m->timeline.frames.push_back(frame);
        SwfPlayer player(m);
        SwfRenderer renderer;
        const QImage img = renderer.renderImage(player, QSize(100, 80));
        EXPECT_EQ(QColor(img.pixel(10, 40)), c.left);
        EXPECT_EQ(QColor(img.pixel(90, 40)), c.right);
    }
}
