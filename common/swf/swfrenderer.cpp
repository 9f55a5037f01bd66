#include "swfrenderer.h"

#include "shapebuilder.h"
#include "swfplayer.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace velunar::swf {

namespace {

double toLinear(int c)
{
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

int fromLinear(double v)
{
    const double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return std::clamp(int(std::lround(s * 255)), 0, 255);
}

} // namespace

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
    const double w = movie.frameRect.width() / 20, h = movie.frameRect.height() / 20;
    const double scale = std::min(1.0, limits::maxDefaultImageSide / std::max(w, h));
    return QSize(std::clamp(int(std::lround(w * scale)), 1, limits::maxDefaultImageSide),
                 std::clamp(int(std::lround(h * scale)), 1, limits::maxDefaultImageSide));
}

QImage SwfRenderer::renderImage(const SwfPlayer &player, const QSize &size)
{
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
    if (m_movie != &player.movie()) {
        m_morphs.clear();
        m_morphEdges = 0;
        m_texts.clear();
        m_bitmaps.clear();
        m_bitmapPixels = 0;
        m_movie = &player.movie();
    }
    m_drawWork = limits::maxDrawnElementsPerFrame;
    m_cut = false;
    m_frameTimer.start();
    p.save();
    p.fillRect(area, player.movie().background);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QTransform stage = stageTransform(player.movie(), area) * p.transform();
    m_stageScale = std::sqrt(std::fabs(stage.determinant()));
    m_target = nullptr;
    m_clipStack.clear();
    // Images, pixmaps and widgets say their size in the units painted on them.
    const int devType = p.device() ? p.device()->devType() : 0;
    m_deviceRect =
        devType == QInternal::Image || devType == QInternal::Pixmap || devType == QInternal::Widget
            ? QRectF(0, 0, p.device()->width(), p.device()->height())
            : QRectF();
    if (p.device() && p.device()->devType() == QInternal::Image && !p.hasClipping() &&
        p.opacity() == 1 && p.compositionMode() == QPainter::CompositionMode_SourceOver &&
        p.deviceTransform() == p.transform()) {
        // Writing to the bits of a shared image would detach it from the painter.
        auto *image = static_cast<QImage *>(p.device());
        if (image->isDetached() && (image->format() == QImage::Format_ARGB32_Premultiplied ||
                                    image->format() == QImage::Format_RGB32)) {
            m_target = image;
        }
    }
    drawChildren(p, player, player.root(), player.root().matrix.toTransform() * stage,
                 player.root().cxform, 0);
    m_maskPainter.reset();
    m_target = nullptr;
    p.restore();
}

