/*
 * Draws a player's display list with a QPainter. render() fits the stage into the target area and
 * resets the frame's allowance. drawChildren then walks each container's children in depth order,
 * turning clip-depth objects into clip paths, and passes every other object to drawObject,
 * drawLayered and drawContent. These draw it either straight onto the painter or through an
 * offscreen layer when a blend mode, filters, bitmap caching or masking on an image call for one.
 * Built morph steps, static text, tinted bitmaps, video decoders and layers are kept across frames
 * and dropped when another movie is drawn or a size bound is reached. When the painter targets an
 * unshared ARGB image, m_fills writes fills into its bits directly.
 */
#include "swfrenderer.h"

#include "blendcompositor.h"
#include "layerfilter.h"
#include "shapebuilder.h"
#include "swfplayer.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <limits>

namespace velunar::swf {

namespace {

// A picture with a colour transform applied to every pixel.
QImage colorTransformed(const QImage &image, const ColorTransform &cx)
{
    // The copy is premultiplied ARGB, so each pixel is one QRgb word that the loop rewrites in
    // place.
    QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = cx.applyRgb(line[x]);
    }
    return img;
}

// Besides NaN and infinity, any edge of magnitude ten million or more counts as not finite, so a
// scroll rectangle of such a size is not drawn.
bool isFinite(const QRectF &r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
           std::isfinite(r.bottom()) && std::fabs(r.left()) < 1e7 && std::fabs(r.top()) < 1e7 &&
           std::fabs(r.right()) < 1e7 && std::fabs(r.bottom()) < 1e7;
}

} // namespace

// The frame rectangle is scaled uniformly to fit the area and then centred in it. For a 11000 x
// 8000 twip stage in an 800 x 400 area, scale = min(800/11000, 400/8000) = 0.05, giving 550 x 400,
// placed at x = (800 - 550) / 2 = 125, y = 0.
QTransform SwfRenderer::stageTransform(const Movie &movie, const QRectF &area)
{
    const QRectF stage = movie.frameRect;
    const double scale = std::min(area.width() / stage.width(), area.height() / stage.height());
    const double w = stage.width() * scale, h = stage.height() * scale;
    const double x = area.left() + (area.width() - w) / 2;
    const double y = area.top() + (area.height() - h) / 2;
    return QTransform::fromTranslate(-stage.left(), -stage.top()) *
           QTransform::fromScale(scale, scale) * QTransform::fromTranslate(x, y);
}

QSize SwfRenderer::defaultImageSize(const Movie &movie)
{
    // Twips are divided by 20 to give pixels; if the longer side exceeds maxDefaultImageSide, both
    // sides shrink by the same factor. Each side is then kept between 1 and that limit.
    const double w = movie.frameRect.width() / 20, h = movie.frameRect.height() / 20;
    const double scale = std::min(1.0, limits::maxDefaultImageSide / std::max(w, h));
    return QSize(std::clamp(int(std::lround(w * scale)), 1, limits::maxDefaultImageSide),
                 std::clamp(int(std::lround(h * scale)), 1, limits::maxDefaultImageSide));
}

QImage SwfRenderer::renderImage(const SwfPlayer &player, const QSize &size)
{
    // An empty or oversized size, or a failed allocation, gives a null image and nothing is drawn.
    if (size.isEmpty() || size.width() > limits::maxImageSide ||
        size.height() > limits::maxImageSide)
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(player.movie().background);
    QPainter p(&image);
    render(p, player, QRectF(QPointF(0, 0), size));
    p.end();
    return image;
}

void SwfRenderer::render(QPainter &p, const SwfPlayer &player, const QRectF &area)
{
    // The caches are keyed by addresses of the movie's characters, so drawing another movie
    // discards all of them and resets their pixel and edge counts.
    if (m_movie != &player.movie()) {
        m_morphs.clear();
        m_morphEdges = 0;
        m_texts.clear();
        m_bitmaps.clear();
        m_bitmapPixels = 0;
        m_layers.clear();
        m_layerPixels = 0;
        m_videos.clear();
        m_videoPixels = 0;
        m_movie = &player.movie();
    }
    // Per-frame state: the draw allowance, the cut flag, and the time spent opening the codec,
    // which takeDrawWork subtracts from the elapsed time.
    m_drawWork = limits::maxDrawnElementsPerFrame;
    m_cut = false;
    m_untimedMillis = 0;
    m_layerDepth = 0;
    m_frameTimer.start();
    p.save();
    p.fillRect(area, player.movie().background);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The stage fit is composed with the painter's own transform, so clip paths and layers built
    // in device coordinates line up. m_stageScale is the geometric mean scale from twips to device
    // units, used for stroke widths and filter reach.
    const QTransform stage = stageTransform(player.movie(), area) * p.transform();
    m_stageScale = std::sqrt(std::fabs(stage.determinant()));
    m_stage = stage;
    m_fills.setTarget(nullptr);
    m_fills.clearClips();
    // Images, pixmaps and widgets say their size in the units painted on them.
    const int devType = p.device() ? p.device()->devType() : 0;
    // Other devices leave the rectangle empty; this turns off culling of off-device strokes and
    // leaves layers bounded only by their pixel limit.
    m_deviceRect =
        devType == QInternal::Image || devType == QInternal::Pixmap || devType == QInternal::Widget
            ? QRectF(0, 0, p.device()->width(), p.device()->height())
            : QRectF();
    // Direct filling into the image's bits bypasses the painter, so it is used only when the
    // painter would add nothing itself: no clipping, full opacity, source-over, and no device
    // transform beyond its own.
    if (p.device() && p.device()->devType() == QInternal::Image && !p.hasClipping() &&
        p.opacity() == 1 && p.compositionMode() == QPainter::CompositionMode_SourceOver &&
        p.deviceTransform() == p.transform()) {
        // Writing to the bits of a shared image would detach it from the painter.
        auto *image = static_cast<QImage *>(p.device());
        if (image->isDetached() && (image->format() == QImage::Format_ARGB32_Premultiplied ||
                                    image->format() == QImage::Format_RGB32)) {
            m_fills.setTarget(image);
        }
    }
    // Each render gets a new frame number; layers used in this frame are stamped with it, and the
    // sweep below erases every layer not stamped.
    ++m_frame;
    // The root's own matrix and colour transform are applied here, and nesting starts at 0 for its
    // children.
    drawChildren(p, player, player.root(), player.root().matrix.toTransform() * stage,
                 player.root().cxform, 0);
    // Layers of objects no longer drawn are let go.
    for (auto it = m_layers.begin(); it != m_layers.end();) {
        if (it->frame == m_frame) {
            ++it;
        } else {
            m_layerPixels -= qint64(it->image.width()) * it->image.height();
            it = m_layers.erase(it);
        }
    }
    m_fills.finish();
    m_fills.setTarget(nullptr);
    p.restore();
}

