/*
 * Records drawing-API calls as path segments and turns them into a ShapeCharacter. Each command
 * extends the current stroke path and, while a fill is open, the fill path as well. lineStyle,
 * moveTo and beginFill move finished pieces into m_fills and m_strokes. shape() builds and caches
 * the result, showing a still-open fill as closed. Every command drops that cache, so the next
 * call rebuilds it.
 */
#include "swfdrawing.h"

#include <cmath>

namespace velunar::swf {

// alpha is in percent: NaN counts as fully opaque, and any value is clamped to 0..100 before it is
// scaled to 0..1.
static QColor colorOf(quint32 rgb, double alpha)
{
    QColor c((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
    c.setAlphaF(std::clamp(std::isnan(alpha) ? 100.0 : alpha, 0.0, 100.0) / 100.0);
    return c;
}

// Stores the stroke so far with the line style it was drawn in, then restarts at the pen, so a
// later style change does not restyle earlier lines.
void SwfDrawing::flushStroke()
{
    if (m_stroking && !m_strokePath.isEmpty())
        m_strokes.push_back({m_strokePath, m_line});
    m_strokePath = QPainterPath();
    m_strokePath.moveTo(m_pen);
}

void SwfDrawing::closeFill()
{
    if (m_filling && !m_fillPath.isEmpty()) {
        // An open fill is closed by a line drawn in the current line style.
        if (m_stroking && m_pen != m_fillStart) {
            if (m_strokePath.elementCount() == 0)
                m_strokePath.moveTo(m_pen);
            m_strokePath.lineTo(m_fillStart);
            m_pen = m_fillStart;
        }
        m_fillPath.closeSubpath();
        m_fills.push_back({m_fillPath, m_fill, {}});
    }
    m_fillPath = QPainterPath();
    m_shape.reset();
}

void SwfDrawing::lineStyle(double widthPixels, quint32 rgb, double alpha)
{
    flushStroke();
    // A negative or NaN width turns lines off, but the style is still reset.
    m_stroking = widthPixels >= 0 && !std::isnan(widthPixels);
    m_line = LineStyle();
    // Widths arrive in pixels and are stored in twips (×20), so 2.5 pixels become 50. Any width
    // under one pixel, 0 included, becomes 20.
    m_line.width = std::clamp(m_stroking ? widthPixels : 0.0, 0.0, 255.0) * 20;
    if (m_line.width < 20)
        m_line.width = 20; // hairlines are drawn one pixel wide
    m_line.color = colorOf(rgb, alpha);
    m_shape.reset();
}

void SwfDrawing::lineShape(int caps, int joint, double miterLimit)
{
    m_line.startCap = m_line.endCap = std::clamp(caps, 0, 2);
    m_line.join = std::clamp(joint, 0, 2);
    // A non-finite miter limit falls back to 3.
    m_line.miterLimit = std::isfinite(miterLimit) ? std::clamp(miterLimit, 1.0, 255.0) : 3.0;
    m_shape.reset();
}

void SwfDrawing::beginFill(quint32 rgb, double alpha)
{
    FillStyle fill;
    fill.color = colorOf(rgb, alpha);
    beginFill(fill);
}

void SwfDrawing::beginFill(const FillStyle &style)
{
    // Beginning a fill first closes and keeps any fill already open, so consecutive beginFill
    // calls give separate fills.
    closeFill();
    m_fill = style;
    m_filling = true;
    m_fillPath.moveTo(m_pen);
    m_fillStart = m_pen;
}

void SwfDrawing::endFill()
{
    closeFill();
    m_filling = false;
}

void SwfDrawing::moveTo(const QPointF &p)
{
    // Commands past maxCommands are still counted but are ignored; clear resets the count.
    if (++m_commands > maxCommands)
        return;
    flushStroke();
    m_pen = p;
    m_strokePath.moveTo(p);
    if (m_filling) {
        // Within a fill, a move closes the current subpath and starts another at p, which becomes
        // the new closing point.
        m_fillPath.closeSubpath();
        m_fillPath.moveTo(p);
        m_fillStart = p;
    }
    m_shape.reset();
}

void SwfDrawing::lineTo(const QPointF &p)
{
    if (++m_commands > maxCommands)
        return;
    if (m_strokePath.elementCount() == 0)
        m_strokePath.moveTo(m_pen);
    m_strokePath.lineTo(p);
    if (m_filling)
        m_fillPath.lineTo(p);
    m_pen = p;
    m_shape.reset();
}

void SwfDrawing::curveTo(const QPointF &control, const QPointF &anchor)
{
    if (++m_commands > maxCommands)
        return;
    if (m_strokePath.elementCount() == 0)
        m_strokePath.moveTo(m_pen);
    m_strokePath.quadTo(control, anchor);
    if (m_filling)
        m_fillPath.quadTo(control, anchor);
    m_pen = anchor;
    m_shape.reset();
}

void SwfDrawing::clear()
{
    m_fills.clear();
    m_strokes.clear();
    m_fillPath = m_strokePath = QPainterPath();
    m_filling = m_stroking = false;
    m_pen = m_fillStart = QPointF();
    m_commands = 0;
    m_shape.reset();
}

std::shared_ptr<ShapeCharacter> SwfDrawing::shape()
{
    if (m_shape)
        return m_shape;
    auto built = std::make_shared<BuiltShape>();
    BuiltShape::Layer layer;
    layer.fills = m_fills;
    if (m_filling && !m_fillPath.isEmpty()) {
        QPainterPath open = m_fillPath;
        open.closeSubpath();
        layer.fills.push_back({open, m_fill, {}});
    }
    layer.strokes = m_strokes;
    QPainterPath stroke = m_strokePath;
    // The closing line goes into a copy only; m_strokePath stays as drawn, so later lineTo calls
    // continue from the pen.
    if (m_filling && m_stroking && !m_fillPath.isEmpty() && m_pen != m_fillStart) {
        // The fill still open is shown closed, with its closing line.
        if (stroke.elementCount() == 0)
            stroke.moveTo(m_pen);
        stroke.lineTo(m_fillStart);
    }
    // A path with a single element is only a moveTo and draws nothing.
    if (m_stroking && stroke.elementCount() > 1)
        layer.strokes.push_back({stroke, m_line});
    QRectF bounds;
    for (const auto &f : layer.fills) {
        built->outline.addPath(f.path);
        bounds = bounds.united(f.path.boundingRect());
    }
    // Stroke bounds grow by half the line width on each side.
    for (const auto &s : layer.strokes)
        bounds = bounds.united(s.path.boundingRect().adjusted(
            -s.style.width / 2, -s.style.width / 2, s.style.width / 2, s.style.width / 2));
    built->layers.push_back(std::move(layer));
    m_shape = std::make_shared<ShapeCharacter>();
    m_shape->bounds = bounds;
    m_shape->built = std::move(built);
    return m_shape;
}

} // namespace velunar::swf