namespace {

// x * a / 255 per channel, rounded as the raster engine does it.
inline uint byteMul(uint x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// Colours a run of pixels by their coverage (0..255, read in order from left to right) and
// blends them over the target.
template <typename CoverageAt, typename ColorAt>
inline void blendRun(uint *d, int first, int last, CoverageAt coverageAt, ColorAt colorAt)
{
    for (int x = first; x <= last; ++x) {
        const uint coverage = coverageAt(x);
        if (!coverage)
            continue;
        uint s = colorAt(x);
        if (coverage != 255)
            s = byteMul(s, coverage);
        const uint alpha = s >> 24;
        if (alpha == 255)
            d[x] = s;
        else if (s)
            d[x] = s + byteMul(d[x], 255 - alpha);
    }
}

constexpr int rampSize = 1024;

// The ramp entry for gradient position g (0..1 across the ramp) after the gradient's spread.
// Spreading works on whole ramp steps, so no floating-point rounding calls are needed.
inline int rampIndex(double g, int spread)
{
    if (spread != 1 && spread != 2) { // pad
        if (!(g > 0))                 // before the start, or not a number
            return 0;
        return g >= 1 ? rampSize - 1 : int(g * (rampSize - 1) + 0.5);
    }
    const double p = g * rampSize;
    if (!(p > -1e15 && p < 1e15))
        return 0;
    qint64 i = qint64(p);
    if (double(i) > p) // truncation went up for negative positions
        --i;
    if (spread == 2) // repeat
        return int(i & (rampSize - 1));
    i &= 2 * rampSize - 1; // reflect
    return int(i < rampSize ? i : 2 * rampSize - 1 - i);
}

} // namespace

const QRgb *SwfRenderer::gradientRamp(const Gradient &g, const ColorTransform &cx)
{
    if (g.records.empty())
        return nullptr;
    QByteArray &key = m_rampKey;
    key.resize(0);
    auto put = [&key](const auto &v) { key.append(reinterpret_cast<const char *>(&v), sizeof v); };
    put(g.interpolation);
    for (const GradientRecord &r : g.records) {
        put(r.ratio);
        put(r.color.rgba());
    }
    if (!cx.isIdentity()) {
        const double values[] = {cx.rm, cx.gm, cx.bm, cx.am, cx.ra, cx.ga, cx.ba, cx.aa};
        put(values);
    }
    auto it = m_ramps.constFind(key);
    if (it != m_ramps.constEnd())
        return it->data();
    if (m_ramps.size() > 2048)
        m_ramps.clear();
    std::vector<QRgb> ramp(rampSize);
    // The colours between two records are mixed per channel, in linear light for gradients
    // that ask for it; before the first and after the last record the end colours go on. Two
    // records at one ratio make a hard step just after it.
    const auto &records = g.records;
    struct Stop {
        double ratio;
        double c[4]; // red, green, blue (linear light when asked), alpha
    };
    std::vector<Stop> stops;
    stops.reserve(records.size());
    for (const GradientRecord &r : records) {
        const QColor c = cx.apply(r.color);
        Stop st{double(r.ratio),
                {double(c.red()), double(c.green()), double(c.blue()), double(c.alpha())}};
        if (g.interpolation == 1)
            for (int k = 0; k < 3; ++k)
                st.c[k] = toLinear(int(st.c[k]));
        stops.push_back(st);
    }
    size_t next = 0;
    for (int i = 0; i < rampSize; ++i) {
        const double pos = i * 255.0 / (rampSize - 1);
        while (next < stops.size() && stops[next].ratio < pos)
            ++next;
        const Stop &a = stops[next == 0 ? 0 : next - 1];
        const Stop &b = stops[std::min(next, stops.size() - 1)];
        const double f = next == 0 || next == stops.size() || b.ratio <= a.ratio
                             ? (next == stops.size() ? 0.0 : 1.0)
                             : (pos - a.ratio) / (b.ratio - a.ratio);
        int channel[4];
        for (int k = 0; k < 4; ++k) {
            const double v = a.c[k] + (b.c[k] - a.c[k]) * f;
            channel[k] =
                g.interpolation == 1 && k < 3 ? fromLinear(v) : std::clamp(int(v + 0.5), 0, 255);
        }
        ramp[size_t(i)] = qPremultiply(qRgba(channel[0], channel[1], channel[2], channel[3]));
    }
    return m_ramps.insert(key, std::move(ramp))->data();
}

bool SwfRenderer::compositeFill(const QPainterPath &path, const FillStyle &style,
                                const ColorTransform &cx, const QTransform &t)
{
    if (style.type == FillStyle::Bitmap)
        return false;
    const bool gradient = style.type != FillStyle::Solid;
    uint solid = 0;
    const QRgb *ramp = nullptr;
    QTransform toGradient;
    if (gradient) {
        ramp = gradientRamp(style.gradient, cx);
        if (!ramp)
            return true;
        bool invertible = false;
        toGradient = (style.matrix.toTransform() * t).inverted(&invertible);
        if (!invertible)
            return false; // the painter decides what a flat gradient shows
    } else {
        solid = qPremultiply(cx.apply(style.color).rgba());
        if (!solid)
            return true;
    }
    QRect box = t.mapRect(path.controlPointRect()).toAlignedRect().adjusted(-1, -1, 1, 1) &
                m_target->rect();
    for (const QPainterPath *clip : m_clipStack)
        box &= clip->controlPointRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    if (box.isEmpty())
        return true;
    uchar *target = m_target->bits();
    const qsizetype targetStride = m_target->bytesPerLine();
    // Gradient positions follow the pixel centres.
    const double m11 = toGradient.m11(), m12 = toGradient.m12();
    const double m21 = toGradient.m21(), m22 = toGradient.m22();
    const double dx = toGradient.dx(), dy = toGradient.dy();
    const int spread = style.gradient.spread;
    // Colours and blends the pixels first..last of target row y.
    auto blendRow = [&](int y, int first, int last, auto coverageAt) {
        uint *d = reinterpret_cast<uint *>(target + y * targetStride);
        const double cy = y + 0.5;
        // Gradient space at pixel x of this row: (gx0 + x * m11, gy0 + x * m12).
        const double gx0 = m11 * 0.5 + m21 * cy + dx, gy0 = m12 * 0.5 + m22 * cy + dy;
        switch (style.type) {
        case FillStyle::Solid:
            blendRun(d, first, last, coverageAt, [solid](int) { return solid; });
            break;
        case FillStyle::Linear:
            blendRun(d, first, last, coverageAt, [=](int x) {
                return ramp[rampIndex(((gx0 + x * m11) * (1 / 16384.0) + 1) / 2, spread)];
            });
            break;
        case FillStyle::Radial:
            blendRun(d, first, last, coverageAt, [=](int x) {
                const double ux = (gx0 + x * m11) * (1 / 16384.0);
                const double uy = (gy0 + x * m12) * (1 / 16384.0);
                return ramp[rampIndex(std::sqrt(ux * ux + uy * uy), spread)];
            });
            break;
        case FillStyle::Focal: {
            const double f = std::clamp(style.gradient.focal, -0.998, 0.998);
            const double c = 1 - f * f;
            blendRun(d, first, last, coverageAt, [=](int x) {
                // The ray from the focal point through the pixel meets the circle at g = 1.
                const double ux = (gx0 + x * m11) * (1 / 16384.0) - f;
                const double uy = (gy0 + x * m12) * (1 / 16384.0);
                const double a = ux * ux + uy * uy, b = f * ux;
                return ramp[rampIndex(a > 0 ? a / (-b + std::sqrt(b * b + a * c)) : 0, spread)];
            });
            break;
        }
        case FillStyle::Bitmap:
            break;
        }
    };
    // Unclipped fills get their coverage from our own scanline accumulation, which costs far
    // less than a QPainter fill on a mask; clipped ones use the painter's clipping.
    const qint64 cells = qint64(box.width() + 2) * box.height();
    if (m_clipStack.empty() && t.isAffine() && cells <= (qint64(1) << 24) &&
        accumulate(path, t, box)) {
        const int w = box.width() + 2;
        const bool evenOdd = path.fillRule() == Qt::OddEvenFill;
        for (int y = 0; y < box.height(); ++y) {
            const int lo = m_rowMin[size_t(y)], hi = m_rowMax[size_t(y)];
            if (lo > hi)
                continue;
            m_rowMin[size_t(y)] = std::numeric_limits<int>::max();
            m_rowMax[size_t(y)] = -1;
            float *cover = m_cover.data() + qsizetype(y) * w;
            float sum = 0;
            const int left = box.left();
            auto coverageAt = [&sum, cover, left, evenOdd](int x) -> uint {
                float &cell = cover[x - left];
                sum += cell;
                cell = 0;
                float c = std::fabs(sum);
                if (evenOdd) {
                    if (c >= 2) // the sums stay far below the range of int
                        c -= 2 * float(int(c * 0.5f));
                    if (c > 1)
                        c = 2 - c;
                } else if (c > 1) {
                    c = 1;
                }
                return uint(c * 255 + 0.5f);
            };
            blendRow(box.top() + y, left + lo, left + std::min(hi, box.width() - 1), coverageAt);
            std::fill(cover + lo, cover + hi + 1, 0.0f);
        }
        return true;
    }
    // Coverage: an opaque white fill on cleared pixels leaves the coverage in every channel.
    // The mask holds the box only, so that it stays in the cache; blending clears the pixels
    // it reads, so the mask is clear again after every fill.
    if (m_mask.width() < box.width() || m_mask.height() < box.height()) {
        m_maskPainter.reset();
        m_mask =
            QImage(std::max(m_mask.width(), box.width()), std::max(m_mask.height(), box.height()),
                   QImage::Format_ARGB32_Premultiplied);
        m_mask.fill(0);
    }
    if (!m_maskPainter) {
        m_maskPainter = std::make_unique<QPainter>(&m_mask);
        m_maskPainter->setCompositionMode(QPainter::CompositionMode_Source);
        m_maskPainter->setRenderHint(QPainter::Antialiasing, true);
        m_maskPainter->setPen(Qt::NoPen);
        m_maskPainter->setBrush(Qt::white);
        m_maskClipped = false;
    }
    uchar *maskBits = m_mask.bits();
    const qsizetype maskStride = m_mask.bytesPerLine();
    const QTransform toBox = QTransform::fromTranslate(-box.left(), -box.top());
    QPainter &mp = *m_maskPainter;
    if (m_maskClipped || !m_clipStack.empty()) {
        mp.setTransform(toBox);
        mp.setClipping(false);
        for (const QPainterPath *clip : m_clipStack)
            mp.setClipPath(*clip, Qt::IntersectClip);
        m_maskClipped = !m_clipStack.empty();
    }
    mp.setTransform(t * toBox);
    mp.drawPath(path);
    // The covered run of each row: only these pixels get colours and are blended.
    for (int y = 0; y < box.height(); ++y) {
        uint *m = reinterpret_cast<uint *>(maskBits + y * maskStride);
        int first = 0, last = box.width() - 1;
        while (first <= last && !(m[first] & 0xff))
            ++first;
        while (last > first && !(m[last] & 0xff))
            --last;
        if (first > last)
            continue;
        const int left = box.left();
        blendRow(box.top() + y, left + first, left + last, [m, left](int x) -> uint {
            uint &cell = m[x - left];
            const uint coverage = cell & 0xff;
            cell = 0;
            return coverage;
        });
    }
    return true;
}

void SwfRenderer::flattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3)
{
    // Halves the curve until its control points lie within a quarter pixel of the chord (in
    // sum), nine times at most: the chords the raster engine itself fills, so that fills look
    // the same through either.
    struct Piece {
        QPointF a, b, c, d;
        int level;
    };
    Piece stack[10];
    int top = 0;
    stack[0] = {p0, p1, p2, p3, 9};
    while (top >= 0) {
        Piece &q = stack[top];
        const double lx = q.d.x() - q.a.x(), ly = q.d.y() - q.a.y();
        double l = std::fabs(lx) + std::fabs(ly), d;
        if (l > 1) {
            d = std::fabs(lx * (q.a.y() - q.b.y()) - ly * (q.a.x() - q.b.x())) +
                std::fabs(lx * (q.a.y() - q.c.y()) - ly * (q.a.x() - q.c.x()));
        } else {
            d = std::fabs(q.a.x() - q.b.x()) + std::fabs(q.a.y() - q.b.y()) +
                std::fabs(q.a.x() - q.c.x()) + std::fabs(q.a.y() - q.c.y());
            l = 1;
        }
        if (d < 0.25 * l || q.level == 0) {
            m_points.push_back(q.d);
            --top;
            continue;
        }
        // The first half goes on top of the second.
        const QPointF ab = (q.a + q.b) / 2, bc = (q.b + q.c) / 2, cd = (q.c + q.d) / 2;
        const QPointF abc = (ab + bc) / 2, bcd = (bc + cd) / 2, m = (abc + bcd) / 2;
        const int level = q.level - 1;
        const Piece second{m, bcd, cd, q.d, level};
        const Piece first{q.a, ab, abc, m, level};
        stack[top] = second;
        stack[top + 1] = first;
        ++top;
    }
}

