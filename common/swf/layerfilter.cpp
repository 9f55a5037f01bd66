/*
 * Rewrites a premultiplied ARGB layer in place with one bitmap filter: apply picks a file-local
 * routine by filter type, and reach and passesOverLayer size the layer and estimate the work from
 * the same radius, pass and offset helpers. Blurs split the layer into four float planes, box-blur
 * each with blurPlane and write them back with every colour channel clamped to alpha. Shadows,
 * glows and bevels blur only an alpha plane, sample it at an offset, tint the result with a colour
 * or a 256-step gradient, and then combine it with the source according to the inner, knockout,
 * onTop and compositeSource flags. Colour matrices and convolutions work on unpremultiplied
 * channels. The limits namespace caps blur radii, pass counts and matrix sides, so sizes and loop
 * counts stay bounded whatever the movie asks for.
 */
#include "layerfilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velunar::swf {

namespace limits {
// A blur reaches at most this many device pixels each side, per pass, whatever a damaged or
// hostile movie asks for (Flash itself stops at 255).
inline constexpr int maxBlurRadius = 255;
// Passes are clamped to 0..15, so a blur can spread by at most 255 * 15 = 3825 device pixels a
// side.
inline constexpr int maxBlurPasses = 15;
// Convolution matrices are used up to this many cells a side; larger ones are left out, since
// every pixel reads every cell.
inline constexpr int maxConvolutionSide = 15;
} // namespace limits