// Each call costs elements + 1, so even empty paths count. Once the allowance goes negative or the
// timed drawing exceeds maxDrawMillisPerFrame, m_cut stays set until the next render and every
// later call fails. With 10 left, calls for 4 and then 5 elements cost 5 and 6; the second leaves
// -1 and returns false.
bool SwfRenderer::takeDrawWork(qsizetype elements)
{
    if (m_cut)
        return false;
    m_drawWork -= elements + 1;
    if (m_drawWork < 0 || m_frameTimer.elapsed() - m_untimedMillis > limits::maxDrawMillisPerFrame)
        m_cut = true;
    return !m_cut;
}

void SwfRenderer::drawChildren(QPainter &p, const SwfPlayer &player, const DisplayObject &container,
                               const QTransform &t, const ColorTransform &cx, int nesting)
{
    if (nesting > limits::maxNesting)
        return;
    // Children come in ascending depth. An object with a clip depth masks the siblings after it up
    // to that depth; the stack holds the active masks, and the innermost entry is already cut by
    // the outer ones.
    std::vector<Clip> clips;
    for (const auto &[depth, child] : container.children) {
        if (m_cut)
            return;
        // A mask stops at its clip depth. With a mask at depth 2 and clip depth 5, children at 3,
        // 4 and 5 are clipped, and the child at 6 pops it.
        while (!clips.empty() && clips.back().clipDepth < depth)
            clips.pop_back();
        const DisplayObject &o = *child;
        if (o.clipDepth > 0) {
            // The outline is in device coordinates, because t already includes the stage
            // transform.
            Clip c{outlineOf(player, o, o.matrix.toTransform() * t, nesting + 1), o.clipDepth};
            if (!clips.empty()) {
                if (!takeDrawWork(c.path.elementCount() + clips.back().path.elementCount()))
                    return;
                c.path = c.path.intersected(clips.back().path);
            }
            clips.push_back(std::move(c));
            continue;
        }
        // A clip serving as a script-set mask is not drawn where it stands.
        if (!o.visible || !o.maskOf.expired())
            continue;
        const QPainterPath *clip = clips.empty() ? nullptr : &clips.back().path;
        QPainterPath masked;
        const auto mask = o.mask.lock();
        // A script-set mask is used only while worldTransform can reach the root from it; a mask
        // taken off the stage masks nothing.
        if (const auto placed = mask ? worldTransform(player, *mask) : std::nullopt) {
            masked = outlineOf(player, *mask, *placed, nesting + 1);
            if (clip) {
                if (!takeDrawWork(masked.elementCount() + clip->elementCount()))
                    return;
                masked = masked.intersected(*clip);
            }
            clip = &masked;
        }
        if (!clip) {
            drawObject(p, player, o, o.matrix.toTransform() * t, cx * o.cxform, nesting + 1);
        } else {
            // Clip paths are in device coordinates, so the painter's transform is cleared before
            // clipping. m_fills is given the same path so that its direct fills are cut too.
            p.save();
            p.setTransform(QTransform());
            p.setClipPath(*clip, Qt::IntersectClip);
            m_fills.pushClip(clip);
            drawObject(p, player, o, o.matrix.toTransform() * t, cx * o.cxform, nesting + 1);
            m_fills.popClip();
            p.restore();
        }
    }
}

// Matrices are composed from the object up through its parents, at most maxNesting + 1 of them,
// then by the stage transform of the last render. Both that transform and the root's matrix must
// be current for the result to match what was drawn.
std::optional<QTransform> SwfRenderer::worldTransform(const SwfPlayer &player,
                                                      const DisplayObject &o) const
{
    QTransform t;
    int steps = 0;
    for (const DisplayObject *at = &o; at && steps <= limits::maxNesting;
         at = at->parent, ++steps) {
        t = t * at->matrix.toTransform();
        if (at == &player.root())
            return t * m_stage;
    }
    return std::nullopt; // taken off the stage (removal cuts the parent links)
}

QPainterPath SwfRenderer::outlineOf(const SwfPlayer &player, const DisplayObject &o,
                                    const QTransform &t, int nesting)
{
    QPainterPath out;
    // A cut frame or too deep a nesting gives an empty outline; used as a clip, it hides what it
    // would mask.
    if (nesting > limits::maxNesting || m_cut)
        return out;
    // A movie loaded into a clip draws with its own bitmaps and fonts.
    const Movie &movie = player.movieOf(o);
    switch (o.kind) {
    case CharacterKind::Shape: {
        const auto *s = static_cast<const ShapeCharacter *>(o.character);
        if (s->built)
            out = t.map(s->built->outline);
        break;
    }
    case CharacterKind::MorphShape:
        out = t.map(
            morphShape(*static_cast<const MorphShapeCharacter *>(o.character), o.ratio)->outline);
        break;
    case CharacterKind::Text: {
        const auto *tc = static_cast<const TextCharacter *>(o.character);
        out = (tc->matrix.toTransform() * t).map(textShape(movie, *tc)->outline);
        break;
    }
    case CharacterKind::EditText:
        if (o.textField) {
            // A field of embedded glyphs masks by its glyphs; one of device text by its box.
            QPainterPath glyphs;
            // With m_textOutline set, drawTextField collects the glyphs of an embedded-font field
            // instead of painting them; it paints onto a 1 x 1 scratch image only so that it has a
            // painter.
            m_textOutline = &glyphs;
            QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
            QPainter sp(&scratch);
            drawTextField(sp, movie, *o.textField, t, ColorTransform());
            m_textOutline = nullptr;
            if (!glyphs.isEmpty()) {
                out = glyphs;
            } else {
                QPainterPath r;
                r.addRect(o.textField->bounds);
                out = t.map(r);
            }
        }
        break;
    case CharacterKind::Video: {
        QPainterPath r;
        r.addRect(static_cast<const VideoCharacter *>(o.character)->bounds());
        out = t.map(r);
        break;
    }
    case CharacterKind::Sprite:
    case CharacterKind::Button:
        // Children are united with winding fill so that overlapping children do not cancel each
        // other out; nested masks inside the clip are left out.
        out.setFillRule(Qt::WindingFill);
        for (const auto &[depth, child] : o.children)
            if (!child->clipDepth)
                out.addPath(
                    outlineOf(player, *child, child->matrix.toTransform() * t, nesting + 1));
        break;
    default:
        break;
    }
    // The outline's cost is charged after it is built; when the allowance runs out here, the
    // caller gets an empty path.
    if (!takeDrawWork(out.elementCount()))
        return {};
    return out;
}

