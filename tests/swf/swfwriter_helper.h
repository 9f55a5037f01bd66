#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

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

QByteArray tag(int code, const QByteArray &body);
// A whole file: header + tags + End. kind is "FWS", "CWS" or "ZWS".
QByteArray movie(const QList<QByteArray> &tags, const QSize &pixels = QSize(100, 100),
                 int version = 8, const QByteArray &kind = "FWS", double rate = 12);

// Shapes: one closed rectangle (twips) with one fill style.
QByteArray solidRect(int id, const QRect &r, const QColor &fill, int shapeVersion = 3);
QByteArray linearGradientRect(int id, const QRect &r, const QColor &from, const QColor &to);
QByteArray bitmapRect(int id, const QRect &r, int bitmapId, bool clipped);
QByteArray outlinedRect(int id, const QRect &r, int lineWidth, const QColor &line);
QByteArray morphRect(int id, const QRect &start, const QRect &end, const QColor &from,
                     const QColor &to);
QByteArray losslessBitmap(int id, const QImage &image);

// DefineFont2 whose glyphs are squares (0..800 wide, 800 high above the baseline, em 1024),
// one per character code, each advancing 1024 units.
QByteArray squareFont(int id, const QByteArray &name, const QString &codes);
// DefineText2: one run of glyph indices, each advancing advanceTwips.
QByteArray staticText(int id, const QRect &bounds, int fontId, int height, const QColor &color,
                      int x, int y, const QList<int> &glyphs, int advanceTwips);
QByteArray editText(int id, const QRect &bounds, int fontId, int height, const QColor &color,
                    const QByteArray &text, bool outlines, bool border);
// DefineBitsJPEG2, or DefineBitsJPEG3 when alpha (one byte a pixel) is given.
QByteArray jpegBitmap(int id, const QImage &image, const QByteArray &alpha = {});

struct Place {
    int depth = 1;
    int id = 0; // 0: move only
    bool move = false;
    int tx = 0, ty = 0;
    double sx = 1, sy = 1;
    bool hasMatrix = true;
    QList<int> mult, add; // colour transform with alpha (empty: none)
    int ratio = -1;
    QByteArray name;
    int clipDepth = 0;
};
QByteArray placeObject2(const Place &p);
QByteArray removeObject2(int depth);
QByteArray showFrame();
QByteArray frameLabel(const QByteArray &label);
QByteArray sprite(int id, const QList<QByteArray> &tagsWithFrames);
QByteArray doAction(const QByteArray &actions);
QByteArray backgroundColor(const QColor &c);
// DefineButton2 with one character per state (up, over, down, hit) and actions on conditions.
QByteArray button2(int id, int up, int over, int down, int hit,
                   const QList<QPair<int, QByteArray>> &conditionActions);

// Actions
QByteArray actStop();
QByteArray actPlay();
QByteArray actNextFrame();
QByteArray actGotoFrame(int frame0);
QByteArray actGotoLabel(const QByteArray &label);
QByteArray actSetTarget(const QByteArray &path);
QByteArray actPushString(const QByteArray &s);
QByteArray actPushInt(int v);
QByteArray actSetVariable();
QByteArray actGotoFrame2(bool play);
QByteArray actGetUrl(const QByteArray &url, const QByteArray &target);

} // namespace swftest
