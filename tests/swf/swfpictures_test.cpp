// Filters, blend modes and off-screen layers: small movies whose pixels are worked out by hand,
// and the shared suite's movies that must keep looking as a Flash player draws them.
#include "actionbuilder_helper.h"
#include "swf/displayobject.h"
#include "swf/layerfilter.h"
#include "swf/swfparser.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"
#include "swfwriter_helper.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using namespace velunar::swf;
using namespace swftest;

namespace {

QRect px(int x, int y, int w, int h)
{
    return QRect(x * 20, y * 20, w * 20, h * 20);
}

QColor at(const QImage &img, int x, int y)
{
    return QColor::fromRgba(img.pixel(x, y));
}

::testing::AssertionResult near(const QImage &img, int x, int y, const QColor &want,
                                int tolerance = 3)
{
    const QColor got = at(img, x, y);
    if (std::abs(got.red() - want.red()) <= tolerance &&
        std::abs(got.green() - want.green()) <= tolerance &&
        std::abs(got.blue() - want.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel " << x << "," << y << " is " << got.name().toStdString() << " not "
           << want.name().toStdString();
}

// Filter records as a movie stores them.
class FilterBytes {
public:
    FilterBytes &u8(int v)
    {
        m_data.append(char(v));
        return *this;
    }
    FilterBytes &color(const QColor &c)
    {
        return u8(c.red()).u8(c.green()).u8(c.blue()).u8(c.alpha());
    }
    FilterBytes &fixed16(double v)
    {
        const qint32 n = qint32(std::lround(v * 65536));
        for (int i = 0; i < 4; ++i)
            u8((n >> (8 * i)) & 0xff);
        return *this;
    }
    FilterBytes &fixed8(double v)
    {
        const qint16 n = qint16(std::lround(v * 256));
        return u8(n & 0xff).u8((n >> 8) & 0xff);
    }
    FilterBytes &f32(float v)
    {
        quint32 n;
        std::memcpy(&n, &v, 4);
        for (int i = 0; i < 4; ++i)
            u8((n >> (8 * i)) & 0xff);
        return *this;
    }
    QByteArray data() const { return m_data; }

private:
    QByteArray m_data;
};

enum FilterFlag { Inner = 0x80, Knockout = 0x40, Composite = 0x20, OnTop = 0x10 };

QByteArray list(const QList<QByteArray> &filters)
{
    QByteArray out(1, char(filters.size()));
    for (const QByteArray &f : filters)
        out += f;
    return out;
}

QByteArray dropShadow(const QColor &c, double blur, double angle, double distance, int flags)
{
    return FilterBytes()
        .u8(0)
        .color(c)
        .fixed16(blur)
        .fixed16(blur)
        .fixed16(angle)
        .fixed16(distance)
        .fixed8(1)
        .u8(flags)
        .data();
}

QByteArray glow(const QColor &c, double blur, int flags)
{
    return FilterBytes().u8(2).color(c).fixed16(blur).fixed16(blur).fixed8(1).u8(flags).data();
}

QByteArray blur(double size, int passes)
{
    return FilterBytes().u8(1).fixed16(size).fixed16(size).u8(passes << 3).data();
}

QByteArray bevel(const QColor &light, const QColor &shadow, double blur, double distance, int flags)
{
    return FilterBytes()
        .u8(3)
        .color(light)
        .color(shadow)
        .fixed16(blur)
        .fixed16(blur)
        .fixed16(M_PI / 4)
        .fixed16(distance)
        .fixed8(1)
        .u8(flags)
        .data();
}

QByteArray colorMatrix(const QList<float> &m)
{
    FilterBytes b;
    b.u8(6);
    for (float v : m)
        b.f32(v);
    return b.data();
}

QByteArray convolution(int w, int h, const QList<float> &m, int flags)
{
    FilterBytes b;
    b.u8(5).u8(w).u8(h).f32(1).f32(0);
    for (float v : m)
        b.f32(v);
    return b.color(Qt::transparent).u8(flags).data();
}

// The first frame of a movie of 100 x 100 pixels; a null picture when it does not parse.
QImage firstFrame(const QList<QByteArray> &tags)
{
    auto m = parse(movie(tags));
    if (!m)
        return {};
    SwfPlayer player(m);
    SwfRenderer renderer;
    return renderer.renderImage(player, QSize(100, 100));
}

// A red square (20..60 pixels) placed with the given filters on a white stage of 100 x 100.
QImage filteredSquare(const QByteArray &filters)
{
    Place p(1, 1);
    p.filters = filters;
    return firstFrame({backgroundColor(Qt::white), solidRect(1, px(20, 20, 40, 40), Qt::red),
                       placeObject3(p), showFrame()});
}

} // namespace

TEST(SwfPictures, BlendModesMixTheLayerWithWhatLiesBeneath)
{
    // A square of (100, 150, 250) blended over one of (200, 100, 50).
    struct Case {
        const char *name;
        int mode;
        QColor want;
    };
    const Case cases[] = {
        {"normal", 1, QColor(100, 150, 250)},
        {"layer", 2, QColor(100, 150, 250)},
        {"multiply", 3, QColor(78, 59, 49)},
        {"screen", 4, QColor(222, 191, 251)},
        {"lighten", 5, QColor(200, 150, 250)},
        {"darken", 6, QColor(100, 100, 50)},
        {"difference", 7, QColor(100, 50, 200)},
        {"add", 8, QColor(255, 250, 255)},
        {"subtract", 9, QColor(100, 0, 0)},
        {"invert", 10, QColor(55, 155, 205)},
        {"overlay", 13, QColor(188, 118, 98)},
        {"hard light", 14, QColor(157, 127, 247)},
        {"unknown is normal", 200, QColor(100, 150, 250)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Place top(2, 2, false, 40 * 20, 0);
        top.blendMode = c.mode;
        auto m = parse(movie({backgroundColor(Qt::white),
                              solidRect(1, px(0, 0, 60, 100), QColor(200, 100, 50)),
                              solidRect(2, px(0, 0, 60, 100), QColor(100, 150, 250)),
                              placeObject2(Place(1, 1)), placeObject3(top), showFrame()}));
        ASSERT_TRUE(m);
        SwfPlayer player(m);
        SwfRenderer renderer;
        const QImage img = renderer.renderImage(player, QSize(100, 100));
        EXPECT_TRUE(near(img, 50, 50, c.want));               // over the lower square
        EXPECT_TRUE(near(img, 20, 50, QColor(200, 100, 50))); // the lower square alone
    }
}

TEST(SwfPictures, AlphaAndEraseActOnTheEnclosingLayerOnly)
{
    // A clip holds a red square (0..60) and, over part of it (40..100), a square of a quarter
    // alpha with the alpha or erase blend mode. The clip is a layer, or not.
    struct Case {
        const char *name;
        int childMode;
        int clipMode; // -1: none
        QColor overlap, childAlone;
    };
    const Case cases[] = {
        {"alpha in a layer", 11, 2, QColor(255, 191, 191), Qt::white},
        {"erase in a layer", 12, 2, QColor(255, 64, 64), Qt::white},
        // Without a layer to act on, the square shows nothing.
        {"alpha on the stage", 11, -1, Qt::red, Qt::white},
        {"erase on the stage", 12, -1, Qt::red, Qt::white},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Place child(2, 2, false, 40 * 20, 0);
        child.blendMode = c.childMode;
        Place clip(1, 10);
        clip.blendMode = c.clipMode;
        auto m =
            parse(movie({backgroundColor(Qt::white), solidRect(1, px(0, 0, 60, 100), Qt::red),
                         solidRect(2, px(0, 0, 60, 100), QColor(0, 0, 255, 64)),
                         sprite(10, {placeObject2(Place(1, 1)), placeObject3(child), showFrame()}),
                         placeObject3(clip), showFrame()}));
        ASSERT_TRUE(m);
        SwfPlayer player(m);
        SwfRenderer renderer;
        const QImage img = renderer.renderImage(player, QSize(100, 100));
        EXPECT_TRUE(near(img, 20, 50, Qt::red));
        EXPECT_TRUE(near(img, 50, 50, c.overlap));
        EXPECT_TRUE(near(img, 80, 50, c.childAlone));
    }
}

TEST(SwfPictures, DropShadowsReachBeyondTheObjectAndFollowTheirFlags)
{
    // A black shadow without blur, 10 pixels away at 45 degrees: it covers 27..67.
    struct Case {
        const char *name;
        int flags;
        QColor inside, nearTopLeftInside, shadowAlone;
    };
    const Case cases[] = {
        {"plain", Composite | 1, Qt::red, Qt::red, Qt::black},
        {"knockout", Knockout | Composite | 1, Qt::white, Qt::white, Qt::black},
        {"hide object", 1, Qt::black, Qt::white, Qt::black},
        // Inner: the shadow falls inside, along the top and left edges.
        {"inner", Inner | Composite | 1, Qt::red, Qt::black, Qt::white},
        {"inner knockout", Inner | Knockout | Composite | 1, Qt::white, Qt::black, Qt::white},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = filteredSquare(list({dropShadow(Qt::black, 0, M_PI / 4, 10, c.flags)}));
        ASSERT_FALSE(img.isNull());
        EXPECT_TRUE(near(img, 45, 45, c.inside));
        EXPECT_TRUE(near(img, 22, 22, c.nearTopLeftInside));
        EXPECT_TRUE(near(img, 65, 65, c.shadowAlone)); // beyond the object's own bounds
        EXPECT_TRUE(near(img, 10, 10, Qt::white));
    }
}

TEST(SwfPictures, BlursSpreadByQualityAndGlowsSurroundTheObject)
{
    // A 10-pixel blur spreads 5 pixels per pass.
    const QImage once = filteredSquare(list({blur(10, 1)}));
    const QImage thrice = filteredSquare(list({blur(10, 3)}));
    ASSERT_FALSE(once.isNull());
    EXPECT_TRUE(near(once, 40, 40, Qt::red));
    EXPECT_TRUE(near(once, 20, 40, QColor(255, 116, 116), 4)); // 6 of 11 pixels red
    EXPECT_TRUE(near(once, 13, 40, Qt::white));
    EXPECT_TRUE(near(thrice, 40, 40, Qt::red));
    EXPECT_LT(at(thrice, 13, 40).green(), 250); // the third pass reaches further
    EXPECT_TRUE(near(thrice, 3, 40, Qt::white));
    EXPECT_TRUE(near(filteredSquare(list({blur(10, 0)})), 19, 40, Qt::white)); // no passes

    const QImage glowing = filteredSquare(list({glow(Qt::blue, 8, Composite | 1)}));
    EXPECT_TRUE(near(glowing, 40, 40, Qt::red));
    EXPECT_TRUE(near(glowing, 61, 40, QColor(170, 170, 255), 4)); // 3 of 9 pixels
    EXPECT_TRUE(near(glowing, 80, 40, Qt::white));
    const QImage knocked = filteredSquare(list({glow(Qt::blue, 8, Knockout | Composite | 1)}));
    EXPECT_TRUE(near(knocked, 40, 40, Qt::white));
    EXPECT_TRUE(near(knocked, 61, 40, QColor(170, 170, 255), 4));
    // Inner glows colour the edge inside.
    const QImage inner = filteredSquare(list({glow(Qt::blue, 8, Inner | Composite | 1)}));
    EXPECT_TRUE(near(inner, 40, 40, Qt::red));
    EXPECT_TRUE(near(inner, 21, 40, QColor(170, 0, 85), 4)); // 3 of 9 pixels outside
    EXPECT_TRUE(near(inner, 18, 40, Qt::white));
}

TEST(SwfPictures, BevelsLightOneSideAndShadeTheOther)
{
    // Light from the top left: the top left edges turn white, the bottom right ones black.
    const QImage inner =
        filteredSquare(list({bevel(Qt::white, Qt::black, 4, 4, Inner | Composite | 1)}));
    ASSERT_FALSE(inner.isNull());
    EXPECT_TRUE(near(inner, 40, 40, Qt::red));
    EXPECT_GT(at(inner, 21, 40).green(), 100); // lit
    EXPECT_LT(at(inner, 58, 40).red(), 150);   // shaded
    EXPECT_TRUE(near(inner, 17, 40, Qt::white));
    EXPECT_TRUE(near(inner, 63, 40, Qt::white)); // an inner bevel stays on the object
    // An outer one lies around the object: shade beyond the bottom right edge.
    const QImage outer = filteredSquare(list({bevel(Qt::white, Qt::black, 4, 4, Composite | 1)}));
    EXPECT_TRUE(near(outer, 58, 40, Qt::red));
    EXPECT_LT(at(outer, 61, 40).green(), 150);
}

TEST(SwfPictures, ColourMatricesAndConvolutionsWorkOnEveryPixel)
{
    // Red and blue swap places.
    const QImage swapped = filteredSquare(
        list({colorMatrix({0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0})}));
    ASSERT_FALSE(swapped.isNull());
    EXPECT_TRUE(near(swapped, 40, 40, Qt::blue));
    EXPECT_TRUE(near(swapped, 10, 10, Qt::white));
    // Offsets are in colour steps: half the green added.
    const QImage offset = filteredSquare(
        list({colorMatrix({1, 0, 0, 0, 0, 0, 1, 0, 0, 128, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0})}));
    EXPECT_TRUE(near(offset, 40, 40, QColor(255, 128, 0)));
    // Weights far beyond any colour (a hostile movie's) saturate: red read as green turns the
    // square yellow.
    const QImage huge = filteredSquare(
        list({colorMatrix({1, 0, 0, 0, 0, 1e30f, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0})}));
    EXPECT_TRUE(near(huge, 40, 40, QColor(255, 255, 0)));
    // A matrix whose only weight is its left cell moves the picture one pixel right: each pixel
    // takes its left neighbour's colour.
    const QImage moved =
        filteredSquare(list({convolution(3, 3, {0, 0, 0, 1, 0, 0, 0, 0, 0}, 0x02)}));
    EXPECT_TRUE(near(moved, 60, 40, Qt::red));
    EXPECT_TRUE(near(moved, 20, 40, Qt::white));
    EXPECT_TRUE(near(moved, 40, 40, Qt::red));
}

TEST(SwfPictures, TextFieldsAndButtonsTakeFiltersToo)
{
    // A text field with a black border and a button of a red square, each with a blue shadow
    // 10 pixels to the right.
    Place field(1, 1);
    field.filters = list({dropShadow(Qt::blue, 0, 0, 10, Composite | 1)});
    Place button(2, 3, false, 0, 60 * 20);
    button.filters = field.filters;
    auto m = parse(movie({backgroundColor(Qt::white),
                          editText(1, px(10, 10, 40, 30), 0, 240, Qt::black, "", false, true),
                          solidRect(2, px(10, 0, 20, 20), Qt::red), button2(3, 2, 2, 2, 2, {}),
                          placeObject3(field), placeObject3(button), showFrame()}));
    ASSERT_TRUE(m);
    SwfPlayer player(m);
    SwfRenderer renderer;
    const QImage img = renderer.renderImage(player, QSize(100, 100));
    // A bordered field is opaque: its shadow shows beyond its right edge only.
    EXPECT_TRUE(near(img, 10, 25, Qt::black));
    EXPECT_TRUE(near(img, 20, 25, Qt::white));
    EXPECT_TRUE(near(img, 55, 25, Qt::blue));
    EXPECT_TRUE(near(img, 65, 25, Qt::white));
    EXPECT_TRUE(near(img, 20, 70, Qt::red));
    EXPECT_TRUE(near(img, 35, 70, Qt::blue));
    EXPECT_TRUE(near(img, 45, 70, Qt::white));
}

TEST(SwfPictures, HostileFiltersStayBounded)
{
    // Huge blurs, a convolution beyond any use and an unknown filter kind: the frame is drawn
    // and the object keeps its place.
    const QImage huge =
        filteredSquare(list({blur(1e6, 31), dropShadow(Qt::black, 1e6, 1, 1e9, 1)}));
    ASSERT_FALSE(huge.isNull());
    QList<float> big(20 * 20, 1.0f);
    const QImage wide = filteredSquare(list({convolution(20, 20, big, 0)}));
    EXPECT_TRUE(near(wide, 40, 40, Qt::red));
    const QImage unknown = filteredSquare(QByteArray(1, 1) + char(9) + QByteArray(40, 1));
    EXPECT_TRUE(near(unknown, 40, 40, Qt::red));
}

TEST(SwfPictures, SharedSuiteMoviesLookAsInFlash)
{
    const QDir suite(QStringLiteral(VELUNAR_SHARED "/swf-conformance/visual"));
    if (!suite.exists())
        GTEST_SKIP() << "the shared conformance suite is not beside the source tree";
    // The movies drawn as a Flash player draws them: at most 3% of the pixels off by more than
    // 12% in any channel. bench_swfvisual measures the whole folder.
    const char *matching[] = {
        "blend_modes-add",
        "blend_modes-alpha_no_layer",
        "blend_modes-darken",
        "blend_modes-difference",
        "blend_modes-erase_no_layer",
        "blend_modes-hardlight",
        "blend_modes-invert",
        "blend_modes-layer_alpha",
        "blend_modes-layer_erase",
        "blend_modes-lighten",
        "blend_modes-multiply",
        "blend_modes-overlay",
        "blend_modes-overlay_onto_stage",
        "blend_modes-screen",
        "blend_modes-subtract",
        "bmd_draw_with_msaa_issue_10579",
        "cache_as_bitmap-children_changed",
        "cache_as_bitmap-drawing_api",
        "cache_as_bitmap-scroll_rect",
        "cache_as_bitmap-scroll_rect_scaled",
        "drawing_api-cursor",
        "drawing_api-fills_and_lines",
        "edittext-edittext_background_basic_scale2",
        "edittext-edittext_border_basic_scale2",
        "edittext-edittext_border_filters",
        "edittext-edittext_negative_bounds",
        "simple_shapes-scroll_rect_mask",
        "filters-any_blur_scales_with_screen",
        "filters-bevel",
        "filters-bevel_full",
        "filters-bevel_inner",
        "filters-bevel_outer",
        "filters-blur_scales_with_screen",
        "filters-blur_size_grows",
        "filters-color_matrix",
        "filters-drop_shadow",
        "filters-drop_shadow_scales_with_screen",
        "filters-glow",
        "filters-glow_with_alpha_strength",
        "filters-glow_without_composite_source",
        "video-colorconversion-h263",
        "video-colorconversion-vp6",
        "video-deblocking",
        "video-vp6_alphaoffset",
        "video-vp6_dispsize",
    };
    for (const char *name : matching) {
        SCOPED_TRACE(name);
        const QDir dir(suite.filePath(QString::fromUtf8(name)));
        const QImage expected(dir.filePath(QStringLiteral("output.expected.png")));
        ASSERT_FALSE(expected.isNull());
        QFile file(dir.filePath(QStringLiteral("test.swf")));
        QFile toml(dir.filePath(QStringLiteral("test.toml")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(toml.open(QIODevice::ReadOnly));
        const auto frames =
            QRegularExpression(QStringLiteral("(?m)^num_(?:frames|ticks)\\s*=\\s*(\\d+)"))
                .match(QString::fromUtf8(toml.readAll()));
        const ConversionResult result = SwfParser::parse(file.readAll());
        ASSERT_TRUE(result.movie);
        SwfPlayer player(result.movie);
        for (int i = 1; i < (frames.hasMatch() ? frames.captured(1).toInt() : 1); ++i)
            player.advance();
        // A frame cut short by the drawing time limit on a busy machine is drawn again.
        SwfRenderer renderer;
        QImage drawn = renderer.renderImage(player, expected.size());
        for (int attempt = 0; attempt < 5 && renderer.lastFrameCut(); ++attempt)
            drawn = renderer.renderImage(player, expected.size());
        drawn = drawn.convertToFormat(QImage::Format_ARGB32);
        const QImage want = expected.convertToFormat(QImage::Format_ARGB32);
        qint64 off = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = want.pixel(x, y);
                if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))}) > 31)
                    ++off;
            }
        EXPECT_LE(double(off) / (double(want.width()) * want.height()), 0.03);
    }
}