QRectF SwfRenderer::boundsOf(const SwfPlayer &player, const DisplayObject &o, const QTransform &t,
                             int nesting)
{
    // Unlike outlineOf, bounds charge nothing to the frame's allowance.
    if (nesting > limits::maxNesting)
        return {};
    switch (o.kind) {
    case CharacterKind::Shape:
        return t.mapRect(static_cast<const ShapeCharacter *>(o.character)->bounds);
    case CharacterKind::MorphShape: {
        const auto *m = static_cast<const MorphShapeCharacter *>(o.character);
        // Morph bounds move linearly from the start to the end rectangle: ratio 32768 gives r of
        // about 0.5, so each edge lies halfway.
        const double r = o.ratio / 65535.0;
        const QRectF a = m->startBounds, b = m->endBounds;
        return t.mapRect(
            QRectF(QPointF(a.left() + (b.left() - a.left()) * r, a.top() + (b.top() - a.top()) * r),
                   QPointF(a.right() + (b.right() - a.right()) * r,
                           a.bottom() + (b.bottom() - a.bottom()) * r)));
    }
    case CharacterKind::Text: {
        const auto *tc = static_cast<const TextCharacter *>(o.character);
        return (tc->matrix.toTransform() * t).mapRect(tc->bounds);
    }
    case CharacterKind::EditText:
        return o.textField ? t.mapRect(o.textField->bounds) : QRectF();
    case CharacterKind::Video:
        return t.mapRect(static_cast<const VideoCharacter *>(o.character)->bounds());
    case CharacterKind::Sprite:
    case CharacterKind::Button: {
        QRectF r;
        // A container's bounds are the union of its children's, masks included; an empty container
        // gives a null rectangle.
        for (const auto &[depth, child] : o.children)
            r = r.united(boundsOf(player, *child, child->matrix.toTransform() * t, nesting + 1));
        return r;
    }
    default:
        return {};
    }
}

void SwfRenderer::drawObject(QPainter &p, const SwfPlayer &player, const DisplayObject &o,
                             const QTransform &t, const ColorTransform &cx, int nesting)
{
    if (o.scrollRect) {
        // The object shows the part of itself under its scroll rectangle, moved to its origin.
        const QRectF r = *o.scrollRect;
        if (!isFinite(r) || r.isEmpty())
            return;
        // The visible window has the size of the scroll rectangle at the object's origin. The
        // content is shifted by minus its top-left, so for a rectangle at (100, 50) of 200 x 100,
        // content point (100, 50) shows at the origin and only 200 x 100 of it is seen.
        QPainterPath window;
        window.addRect(QRectF(QPointF(0, 0), r.size()));
        window = t.map(window);
        // Under an enclosing mask, the window is cut by it, because the innermost clip on the
        // stack must hold every cut.
        if (m_fills.hasClips()) {
            if (!takeDrawWork(window.elementCount() + m_fills.clips().back()->elementCount()))
                return;
            window = window.intersected(*m_fills.clips().back());
        }
        p.save();
        p.setTransform(QTransform());
        p.setClipPath(window, Qt::IntersectClip);
        m_fills.pushClip(&window);
        drawLayered(p, player, o, QTransform::fromTranslate(-r.left(), -r.top()) * t, cx, nesting);
        m_fills.popClip();
        p.restore();
        return;
    }
    drawLayered(p, player, o, t, cx, nesting);
}

void SwfRenderer::drawLayered(QPainter &p, const SwfPlayer &player, const DisplayObject &o,
                              const QTransform &t, const ColorTransform &cx, int nesting)
{
    const bool blended = o.blendMode != BlendMode::Normal;
    // Objects under a mask go through a layer too when the drawing is on an image, so that the
    // mask's edges are smooth (the painter's clipping is not anti-aliased).
    const bool masked = m_fills.hasClips() && m_fills.target();
    // An object with no blend mode, filters or bitmap caching, and not masked on an image, is
    // drawn straight through the painter.
    if (!blended && o.filters.empty() && !o.cacheAsBitmap && !masked) {
        drawContent(p, player, o, t, cx, nesting);
        return;
    }
    // Alpha and erase act on the layer that holds them; on the stage itself they show nothing.
    if ((o.blendMode == BlendMode::Alpha || o.blendMode == BlendMode::Erase) && m_layerDepth == 0)
        return;
    // Beyond the layer nesting limit an object is drawn as it is, without its blend mode, filters
    // or smoothed mask.
    if (m_layerDepth >= limits::maxLayerNesting) {
        drawContent(p, player, o, t, cx, nesting);
        return;
    }
    // The layer covers the object's pixels and what its filters add around them, within reach
    // of the device.
    const double filterScale = m_stageScale * 20;
    QMargins grow(2, 2, 2, 2);
    for (const Filter &f : o.filters)
        grow += LayerFilter::reach(f, filterScale);
    // Bounds of any size are brought within reach of the device below; an object whose bounds
    // are not numbers is not drawn.
    const QRectF bounds = boundsOf(player, o, t, nesting);
    // Without a device the layer is bounded only by its size limit below.
    constexpr int farOut = 1 << 28;
    // The device rectangle is grown by the filters' reach, so a blur near the screen edge still
    // has the off-screen content it pulls in; without a device, a huge square stands in for it.
    const QRect device =
        m_deviceRect.isEmpty()
            ? QRect(QPoint(-farOut, -farOut), QPoint(farOut, farOut))
            : FillRasterizer::pixelsTouched(
                  m_deviceRect, grow, QRect(QPoint(-farOut, -farOut), QPoint(farOut, farOut)));
    QRect area = FillRasterizer::pixelsTouched(bounds, grow, device);
    // Only the part of the layer under the innermost mask's control points, plus a pixel, is kept.
    if (m_fills.hasClips()) // what the masks cut away is not drawn
        area = FillRasterizer::pixelsTouched(m_fills.clips().back()->controlPointRect(),
                                             QMargins(1, 1, 1, 1), area);
    // An area too large for maxLayerPixels is not drawn at all, rather than drawn without its
    // layer.
    if (area.isEmpty() || qint64(area.width()) * area.height() > limits::maxLayerPixels)
        return;
    // A layer whose object looks the same, under the same matrix but for a move by whole
    // pixels, is taken from the last frame.
    const QPointF whole(std::floor(t.dx()), std::floor(t.dy()));
    quint64 key = lookKey(o, nesting);
    for (double v :
         {t.m11(), t.m12(), t.m21(), t.m22(), t.dx() - whole.x(), t.dy() - whole.y(), cx.rm, cx.gm,
          cx.bm, cx.am, cx.ra, cx.ga, cx.ba, cx.aa, filterScale, double(area.left() - whole.x()),
          double(area.top() - whole.y()), double(area.width()), double(area.height())})
        key = mixKey(key, v);
    QImage layer;
    auto cached = m_layers.find(&o);
    if (cached != m_layers.end() && cached->key == key) {
        // A reused layer is stamped with this frame so that the sweep in render keeps it.
        cached->frame = m_frame;
        layer = cached->image;
    } else {
        // Filters cost the frame's allowance by the pixels they walk: a movie of many huge
        // blurs is cut short rather than holding the program up.
        qint64 walks = 1;
        for (const Filter &f : o.filters)
            walks += LayerFilter::passesOverLayer(f);
        // The cost is the layer's pixels times one walk for drawing plus each filter's passes,
        // divided by layerPixelsPerDrawElement.
        if (!takeDrawWork(qsizetype(qint64(area.width()) * area.height() * walks /
                                    limits::layerPixelsPerDrawElement)))
            return;
        layer = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        if (layer.isNull())
            return;
        layer.fill(0);
        // The content is drawn into the layer with the layer as the fill target, no clips and the
        // layer as device; masks are applied afterwards with smooth edges. The outer target, clips
        // and device rectangle are put back before anything else is drawn.
        QImage *const outerTarget = m_fills.target();
        const std::vector<const QPainterPath *> outerClips = m_fills.takeClips();
        const QRectF outerDevice = m_deviceRect;
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing, true);
        lp.setRenderHint(QPainter::SmoothPixmapTransform, true);
        m_fills.setTarget(&layer);
        m_deviceRect = QRectF(layer.rect());
        ++m_layerDepth;
        // Shifting by minus the area's top-left puts device pixel area.topLeft() at layer pixel
        // (0, 0).
        drawContent(lp, player, o, t * QTransform::fromTranslate(-area.left(), -area.top()), cx,
                    nesting);
        --m_layerDepth;
        lp.end();
        m_fills.setTarget(outerTarget);
        m_fills.restoreClips(outerClips);
        m_deviceRect = outerDevice;
        // Filters run on the finished layer, after the painter has ended, so they see all of its
        // content.
        for (const Filter &f : o.filters)
            LayerFilter::apply(layer, f, filterScale);
        const qint64 pixels = qint64(layer.width()) * layer.height();
        // The stale entry goes whether or not the new layer fits, so the count of cached pixels
        // stays exact.
        if (cached != m_layers.end()) {
            m_layerPixels -= qint64(cached->image.width()) * cached->image.height();
            m_layers.erase(cached);
        }
        // A layer from a cut frame may be incomplete and is not kept, and none is kept past
        // maxCachedLayerPixels.
        if (!m_cut && m_layerPixels + pixels <= limits::maxCachedLayerPixels) {
            m_layers.insert(&o, CachedLayer{key, layer, m_frame});
            m_layerPixels += pixels;
        }
    }
    if (m_fills.hasClips()) {
        // The masks the object lies under cut its layer, with smooth edges. The innermost clip
        // is already cut by the outer ones.
        QImage mask(layer.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(0);
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing, true);
        mp.setTransform(QTransform::fromTranslate(-area.left(), -area.top()));
        mp.fillPath(*m_fills.clips().back(), Qt::white);
        mp.end();
        // The layer may share its pixels with the cache entry, and masks are not part of the key,
        // so it is detached before the mask cuts it.
        layer.detach();
        QPainter cp(&layer);
        cp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        cp.drawImage(0, 0, mask);
    }
    // On an image, the layer is blended into the bits by BlendCompositor; otherwise the painter
    // draws it in device coordinates with the nearest composition mode.
    if (QImage *target = m_fills.target()) {
        BlendCompositor::composite(*target, area.topLeft(), layer, o.blendMode);
        return;
    }
    p.save();
    p.setTransform(QTransform());
    p.setCompositionMode(BlendCompositor::painterMode(o.blendMode));
    p.drawImage(area.topLeft(), layer);
    p.restore();
}