namespace {

// A channel worked out in floating point, as a colour step: NaN is none, and anything beyond
// the range is its end (cast first, a huge value would wrap to anything).
int channelStep(float v)
{
    // Written as !(v > 0) so that NaN falls in here as well as zero and negatives. For example,
    // 127.6 gives 128, 300 gives 255 and -3 gives 0.
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : int(v + 0.5f);
}

// Half the blur amount, scaled to device pixels and truncated. A blur of 5 at scale 2 gives 5, and
// a blur of 3 at scale 1 gives 1. NaN, zero or negative gives 0, which turns that direction of the
// blur off.
int radiusOf(double blur, double scale)
{
    const double r = blur * scale / 2;
    if (!(r > 0))
        return 0;
    return std::min(limits::maxBlurRadius, int(r));
}

// A negative pass count becomes 0, which makes blurPlane leave the plane unchanged.
int passesOf(const Filter &f)
{
    return std::clamp(f.passes, 0, limits::maxBlurPasses);
}

// The distance is clamped to ±4096 and the angle taken in radians, and either one becomes 0 when
// it is not finite. With y pointing down, angle 0 and distance 4 at scale 1.5 give (6, 0), and
// angle π/2 gives (0, 6).
QPoint offsetOf(const Filter &f, double scale)
{
    const double d = std::isfinite(f.distance) ? std::clamp(f.distance, -4096.0, 4096.0) : 0;
    const double a = std::isfinite(f.angle) ? f.angle : 0;
    return QPoint(int(std::lround(std::cos(a) * d * scale)),
                  int(std::lround(std::sin(a) * d * scale)));
}

// A box blur of one plane (w x h values), radius rx across and ry down, run passes times;
// beyond its edges the plane holds `outside`.
void blurPlane(std::vector<float> &plane, int w, int h, int rx, int ry, int passes,
               float outside = 0)
{
    // Across, four rows side by side: each row's running sum waits on its last step, so the
    // rows keep each other's steps busy. Each row adds and takes away in the same order alone.
    constexpr int band = 4;
    // Holds copies of the band's rows, plus a spare row. A short last band points its missing rows
    // at the spare, so the inner loop needs no k < n check and its writes there are thrown away.
    std::vector<float> lines(size_t(w) * (band + 1));
    float *const spare = lines.data() + size_t(w) * band; // written by rows past the bottom
    // Down, the rows taken out of the running sums are read from copies of the last ry + 1.
    std::vector<float> kept(size_t(w) * size_t(std::max(ry, 0) + 1));
    // One running sum per column for the vertical pass.
    std::vector<float> sums(static_cast<size_t>(w));
    for (int pass = 0; pass < passes; ++pass) {
        if (rx > 0) {
            const float scale = 1.0f / float(2 * rx + 1);
            for (int y0 = 0; y0 < h; y0 += band) {
                // Rows in this band: for h = 10 the bands start at 0, 4 and 8 and hold 4, 4 and 2
                // rows.
                const int n = std::min(band, h - y0);
                float *rows[band];
                const float *line[band];
                float sum[band];
                for (int k = 0; k < band; ++k) {
                    float *copy = lines.data() + size_t(k) * w;
                    // The row is copied before it is overwritten in place, because the sliding sum
                    // must keep reading its original values.
                    rows[k] = k < n ? plane.data() + qsizetype(y0 + k) * w : spare;
                    if (k < n)
                        std::copy(rows[k], rows[k] + w, copy);
                    line[k] = copy;
                    sum[k] = 0;
                    // Seeds the window for pixel 0. With rx = 1, pixel 0 becomes (outside + v0 +
                    // v1) / 3.
                    for (int x = -rx; x <= rx; ++x)
                        sum[k] += x >= 0 && x < w ? copy[x] : outside;
                }
                for (int x = 0; x < w; ++x) {
                    const int in = x + rx + 1, out = x - rx;
                    for (int k = 0; k < band; ++k) {
                        // Writes the current window first, then slides it one step: the value at x
                        // + rx + 1 comes in and the value at x - rx goes out.
                        rows[k][x] = sum[k] * scale;
                        sum[k] += in < w ? line[k][in] : outside;
                        sum[k] -= out >= 0 ? line[k][out] : outside;
                    }
                }
            }
        }
        if (ry > 0) {
            // Down the columns, a row at a time: running sums per column keep to the rows in
            // memory order.
            const float scale = 1.0f / float(2 * ry + 1);
            // The sums are cleared for every pass, since each pass starts again from the rows left
            // by the previous one.
            std::fill(sums.begin(), sums.end(), 0.0f);
            auto row = [&](int y) { return plane.data() + qsizetype(y) * w; };
            // Primes the sums with the window for row 0; rows above the top count as outside.
            for (int y = -ry; y <= ry; ++y) {
                if (y >= 0 && y < h) {
                    const float *r = row(y);
                    for (int x = 0; x < w; ++x)
                        sums[size_t(x)] += r[x];
                } else {
                    for (float &v : sums)
                        v += outside;
                }
            }
            for (int y = 0; y < h; ++y) {
                float *d = row(y);
                // A ring of ry + 1 saved rows. Row y is saved before it is overwritten, and row y
                // - ry is dropped from the sums ry steps later. The rows saved between those two
                // steps take only ry slots, so its slot is still intact. Rows being added are
                // still below the write point and are read from the plane itself.
                float *keep = kept.data() + size_t(y % (ry + 1)) * w;
                std::copy(d, d + w, keep);
                for (int x = 0; x < w; ++x)
                    d[x] = sums[size_t(x)] * scale;
                const int in = y + ry + 1, out = y - ry;
                const float *ri = in < h ? row(in) : nullptr;
                const float *ro = out >= 0 ? kept.data() + size_t(out % (ry + 1)) * w : nullptr;
                for (int x = 0; x < w; ++x)
                    sums[size_t(x)] += (ri ? ri[x] : outside) - (ro ? ro[x] : outside);
            }
        }
    }
}

// Alpha as 0..1 per pixel. When inverted, the plane is 1 - alpha, so transparent surroundings
// become the casting shape.
std::vector<float> alphaPlane(const QImage &layer, bool inverted)
{
    const int w = layer.width(), h = layer.height();
    std::vector<float> a(size_t(qsizetype(w) * h));
    for (int y = 0; y < h; ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const float v = qAlpha(s[x]) / 255.0f;
            a[size_t(qsizetype(y) * w + x)] = inverted ? 1 - v : v;
        }
    }
    return a;
}