bool SwfRenderer::accumulate(const QPainterPath &path, const QTransform &t, const QRect &box)
{
    // Flattened outline in box coordinates, each subpath closed.
    m_points.clear();
    m_subpaths.clear();
    QPointF start, current;
    auto point = [&](double x, double y) {
        return QPointF(t.m11() * x + t.m21() * y + t.dx() - box.left(),
                       t.m12() * x + t.m22() * y + t.dy() - box.top());
    };
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element &e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            m_subpaths.push_back(m_points.size());
            current = start = point(e.x, e.y);
            m_points.push_back(current);
            break;
        case QPainterPath::LineToElement:
            current = point(e.x, e.y);
            m_points.push_back(current);
            break;
        case QPainterPath::CurveToElement: {
            if (i + 2 >= count)
                return false;
            const QPointF p0 = current, p1 = point(e.x, e.y);
            const QPointF p2 = point(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
            const QPointF p3 = point(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
            i += 2;
            flattenCubic(p0, p1, p2, p3);
            current = p3;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
        if (m_subpaths.empty())
            return false;
        if (!std::isfinite(current.x()) || !std::isfinite(current.y()))
            return false;
    }
    m_subpaths.push_back(m_points.size());
    const int w = box.width() + 2, h = box.height();
    if (m_cover.size() < size_t(qint64(w) * h))
        m_cover.resize(size_t(qint64(w) * h), 0.0f);
    if (m_rowMin.size() < size_t(h)) {
        m_rowMin.resize(size_t(h), std::numeric_limits<int>::max());
        m_rowMax.resize(size_t(h), -1);
    }
    for (size_t s = 0; s + 1 < m_subpaths.size(); ++s) {
        const size_t first = m_subpaths[s], end = m_subpaths[s + 1];
        for (size_t k = first; k < end; ++k)
            line(m_points[k], m_points[k + 1 < end ? k + 1 : first], w, h);
    }
    return true;
}

void SwfRenderer::line(QPointF p0, QPointF p1, int w, int h)
{
    // Adds the signed area the edge covers in each cell, and the rest of its height to the
    // next cell: the running sum along a row is then the winding coverage of each pixel.
    if (p0.y() == p1.y())
        return;
    float dir = 1;
    if (p0.y() > p1.y()) {
        std::swap(p0, p1);
        dir = -1;
    }
    if (p1.y() <= 0 || p0.y() >= h)
        return;
    const double right = w - 2;
    // Far-off points are brought in; what lies left of the box covers its whole rows.
    auto clampX = [right](double x) { return x > 0 ? (x < right ? x : right) : 0.0; };
    const double dxdy = (p1.x() - p0.x()) / (p1.y() - p0.y());
    if (!std::isfinite(dxdy))
        return;
    double x = p0.x();
    double top = p0.y();
    if (top < 0) {
        x -= top * dxdy;
        top = 0;
    }
    const int y0 = int(top);
    const int y1 = std::min(h, int(std::ceil(p1.y())));
    for (int y = y0; y < y1; ++y) {
        float *cover = m_cover.data() + qsizetype(y) * w;
        const double dy = std::min(double(y + 1), p1.y()) - std::max(double(y), top);
        const double xnext = x + dxdy * dy;
        const float d = float(dy) * dir;
        const double cx = clampX(x), cxn = clampX(xnext);
        const double x0 = std::min(cx, cxn), x1 = std::max(cx, cxn);
        // Both are in 0..right: truncation floors them.
        const int x0i = int(x0);
        const double x0floor = x0i;
        const int x1i = int(x1) + (x1 > int(x1) ? 1 : 0);
        const double x1ceil = x1i;
        int lo = x0i, hi;
        if (x1i <= x0i + 1) {
            const float xmf = float(0.5 * (cx + cxn) - x0floor);
            cover[x0i] += d - d * xmf;
            cover[x0i + 1] += d * xmf;
            hi = x0i + 1;
        } else {
            const float s = float(1 / (x1 - x0));
            const float x0f = float(x0 - x0floor);
            const float a0 = 0.5f * s * (1 - x0f) * (1 - x0f);
            const float x1f = float(x1 - x1ceil + 1);
            const float am = 0.5f * s * x1f * x1f;
            cover[x0i] += d * a0;
            if (x1i == x0i + 2) {
                cover[x0i + 1] += d * (1 - a0 - am);
            } else {
                const float a1 = s * (1.5f - x0f);
                cover[x0i + 1] += d * (a1 - a0);
                for (int xi = x0i + 2; xi < x1i - 1; ++xi)
                    cover[xi] += d * s;
                const float a2 = a1 + float(x1i - x0i - 3) * s;
                cover[x1i - 1] += d * (1 - a2 - am);
            }
            cover[x1i] += d * am;
            hi = x1i;
        }
        int &rowMin = m_rowMin[size_t(y)], &rowMax = m_rowMax[size_t(y)];
        rowMin = std::min(rowMin, lo);
        rowMax = std::max(rowMax, hi);
        x = xnext;
    }
}

bool SwfRenderer::takeDrawWork(qsizetype elements)
{
    if (m_cut)
        return false;
    m_drawWork -= elements + 1;
    if (m_drawWork < 0 || m_frameTimer.elapsed() > limits::maxDrawMillisPerFrame)
        m_cut = true;
    return !m_cut;
}

void SwfRenderer::drawChildren(QPainter &p, const SwfPlayer &player, const DisplayObject &container,
                               const QTransform &t, const ColorTransform &cx, int nesting)
{
    if (nesting > limits::maxNesting)
        return;
    std::vector<Clip> clips;
    for (const auto &[depth, child] : container.children) {
        if (m_cut)
            return;
        while (!clips.empty() && clips.back().clipDepth < depth)
            clips.pop_back();
        const DisplayObject &o = *child;
        if (o.clipDepth > 0) {
            Clip c{outlineOf(player, o, o.matrix.toTransform() * t, nesting + 1), o.clipDepth};
            if (!clips.empty()) {
                if (!takeDrawWork(c.path.elementCount() + clips.back().path.elementCount()))
                    return;
                c.path = c.path.intersected(clips.back().path);
            }
            clips.push_back(std::move(c));
            continue;
        }
        if (!o.visible)
            continue;
        if (clips.empty()) {
            drawObject(p, player, o, o.matrix.toTransform() * t, cx * o.cxform, nesting + 1);
        } else {
            p.save();
            p.setTransform(QTransform());
            p.setClipPath(clips.back().path, Qt::IntersectClip);
            m_clipStack.push_back(&clips.back().path);
            drawObject(p, player, o, o.matrix.toTransform() * t, cx * o.cxform, nesting + 1);
            m_clipStack.pop_back();
            p.restore();
        }
    }
}

QPainterPath SwfRenderer::outlineOf(const SwfPlayer &player, const DisplayObject &o,
                                    const QTransform &t, int nesting)
{
    QPainterPath out;
    if (nesting > limits::maxNesting || m_cut)
        return out;
    const Movie &movie = player.movie();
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
            QPainterPath r;
            r.addRect(o.textField->bounds);
            out = t.map(r);
        }
        break;
    case CharacterKind::Sprite:
    case CharacterKind::Button:
        out.setFillRule(Qt::WindingFill);
        for (const auto &[depth, child] : o.children)
            if (!child->clipDepth)
                out.addPath(
                    outlineOf(player, *child, child->matrix.toTransform() * t, nesting + 1));
        break;
    default:
        break;
    }
    if (!takeDrawWork(out.elementCount()))
        return {};
    return out;
}