quint64 SwfRenderer::mixKey(quint64 key, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The value's bits are XORed in and multiplied by the 64-bit FNV prime, and the high bits are
    // folded back in through the shift.
    return (key ^ bits) * 0x100000001b3ULL + (key >> 29);
}

quint64 SwfRenderer::lookKey(const DisplayObject &o, int nesting)
{
    // Everything on which the drawn pixels of o and its children depend.
    quint64 key = 0xcbf29ce484222325ULL;
    // Past the nesting limit, children add nothing to the key.
    if (nesting > limits::maxNesting)
        return key;
    auto mix = [&key](double v) { key = mixKey(key, v); };
    // The character's address stands for what it draws; the object's own matrix and colour
    // transform are mixed in by drawLayered.
    mix(double(quintptr(o.character)));
    mix(double(o.kind));
    mix(o.ratio);
    mix(o.visible);
    mix(o.clipDepth);
    mix(double(o.blendMode));
    mix(o.buttonState);
    mix(o.opaqueBackground ? double(o.opaqueBackground->rgba()) : -1.0);
    if (o.scrollRect)
        for (double v :
             {o.scrollRect->x(), o.scrollRect->y(), o.scrollRect->width(), o.scrollRect->height()})
            mix(v);
    for (const Filter &f : o.filters)
        for (double v : {double(f.type), double(f.color.rgba()), double(f.highlight.rgba()),
                         f.blurX, f.blurY, f.angle, f.distance, f.strength, double(f.passes),
                         double(f.inner + 2 * f.knockout + 4 * f.compositeSource + 8 * f.onTop),
                         double(f.gradient.size()), double(f.matrix.size()),
                         double(f.colorMatrix.size()), f.divisor, f.bias})
            mix(v);
    for (const Filter &f : o.filters) {
        for (const GradientRecord &g : f.gradient) {
            mix(g.ratio);
            mix(double(g.color.rgba()));
        }
        for (float v : f.matrix)
            mix(v);
        for (float v : f.colorMatrix)
            mix(v);
    }
    if (const TextFieldState *tf = o.textField.get()) {
        mix(double(qHash(tf->text)));
        mix(double(qHash(tf->fontName)));
        for (double v :
             {tf->bounds.x(), tf->bounds.y(), tf->bounds.width(), tf->bounds.height(),
              double(tf->textColor.rgba()), double(tf->borderColor.rgba()),
              double(tf->backgroundColor.rgba()), tf->size, double(tf->fontId), double(tf->align),
              tf->leftMargin, tf->rightMargin, tf->indent, tf->leading})
            mix(v);
        // The boolean settings are packed into one number, one bit each.
        mix(tf->html + 2 * tf->border + 4 * tf->background + 8 * tf->bold + 16 * tf->italic +
            32 * tf->embedFonts + 64 * tf->multiline + 128 * tf->wordWrap + 256 * tf->password);
    }
    // Its own matrix and colour transform are the caller's; its children's are part of it.
    for (const auto &[depth, child] : o.children) {
        mix(depth);
        const Matrix &m = child->matrix;
        const ColorTransform &c = child->cxform;
        for (double v :
             {m.a, m.b, m.c, m.d, m.tx, m.ty, c.rm, c.gm, c.bm, c.am, c.ra, c.ga, c.ba, c.aa})
            mix(v);
        // Each child's key is mixed in after its depth, matrix and colour transform, so a change
        // anywhere below changes the key.
        mix(double(lookKey(*child, nesting + 1)));
    }
    return key;
}