// The plane's value at (x, y), or outside beyond its edges.
inline float sample(const std::vector<float> &plane, int w, int h, int x, int y, float outside)
{
    return x >= 0 && y >= 0 && x < w && y < h ? plane[size_t(qsizetype(y) * w + x)] : outside;
}

// Multiplies all four premultiplied channels by f, clamped to 0..1, with rounding. (200, 100, 0,
// 255) at 0.5 gives (100, 50, 0, 128).
inline QRgb scaled(QRgb c, float f)
{
    f = std::clamp(f, 0.0f, 1.0f);
    return qRgba(int(qRed(c) * f + 0.5f), int(qGreen(c) * f + 0.5f), int(qBlue(c) * f + 0.5f),
                 int(qAlpha(c) * f + 0.5f));
}

// a over b, both premultiplied.
inline QRgb over(QRgb a, QRgb b)
{
    // Result is a + b * (255 - alpha of a) / 255, rounded and capped at 255. If a has alpha 64 and
    // b is opaque with blue 200, the blue channel becomes 150 and alpha becomes 255.
    const int inv = 255 - qAlpha(a);
    return qRgba(std::min(255, qRed(a) + (qRed(b) * inv + 127) / 255),
                 std::min(255, qGreen(a) + (qGreen(b) * inv + 127) / 255),
                 std::min(255, qBlue(a) + (qBlue(b) * inv + 127) / 255),
                 std::min(255, qAlpha(a) + (qAlpha(b) * inv + 127) / 255));
}

// The premultiplied colours of a gradient, 256 steps by ratio.
std::vector<QRgb> gradientSteps(const std::vector<GradientRecord> &records)
{
    // Zero-filled, so an empty record list gives a fully transparent gradient.
    std::vector<QRgb> steps(256, 0);
    if (records.empty())
        return steps;
    size_t next = 0;
    for (int i = 0; i < 256; ++i) {
        // next becomes the first record whose ratio is at least i.
        while (next < records.size() && records[next].ratio < i)
            ++next;
        // Before the first record, a and b are both the first record; past the last, both are the
        // last. Equal ratios take b. Otherwise f is the linear position: with records at 0 and
        // 255, step 64 gets f ≈ 0.251.
        const GradientRecord &a = records[next == 0 ? 0 : next - 1];
        const GradientRecord &b = records[std::min(next, records.size() - 1)];
        const double f = next == 0 || next == records.size() || b.ratio <= a.ratio
                             ? (next == records.size() ? 0.0 : 1.0)
                             : double(i - a.ratio) / (b.ratio - a.ratio);
        auto lerp = [f](int u, int v) { return int(std::lround(u + (v - u) * f)); };
        // Interpolates in straight colour and premultiplies afterwards, so translucent stops do
        // not darken the blend twice.
        steps[size_t(i)] = qPremultiply(
            qRgba(lerp(a.color.red(), b.color.red()), lerp(a.color.green(), b.color.green()),
                  lerp(a.color.blue(), b.color.blue()), lerp(a.color.alpha(), b.color.alpha())));
    }
    return steps;
}

// The layer's edges count as transparent (outside 0), so a blur fades out at the borders.
void blurLayer(QImage &layer, int rx, int ry, int passes)
{
    const int w = layer.width(), h = layer.height();
    std::vector<float> planes[4];
    for (auto &p : planes)
        p.resize(size_t(qsizetype(w) * h));
    for (int y = 0; y < h; ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(qsizetype(y) * w + x);
            planes[0][i] = float(qRed(s[x]));
            planes[1][i] = float(qGreen(s[x]));
            planes[2][i] = float(qBlue(s[x]));
            planes[3][i] = float(qAlpha(s[x]));
        }
    }
    for (auto &p : planes)
        blurPlane(p, w, h, rx, ry, passes);
    for (int y = 0; y < h; ++y) {
        auto *d = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(qsizetype(y) * w + x);
            const int a = std::clamp(int(planes[3][i] + 0.5f), 0, 255);
            // Each colour channel is clamped to the blurred alpha to keep the pixel a valid
            // premultiplied value.
            auto c = [a](float v) { return std::clamp(int(v + 0.5f), 0, a); };
            d[x] = qRgba(c(planes[0][i]), c(planes[1][i]), c(planes[2][i]), a);
        }
    }
}

