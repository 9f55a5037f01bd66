#pragma once

#include "swftypes.h"

#include <QImage>
#include <QMargins>

namespace velunar::swf {

// Applies the bitmap filters of a clip, button or text to its drawn layer (premultiplied ARGB),
// in place: blurs are box blurs run once per pass of the filter's quality; shadows, glows and
// bevels are made from the blurred alpha of the layer.
class LayerFilter {
public:
    // How far beyond the drawn pixels the filter can reach, at scale device pixels per movie
    // pixel: the layer must be that much larger than what is drawn into it.
    static QMargins reach(const Filter &filter, double scale);
    static void apply(QImage &layer, const Filter &filter, double scale);
    // About how many times the filter walks over every pixel of the layer.
    static int passesOverLayer(const Filter &filter);
};

} // namespace velunar::swf
