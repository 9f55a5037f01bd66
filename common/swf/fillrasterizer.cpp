#include "fillrasterizer.h"

#include <algorithm>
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

namespace {

constexpr int rampSize = FillRasterizer::rampSize;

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

const QRgb *FillRasterizer::gradientRamp(const Gradient &g, const ColorTransform &cx)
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

QRect FillRasterizer::pixelsTouched(const QRectF &area, const QMargins &grow, const QRect &limit)
{
    const double left = area.left() - grow.left(), right = area.right() + grow.right();
    const double top = area.top() - grow.top(), bottom = area.bottom() + grow.bottom();
    if (!(left <= right && top <= bottom) || limit.isEmpty()) // also when any is NaN
        return {};
    const double limitLeft = limit.left(), limitRight = limitLeft + limit.width();
    const double limitTop = limit.top(), limitBottom = limitTop + limit.height();
    const int x0 = int(std::floor(std::clamp(left, limitLeft, limitRight)));
    const int x1 = int(std::ceil(std::clamp(right, limitLeft, limitRight)));
    const int y0 = int(std::floor(std::clamp(top, limitTop, limitBottom)));
    const int y1 = int(std::ceil(std::clamp(bottom, limitTop, limitBottom)));
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

bool FillRasterizer::fill(const QPainterPath &path, const FillStyle &style,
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
    const QMargins edge(1, 1, 1, 1);
    QRect box = pixelsTouched(t.mapRect(path.controlPointRect()), edge, m_target->rect());
    for (const QPainterPath *clip : m_clipStack)
        box = pixelsTouched(clip->controlPointRect(), edge, box);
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

void FillRasterizer::flattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3)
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

bool FillRasterizer::accumulate(const QPainterPath &path, const QTransform &t, const QRect &box)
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

void FillRasterizer::line(QPointF p0, QPointF p1, int w, int h)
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
    const int y1 = int(std::min(double(h), std::ceil(p1.y())));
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

} // namespace velunar::swf