// Drop shadows and glows (a glow is a shadow that is not moved), plain or from a gradient.
void shadow(QImage &layer, const Filter &f, double scale, QPoint offset)
{
    const int w = layer.width(), h = layer.height();
    // Inner shadows are cast by the transparent surroundings, which go on beyond the layer.
    std::vector<float> blurred = alphaPlane(layer, f.inner);
    // Inner shadows pass outside 1, matching the inverted plane, so the area past the layer's edge
    // still casts.
    blurPlane(blurred, w, h, radiusOf(f.blurX, scale), radiusOf(f.blurY, scale), passesOf(f),
              f.inner ? 1 : 0);
    // A strength that is NaN or infinite becomes 0, which means no shadow.
    const float strength = std::isfinite(f.strength) ? float(f.strength) : 0;
    const QRgb color = qPremultiply(f.color.rgba());
    const bool gradient = f.type == Filter::GradientGlow;
    const std::vector<QRgb> steps = gradient ? gradientSteps(f.gradient) : std::vector<QRgb>();
    // An outer shadow under an opaque pixel leaves the pixel as it is.
    const bool hiddenUnderOpaque = !f.inner && !f.knockout && f.compositeSource;
    for (int y = 0; y < h; ++y) {
        auto *d = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb src = d[x];
            if (hiddenUnderOpaque && qAlpha(src) == 255)
                continue;
            const float a = qAlpha(src) / 255.0f;
            // Reads the blurred shape at (x - offset), so the shadow appears moved by +offset.
            float v = sample(blurred, w, h, x - offset.x(), y - offset.y(), f.inner ? 1 : 0);
            v = std::clamp(v * strength, 0.0f, 1.0f);
            // Only plain colours take this shortcut, because step 0 of a gradient may not be
            // transparent.
            if (!gradient && v * 255 < 0.5f) {
                // The shadow rounds to nothing here: the source stays or the pixel clears.
                d[x] = f.knockout || !f.compositeSource ? 0 : src;
                continue;
            }
            // v = 0.5 selects gradient step 128.
            QRgb s = gradient ? steps[size_t(int(v * 255 + 0.5f))] : scaled(color, v);
            // Inner shadows keep only what falls on the object. A knockout outer shadow shows only
            // where the object is not (1 - a). Otherwise the source is drawn over the shadow.
            if (f.inner) {
                s = scaled(s, a); // inside the object only
                d[x] = f.knockout || !f.compositeSource ? s : over(s, src);
            } else if (f.knockout) {
                d[x] = scaled(s, 1 - a);
            } else {
                d[x] = f.compositeSource ? over(src, s) : s;
            }
        }
    }
}

