/*
 * Converts parsed shape records into painter paths and interpolates morph shapes. build sorts each
 * layer's edges by fill index, reversing those that border a fill on their left, and chainContours
 * links them end to start into closed contours. Line edges go straight into one stroke path per
 * line style. Clipped bitmap fills are cut up by splitClippedBitmap so that the renderer can
 * stretch their border pixels. morphAt yields ShapeData only, and its result still has to go
 * through build to be drawn.
 */
#include "shapebuilder.h"

#include <QHash>

#include <cmath>

namespace velunar::swf {

namespace {

// Packs x into the high and y into the low 32 bits, so each distinct point gets its own key;
// negative coordinates keep their bit pattern through the unsigned casts.
quint64 pointKey(const QPoint &p)
{
    return (quint64(quint32(p.x())) << 32) | quint32(p.y());
}

void appendEdge(QPainterPath &path, const Edge &e)
{
    if (e.curve)
        path.quadTo(e.control, e.to);
    else
        path.lineTo(e.to);
}

Edge reversed(const Edge &e)
{
    Edge r = e;
    r.from = e.to;
    r.to = e.from;
    return r;
}

// Each contour starts at the first unused edge and follows, at each end point, the first unused
// edge starting there, until it returns to its start or finds no continuation; closeSubpath then
// closes a contour left open. Every edge is used in exactly one contour.
QPainterPath chainContours(const std::vector<Edge> &edges, bool nonZero)
{
    QPainterPath path;
    path.setFillRule(nonZero ? Qt::WindingFill : Qt::OddEvenFill);
    QHash<quint64, std::vector<int>> byStart;
    byStart.reserve(int(edges.size()));
    for (int i = 0; i < int(edges.size()); ++i)
        byStart[pointKey(edges[i].from)].push_back(i);
    std::vector<bool> used(edges.size(), false);
    for (int i = 0; i < int(edges.size()); ++i) {
        if (used[i])
            continue;
        const QPoint start = edges[i].from;
        path.moveTo(start);
        int cur = i;
        while (cur >= 0) {
            used[cur] = true;
            appendEdge(path, edges[cur]);
            const QPoint end = edges[cur].to;
            // Returning to the start ends the contour even if more edges start there; those begin
            // contours of their own.
            if (end == start)
                break;
            int next = -1;
            auto it = byStart.find(pointKey(end));
            if (it != byStart.end()) {
                for (int candidate : *it)
                    if (!used[candidate]) {
                        next = candidate;
                        break;
                    }
            }
            cur = next;
        }
        path.closeSubpath();
    }
    return path;
}

// Each channel is rounded to the nearest integer: at t = 0.5 between 0 and 255 the channel is
// lround(127.5) = 128.
QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    auto l = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(l(a.red(), b.red()), l(a.green(), b.green()), l(a.blue(), b.blue()),
                  l(a.alpha(), b.alpha()));
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

Matrix lerpMatrix(const Matrix &a, const Matrix &b, double t)
{
    return {lerp(a.a, b.a, t), lerp(a.b, b.b, t),   lerp(a.c, b.c, t),
            lerp(a.d, b.d, t), lerp(a.tx, b.tx, t), lerp(a.ty, b.ty, t)};
}

// Type, bitmap id and flags come from a; only the gradient records present in both are
// interpolated, so extra records of a keep their start values.
FillStyle lerpFill(const FillStyle &a, const FillStyle &b, double t)
{
    FillStyle f = a;
    f.color = lerpColor(a.color, b.color, t);
    f.matrix = lerpMatrix(a.matrix, b.matrix, t);
    f.gradient.focal = lerp(a.gradient.focal, b.gradient.focal, t);
    for (size_t i = 0; i < f.gradient.records.size() && i < b.gradient.records.size(); ++i) {
        f.gradient.records[i].ratio =
            int(std::lround(lerp(a.gradient.records[i].ratio, b.gradient.records[i].ratio, t)));
        f.gradient.records[i].color =
            lerpColor(a.gradient.records[i].color, b.gradient.records[i].color, t);
    }
    return f;
}

QPoint lerpPoint(const QPoint &a, const QPoint &b, double t)
{
    return QPoint(int(std::lround(a.x() + (b.x() - a.x()) * t)),
                  int(std::lround(a.y() + (b.y() - a.y()) * t)));
}

// A clipped bitmap fill does not repeat: beyond the image its border pixels go on outwards.
// The fill is cut into the image itself, its four border strips (one row or column stretched)
// and its four corners (one pixel).
void splitClippedBitmap(BuiltShape::Fill &fill, const QSize &size,
                        std::vector<BuiltShape::Fill> &out)
{
    const QTransform m = fill.style.matrix.toTransform();
    bool invertible = false;
    // The inverse maps shape coordinates into bitmap pixels; a singular matrix leaves the fill
    // whole.
    const QTransform toBitmap = m.inverted(&invertible);
    if (!invertible) {
        out.push_back(std::move(fill));
        return;
    }
    const QRectF image(QPointF(0, 0), size);
    // The area the fill covers, measured in bitmap pixels.
    const QRectF reach = toBitmap.mapRect(fill.path.boundingRect());
    if (image.contains(reach)) {
        out.push_back(std::move(fill)); // all inside: the usual imported picture
        return;
    }
    // Cut lines give three bands each way: before the image, the image, and after it. A
    // 100-pixel-wide image reached from -30 to 140 gives xs = {-30, 0, 100, 140}.
    const double xs[] = {std::min(reach.left(), 0.0), 0.0, image.right(),
                         std::max(reach.right(), image.right())};
    const double ys[] = {std::min(reach.top(), 0.0), 0.0, image.bottom(),
                         std::max(reach.bottom(), image.bottom())};
    const int w = size.width(), h = size.height();
    // The source pixels of each band: the first column, the whole width or the last column, and
    // likewise for rows.
    const int partX[] = {0, 0, w - 1}, partW[] = {1, w, 1};
    const int partY[] = {0, 0, h - 1}, partH[] = {1, h, 1};
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 3; ++ix) {
            const QRectF cell(QPointF(xs[ix], ys[iy]), QPointF(xs[ix + 1], ys[iy + 1]));
            // A band the fill does not reach has no width (reach.left of 0 makes the first band
            // empty) and is skipped.
            if (cell.width() < 1e-3 || cell.height() < 1e-3)
                continue;
            QPainterPath quad;
            // The cell is mapped back into shape space with m, and the fill's path is cut to it.
            quad.addPolygon(m.map(cell));
            quad.closeSubpath();
            BuiltShape::Fill piece;
            piece.style = fill.style;
            piece.path = fill.path.intersected(quad);
            if (piece.path.isEmpty())
                continue;
            // Only the eight outer pieces get a bitmapPart; the centre piece draws the image
            // unchanged.
            if (ix != 1 || iy != 1)
                piece.bitmapPart = QRect(partX[ix], partY[iy], partW[ix], partH[iy]);
            out.push_back(std::move(piece));
        }
}

} // namespace