namespace {

// A clip (depth 1) holding a red square at 0..40 and a blue one at 40..80 pixels.
std::shared_ptr<const Movie> twoSquareClip()
{
    return parse(
        movie({backgroundColor(Qt::white), solidRect(1, px(0, 0, 40, 40), Qt::red),
               solidRect(2, px(40, 0, 40, 40), Qt::blue),
               sprite(10, {placeObject2(Place(1, 1)), placeObject2(Place(2, 2)), showFrame()}),
               placeObject2(Place(1, 10, false, 10 * 20, 10 * 20)), showFrame()}));
}

} // namespace

TEST(SwfPictures, ScrollRectanglesShowPartOfAnObjectAtItsOrigin)
{
    auto m = twoSquareClip();
    ASSERT_TRUE(m);
    SwfPlayer player(m);
    DisplayObject &clip = *player.root().children.at(1);
    clip.scrollRect = QRectF(30 * 20, 0, 20 * 20, 20 * 20);
    SwfRenderer renderer;
    QImage img = renderer.renderImage(player, QSize(100, 100));
    EXPECT_TRUE(near(img, 15, 20, Qt::red));  // 30..40 of the clip
    EXPECT_TRUE(near(img, 25, 20, Qt::blue)); // 40..50
    EXPECT_TRUE(near(img, 35, 20, Qt::white));
    EXPECT_TRUE(near(img, 20, 35, Qt::white));
    // With a filter, the layer is cut by the window too.
    clip.filters.push_back(Filter{});
    img = renderer.renderImage(player, QSize(100, 100));
    EXPECT_TRUE(near(img, 15, 15, Qt::red));
    EXPECT_TRUE(near(img, 40, 15, Qt::white));
}