// Bevels: light from the side opposite the angle, shadow on the angle's side.
void bevel(QImage &layer, const Filter &f, double scale)
{
    const int w = layer.width(), h = layer.height();
    std::vector<float> blurred = alphaPlane(layer, false);
    blurPlane(blurred, w, h, radiusOf(f.blurX, scale), radiusOf(f.blurY, scale), passesOf(f));
    const QPoint o = offsetOf(f, scale);
    const float strength = std::isfinite(f.strength) ? float(f.strength) : 0;
    const QRgb shadowColor = qPremultiply(f.color.rgba());
    const QRgb lightColor = qPremultiply(f.highlight.rgba());
    const bool gradient = f.type == Filter::GradientBevel;
    const std::vector<QRgb> steps = gradient ? gradientSteps(f.gradient) : std::vector<QRgb>();
    for (int y = 0; y < h; ++y) {
        auto *d = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb src = d[x];
            const float a = qAlpha(src) / 255.0f;
            // The plane is sampled shifted both ways along the offset. A positive difference picks
            // f.color, a negative one picks f.highlight, and its size times strength gives the
            // amount.
            const float lit = sample(blurred, w, h, x - o.x(), y - o.y(), 0);
            const float dark = sample(blurred, w, h, x + o.x(), y + o.y(), 0);
            const float v = std::clamp((lit - dark) * strength, -1.0f, 1.0f);
            if (!gradient && std::abs(v) * 255 < 0.5f) {
                // Neither light nor shadow rounds to anything here.
                d[x] = f.knockout || !f.compositeSource ? 0 : src;
                continue;
            }
            QRgb b;
            if (gradient)
                b = steps[size_t(std::clamp(int(128 + v * 127.5f), 0, 255))];
            else
                b = v > 0 ? scaled(shadowColor, v) : scaled(lightColor, -v);
            // Inner bevels lie on the object, outer ones around it, full ones both.
            if (f.inner)
                b = scaled(b, a);
            else if (!f.onTop)
                b = scaled(b, 1 - a);
            // Knockout, or no compositing, drops the source. Otherwise inner and on-top bevels go
            // over the source and outer ones go under it.
            if (f.knockout || !f.compositeSource)
                d[x] = f.inner || f.onTop ? b : scaled(b, 1 - a);
            else
                d[x] = f.inner || f.onTop ? over(b, src) : over(src, b);
        }
    }
}

// A 4x5 row-major matrix: rows give the output R, G, B and A, and the fifth column adds an offset,
// applied to unpremultiplied 0..255 values. A row of [0, 0, 0, 0.5, 0] halves alpha. Any other
// size leaves the layer as it is.
void colorMatrix(QImage &layer, const std::vector<float> &m)
{
    if (m.size() != 20)
        return;
    for (int y = 0; y < layer.height(); ++y) {
        auto *d = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < layer.width(); ++x) {
            const QRgb c = qUnpremultiply(d[x]);
            const float in[4] = {float(qRed(c)), float(qGreen(c)), float(qBlue(c)),
                                 float(qAlpha(c))};
            int out[4];
            for (int k = 0; k < 4; ++k) {
                const float *row = &m[size_t(k * 5)];
                const float v =
                    row[0] * in[0] + row[1] * in[1] + row[2] * in[2] + row[3] * in[3] + row[4];
                out[k] = channelStep(v);
            }
            d[x] = qPremultiply(qRgba(out[0], out[1], out[2], out[3]));
        }
    }
}

// Reads from a copy, so the sums use unfiltered neighbours. The kernel is centred at side / 2,
// which makes even sizes lopsided: a side of 4 covers offsets -2..1.
void convolve(QImage &layer, const Filter &f)
{
    const int mx = f.matrixX, my = f.matrixY;
    if (mx <= 0 || my <= 0 || mx > limits::maxConvolutionSide || my > limits::maxConvolutionSide ||
        f.matrix.size() != size_t(mx * my))
        return;
    const QImage src = layer.copy();
    // A divisor that is zero or not finite becomes 1.
    const float divisor = f.divisor != 0 && std::isfinite(f.divisor) ? float(f.divisor) : 1;
    const float bias = std::isfinite(f.bias) ? float(f.bias) : 0;
    // Beyond the edge, unless clamp is set, the straight colour from QColor stands in for the
    // unpremultiplied samples.
    const QRgb outside = f.color.rgba();
    const int w = src.width(), h = src.height();
    for (int y = 0; y < h; ++y) {
        auto *d = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < my; ++j) {
                for (int i = 0; i < mx; ++i) {
                    int sx = x + i - mx / 2, sy = y + j - my / 2;
                    QRgb c;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
                        if (!f.clamp) {
                            c = outside;
                        } else {
                            sx = std::clamp(sx, 0, w - 1);
                            sy = std::clamp(sy, 0, h - 1);
                            c = qUnpremultiply(src.pixel(sx, sy));
                        }
                    } else {
                        c = qUnpremultiply(
                            reinterpret_cast<const QRgb *>(src.constScanLine(sy))[sx]);
                    }
                    const float k = f.matrix[size_t(j * mx + i)];
                    sum[0] += k * qRed(c);
                    sum[1] += k * qGreen(c);
                    sum[2] += k * qBlue(c);
                    sum[3] += k * qAlpha(c);
                }
            }
            auto channel = [&](float v) {
                v = v / divisor + bias;
                return channelStep(v);
            };
            // The alpha of a premultiplied pixel equals its unpremultiplied alpha, so
            // preserveAlpha can read it straight from the source.
            const int alpha = f.preserveAlpha
                                  ? qAlpha(reinterpret_cast<const QRgb *>(src.constScanLine(y))[x])
                                  : channel(sum[3]);
            d[x] = qPremultiply(qRgba(channel(sum[0]), channel(sum[1]), channel(sum[2]), alpha));
        }
    }
}

} // namespace