void SwfRenderer::drawContent(QPainter &p, const SwfPlayer &player, const DisplayObject &o,
                              const QTransform &t, const ColorTransform &cx, int nesting)
{
    const Movie &movie = player.movieOf(o);
    // The opaque background fills the object's own bounds, taken without a transform and drawn
    // under t, before its content.
    if (o.opaqueBackground) {
        p.setTransform(t);
        p.fillRect(boundsOf(player, o, QTransform(), nesting), cx.apply(*o.opaqueBackground));
    }
    switch (o.kind) {
    case CharacterKind::Shape: {
        const auto *s = static_cast<const ShapeCharacter *>(o.character);
        if (s->built)
            drawBuilt(p, movie, *s->built, t, cx);
        break;
    }
    case CharacterKind::MorphShape:
        drawBuilt(p, movie,
                  *morphShape(*static_cast<const MorphShapeCharacter *>(o.character), o.ratio), t,
                  cx);
        break;
    case CharacterKind::Text: {
        const auto *tc = static_cast<const TextCharacter *>(o.character);
        drawBuilt(p, movie, *textShape(movie, *tc), tc->matrix.toTransform() * t, cx);
        break;
    }
    case CharacterKind::EditText:
        if (o.textField)
            drawTextField(p, movie, *o.textField, t, cx);
        break;
    case CharacterKind::Video:
        drawVideo(p, *static_cast<const VideoCharacter *>(o.character), o.ratio, t, cx);
        break;
    case CharacterKind::Sprite:
    case CharacterKind::Button:
        drawChildren(p, player, o, t, cx, nesting);
        break;
    default:
        break;
    }
}

void SwfRenderer::drawVideo(QPainter &p, const VideoCharacter &video, int frame,
                            const QTransform &t, const ColorTransform &cx)
{
    // One decoder is kept per video character. If a new one would push the live pixels past
    // maxLiveVideoPixels, every decoder is dropped first.
    auto it = m_videos.find(&video);
    if (it == m_videos.end()) {
        const qint64 pixels = qint64(video.width) * video.height;
        if (m_videoPixels + pixels > limits::maxLiveVideoPixels) {
            m_videos.clear();
            m_videoPixels = 0;
        }
        it = m_videos.insert(&video, std::make_shared<VideoDecoder>(video));
        m_videoPixels += pixels;
        // The first video of the process opens the codec library, which on a busy machine can
        // take longer than a frame may: that is not drawing, so it does not cut the frame short.
        QElapsedTimer opening;
        opening.start();
        VideoDecoder::openCodecLibrary();
        m_untimedMillis += opening.elapsed();
    }
    QImage image = (*it)->frame(frame);
    // A missing frame draws nothing; a decoded frame is charged by its pixels, like a layer.
    if (image.isNull() || !takeDrawWork(image.width() * qsizetype(image.height()) /
                                        limits::layerPixelsPerDrawElement))
        return;
    if (!cx.isIdentity())
        image = colorTransformed(image, cx);
    p.save();
    p.setTransform(t);
    p.setRenderHint(QPainter::SmoothPixmapTransform, video.smoothing);
    // The picture fills the stream's box whatever size its frames come out at.
    p.drawImage(video.bounds(), image);
    p.restore();
}

QImage SwfRenderer::bitmapImage(const BitmapCharacter &b, const ColorTransform &cx)
{
    if (cx.isIdentity())
        return b.image;
    // The key is the bitmap's address with the eight colour transform factors, so each tint of a
    // picture is transformed once.
    const QString key = QStringLiteral("%1:%2,%3,%4,%5,%6,%7,%8,%9")
                            .arg(quintptr(&b))
                            .arg(cx.rm)
                            .arg(cx.gm)
                            .arg(cx.bm)
                            .arg(cx.am)
                            .arg(cx.ra)
                            .arg(cx.ga)
                            .arg(cx.ba)
                            .arg(cx.aa);
    auto it = m_bitmaps.constFind(key);
    if (it != m_bitmaps.constEnd())
        return *it;
    const QImage img = colorTransformed(b.image, cx);
    // A fading picture makes a new image every frame: the kept ones are bounded in pixels too.
    const qint64 pixels = qint64(img.width()) * img.height();
    // Past 64 pictures or 32M pixels, the whole cache is emptied before the new one is added; a
    // 1024 x 1024 picture is 1M pixels.
    if (m_bitmaps.size() > 64 || m_bitmapPixels + pixels > 32LL * 1024 * 1024) {
        m_bitmaps.clear();
        m_bitmapPixels = 0;
    }
    m_bitmapPixels += pixels;
    m_bitmaps.insert(key, img);
    return img;
}

QBrush SwfRenderer::brushFor(const Movie &movie, const FillStyle &style, const ColorTransform &cx,
                             const QRect &bitmapPart)
{
    switch (style.type) {
    case FillStyle::Solid:
        return QBrush(cx.apply(style.color));
    case FillStyle::Linear:
    case FillStyle::Radial:
    case FillStyle::Focal: {
        QGradientStops stops;
        double last = -1;
        // Ratios 0, 128, 128 give stops 0, 0.50196 and 0.50196 + 0.000001, so the colour changes
        // in a hard step at the middle.
        auto addStop = [&](double pos, const QColor &c) {
            // Equal ratios make a hard step; stops must still increase for QGradient.
            if (pos <= last)
                pos = std::min(1.0, last + 1e-6);
            last = pos;
            stops.append({pos, cx.apply(c)});
        };
        // Without a ramp from m_fills, a linear-light gradient has no stops and gives no brush.
        if (style.gradient.interpolation == 1) {
            // Linear light: the stops are the ramp the renderer's own gradients use.
            if (const QRgb *ramp = m_fills.gradientRamp(style.gradient, cx)) {
                stops.reserve(FillRasterizer::rampSize);
                for (int i = 0; i < FillRasterizer::rampSize; ++i)
                    stops.append({double(i) / (FillRasterizer::rampSize - 1),
                                  QColor::fromRgba(qUnpremultiply(ramp[i]))});
            }
        } else {
            for (const GradientRecord &g : style.gradient.records)
                addStop(g.ratio / 255.0, g.color);
        }
        if (stops.isEmpty())
            return QBrush(Qt::NoBrush);
        QGradient gradient;
        // Gradients are defined on the square from -16384 to 16384; the style's matrix then maps
        // that square into the shape. A focal point lies on the x axis at focal times the radius.
        if (style.type == FillStyle::Linear) {
            gradient = QLinearGradient(-16384, 0, 16384, 0);
        } else {
            const double focal = style.type == FillStyle::Focal ? style.gradient.focal * 16384 : 0;
            gradient = QRadialGradient(QPointF(0, 0), 16384, QPointF(focal, 0));
        }
        gradient.setStops(stops);
        // Spread 1 reflects, 2 repeats, and any other value pads.
        gradient.setSpread(style.gradient.spread == 1   ? QGradient::ReflectSpread
                           : style.gradient.spread == 2 ? QGradient::RepeatSpread
                                                        : QGradient::PadSpread);
        QBrush brush(gradient);
        brush.setTransform(style.matrix.toTransform());
        return brush;
    }
    case FillStyle::Bitmap: {
        // A missing character, or one that is no bitmap, gives no brush.
        const Character *c = movie.character(style.bitmapId);
        if (!c || c->kind != CharacterKind::Bitmap)
            return QBrush(Qt::NoBrush);
        const QImage image = bitmapImage(*static_cast<const BitmapCharacter *>(c), cx);
        // With no part, or a part not wholly inside the picture, the whole picture is tiled under
        // the style matrix. Otherwise only the part is used, shifted back to its place in the
        // picture.
        if (bitmapPart.isEmpty() || !image.rect().contains(bitmapPart)) {
            QBrush brush(image);
            brush.setTransform(style.matrix.toTransform());
            return brush;
        }
        // A border strip repeats its one row or column outwards.
        QBrush brush(image.copy(bitmapPart));
        brush.setTransform(QTransform::fromTranslate(bitmapPart.x(), bitmapPart.y()) *
                           style.matrix.toTransform());
        return brush;
    }
    }
    return QBrush(Qt::NoBrush);
}

