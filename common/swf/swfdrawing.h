#pragma once

#include "swftypes.h"

#include <QPainterPath>

#include <memory>
#include <vector>

namespace velunar::swf {

// What a script drew into a clip with the drawing methods (lineStyle, beginFill, moveTo,
// lineTo, curveTo, endFill, clear), kept as a shape the renderer draws like any other.
class SwfDrawing {
public:
    // width < 0 ends the lines; alpha in percent.
    void lineStyle(double widthPixels, quint32 rgb, double alpha);
    // The caps (0 round, 1 none, 2 square) and joints (0 round, 1 bevel, 2 miter) of the
    // lines from here on.
    void lineShape(int caps, int joint, double miterLimit);
    void beginFill(quint32 rgb, double alpha);
    // A fill of any style: gradients come in twips like a movie's own.
    void beginFill(const FillStyle &style);
    void endFill();
    void moveTo(const QPointF &p);
    void lineTo(const QPointF &p);
    void curveTo(const QPointF &control, const QPointF &anchor);
    void clear();
    bool isEmpty() const { return m_fills.empty() && m_strokes.empty() && m_fillPath.isEmpty(); }
    // The shape as drawn so far; rebuilt after each change.
    std::shared_ptr<ShapeCharacter> shape();
    // Commands a drawing may hold; more are dropped.
    static constexpr int maxCommands = 100000;

private:
    void closeFill();
    void flushStroke();
    std::vector<BuiltShape::Fill> m_fills;
    std::vector<BuiltShape::Stroke> m_strokes;
    QPainterPath m_fillPath, m_strokePath;
    FillStyle m_fill;
    LineStyle m_line;
    bool m_filling = false, m_stroking = false;
    QPointF m_pen, m_fillStart; // where the fill's open outline began
    int m_commands = 0;
    std::shared_ptr<ShapeCharacter> m_shape;
};

} // namespace velunar::swf