TEST(SwfPictures, ScriptsSetTheLookOfClips)
{
    // clip.scrollRect = new flash.geom.Rectangle(30, 0, 20, 20); clip.blendMode = "multiply";
    // clip.cacheAsBitmap = true; clip.filters = [new flash.filters.GlowFilter(0x00ff00, 0.5)];
    // then each is traced back.
    using B = QByteArray;
    ActionBuilder a;
    a.push({B("clip")}).op(op::getVariable);
    a.push({B("scrollRect"), 20, 20, 0, 30, 4, B("flash")}).op(op::getVariable);
    a.push({B("geom")}).op(op::getMember).push({B("Rectangle")}).op(0x53).op(op::setMember);
    a.push({B("clip")}).op(op::getVariable).push({B("blendMode"), B("multiply")});
    a.op(op::setMember);
    a.push({B("clip")})
        .op(op::getVariable)
        .op(0x96, B("\x00"
                    "cacheAsBitmap"
                    "\x00\x05\x01",
                    17));
    a.op(op::setMember);
    a.push({B("clip")}).op(op::getVariable).push({B("filters"), B("0.5"), 0x00ff00, 2});
    a.push({B("flash")}).op(op::getVariable).push({B("filters")}).op(op::getMember);
    a.push({B("GlowFilter")}).op(0x53).push({1}).op(0x42).op(op::setMember);
    for (const char *member : {"scrollRect", "blendMode", "cacheAsBitmap", "filters"}) {
        a.push({B("clip")}).op(op::getVariable).push({B(member)}).op(op::getMember);
        if (B(member) == "filters")
            a.push({0}).op(op::getMember).push({B("color")}).op(op::getMember);
        a.op(0x26); // trace
    }
    auto m = parse(
        movie({backgroundColor(Qt::white), solidRect(1, px(0, 0, 40, 40), Qt::red),
               solidRect(2, px(40, 0, 40, 40), Qt::blue),
               sprite(10, {placeObject2(Place(1, 1)), placeObject2(Place(2, 2)), showFrame()}),
               placeObject2(Place(1, 10, false, 10 * 20, 10 * 20, 1, 1, true, {}, {}, -1, "clip")),
               doAction(a.code()), showFrame()}));
    ASSERT_TRUE(m);
    SwfPlayer player(m, false);
    QStringList lines;
    player.onTrace = [&lines](const QString &line) { lines.append(line); };
    player.begin();
    EXPECT_EQ(lines,
              QStringList({QStringLiteral("(x=30, y=0, w=20, h=20)"), QStringLiteral("multiply"),
                           QStringLiteral("true"), QStringLiteral("65280")}));
    const DisplayObject &clip = *player.root().children.at(1);
    EXPECT_EQ(clip.scrollRect, QRectF(30 * 20, 0, 20 * 20, 20 * 20));
    EXPECT_EQ(clip.blendMode, BlendMode::Multiply);
    EXPECT_TRUE(clip.cacheAsBitmap);
    ASSERT_EQ(clip.filters.size(), 1u);
    EXPECT_EQ(clip.filters[0].type, int(Filter::Glow));
    EXPECT_EQ(clip.filters[0].color, QColor(0, 255, 0, 128));
    // The window shows 30..50 of the clip at the clip's place; multiplied onto white the
    // colours stay, and the window cuts the glow too.
    SwfRenderer renderer;
    const QImage img = renderer.renderImage(player, QSize(100, 100));
    EXPECT_TRUE(near(img, 15, 20, Qt::red));
    EXPECT_TRUE(near(img, 25, 20, Qt::blue));
    EXPECT_TRUE(near(img, 32, 20, Qt::white));
    EXPECT_TRUE(near(img, 60, 60, Qt::white));
}

