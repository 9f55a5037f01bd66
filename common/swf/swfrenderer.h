#pragma once

#include "displayobject.h"
#include "swftypes.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <memory>

namespace velunar::swf {

class SwfPlayer;

// Draws a player's display list with QPainter, anti-aliased. Built paths of shapes come from
// the movie; morph shapes, static texts and colour-transformed bitmaps are cached here.
class SwfRenderer {
public:
    // The stage (twips) fitted into area keeping its aspect ratio, centred.
    static QTransform stageTransform(const Movie &movie, const QRectF &area);
    void render(QPainter &painter, const SwfPlayer &player, const QRectF &area);
    QImage renderImage(const SwfPlayer &player, const QSize &size);

private:
    struct Clip {
        QPainterPath path; // device coordinates
        int clipDepth;
    };
    void drawChildren(QPainter &p, const SwfPlayer &player, const DisplayObject &container,
                      const QTransform &t, const ColorTransform &cx, int nesting);
    void drawObject(QPainter &p, const SwfPlayer &player, const DisplayObject &o,
                    const QTransform &t, const ColorTransform &cx, int nesting);
    void drawBuilt(QPainter &p, const Movie &movie, const BuiltShape &shape, const QTransform &t,
                   const ColorTransform &cx);
    void drawTextField(QPainter &p, const Movie &movie, const TextFieldState &field,
                       const QTransform &t, const ColorTransform &cx);
    QBrush brushFor(const Movie &movie, const FillStyle &style, const ColorTransform &cx);
    QRectF boundsOf(const SwfPlayer &player, const DisplayObject &o, const QTransform &t,
                    int nesting);
    QPainterPath outlineOf(const SwfPlayer &player, const DisplayObject &o, const QTransform &t,
                           int nesting);
    std::shared_ptr<const BuiltShape> morphShape(const MorphShapeCharacter &m, int ratio);
    std::shared_ptr<const BuiltShape> textShape(const Movie &movie, const TextCharacter &t);
    QImage bitmapImage(const BitmapCharacter &b, const ColorTransform &cx);
    bool compositeFill(const QPainterPath &path, const QBrush &brush, const QTransform &t);

    const Movie *m_movie = nullptr;
    double m_stageScale = 1; // device pixels per twip
    QHash<quint64, std::shared_ptr<const BuiltShape>> m_morphs;
    QHash<const Character *, std::shared_ptr<const BuiltShape>> m_texts;
    QHash<QString, QImage> m_bitmaps;
    // Fills on an image are blended here rather than by QPainter, whose raster engine hands
    // every large translucent or gradient fill to its thread pool and waits for it: that
    // hand-off cost more than the painting itself. QPainter still makes the coverage (an
    // opaque fill, which it does on the calling thread) and the gradient colours (as rows
    // of rectangles, too few to be split).
    QImage *m_target = nullptr;
    QImage m_mask, m_colors;
    std::vector<QRect> m_rows;
    std::vector<const QPainterPath *> m_clipStack;
};

} // namespace velunar::swf
