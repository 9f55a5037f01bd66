#pragma once

#include "displayobject.h"
#include "fillrasterizer.h"
#include "swftypes.h"
#include "videodecoder.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <memory>
#include <optional>

namespace velunar::swf {

class SwfPlayer;

namespace limits {
// Work one frame may take to draw. Beyond either, the rest of the frame is left out and the
// next frame starts afresh, so a movie of thousands of copies of a huge shape cannot hold the
// program up: path elements (lines and curves) filled or stroked, and time.
inline constexpr qsizetype maxDrawnElementsPerFrame = 2000000;
inline constexpr int maxDrawMillisPerFrame = 250;
// Images drawn by renderImage: at most this many pixels a side (256 MB at the most).
inline constexpr int maxImageSide = 8192;
// An image drawn at the movie's own size is fitted into this many pixels a side: a movie may
// declare a stage of 100,000 pixels a side in a few bytes.
inline constexpr int maxDefaultImageSide = 4096;
// Off-screen layers of filtered and blended objects: at most this many pixels each (64 MB), and
// layers in layers this deep; deeper ones are drawn straight onto the layer that holds them.
inline constexpr qint64 maxLayerPixels = 16LL * 1024 * 1024;
inline constexpr int maxLayerNesting = 16;
// A pixel of an off-screen layer walked once costs this fraction of a path element of the
// frame's drawing allowance.
inline constexpr qint64 layerPixelsPerDrawElement = 64;
// Drawn layers kept from one frame to the next (filtered, blended and cached objects that do not
// change): this many pixels in all (128 MB).
inline constexpr qint64 maxCachedLayerPixels = 32LL * 1024 * 1024;
// Video streams with a decoder kept between frames: at most this many pixels of streams in all
// (their pictures and the decoders' own frames, a few hundred MB at the most); showing more
// drops the others, which start again from a key frame when they are next shown.
inline constexpr qint64 maxLiveVideoPixels = 4096LL * 4096;
} // namespace limits

// Draws a player's display list with QPainter, anti-aliased. Built paths of shapes come from
// the movie; morph shapes, static texts and colour-transformed bitmaps are cached here.
class SwfRenderer {
public:
    // The stage (twips) fitted into area keeping its aspect ratio, centred.
    static QTransform stageTransform(const Movie &movie, const QRectF &area);
    void render(QPainter &painter, const SwfPlayer &player, const QRectF &area);
    // A null image for a size beyond limits::maxImageSide.
    QImage renderImage(const SwfPlayer &player, const QSize &size);
    // The movie's stage in whole pixels, fitted into limits::maxDefaultImageSide keeping its
    // aspect ratio.
    static QSize defaultImageSize(const Movie &movie);
    // Whether the last frame was cut short by the limits on drawing work.
    bool lastFrameCut() const { return m_cut; }

private:
    // Takes the work of drawing a path of `elements` from this frame's allowance; false (and
    // the frame cut) once the elements or the time are used up.
    bool takeDrawWork(qsizetype elements);
    struct Clip {
        QPainterPath path; // device coordinates
        int clipDepth;
    };
    // Twips of the object to device pixels, through all its parents; none when the object is
    // no longer on the stage.
    std::optional<QTransform> worldTransform(const SwfPlayer &player, const DisplayObject &o) const;
    void drawChildren(QPainter &p, const SwfPlayer &player, const DisplayObject &container,
                      const QTransform &t, const ColorTransform &cx, int nesting);
    void drawObject(QPainter &p, const SwfPlayer &player, const DisplayObject &o,
                    const QTransform &t, const ColorTransform &cx, int nesting);
    // The object in its own off-screen layer when its filters, blend mode or caching ask for one.
    void drawLayered(QPainter &p, const SwfPlayer &player, const DisplayObject &o,
                     const QTransform &t, const ColorTransform &cx, int nesting);
    static quint64 mixKey(quint64 key, double value);
    // A digest of everything the pixels of o and its children depend on.
    static quint64 lookKey(const DisplayObject &o, int nesting);
    // The object itself, without its filters and blend mode.
    void drawContent(QPainter &p, const SwfPlayer &player, const DisplayObject &o,
                     const QTransform &t, const ColorTransform &cx, int nesting);
    void drawBuilt(QPainter &p, const Movie &movie, const BuiltShape &shape, const QTransform &t,
                   const ColorTransform &cx);
    void drawTextField(QPainter &p, const Movie &movie, const TextFieldState &field,
                       const QTransform &t, const ColorTransform &cx);
    QBrush brushFor(const Movie &movie, const FillStyle &style, const ColorTransform &cx,
                    const QRect &bitmapPart = {});
    QRectF boundsOf(const SwfPlayer &player, const DisplayObject &o, const QTransform &t,
                    int nesting);
    QPainterPath outlineOf(const SwfPlayer &player, const DisplayObject &o, const QTransform &t,
                           int nesting);
    std::shared_ptr<const BuiltShape> morphShape(const MorphShapeCharacter &m, int ratio);
    std::shared_ptr<const BuiltShape> textShape(const Movie &movie, const TextCharacter &t);
    QImage bitmapImage(const BitmapCharacter &b, const ColorTransform &cx);
    void drawVideo(QPainter &p, const VideoCharacter &video, int frame, const QTransform &t,
                   const ColorTransform &cx);
    const Movie *m_movie = nullptr;
    qsizetype m_drawWork = 0; // path elements still allowed this frame
    QElapsedTimer m_frameTimer;
    qint64 m_untimedMillis = 0; // of this frame's time, what was not drawing
    bool m_cut = false;
    QPainterPath *m_textOutline = nullptr; // collects the glyphs of a field instead of drawing
    int m_layerDepth = 0;                  // off-screen layers the drawing is in
    struct CachedLayer {
        quint64 key = 0;
        QImage image; // filtered, before masks cut it
        quint64 frame = 0;
    };
    QHash<const DisplayObject *, CachedLayer> m_layers;
    qint64 m_layerPixels = 0;
    quint64 m_frame = 0;
    double m_stageScale = 1; // device pixels per twip
    QTransform m_stage;      // twips of the stage to device pixels
    QRectF m_deviceRect;     // the painted device; empty when unknown
    QHash<quint64, std::shared_ptr<const BuiltShape>> m_morphs;
    qsizetype m_morphEdges = 0; // edges of the morph steps kept
    QHash<const Character *, std::shared_ptr<const BuiltShape>> m_texts;
    QHash<QString, QImage> m_bitmaps;
    QHash<const VideoCharacter *, std::shared_ptr<VideoDecoder>> m_videos;
    qint64 m_videoPixels = 0;  // pixels of the streams in m_videos
    qint64 m_bitmapPixels = 0; // pixels of the colour-transformed bitmaps kept
    // Solid and gradient fills on an image.
    FillRasterizer m_fills;
};

} // namespace velunar::swf
