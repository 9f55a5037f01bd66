#pragma once

#include "swftypes.h"

#include <QImage>
#include <QPainter>
#include <QPoint>

namespace velunar::swf {

// Composites a drawn layer (premultiplied ARGB) onto what lies beneath it, pixel by pixel, by a
// blend mode as the Flash player mixes them.
class BlendCompositor {
public:
    // Blends layer onto target with its top left corner at `at` (target pixels). The colour
    // modes mix each channel of the layer with the one beneath where both have colour and keep
    // either where only one has; alpha keeps what lies beneath by the layer's alpha and erase by
    // its inverse, over the layer's whole rectangle.
    static void composite(QImage &target, const QPoint &at, const QImage &layer, BlendMode mode);
    // The nearest QPainter composition mode, for painters that are not on an image.
    static QPainter::CompositionMode painterMode(BlendMode mode);
};

} // namespace velunar::swf
