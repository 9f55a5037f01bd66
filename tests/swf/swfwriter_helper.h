#pragma once

#include <optional>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

#include <memory>

namespace velunar::swf {
struct Movie;
}

// A tiny SWF writer for test fixtures: enough to build shapes, sprites, buttons and actions.
namespace swftest {

class BitWriter {
public:
    void ubits(quint32 value, int n);
    void sbits(qint32 value, int n);
    void align();
    void u8(int v);
    void u16(int v);
    void u32(quint32 v);
    void bytes(const QByteArray &b);
    void string(const QByteArray &s);
    QByteArray data();

private:
    QByteArray m_data;
    quint8 m_bits = 0;
    int m_count = 0;
};

int bitsFor(qint32 v); // signed bit count
void rect(BitWriter &w, const QRect &twips);
void matrix(BitWriter &w, double sx, double sy, int tx, int ty, double r0 = 0, double r1 = 0);
void cxform(BitWriter &w, bool alpha, const QList<int> &mult, const QList<int> &add);
void rgb(BitWriter &w, const QColor &c);
void rgba(BitWriter &w, const QColor &c);

// data as one zlib stream, as lossless bitmaps, JPEG alpha planes and CWS bodies hold it.
QByteArray zlibCompressed(const QByteArray &data);
QByteArray tag(int code, const QByteArray &body);
// A whole file: header + tags + End. kind is "FWS", "CWS" or "ZWS".
QByteArray movie(const QList<QByteArray> &tags, const QSize &pixels = QSize(100, 100),
                 int version = 8, const QByteArray &kind = "FWS", double rate = 12);

// Shapes: one closed rectangle (twips) with one fill style.
QByteArray solidRect(int id, const QRect &r, const QColor &fill, int shapeVersion = 3);
QByteArray linearGradientRect(int id, const QRect &r, const QColor &from, const QColor &to);
// twipsPerPixel: the size of one bitmap pixel in the shape.
QByteArray bitmapRect(int id, const QRect &r, int bitmapId, bool clipped, int twipsPerPixel = 20);
QByteArray outlinedRect(int id, const QRect &r, int lineWidth, const QColor &line);
// A gradient fill (type 0x10 linear, 0x12 radial, 0x13 focal) on a rectangle; the gradient
// square is mapped onto span (linear: left to right; radial: the circle inside span).
struct GradientFill {
    int type = 0x10;
    int spread = 0;        // 0 pad, 1 reflect, 2 repeat
    int interpolation = 0; // 0 RGB, 1 linear RGB
    QList<QPair<int, QColor>> records;
    double focal = 0;
    QRect span;
};
QByteArray gradientRect(int id, const QRect &r, const GradientFill &g);
// DefineShape4: an open polyline stroked with a width (twips), cap (0 round, 1 none, 2 square)
// and join (0 round, 1 bevel, 2 miter).
QByteArray polyline(int id, const QList<QPoint> &points, int width, const QColor &color, int cap,
                    int join);
// DefineMorphShape, or DefineMorphShape2 when version2.
QByteArray morphRect(int id, const QRect &start, const QRect &end, const QColor &from,
                     const QColor &to, bool version2 = false);
QByteArray losslessBitmap(int id, const QImage &image);

// A font whose glyphs are squares (0..800 wide, 800 high above the baseline, em 1024), one per
// character code, each advancing 1024 units. version 2: DefineFont2; 3: DefineFont3 (em 20480);
// 1: DefineFont followed by its DefineFontInfo.
QByteArray squareFont(int id, const QByteArray &name, const QString &codes, int version = 2);
// DefineText2 (or DefineText when version is 1): one run of glyph indices, each advancing
// advanceTwips.
QByteArray staticText(int id, const QRect &bounds, int fontId, int height, const QColor &color,
                      int x, int y, const QList<int> &glyphs, int advanceTwips, int version = 2);
// With `leading` (twips) the field carries its layout: left aligned, no margins or indent.
QByteArray editText(int id, const QRect &bounds, int fontId, int height, const QColor &color,
                    const QByteArray &text, bool outlines, bool border,
                    std::optional<int> leading = {});
// DefineBitsJPEG2, or DefineBitsJPEG3 when alpha (one byte a pixel) is given.
QByteArray jpegBitmap(int id, const QImage &image, const QByteArray &alpha = {});

struct Place {
    Place(int depth = 1, int id = 0, bool move = false, int tx = 0, int ty = 0, double sx = 1,
          double sy = 1, bool hasMatrix = true, const QList<int> &mult = {},
          const QList<int> &add = {}, int ratio = -1, const QByteArray &name = {},
          int clipDepth = 0)
        : depth(depth), id(id), move(move), tx(tx), ty(ty), sx(sx), sy(sy), hasMatrix(hasMatrix),
          mult(mult), add(add), ratio(ratio), name(name), clipDepth(clipDepth)
    {
    }
    int depth;
    int id; // 0: move only
    bool move;
    int tx, ty;
    double sx, sy;
    bool hasMatrix;
    QList<int> mult, add; // colour transform with alpha (empty: none)
    int ratio;
    QByteArray name;
    int clipDepth;
    // PlaceObject3 only
    QByteArray filters; // a whole filter list, count first
    int blendMode = -1; // -1: not given
    int visible = -1;   // -1: not given
};
QByteArray placeObject2(const Place &p);
QByteArray placeObject3(const Place &p);
// PlaceObject and RemoveObject of the first versions.
QByteArray placeObject1(int id, int depth, int tx, int ty);
QByteArray removeObject1(int id, int depth);
QByteArray removeObject2(int depth);
QByteArray showFrame();
QByteArray frameLabel(const QByteArray &label);
QByteArray sprite(int id, const QList<QByteArray> &tagsWithFrames);
QByteArray doAction(const QByteArray &actions);
QByteArray backgroundColor(const QColor &c);
// DefineButton2 with one character per state (up, over, down, hit) and actions on conditions.
QByteArray button2(int id, int up, int over, int down, int hit,
                   const QList<QPair<int, QByteArray>> &conditionActions);
// DefineButton: the same states, one action block run on release.
QByteArray button1(int id, int up, int over, int down, int hit, const QByteArray &actions);
// DefineSound of 16-bit mono PCM at 22 kHz, and StartSound of it.
QByteArray defineSound(int id, int samples);
// DefineSound: a loud 441 Hz square wave of that many samples (16-bit mono PCM at 22 kHz).
QByteArray toneSound(int id, int samples);
QByteArray startSound(int id);
// SoundStreamHead2 (16-bit mono PCM at 22 kHz) and one SoundStreamBlock of samples.
QByteArray streamHead(int samplesPerBlock);
QByteArray streamBlock(int samples);

// Actions
QByteArray actStop();
QByteArray actPlay();
QByteArray actNextFrame();
QByteArray actGotoFrame(int frame0);
QByteArray actGotoLabel(const QByteArray &label);
QByteArray actSetTarget(const QByteArray &path);
QByteArray actPushString(const QByteArray &s);
QByteArray actPushInt(int v);
QByteArray actPushDouble(double v);
QByteArray actSetVariable();
QByteArray actGotoFrame2(bool play);
QByteArray actGetUrl(const QByteArray &url, const QByteArray &target);

// Parses a written movie; a parse failure is reported as a test failure and gives null.
std::shared_ptr<const velunar::swf::Movie> parse(const QByteArray &bytes);

} // namespace swftest