TEST(SwfPictures, CachedLayersFollowEveryChangeOfTheirObject)
{
    // One renderer draws frame after frame of a clip kept as a bitmap, and of a filtered one:
    // each change must show, and a move by whole pixels must move the picture.
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered" : "cached");
        auto m = twoSquareClip();
        ASSERT_TRUE(m);
        SwfPlayer player(m);
        DisplayObject &clip = *player.root().children.at(1);
        if (filtered)
            clip.filters.push_back(Filter{}); // a 4-pixel blur
        else
            clip.cacheAsBitmap = true;
        SwfRenderer renderer;
        EXPECT_TRUE(near(renderer.renderImage(player, QSize(100, 100)), 30, 30, Qt::red));
        clip.children.at(1)->cxform.rm = 0; // the red square turns black
        EXPECT_TRUE(near(renderer.renderImage(player, QSize(100, 100)), 30, 30, Qt::black));
        clip.children.at(2)->matrix.ty = 40 * 20; // the blue one moves down
        QImage img = renderer.renderImage(player, QSize(100, 100));
        EXPECT_TRUE(near(img, 70, 30, Qt::white));
        EXPECT_TRUE(near(img, 70, 70, Qt::blue));
        clip.matrix.tx += 5 * 20; // the clip moves right by 5 pixels
        img = renderer.renderImage(player, QSize(100, 100));
        EXPECT_TRUE(near(img, 12, 30, Qt::white));
        EXPECT_TRUE(near(img, 20, 30, Qt::black));
        EXPECT_TRUE(near(img, 76, 70, Qt::blue));
    }
}

