/*
 * Blends a premultiplied ARGB layer into a target image, pixel by pixel, over the part of the
 * layer's rectangle that lies inside the target. It also maps each blend mode to a QPainter
 * composition mode. Colour modes mix unpremultiplied channels through mix; alpha and erase only
 * scale what lies beneath; normal and layer do a plain source-over.
 */
#include "blendcompositor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velunar::swf {

namespace {

// The blend of one colour channel, unpremultiplied (0..1), layer over beneath.
inline float mix(BlendMode mode, float s, float d)
{
    // Modes without a case here (Normal, Layer, Alpha, Erase) fall to the default and return the
    // layer's value s.
    switch (mode) {
    case BlendMode::Multiply:
        return s * d;
    case BlendMode::Screen:
        return s + d - s * d;
    case BlendMode::Lighten:
        return std::max(s, d);
    case BlendMode::Darken:
        return std::min(s, d);
    case BlendMode::Difference:
        return std::fabs(s - d);
    case BlendMode::Add:
        return std::min(1.0f, s + d);
    case BlendMode::Subtract:
        return std::max(0.0f, d - s);
    case BlendMode::Invert:
        return 1 - d;
    case BlendMode::Overlay:
        // Overlay chooses its branch by the value beneath, and HardLight by the layer's value. For
        // s = 0.25 and d = 0.8, overlay gives 1 - 2 * 0.75 * 0.2 = 0.7, while hard light gives 2 *
        // 0.25 * 0.8 = 0.4.
        return d <= 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    case BlendMode::HardLight:
        return s <= 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    default:
        return s;
    }
}

inline uint toByte(float v)
{
    // Rounds to the nearest byte after clamping, so 0.5 becomes 128.
    return uint(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}

} // namespace

void BlendCompositor::composite(QImage &target, const QPoint &at, const QImage &layer,
                                BlendMode mode)
{
    // The intersection keeps every index below inside both images, so layer pixels past the
    // target's edge are skipped.
    const QRect area = QRect(at, layer.size()) & target.rect();
    if (area.isEmpty())
        return;
    // A target without an alpha channel is treated as fully opaque, and its alpha is written as
    // 255.
    const bool opaqueTarget = !target.hasAlphaChannel();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *d = reinterpret_cast<QRgb *>(target.scanLine(y));
        const auto *s = reinterpret_cast<const QRgb *>(layer.constScanLine(y - at.y()));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb src = s[x - at.x()];
            QRgb &dst = d[x];
            const float sa = qAlpha(src) / 255.0f;
            // These two modes run even where the layer is transparent: there erase keeps the pixel
            // beneath and alpha clears it.
            if (mode == BlendMode::Alpha || mode == BlendMode::Erase) {
                // What lies beneath keeps the layer's alpha, or loses it.
                const float keep = mode == BlendMode::Alpha ? sa : 1 - sa;
                // For a layer alpha of 0.5, alpha mode halves the pixel beneath, so red 200
                // becomes 100.
                const float da = (opaqueTarget ? 255 : qAlpha(dst)) * keep;
                dst = qRgba(toByte(qRed(dst) * keep / 255), toByte(qGreen(dst) * keep / 255),
                            toByte(qBlue(dst) * keep / 255), toByte(da / 255));
                continue;
            }
            // For every other mode, a fully transparent layer pixel leaves the target unchanged.
            if (!qAlpha(src))
                continue;
            const float da = opaqueTarget ? 1 : qAlpha(dst) / 255.0f;
            // Where nothing lies beneath, the blend formula reduces to the layer itself, so
            // source-over is used.
            if (mode == BlendMode::Normal || mode == BlendMode::Layer || da == 0) {
                // Integer source-over with rounding: at layer alpha 128 and red 200 beneath, (200
                // * 127 + 127) / 255 = 100 is added to the layer's red.
                const uint inv = 255 - qAlpha(src);
                dst =
                    qRgba(std::min(255, qRed(src) + (qRed(dst) * int(inv) + 127) / 255),
                          std::min(255, qGreen(src) + (qGreen(dst) * int(inv) + 127) / 255),
                          std::min(255, qBlue(src) + (qBlue(dst) * int(inv) + 127) / 255),
                          opaqueTarget
                              ? 255
                              : std::min(255, qAlpha(src) + (qAlpha(dst) * int(inv) + 127) / 255));
                continue;
            }
            // Premultiplied: (1 - da) s + (1 - sa) d + sa da B(s / sa, d / da).
            float out[3];
            const int sc[3] = {qRed(src), qGreen(src), qBlue(src)};
            const int dc[3] = {qRed(dst), qGreen(dst), qBlue(dst)};
            for (int k = 0; k < 3; ++k) {
                const float sp = sc[k] / 255.0f, dp = dc[k] / 255.0f;
                // Dividing by sa and da unpremultiplies both colours. Neither is zero here,
                // because both zero cases returned above.
                const float b = mix(mode, sp / sa, dp / da);
                out[k] = (1 - da) * sp + (1 - sa) * dp + sa * da * b;
            }
            // The union of the two coverages.
            const float a = sa + da - sa * da;
            dst = qRgba(toByte(out[0]), toByte(out[1]), toByte(out[2]),
                        opaqueTarget ? 255 : toByte(a));
        }
    }
}

QPainter::CompositionMode BlendCompositor::painterMode(BlendMode mode)
{
    switch (mode) {
    case BlendMode::Multiply:
        return QPainter::CompositionMode_Multiply;
    case BlendMode::Screen:
        return QPainter::CompositionMode_Screen;
    case BlendMode::Lighten:
        return QPainter::CompositionMode_Lighten;
    case BlendMode::Darken:
        return QPainter::CompositionMode_Darken;
    case BlendMode::Difference:
        return QPainter::CompositionMode_Difference;
    case BlendMode::Add:
        return QPainter::CompositionMode_Plus;
    case BlendMode::Overlay:
        return QPainter::CompositionMode_Overlay;
    case BlendMode::HardLight:
        return QPainter::CompositionMode_HardLight;
    case BlendMode::Alpha:
        return QPainter::CompositionMode_DestinationIn;
    case BlendMode::Erase:
        return QPainter::CompositionMode_DestinationOut;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

} // namespace velunar::swf