std::shared_ptr<const BuiltShape> ShapeBuilder::build(const ShapeData &shape,
                                                      const BitmapSize &bitmapSize)
{
    auto built = std::make_shared<BuiltShape>();
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    for (const ShapeLayer &layer : shape.layers) {
        BuiltShape::Layer out;
        const int fillCount = int(layer.fills.size());
        // Slot 0 stands for no style, so the 1-based indexes from the records address these
        // vectors directly; valid indexes are 1..count.
        std::vector<std::vector<Edge>> fillEdges(size_t(fillCount) + 1);
        std::vector<QPainterPath> strokes(layer.lines.size() + 1);
        // INT_MIN marks that there is no pen position yet, so the first edge of each line style
        // begins with a moveTo.
        std::vector<QPoint> strokeEnd(layer.lines.size() + 1, QPoint(INT_MIN, INT_MIN));
        for (const ShapePath &p : layer.paths) {
            // fill1 lies on an edge's right and takes it forwards, while fill0 takes the edges
            // reversed and in reverse order, so both contours run the same way around their fill.
            // An edge with the same fill on both sides is added once.
            if (p.fill1 > 0 && p.fill1 <= fillCount)
                for (const Edge &e : p.edges)
                    fillEdges[p.fill1].push_back(e);
            if (p.fill0 > 0 && p.fill0 <= fillCount && p.fill0 != p.fill1)
                for (auto it = p.edges.rbegin(); it != p.edges.rend(); ++it)
                    fillEdges[p.fill0].push_back(reversed(*it));
            if (p.line > 0 && p.line <= int(layer.lines.size())) {
                QPainterPath &s = strokes[p.line];
                for (const Edge &e : p.edges) {
                    // Edges that join keep one subpath; a jump starts a new one.
                    if (e.from != strokeEnd[p.line])
                        s.moveTo(e.from);
                    appendEdge(s, e);
                    strokeEnd[p.line] = e.to;
                }
            }
        }
        for (int i = 1; i <= fillCount; ++i) {
            if (fillEdges[i].empty())
                continue;
            BuiltShape::Fill f;
            f.style = layer.fills[i - 1];
            f.path = chainContours(fillEdges[i], shape.nonZeroWinding);
            // The outline gathers every fill's area under winding fill; strokes are not part of
            // it.
            outline.addPath(f.path);
            // Only a non-repeating bitmap fill whose size is known is split; an invalid QSize (no
            // callback, or an id that is not a bitmap) keeps it whole.
            const QSize size = f.style.type == FillStyle::Bitmap && !f.style.repeat && bitmapSize
                                   ? bitmapSize(f.style.bitmapId)
                                   : QSize();
            if (size.isValid())
                splitClippedBitmap(f, size, out.fills);
            else
                out.fills.push_back(std::move(f));
        }
        for (size_t i = 1; i < strokes.size(); ++i) {
            if (strokes[i].isEmpty())
                continue;
            out.strokes.push_back({strokes[i], layer.lines[i - 1]});
        }
        built->layers.push_back(std::move(out));
    }
    built->outline = outline;
    return built;
}

