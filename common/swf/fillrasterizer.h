#pragma once

#include "swftypes.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <memory>
#include <utility>
#include <vector>

namespace velunar::swf {

// Colours and blends solid and gradient fills straight into the pixels of an image, rather than
// through QPainter, whose raster engine hands every large translucent or gradient fill to its
// thread pool and waits for it: that hand-off cost more than the painting itself. Coverage comes
// from our own scanline accumulation; fills under a clip get it from QPainter instead: an opaque
// white fill on a cleared mask as large as the fill, with one painter kept open on it.
class FillRasterizer {
public:
    // Steps of a gradient's colour ramp.
    static constexpr int rampSize = 1024;

    // The image fills are drawn into (premultiplied ARGB or RGB32, detached); null for none.
    void setTarget(QImage *target) { m_target = target; }
    QImage *target() const { return m_target; }
    // Device-space clips every fill is cut by, innermost last; the paths must outlive their use.
    void pushClip(const QPainterPath *clip) { m_clipStack.push_back(clip); }
    void popClip() { m_clipStack.pop_back(); }
    void clearClips() { m_clipStack.clear(); }
    bool hasClips() const { return !m_clipStack.empty(); }
    const std::vector<const QPainterPath *> &clips() const { return m_clipStack; }
    // Takes the clips away (while drawing an off-screen layer) and gives them back.
    std::vector<const QPainterPath *> takeClips() { return std::exchange(m_clipStack, {}); }
    void restoreClips(std::vector<const QPainterPath *> clips) { m_clipStack = std::move(clips); }
    // Ends a frame: the mask painter is closed.
    void finish() { m_maskPainter.reset(); }

    // Fills path under t (device coordinates) with style on the target; false when this kind
    // of fill (bitmaps, flat gradients) is left to QPainter.
    bool fill(const QPainterPath &path, const FillStyle &style, const ColorTransform &cx,
              const QTransform &t);
    // The premultiplied colours (rampSize steps) of a gradient under a colour transform; null
    // when the gradient has no colours.
    const QRgb *gradientRamp(const Gradient &g, const ColorTransform &cx);
    // The whole pixels within `limit` that `area` (device space), grown by `grow`, touches.
    // Worked out in floating point, so that a shape of absurd size or far off the device
    // cannot overflow the integer rectangle; empty for an area that is not a number.
    static QRect pixelsTouched(const QRectF &area, const QMargins &grow, const QRect &limit);

private:
    // Accumulates the fill coverage of path under t into m_cover, in box coordinates; false
    // when the outline cannot be flattened.
    bool accumulate(const QPainterPath &path, const QTransform &t, const QRect &box);
    void flattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3);
    void line(QPointF p0, QPointF p1, int w, int h);

    QImage *m_target = nullptr;
    QImage m_mask;
    std::unique_ptr<QPainter> m_maskPainter;
    bool m_maskClipped = false;
    std::vector<const QPainterPath *> m_clipStack;
    // Coverage accumulation: one cell per pixel of the fill's box and two more per row, all
    // zero between fills; the cells each row's edges touched.
    std::vector<float> m_cover;
    std::vector<int> m_rowMin, m_rowMax;
    std::vector<QPointF> m_points;
    std::vector<size_t> m_subpaths;
    // Gradient colours by gradient and colour transform; rebuilt only when these change.
    QHash<QByteArray, std::vector<QRgb>> m_ramps;
    QByteArray m_rampKey;
};

} // namespace velunar::swf