void SwfRenderer::drawBuilt(QPainter &p, const Movie &movie, const BuiltShape &shape,
                            const QTransform &t, const ColorTransform &cx)
{
    p.setTransform(t);
    const double scale = std::sqrt(std::fabs(t.determinant()));
    // Within each layer, all fills are drawn before its strokes. A fill that m_fills draws into
    // the image is not drawn again by the painter; each fill and stroke is charged to the frame's
    // allowance first.
    for (const BuiltShape::Layer &layer : shape.layers) {
        p.setPen(Qt::NoPen);
        for (const BuiltShape::Fill &f : layer.fills) {
            if (!takeDrawWork(f.path.elementCount()))
                return;
            if (f.style.type == FillStyle::Bitmap)
                p.setRenderHint(QPainter::SmoothPixmapTransform, f.style.smooth);
            if (m_fills.target() && m_fills.fill(f.path, f.style, cx, t))
                continue;
            const QBrush brush = brushFor(movie, f.style, cx, f.bitmapPart);
            p.setBrush(brush);
            p.drawPath(f.path);
        }
        p.setBrush(Qt::NoBrush);
        for (const BuiltShape::Stroke &s : layer.strokes) {
            if (!takeDrawWork(s.path.elementCount()))
                return;
            const LineStyle &l = s.style;
            // Strokes keep one width along their whole length, whatever the matrix: the width
            // is scaled by the matrix's mean scale, or by one axis, or not at all.
            const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
            // Example: t scales x by 2 and y by 0.5, so scale = 1, sx = 2, sy = 0.5; a line with
            // noHScale then uses 0.5. Both flags together use the stage scale, ignoring the
            // object's own matrix.
            double factor = scale;
            if (l.noHScale && l.noVScale)
                factor = m_stageScale;
            else if (l.noHScale)
                factor = sy;
            else if (l.noVScale)
                factor = sx;
            // The width is in device pixels, at least one, because the pen below is cosmetic.
            const double width = std::max(1.0, l.width * factor);
            // The stroke's extent is widened by the width times the miter limit (at least 2), plus
            // 2 pixels, before it is tested against the device.
            if (!m_deviceRect.isEmpty() && t.isAffine()) {
                // Strokes wholly off the device are left out; miter joins reach furthest.
                const double reach = width * std::max(2.0, double(l.miterLimit)) + 2;
                const QRectF extent =
                    t.mapRect(s.path.controlPointRect()).adjusted(-reach, -reach, reach, reach);
                if (!extent.intersects(m_deviceRect))
                    continue;
            }
            // The width given here is replaced by setWidthF below.
            QPen pen(l.hasFill ? brushFor(movie, l.fill, cx) : QBrush(cx.apply(l.color)), l.width);
            pen.setCapStyle(l.startCap == 1   ? Qt::FlatCap
                            : l.startCap == 2 ? Qt::SquareCap
                                              : Qt::RoundCap);
            pen.setJoinStyle(l.join == 1   ? Qt::BevelJoin
                             : l.join == 2 ? Qt::MiterJoin
                                           : Qt::RoundJoin);
            if (l.join == 2)
                pen.setMiterLimit(l.miterLimit);
            pen.setCosmetic(true);
            pen.setWidthF(width);
            p.setPen(pen);
            p.drawPath(s.path);
        }
    }
}

std::shared_ptr<const BuiltShape> SwfRenderer::morphShape(const MorphShapeCharacter &m, int ratio)
{
    // Built steps are keyed by the character's id in the high word and the ratio in the low word.
    const quint64 key = (quint64(m.id) << 32) | quint32(ratio);
    auto it = m_morphs.constFind(key);
    if (it != m_morphs.constEnd())
        return *it;
    // Tweens repeat their ratios on every loop: built steps stay, up to a few thousand of
    // them and a bounded number of edges in all.
    qsizetype edges = 1;
    // A step's cost is one plus the edges of the start shape. Past 4096 steps or a million edges
    // in all, the cache is emptied before this one is added.
    for (const ShapeLayer &layer : m.startShape.layers)
        for (const ShapePath &path : layer.paths)
            edges += qsizetype(path.edges.size());
    if (m_morphs.size() > 4096 || m_morphEdges + edges > 1000000) {
        m_morphs.clear();
        m_morphEdges = 0;
    }
    m_morphEdges += edges;
    const Movie *movie = m_movie;
    auto bitmapSize = [movie](quint16 id) {
        const Character *c = movie ? movie->character(id) : nullptr;
        return c && c->kind == CharacterKind::Bitmap
                   ? static_cast<const BitmapCharacter *>(c)->image.size()
                   : QSize();
    };
    // The ratio runs from 0 to 65535, so it is scaled into 0 to 1 for the tween.
    auto built = ShapeBuilder::build(ShapeBuilder::morphAt(m, ratio / 65535.0), bitmapSize);
    m_morphs.insert(key, built);
    return built;
}