TEST(SwfPictures, MasksCutWithSmoothEdgesAndFieldsMaskByTheirGlyphs)
{
    // A mask from 20.5 to 40.5 pixels over a red square: the half-covered columns are half red.
    Place mask(1, 1);
    mask.clipDepth = 2;
    auto m =
        parse(movie({backgroundColor(Qt::white), solidRect(1, QRect(410, 0, 400, 2000), Qt::blue),
                     solidRect(2, px(0, 0, 100, 100), Qt::red), placeObject2(mask),
                     placeObject2(Place(2, 2)), showFrame()}));
    ASSERT_TRUE(m);
    SwfPlayer player(m);
    SwfRenderer renderer;
    QImage img = renderer.renderImage(player, QSize(100, 100));
    EXPECT_TRUE(near(img, 30, 50, Qt::red));
    EXPECT_TRUE(near(img, 20, 50, QColor(255, 128, 128), 12));
    EXPECT_TRUE(near(img, 40, 50, QColor(255, 128, 128), 12));
    EXPECT_TRUE(near(img, 10, 50, Qt::white));

    // A field of square glyphs (15.6 pixels, 4.4 apart, from 4 to 19.6 pixels down) masks a red
    // square: red in the glyphs, white between them.
    Place field(1, 1);
    field.clipDepth = 2;
    m = parse(movie({backgroundColor(Qt::white), squareFont(3, "Squares", "AB"),
                     editText(1, px(0, 0, 100, 30), 3, 400, Qt::black, "AB", true, false),
                     solidRect(2, px(0, 0, 100, 100), Qt::red), placeObject2(field),
                     placeObject2(Place(2, 2)), showFrame()}));
    ASSERT_TRUE(m);
    SwfPlayer fieldPlayer(m);
    img = renderer.renderImage(fieldPlayer, QSize(100, 100));
    EXPECT_TRUE(near(img, 10, 12, Qt::red));
    EXPECT_TRUE(near(img, 20, 12, Qt::white));
    EXPECT_TRUE(near(img, 30, 12, Qt::red));
    EXPECT_TRUE(near(img, 50, 12, Qt::white)); // beyond the text, inside the field's box
}