// Blur-based filters reach radius × passes plus the absolute offset. Glows and blurs have no
// offset. A blur of 10 at scale 1 with 3 passes reaches 15; a drop shadow with distance 4 at angle
// 0 adds 4 across, giving 19. Inner shadows and bevels stay on the object and need no margin.
// Convolutions need half the matrix side, and other filters need none.
QMargins LayerFilter::reach(const Filter &f, double scale)
{
    switch (f.type) {
    case Filter::Blur:
    case Filter::DropShadow:
    case Filter::Glow:
    case Filter::Bevel:
    case Filter::GradientGlow:
    case Filter::GradientBevel: {
        const int passes = passesOf(f);
        const int rx = radiusOf(f.blurX, scale) * passes, ry = radiusOf(f.blurY, scale) * passes;
        const QPoint o =
            f.type == Filter::Blur || f.type == Filter::Glow || f.type == Filter::GradientGlow
                ? QPoint()
                : offsetOf(f, scale);
        if (f.inner && f.type != Filter::Blur)
            return {};
        const int ox = std::abs(o.x()), oy = std::abs(o.y());
        return QMargins(rx + ox, ry + oy, rx + ox, ry + oy);
    }
    case Filter::Convolution:
        return QMargins(std::clamp(f.matrixX / 2, 0, 255), std::clamp(f.matrixY / 2, 0, 255),
                        std::clamp(f.matrixX / 2, 0, 255), std::clamp(f.matrixY / 2, 0, 255));
    default:
        return {};
    }
}

// A convolution walks once per matrix cell, and a matrix beyond the limits counts as 1. A blur
// with 3 passes counts 28 (four channels) and a shadow with 3 passes counts 9.
int LayerFilter::passesOverLayer(const Filter &f)
{
    switch (f.type) {
    case Filter::Convolution:
        return f.matrixX > 0 && f.matrixY > 0 && f.matrixX <= limits::maxConvolutionSide &&
                       f.matrixY <= limits::maxConvolutionSide
                   ? f.matrixX * f.matrixY
                   : 1;
    case Filter::ColorMatrix:
        return 1;
    case Filter::Blur:
        return 4 * (2 * passesOf(f) + 1); // every channel
    default:
        return 2 * passesOf(f) + 3;
    }
}

// A null layer is left alone, and filter types not listed here leave the layer unchanged.
void LayerFilter::apply(QImage &layer, const Filter &f, double scale)
{
    if (layer.isNull())
        return;
    switch (f.type) {
    case Filter::Blur:
        blurLayer(layer, radiusOf(f.blurX, scale), radiusOf(f.blurY, scale), passesOf(f));
        break;
    case Filter::DropShadow:
        shadow(layer, f, scale, offsetOf(f, scale));
        break;
    case Filter::Glow:
    case Filter::GradientGlow:
        shadow(layer, f, scale, QPoint());
        break;
    case Filter::Bevel:
    case Filter::GradientBevel:
        bevel(layer, f, scale);
        break;
    case Filter::ColorMatrix:
        colorMatrix(layer, f.colorMatrix);
        break;
    case Filter::Convolution:
        convolve(layer, f);
        break;
    default:
        break;
    }
}

} // namespace velunar::swf