ShapeData ShapeBuilder::morphAt(const MorphShapeCharacter &morph, double t)
{
    ShapeData data;
    ShapeLayer layer;
    // Styles are interpolated in order into one layer. A line keeps its caps and joins from the
    // start style, and only its width and colour move.
    for (const MorphFillStyle &f : morph.fills)
        layer.fills.push_back(lerpFill(f.start, f.end, t));
    for (const MorphLineStyle &l : morph.lines) {
        LineStyle s = l.start;
        s.width = lerp(l.start.width, l.end.width, t);
        s.color = lerpColor(l.start.color, l.end.color, t);
        layer.lines.push_back(s);
    }
    if (morph.startShape.layers.empty()) {
        data.layers.push_back(layer);
        return data;
    }
    // k counts edges across all paths, so the n-th start edge pairs with the n-th end edge; when
    // the counts differ (valid is false), edges stay at their start positions.
    size_t k = 0;
    for (const ShapePath &p : morph.startShape.layers.front().paths) {
        ShapePath q = p;
        for (Edge &e : q.edges) {
            if (morph.valid && k < morph.endEdges.size()) {
                const Edge &b = morph.endEdges[k];
                e.from = lerpPoint(e.from, b.from, t);
                e.control = lerpPoint(e.control, b.control, t);
                e.to = lerpPoint(e.to, b.to, t);
                // An edge is drawn as a curve if either end is one; straight edges carry their
                // midpoint as control point, so a straight edge interpolated against a curve bends
                // smoothly.
                e.curve = e.curve || b.curve;
            }
            ++k;
        }
        layer.paths.push_back(std::move(q));
    }
    data.layers.push_back(std::move(layer));
    return data;
}

} // namespace velunar::swf