std::shared_ptr<const BuiltShape> SwfRenderer::textShape(const Movie &movie, const TextCharacter &t)
{
    // Static text is built once per text character; the glyph layout depends only on the character
    // and its movie.
    auto it = m_texts.constFind(&t);
    if (it != m_texts.constEnd())
        return *it;
    auto built = std::make_shared<BuiltShape>();
    built->layers.emplace_back();
    for (const TextRun &run : t.runs) {
        const Character *c = movie.character(run.fontId);
        if (!c || c->kind != CharacterKind::Font)
            continue;
        const auto *font = static_cast<const FontCharacter *>(c);
        // Glyph outlines are in font units: a run of height 240 twips in a font of 1024 units per
        // em scales them by 240/1024 = 0.234.
        const double scale = run.height / font->unitsPerEm;
        QPainterPath path;
        double x = run.x;
        for (const TextGlyph &g : run.glyphs) {
            if (g.index >= 0 && size_t(g.index) < font->glyphs.size()) {
                const QTransform gt =
                    QTransform::fromScale(scale, scale) * QTransform::fromTranslate(x, run.y);
                path.addPath(gt.map(font->glyphs[size_t(g.index)].path));
            }
            // A glyph index outside the font draws nothing but still advances the pen.
            x += g.advance;
        }
        BuiltShape::Fill fill;
        fill.path = path;
        fill.style.color = run.color;
        // Each run becomes one fill in its own colour; the outline gathers every run for masking.
        built->outline.addPath(path);
        built->layers.front().fills.push_back(std::move(fill));
    }
    m_texts.insert(&t, built);
    return built;
}