TEST(SwfPictures, ScriptSetMasksShowTheClipThroughTheMaskOnly)
{
    // Frame 1: content.setMask(m), a green square from 30 to 70 pixels across; frame 2:
    // content.setMask(null). The content is the red (10..50) and blue (50..90) squares.
    using B = QByteArray;
    const auto setMask = [](bool clear) {
        ActionBuilder a;
        if (clear)
            a.op(0x96, B("\x02", 1)); // null
        else
            a.push({B("m")}).op(op::getVariable);
        a.push({1, B("content")}).op(op::getVariable).push({B("setMask")});
        return a.op(op::callMethod).op(op::pop).code();
    };
    auto m = parse(movie(
        {backgroundColor(Qt::white), solidRect(1, px(0, 0, 40, 40), Qt::red),
         solidRect(2, px(40, 0, 40, 40), Qt::blue), solidRect(3, px(0, 0, 40, 40), Qt::green),
         sprite(10, {placeObject2(Place(1, 1)), placeObject2(Place(2, 2)), showFrame()}),
         sprite(11, {placeObject2(Place(1, 3)), showFrame()}),
         placeObject2(Place(1, 10, false, 10 * 20, 10 * 20, 1, 1, true, {}, {}, -1, "content")),
         placeObject2(Place(2, 11, false, 30 * 20, 0, 1, 1, true, {}, {}, -1, "m")),
         doAction(setMask(false)), showFrame(), doAction(setMask(true)), showFrame()}));
    ASSERT_TRUE(m);
    SwfPlayer player(m);
    SwfRenderer renderer;
    QImage img = renderer.renderImage(player, QSize(100, 100));
    EXPECT_TRUE(near(img, 20, 20, Qt::white)); // content outside the mask
    EXPECT_TRUE(near(img, 40, 20, Qt::red));
    EXPECT_TRUE(near(img, 60, 20, Qt::blue));
    EXPECT_TRUE(near(img, 80, 20, Qt::white));
    EXPECT_TRUE(near(img, 50, 5, Qt::white)); // the mask itself is not drawn
    player.advance();
    img = renderer.renderImage(player, QSize(100, 100));
    EXPECT_TRUE(near(img, 20, 20, Qt::red));
    EXPECT_TRUE(near(img, 80, 20, Qt::blue));
    EXPECT_TRUE(near(img, 50, 5, Qt::green));
}