QRectF SwfRenderer::boundsOf(const SwfPlayer &player, const DisplayObject &o, const QTransform &t,
                             int nesting)
{
    if (nesting > limits::maxNesting)
        return {};
    switch (o.kind) {
    case CharacterKind::Shape:
        return t.mapRect(static_cast<const ShapeCharacter *>(o.character)->bounds);
    case CharacterKind::MorphShape: {
        const auto *m = static_cast<const MorphShapeCharacter *>(o.character);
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
    case CharacterKind::Sprite:
    case CharacterKind::Button: {
        QRectF r;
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
    const Movie &movie = player.movie();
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
    case CharacterKind::Sprite:
    case CharacterKind::Button:
        drawChildren(p, player, o, t, cx, nesting);
        break;
    default:
        break;
    }
}

QImage SwfRenderer::bitmapImage(const BitmapCharacter &b, const ColorTransform &cx)
{
    if (cx.isIdentity())
        return b.image;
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
    QImage img = b.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = cx.applyRgb(line[x]);
    }
    // A fading picture makes a new image every frame: the kept ones are bounded in pixels too.
    const qint64 pixels = qint64(img.width()) * img.height();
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
        auto addStop = [&](double pos, const QColor &c) {
            // Equal ratios make a hard step; stops must still increase for QGradient.
            if (pos <= last)
                pos = std::min(1.0, last + 1e-6);
            last = pos;
            stops.append({pos, cx.apply(c)});
        };
        if (style.gradient.interpolation == 1) {
            // Linear light: the stops are the ramp the renderer's own gradients use.
            if (const QRgb *ramp = gradientRamp(style.gradient, cx)) {
                stops.reserve(rampSize);
                for (int i = 0; i < rampSize; ++i)
                    stops.append(
                        {double(i) / (rampSize - 1), QColor::fromRgba(qUnpremultiply(ramp[i]))});
            }
        } else {
            for (const GradientRecord &g : style.gradient.records)
                addStop(g.ratio / 255.0, g.color);
        }
        if (stops.isEmpty())
            return QBrush(Qt::NoBrush);
        QGradient gradient;
        if (style.type == FillStyle::Linear) {
            gradient = QLinearGradient(-16384, 0, 16384, 0);
        } else {
            const double focal = style.type == FillStyle::Focal ? style.gradient.focal * 16384 : 0;
            gradient = QRadialGradient(QPointF(0, 0), 16384, QPointF(focal, 0));
        }
        gradient.setStops(stops);
        gradient.setSpread(style.gradient.spread == 1   ? QGradient::ReflectSpread
                           : style.gradient.spread == 2 ? QGradient::RepeatSpread
                                                        : QGradient::PadSpread);
        QBrush brush(gradient);
        brush.setTransform(style.matrix.toTransform());
        return brush;
    }
    case FillStyle::Bitmap: {
        const Character *c = movie.character(style.bitmapId);
        if (!c || c->kind != CharacterKind::Bitmap)
            return QBrush(Qt::NoBrush);
        const QImage image = bitmapImage(*static_cast<const BitmapCharacter *>(c), cx);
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
    for (const BuiltShape::Layer &layer : shape.layers) {
        p.setPen(Qt::NoPen);
        for (const BuiltShape::Fill &f : layer.fills) {
            if (!takeDrawWork(f.path.elementCount()))
                return;
            if (f.style.type == FillStyle::Bitmap)
                p.setRenderHint(QPainter::SmoothPixmapTransform, f.style.smooth);
            if (m_target && compositeFill(f.path, f.style, cx, t))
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
            double factor = scale;
            if (l.noHScale && l.noVScale)
                factor = m_stageScale;
            else if (l.noHScale)
                factor = sy;
            else if (l.noVScale)
                factor = sx;
            const double width = std::max(1.0, l.width * factor);
            if (!m_deviceRect.isEmpty() && t.isAffine()) {
                // Strokes wholly off the device are left out; miter joins reach furthest.
                const double reach = width * std::max(2.0, double(l.miterLimit)) + 2;
                const QRectF extent =
                    t.mapRect(s.path.controlPointRect()).adjusted(-reach, -reach, reach, reach);
                if (!extent.intersects(m_deviceRect))
                    continue;
            }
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
    const quint64 key = (quint64(m.id) << 32) | quint32(ratio);
    auto it = m_morphs.constFind(key);
    if (it != m_morphs.constEnd())
        return *it;
    // Tweens repeat their ratios on every loop: built steps stay, up to a few thousand of
    // them and a bounded number of edges in all.
    qsizetype edges = 1;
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
    auto built = ShapeBuilder::build(ShapeBuilder::morphAt(m, ratio / 65535.0), bitmapSize);
    m_morphs.insert(key, built);
    return built;
}

std::shared_ptr<const BuiltShape> SwfRenderer::textShape(const Movie &movie, const TextCharacter &t)
{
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
        const double scale = run.height / font->unitsPerEm;
        QPainterPath path;
        double x = run.x;
        for (const TextGlyph &g : run.glyphs) {
            if (g.index >= 0 && size_t(g.index) < font->glyphs.size()) {
                const QTransform gt =
                    QTransform::fromScale(scale, scale) * QTransform::fromTranslate(x, run.y);
                path.addPath(gt.map(font->glyphs[size_t(g.index)].path));
            }
            x += g.advance;
        }
        BuiltShape::Fill fill;
        fill.path = path;
        fill.style.color = run.color;
        built->outline.addPath(path);
        built->layers.front().fills.push_back(std::move(fill));
    }
    m_texts.insert(&t, built);
    return built;
}

void SwfRenderer::drawTextField(QPainter &p, const Movie &movie, const TextFieldState &f,
                                const QTransform &t, const ColorTransform &cx)
{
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
    if (f.password)
        text = QString(text.size(), QLatin1Char('*'));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = f.multiline
                            ? text.split(QLatin1Char('\n'))
                            : QStringList{QString(text).replace(QLatin1Char('\n'), QString())};
    if (lines.size() > 2000)
        lines = lines.mid(0, 2000);
    const FontCharacter *font = nullptr;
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
        const double n = b.height() / step;
        return step > 0 && n >= 0 && n < 2000 ? qsizetype(n) + 2 : 2000;
    };
    const double gutter = 40; // 2 pixels
    const double maxWidth = b.width() - 2 * gutter - f.leftMargin - f.rightMargin;
    p.save();
    p.setClipRect(b, Qt::IntersectClip);
    const QColor color = cx.apply(f.textColor);
    if (font) {
        const double scale = f.size / font->unitsPerEm;
        const double ascent = font->hasLayout ? font->ascent * scale : f.size * 0.9;
        const double descent = font->hasLayout ? font->descent * scale : f.size * 0.2;
        const double lineHeight = ascent + descent + f.leading;
        auto advanceOf = [&](QChar ch) -> double {
            const int gi = font->glyphForCode(ch.unicode());
            if (gi < 0)
                return 0;
            const Glyph &g = font->glyphs[size_t(gi)];
            return (font->hasLayout ? g.advance : g.path.boundingRect().right()) * scale;
        };
        // Word wrapping splits lines at the last space that fits.
        const qsizetype maxLines = visibleLines(lineHeight);
        QStringList wrapped;
        for (const QString &fullLine : lines) {
            if (wrapped.size() >= maxLines)
                break;
            const QString line = fullLine.left(maxLineChars);
            if (!f.wordWrap) {
                wrapped << line;
                continue;
            }
            QString rest = line;
            while (!rest.isEmpty() && wrapped.size() < maxLines) {
                double w = 0;
                int cut = int(rest.size()), lastSpace = -1;
                for (int i = 0; i < rest.size(); ++i) {
                    if (rest[i] == QLatin1Char(' '))
                        lastSpace = i;
                    w += advanceOf(rest[i]);
                    if (w > maxWidth && i > 0) {
                        cut = lastSpace > 0 ? lastSpace + 1 : i;
                        break;
                    }
                }
                wrapped << rest.left(cut);
                rest = rest.mid(cut);
            }
            if (line.isEmpty())
                wrapped << QString();
        }
        double y = b.top() + gutter + ascent;
        QPainterPath path;
        for (const QString &line : wrapped) {
            double width = 0;
            for (QChar ch : line)
                width += advanceOf(ch);
            double x = b.left() + gutter + f.leftMargin;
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
            if (y - ascent > b.bottom())
                break;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(path);
    } else if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Device fonts need the font database of a GUI application.
        QString family = f.fontName;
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
        double y = b.top() + gutter + fm.ascent();
        for (const QString &line : wrapped) {
            const QString shown = f.text.isEmpty() ? line : line;
            const double width = fm.horizontalAdvance(shown);
            double x = b.left() + gutter + f.leftMargin;
            if (f.align == 1)
                x = b.right() - gutter - f.rightMargin - width;
            else if (f.align == 2)
                x = b.left() + gutter + f.leftMargin + (maxWidth - width) / 2;
            p.drawText(QPointF(x, y), shown);
            y += fm.height() + f.leading;
            if (y - fm.ascent() > b.bottom())
                break;
        }
    }
    p.restore();
}

} // namespace velunar::swf