void SwfRenderer::drawTextField(QPainter &p, const Movie &movie, const TextFieldState &f,
                                const QTransform &given, const ColorTransform &cx)
{
    // Device text has no outlines to turn: a field without embedded fonts stands upright at the
    // place and scale its matrix gives it, whatever rotation or shear the matrix holds.
    QTransform t = given;
    // Under a rotation by 90 degrees, m11 = 0, m12 = 1, m21 = -1 and m22 = 0, so each column
    // length is 1 and the text stays upright at scale 1.
    if (!f.embedFonts && (t.m12() != 0 || t.m21() != 0))
        t = QTransform(std::hypot(t.m11(), t.m12()), 0, 0, std::hypot(t.m21(), t.m22()), t.dx(),
                       t.dy());
    p.setTransform(t);
    const QRectF b = f.bounds;
    if (f.background) {
        p.setPen(Qt::NoPen);
        p.setBrush(cx.apply(f.backgroundColor));
        p.drawRect(b);
    }
    if (f.border) {
        QPen pen(cx.apply(f.borderColor));
        pen.setCosmetic(true);
        pen.setWidthF(1);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A one-pixel border on the pixel rows and columns of the field's edges; the bottom
        // right corner pixel stays empty, as in the Flash player.
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        const QRectF d = t.mapRect(b);
        const bool drawable = std::isfinite(d.left()) && std::isfinite(d.right()) &&
                              std::isfinite(d.top()) && std::isfinite(d.bottom()) &&
                              std::fabs(d.left()) < 1e6 && std::fabs(d.right()) < 1e6 &&
                              std::fabs(d.top()) < 1e6 && std::fabs(d.bottom()) < 1e6;
        if (!drawable) {
            // off any screen
        } else if (t.isAffine() && t.m12() == 0 && t.m21() == 0) {
            // Edges are rounded to the nearest pixel, halves down: 10.5 gives 10 and 10.6 gives
            // 11.
            const int x0 = int(std::ceil(d.left() - 0.5)), y0 = int(std::ceil(d.top() - 0.5));
            const int x1 = int(std::ceil(d.right() - 0.5)), y1 = int(std::ceil(d.bottom() - 0.5));
            const QColor c = cx.apply(f.borderColor);
            p.setTransform(QTransform());
            p.fillRect(QRect(x0, y0, x1 - x0, 1), c);
            p.fillRect(QRect(x0, y1, x1 - x0, 1), c);
            p.fillRect(QRect(x0, y0, 1, y1 - y0), c);
            p.fillRect(QRect(x1, y0, 1, y1 - y0), c);
            p.setTransform(t);
        } else {
            p.drawRect(b);
        }
        p.restore();
    }
    QString text = f.text;
    // HTML is reduced to plain text: line breaks and paragraph ends become newlines, all other
    // tags are removed, and four entities are decoded, with &amp; last so that "&amp;lt;" shows as
    // "&lt;".
    if (f.html) {
        text.replace(QRegularExpression(QStringLiteral("<br\\s*/?>|</p>"),
                                        QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral("\n"));
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        text.replace(QLatin1String("&lt;"), QLatin1String("<"));
        text.replace(QLatin1String("&gt;"), QLatin1String(">"));
        text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        while (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
    }
    if (text.isEmpty())
        return;
    // Each UTF-16 unit becomes one asterisk.
    if (f.password)
        text = QString(text.size(), QLatin1Char('*'));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A single-line field drops its line breaks and joins the lines.
    QStringList lines = f.multiline
                            ? text.split(QLatin1Char('\n'))
                            : QStringList{QString(text).replace(QLatin1Char('\n'), QString())};
    if (lines.size() > 2000)
        lines = lines.mid(0, 2000);
    const FontCharacter *font = nullptr;
    // An embedded font is found by id, if it has glyphs, or else by name, bold and italic; with
    // none found, the field is drawn with device fonts.
    if (f.embedFonts) {
        const Character *c = movie.character(f.fontId);
        if (c && c->kind == CharacterKind::Font &&
            !static_cast<const FontCharacter *>(c)->glyphs.empty())
            font = static_cast<const FontCharacter *>(c);
        if (!font && !f.fontName.isEmpty())
            font = movie.fontByName(f.fontName, f.bold, f.italic);
    }
    // Only the lines the field can show are laid out, and a line is measured over at most
    // maxLineChars characters (far more than any field shows): a long text would otherwise take
    // seconds a frame.
    constexpr qsizetype maxLineChars = 4096;
    // Lines of this height that fit in the field, plus one cut by each edge (at most 2000; a
    // step or a height from a damaged file that gives no finite count also gives 2000).
    const auto visibleLines = [&b](double step) -> qsizetype {
        // For a 400-twip field and 100-twip lines this gives 4 + 2 = 6 lines.
        const double n = b.height() / step;
        return step > 0 && n >= 0 && n < 2000 ? qsizetype(n) + 2 : 2000;
    };
    const double gutter = 40; // 2 pixels
    // Lines wrap within the field less a 2-pixel gutter on each side and both margins.
    const double maxWidth = b.width() - 2 * gutter - f.leftMargin - f.rightMargin;
    p.save();
    p.setClipRect(b, Qt::IntersectClip);
    const QColor color = cx.apply(f.textColor);
    if (font) {
        const double scale = f.size / font->unitsPerEm;
        // Without layout data, ascent and descent are taken as 0.9 and 0.2 of the size.
        const double ascent = font->hasLayout ? font->ascent * scale : f.size * 0.9;
        const double descent = font->hasLayout ? font->descent * scale : f.size * 0.2;
        const double lineHeight = ascent + descent + f.leading;
        auto advanceOf = [&](QChar ch) -> double {
            const int gi = font->glyphForCode(ch.unicode());
            if (gi < 0)
                return 0;
            const Glyph &g = font->glyphs[size_t(gi)];
            // Without layout data, a glyph advances by the right edge of its outline.
            return (font->hasLayout ? g.advance : g.path.boundingRect().right()) * scale;
        };
        // Word wrapping splits lines at the last space that fits.
        const qsizetype maxLines = visibleLines(lineHeight);
        QStringList wrapped;
        for (const QString &fullLine : lines) {
            if (wrapped.size() >= maxLines)
                break;
            // Only the first maxLineChars characters of a line are laid out.
            const QString line = fullLine.left(maxLineChars);
            if (!f.wordWrap) {
                wrapped << line;
                continue;
            }
            QString rest = line;
            // Example, with a maximum width of 100 and each glyph 30 wide: in "ab cd" the space at
            // index 2 is at width 90, and "c" reaches 120, so the cut falls after the space. This
            // gives "ab " and leaves "cd". The i > 0 check puts at least one character on each
            // line, so the loop always moves on.
            while (!rest.isEmpty() && wrapped.size() < maxLines) {
                double w = 0;
                int cut = int(rest.size()), lastSpace = -1;
                for (int i = 0; i < rest.size(); ++i) {
                    if (rest[i] == QLatin1Char(' '))
                        lastSpace = i;
                    w += advanceOf(rest[i]);
                    if (w > maxWidth && i > 0) {
                        // A space at index 0 is not a break point; the line is then cut before the
                        // character that overflowed.
                        cut = lastSpace > 0 ? lastSpace + 1 : i;
                        break;
                    }
                }
                wrapped << rest.left(cut);
                rest = rest.mid(cut);
            }
            // An empty source line still takes up a row.
            if (line.isEmpty())
                wrapped << QString();
        }
        // The first baseline lies one gutter plus the ascent below the field's top.
        double y = b.top() + gutter + ascent;
        QPainterPath path;
        for (const QString &line : wrapped) {
            double width = 0;
            for (QChar ch : line)
                width += advanceOf(ch);
            double x = b.left() + gutter + f.leftMargin;
            // Align 1 is right, 2 is centred, and any other value is left.
            if (f.align == 1)
                x = b.right() - gutter - f.rightMargin - width;
            else if (f.align == 2)
                x = b.left() + gutter + f.leftMargin + (maxWidth - width) / 2;
            for (QChar ch : line) {
                const int gi = font->glyphForCode(ch.unicode());
                if (gi >= 0) {
                    const QTransform gt =
                        QTransform::fromScale(scale, scale) * QTransform::fromTranslate(x, y);
                    path.addPath(gt.map(font->glyphs[size_t(gi)].path));
                }
                x += advanceOf(ch);
            }
            y += lineHeight;
            // Layout stops once the next line's top would fall below the field.
            if (y - ascent > b.bottom())
                break;
        }
        // When an outline is being collected, the glyphs are cut to the field and mapped to device
        // coordinates instead of being painted.
        if (m_textOutline) {
            // The glyphs within the field, for a mask.
            QPainterPath field;
            field.addRect(b);
            m_textOutline->addPath(t.map(path.intersected(field)));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(path);
        }
    } else if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Device fonts need the font database of a GUI application.
        QString family = f.fontName;
        // The three generic names, and an empty one, map to generic families of the local font
        // system.
        if (family == QLatin1String("_sans") || family.isEmpty())
            family = QStringLiteral("Sans Serif");
        else if (family == QLatin1String("_serif"))
            family = QStringLiteral("Serif");
        else if (family == QLatin1String("_typewriter"))
            family = QStringLiteral("Monospace");
        QFont qf(family);
        qf.setPixelSize(std::max(1, int(std::lround(f.size))));
        qf.setBold(f.bold);
        qf.setItalic(f.italic);
        qf.setHintingPreference(QFont::PreferNoHinting);
        p.setFont(qf);
        p.setPen(color);
        const QFontMetricsF fm(qf);
        // Lines step by the font's height plus the field's leading, both here and when drawing
        // below.
        const double lineStep = fm.height() + f.leading;
        const qsizetype maxLines = visibleLines(lineStep);
        QStringList wrapped;
        for (const QString &fullLine : lines) {
            if (wrapped.size() >= maxLines)
                break;
            if (!f.wordWrap) {
                wrapped << fullLine.left(maxLineChars);
                continue;
            }
            QStringView rest = fullLine;
            while (!rest.isEmpty() && wrapped.size() < maxLines) {
                // The first prefix wider than the field, found by doubling and then bisection
                // (the advance grows with the prefix); only prefixes are shaped, so a line costs
                // about as much as the text it holds.
                const qsizetype limit = qMin(rest.size(), maxLineChars);
                auto wider = [&](qsizetype n) {
                    return fm.horizontalAdvance(rest.left(n).toString()) > maxWidth;
                };
                qsizetype fits = 0;
                qsizetype over = -1;
                for (qsizetype n = qMin<qsizetype>(16, limit);; n = qMin(n * 2, limit)) {
                    if (wider(n)) {
                        over = n;
                        break;
                    }
                    fits = n;
                    if (n == limit)
                        break;
                }
                qsizetype cut = limit;
                if (over > 0) {
                    while (over - fits > 1) {
                        const qsizetype mid = fits + (over - fits) / 2;
                        (wider(mid) ? over : fits) = mid;
                    }
                    const qsizetype space = rest.left(over).lastIndexOf(QLatin1Char(' '));
                    cut = space > 0 ? space + 1 : qMax<qsizetype>(1, over - 1);
                }
                wrapped << rest.left(cut).toString();
                rest = rest.mid(cut);
            }
        }
        // The first baseline lies one gutter plus the font's ascent below the field's top.
        double y = b.top() + gutter + fm.ascent();
        for (const QString &line : wrapped) {
            const QString shown = f.text.isEmpty() ? line : line;
            const double width = fm.horizontalAdvance(shown);
            double x = b.left() + gutter + f.leftMargin;
            if (f.align == 1)
                x = b.right() - gutter - f.rightMargin - width;
            else if (f.align == 2)
                x = b.left() + gutter + f.leftMargin + (maxWidth - width) / 2;
            // Lines are placed with the same alignment rule as the embedded-font path, at the
            // baseline y.
            p.drawText(QPointF(x, y), shown);
            y += fm.height() + f.leading;
            if (y - fm.ascent() > b.bottom())
                break;
        }
    }
    p.restore();
}

} // namespace velunar::swf