namespace {

// clip.NAME(args...), the result dropped.
void callOn(ActionBuilder &a, const QByteArray &clip, const QByteArray &name, QVariantList args)
{
    std::reverse(args.begin(), args.end());
    args << int(args.size()) << clip;
    a.push(args).op(op::getVariable).push({name}).op(op::callMethod).op(op::pop);
}

// The 100-pixel square outline drawn into clip `g`.
void squareOutline(ActionBuilder &a)
{
    callOn(a, "g", "moveTo", {0, 0});
    for (const QPoint p : {QPoint(100, 0), QPoint(100, 100), QPoint(0, 100), QPoint(0, 0)})
        callOn(a, "g", "lineTo", {p.x(), p.y()});
    callOn(a, "g", "endFill", {});
}

QImage drawnByScript(const ActionBuilder &a)
{
    return firstFrame({backgroundColor(Qt::white), doAction(a.code()), showFrame()});
}

} // namespace

TEST(SwfPictures, ScriptsFillWithGradientsPlacedByTheirMatrix)
{
    // createEmptyMovieClip("g", 1) called by its bare name, then g.beginGradientFill("linear",
    // [red, blue], [100, 100], [0, 255], matrix) over the whole square, the matrix made three
    // ways; a turned one runs from top to bottom.
    using B = QByteArray;
    const struct {
        const char *how;
        std::function<void(ActionBuilder &)> matrix;
        bool turned;
    } cases[] = {
        {"box object",
         [](ActionBuilder &a) {
             a.push({B("matrixType"), B("box"), B("x"), 0, B("y"), 0, B("w"), 100, B("h"), 100,
                     B("r"), 0, 6})
                 .op(0x43);
         },
         false},
        {"turned box object",
         [](ActionBuilder &a) {
             a.push({B("matrixType"), B("box"), B("x"), 0, B("y"), 0, B("w"), 100, B("h"), 100,
                     B("r"), B("1.5707963"), 6})
                 .op(0x43);
         },
         true},
        {"gradient box of a Matrix",
         [](ActionBuilder &a) {
             a.push({B("m"), 0, B("flash")}).op(op::getVariable).push({B("geom")});
             a.op(op::getMember).push({B("Matrix")}).op(0x53).op(op::setVariable);
             callOn(a, "m", "createGradientBox", {100, 100, 0, 0, 0});
             a.push({B("m")}).op(op::getVariable);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        ActionBuilder a;
        a.push({1, B("g"), 2, B("createEmptyMovieClip")}).op(op::callFunction).op(op::pop);
        c.matrix(a);
        a.push({255, 0, 2}).op(0x42).push({100, 100, 2}).op(0x42);
        a.push({0x0000ff, 0xff0000, 2}).op(0x42).push({B("linear"), 5, B("g")});
        a.op(op::getVariable).push({B("beginGradientFill")}).op(op::callMethod).op(op::pop);
        squareOutline(a);
        const QImage img = drawnByScript(a);
        ASSERT_FALSE(img.isNull());
        const auto along = [&](int p) { return c.turned ? at(img, 50, p) : at(img, p, 50); };
        EXPECT_GT(along(3).red(), 230);
        EXPECT_LT(along(3).blue(), 25);
        EXPECT_NEAR(along(50).red(), 128, 12);
        EXPECT_NEAR(along(50).blue(), 128, 12);
        EXPECT_GT(along(96).blue(), 230);
    }
}

TEST(SwfPictures, ScriptFillsCloseWithALineAndLinesKeepTheirCaps)
{
    // lineStyle(6, black); beginFill(green); a right triangle whose long side is never drawn:
    // closing the fill, at endFill or when the frame shows it open, draws that side too.
    using B = QByteArray;
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "endFill" : "left open");
        ActionBuilder a;
        a.push({1, B("g"), 2, B("createEmptyMovieClip")}).op(op::callFunction).op(op::pop);
        callOn(a, "g", "lineStyle", {6, 0, 100});
        callOn(a, "g", "beginFill", {0x00ff00});
        callOn(a, "g", "moveTo", {10, 10});
        callOn(a, "g", "lineTo", {90, 10});
        callOn(a, "g", "lineTo", {90, 90});
        if (ended)
            callOn(a, "g", "endFill", {});
        const QImage img = drawnByScript(a);
        EXPECT_TRUE(near(img, 50, 50, Qt::black, 40));
        EXPECT_TRUE(near(img, 70, 30, Qt::green));
        EXPECT_TRUE(near(img, 30, 70, Qt::white));
    }
    // A 10-pixel line from 20 to 80 with caps "none" stops at its ends; round caps reach on.
    for (const char *caps : {"none", "round"}) {
        SCOPED_TRACE(caps);
        ActionBuilder a;
        a.push({1, B("g"), 2, B("createEmptyMovieClip")}).op(op::callFunction).op(op::pop);
        callOn(a, "g", "lineStyle", {10, 0, 100, 0, B("normal"), B(caps)});
        callOn(a, "g", "moveTo", {20, 50});
        callOn(a, "g", "lineTo", {80, 50});
        const QImage img = drawnByScript(a);
        EXPECT_TRUE(near(img, 50, 50, Qt::black));
        EXPECT_TRUE(near(img, 17, 50, B(caps) == "none" ? Qt::white : Qt::black));
    }
}

