#pragma once

#include "swftypes.h"

#include <functional>
#include <memory>

namespace velunar::swf {

// Turns shape records into fill and stroke paths: each fill's edges (its right-hand edges
// forwards, its left-hand edges reversed) are chained into closed contours.
class ShapeBuilder {
public:
    using BitmapSize = std::function<QSize(quint16 bitmapId)>;
    static std::shared_ptr<const BuiltShape> build(const ShapeData &shape,
                                                   const BitmapSize &bitmapSize = {});
    // The morph's shape at ratio t (0..1): edges and styles interpolated.
    static ShapeData morphAt(const MorphShapeCharacter &morph, double t);
};

} // namespace velunar::swf