TEST(SwfPictures, EmbeddedFontFieldsStepTheirLinesByTheFieldsLeading)
{
    // Three lines of a square glyph 20 pixels high (a DefineFont without layout, taken as 0.9 em
    // up and 0.2 em down, and a DefineFont2 of 900 and 200 units in 1024): each line starts one
    // ascent, descent and leading below the last; a negative leading pulls them together.
    const struct {
        int version, leading;
        double step; // pixels
    } cases[] = {{1, 200, 32}, {1, -100, 17}, {2, 200, 31.48}, {2, 0, 21.48}};
    for (const auto &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("DefineFont%1, leading %2").arg(c.version).arg(c.leading).toStdString());
        auto m = parse(movie(
            {backgroundColor(Qt::white), squareFont(3, "Squares", "A", c.version),
             editText(1, px(0, 0, 100, 100), 3, 400, Qt::black, "A\nA\nA", true, false, c.leading),
             placeObject2(Place(1, 1)), showFrame()}));
        ASSERT_TRUE(m);
        SwfPlayer player(m);
        SwfRenderer renderer;
        const QImage img = renderer.renderImage(player, QSize(100, 100));
        QList<int> tops;
        for (int y = 0; y < 100; ++y)
            if (at(img, 5, y).red() < 128 && (y == 0 || at(img, 5, y - 1).red() >= 128))
                tops << y;
        ASSERT_EQ(tops.size(), 3);
        EXPECT_NEAR(tops[1] - tops[0], c.step, 1);
        EXPECT_NEAR(tops[2] - tops[0], 2 * c.step, 1);
    }
}

TEST(SwfPictures, BlursEqualAPlainBoxBlurOfEveryChannel)
{
    // A blur of a speckled layer against a box blur worked out pixel by pixel (nothing beyond
    // the edges): radii across and down, several passes, heights that are not a multiple of the
    // rows blurred together, and a radius taller than the layer.
    const struct {
        int w, h, rx, ry, passes;
    } cases[] = {{23, 17, 2, 3, 1}, {30, 9, 4, 1, 3}, {7, 5, 1, 9, 2}, {12, 14, 0, 2, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 r %3,%4 x%5")
                         .arg(c.w)
                         .arg(c.h)
                         .arg(c.rx)
                         .arg(c.ry)
                         .arg(c.passes)
                         .toStdString());
        QImage layer(c.w, c.h, QImage::Format_ARGB32_Premultiplied);
        quint32 seed = 7;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                seed = seed * 1103515245 + 12345;
                const int a = (seed >> 8) & 0xff;
                layer.setPixel(x, y,
                               qRgba((seed >> 16) % (a + 1), (seed >> 20) % (a + 1),
                                     (seed >> 4) % (a + 1), a));
            }
        std::vector<double> planes[4];
        for (int ch = 0; ch < 4; ++ch)
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    const QRgb v = layer.pixel(x, y);
                    planes[ch].push_back(ch == 0   ? qRed(v)
                                         : ch == 1 ? qGreen(v)
                                         : ch == 2 ? qBlue(v)
                                                   : qAlpha(v));
                }
        for (auto &plane : planes)
            for (int pass = 0; pass < c.passes; ++pass) {
                for (const bool across : {true, false}) {
                    const int r = across ? c.rx : c.ry;
                    if (r == 0)
                        continue;
                    std::vector<double> out(plane.size());
                    for (int y = 0; y < c.h; ++y)
                        for (int x = 0; x < c.w; ++x) {
                            double sum = 0;
                            for (int k = -r; k <= r; ++k) {
                                const int u = across ? x + k : x, v = across ? y : y + k;
                                if (u >= 0 && u < c.w && v >= 0 && v < c.h)
                                    sum += plane[size_t(v * c.w + u)];
                            }
                            out[size_t(y * c.w + x)] = sum / (2 * r + 1);
                        }
                    plane = out;
                }
            }
        Filter blur;
        blur.type = Filter::Blur;
        blur.blurX = 2 * c.rx;
        blur.blurY = 2 * c.ry;
        blur.passes = c.passes;
        LayerFilter::apply(layer, blur, 1);
        int worst = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const QRgb v = layer.pixel(x, y);
                const int got[] = {qRed(v), qGreen(v), qBlue(v), qAlpha(v)};
                const int a = std::clamp(int(planes[3][size_t(y * c.w + x)] + 0.5), 0, 255);
                for (int ch = 0; ch < 4; ++ch) {
                    const double want = planes[ch][size_t(y * c.w + x)];
                    const int expected = ch == 3 ? a : std::clamp(int(want + 0.5), 0, a);
                    worst = std::max(worst, std::abs(got[ch] - expected));
                }
            }
        EXPECT_LE(worst, 1);
    }
}
