/*
 * Builds SWF movies byte by byte for the tests. BitWriter packs bit fields most significant bit
 * first and multi-byte integers little-endian. The record helpers (rect, matrix, cxform, colours,
 * shape records) write into a BitWriter, and each public builder wraps its body with tag(), which
 * prefixes the code and length header. movie() counts the showFrame tags, writes the stage
 * rectangle, rate and frame count, appends the tags and an end tag, then adds the signature
 * header, compressing the body with zlib or LZMA as the kind asks. parse() hands the bytes to
 * SwfParser and reports its error through gtest.
 */
#include "swfwriter_helper.h"

#include "swf/swfparser.h"

#include <QBuffer>
#include <QImage>

#include <lzma.h>
#include <zlib.h>

#include <cstring>

#include <cmath>

#include <gtest/gtest.h>

namespace swftest {

// Bits of value are shifted in from bit n-1 down to bit 0. Each full byte is appended, and a
// partial byte waits in m_bits/m_count until more bits come or align() pads it.
void BitWriter::ubits(quint32 value, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        m_bits = quint8((m_bits << 1) | ((value >> i) & 1));
        if (++m_count == 8) {
            m_data.append(char(m_bits));
            m_bits = 0;
            m_count = 0;
        }
    }
}

void BitWriter::sbits(qint32 value, int n)
{
    // The value is masked to its low n bits, which is its two's complement form. For example, -1
    // in 4 bits is written as 1111. The n >= 32 case avoids shifting 1u by 32.
    ubits(quint32(value) & (n >= 32 ? 0xffffffffu : ((1u << n) - 1)), n);
}

void BitWriter::align()
{
    // A partial byte is padded with zero bits, so the next byte field starts on a byte boundary.
    if (m_count > 0)
        ubits(0, 8 - m_count);
}

void BitWriter::u8(int v)
{
    // Byte fields always start aligned, so any pending bit field is closed first.
    align();
    m_data.append(char(v & 0xff));
}

void BitWriter::u16(int v)
{
    // u16 and u32 are little-endian, low byte first.
    u8(v);
    u8(v >> 8);
}

void BitWriter::u32(quint32 v)
{
    u16(int(v & 0xffff));
    u16(int(v >> 16));
}

void BitWriter::bytes(const QByteArray &b)
{
    align();
    m_data.append(b);
}

void BitWriter::string(const QByteArray &s)
{
    bytes(s);
    u8(0);
}

// data() aligns before returning, so the last partial byte is never lost.
QByteArray BitWriter::data()
{
    align();
    return m_data;
}

// This is the smallest signed width from 1 to 32 that holds v, that is -2^(n-1) <= v < 2^(n-1).
// For example, 2000 needs 12 bits. Testing n < 32 first keeps the shift at most 1 << 30.
int bitsFor(qint32 v)
{
    int n = 1;
    while (n < 32 && (v < -(1 << (n - 1)) || v >= (1 << (n - 1))))
        ++n;
    return n;
}

void rect(BitWriter &w, const QRect &r)
{
    // The order is xmin, xmax, ymin, ymax in twips, all written with one shared width. For
    // example, px(0, 0, 100, 100) gives 0 and 2000, so the width is 12.
    const qint32 v[] = {r.left(), r.left() + r.width(), r.top(), r.top() + r.height()};
    int n = 1;
    for (qint32 x : v)
        n = std::max(n, bitsFor(x));
    w.align();
    w.ubits(quint32(n), 5);
    for (qint32 x : v)
        w.sbits(x, n);
    w.align();
}

void matrix(BitWriter &w, double sx, double sy, int tx, int ty, double r0, double r1)
{
    w.align();
    const bool scale = sx != 1 || sy != 1;
    w.ubits(scale, 1);
    if (scale) {
        // Scale and rotation are 16.16 fixed point. For example, a scale of 0.5 becomes 32768,
        // which bitsFor gives 17 bits.
        const qint32 a = qint32(std::lround(sx * 65536)), d = qint32(std::lround(sy * 65536));
        const int n = std::max(bitsFor(a), bitsFor(d));
        w.ubits(quint32(n), 5);
        w.sbits(a, n);
        w.sbits(d, n);
    }
    const bool rotate = r0 != 0 || r1 != 0;
    w.ubits(rotate, 1);
    if (rotate) {
        const qint32 a = qint32(std::lround(r0 * 65536)), b = qint32(std::lround(r1 * 65536));
        const int n = std::max(bitsFor(a), bitsFor(b));
        w.ubits(quint32(n), 5);
        w.sbits(a, n);
        w.sbits(b, n);
    }
    // The translation is always present, even when it is zero, and uses its own shared width.
    const int n = std::max(bitsFor(tx), bitsFor(ty));
    w.ubits(quint32(n), 5);
    w.sbits(tx, n);
    w.sbits(ty, n);
    w.align();
}

void cxform(BitWriter &w, bool alpha, const QList<int> &mult, const QList<int> &add)
{
    w.align();
    // The add flag comes before the multiply flag, and the shared width field here is 4 bits, not
    // 5.
    w.ubits(!add.isEmpty(), 1);
    w.ubits(!mult.isEmpty(), 1);
    int n = 1;
    for (int v : mult + add)
        n = std::max(n, bitsFor(v));
    w.ubits(quint32(n), 4);
    const int count = alpha ? 4 : 3;
    for (int i = 0; i < count && !mult.isEmpty(); ++i)
        w.sbits(mult.value(i, 256), n);
    for (int i = 0; i < count && !add.isEmpty(); ++i)
        w.sbits(add.value(i, 0), n);
    w.align();
}

void rgb(BitWriter &w, const QColor &c)
{
    w.u8(c.red());
    w.u8(c.green());
    w.u8(c.blue());
}

void rgba(BitWriter &w, const QColor &c)
{
    rgb(w, c);
    w.u8(c.alpha());
}

QByteArray zlibCompressed(const QByteArray &data)
{
    // compressBound gives the largest possible output. compress then stores the real length in
    // size, and the array is cut down to it.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray z(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef *>(z.data()), &size,
             reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()));
    z.resize(qsizetype(size));
    return z;
}

QByteArray tag(int code, const QByteArray &body)
{
    BitWriter w;
    // The short header keeps the length in the low six bits, up to 62. A length of 63 or more sets
    // those bits to 63 and adds a 32-bit length. For example, showFrame becomes the bytes 0x40
    // 0x00.
    if (body.size() < 63) {
        w.u16((code << 6) | int(body.size()));
    } else {
        w.u16((code << 6) | 63);
        w.u32(quint32(body.size()));
    }
    w.bytes(body);
    return w.data();
}

QByteArray movie(const QList<QByteArray> &tags, const QSize &pixels, int version,
                 const QByteArray &kind, double rate)
{
    BitWriter body;
    rect(body, QRect(0, 0, pixels.width() * 20, pixels.height() * 20));
    // The frame rate is 8.8 fixed point, so 10 frames a second is written as 2560.
    body.u16(int(std::lround(rate * 256)));
    int frames = 0;
    for (const QByteArray &t : tags)
        if ((quint8(t[0]) | (quint8(t[1]) << 8)) >> 6 == 1)
            ++frames;
    body.u16(frames);
    for (const QByteArray &t : tags)
        body.bytes(t);
    // A zero header ends the tag list.
    body.u16(0);
    const QByteArray content = body.data();
    // The stored length counts the 8-byte header (3 signature bytes, a version byte and this
    // length) plus the uncompressed body. Compressed kinds keep that uncompressed length.
    const quint32 total = quint32(content.size() + 8);
    BitWriter head;
    head.bytes(kind);
    head.u8(version);
    head.u32(total);
    if (kind == "FWS")
        return head.data() + content;
    if (kind == "CWS") {
        return head.data() + zlibCompressed(content);
    }
    // ZWS: LZMA "alone" stream, whose 13-byte header becomes the 5 property bytes.
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&s, &options) != LZMA_OK)
        return {};
    QByteArray out(content.size() * 2 + 1024, '\0');
    s.next_in = reinterpret_cast<const uint8_t *>(content.constData());
    s.avail_in = size_t(content.size());
    s.next_out = reinterpret_cast<uint8_t *>(out.data());
    s.avail_out = size_t(out.size());
    while (lzma_code(&s, LZMA_FINISH) == LZMA_OK) {
    }
    out.resize(out.size() - qsizetype(s.avail_out));
    lzma_end(&s);
    const QByteArray props = out.left(5);
    // liblzma's 13-byte header is 5 property bytes and an 8-byte size. The size is dropped, and
    // the compressed length is written after the total instead, giving signature, version, total,
    // compressed length, properties, data.
    const QByteArray data = out.mid(13);
    head.u32(quint32(data.size()));
    return head.data() + props + data;
}

namespace {

// Shape records of a rectangle drawn clockwise with fill style 1 on the right, line style l.
void rectRecords(BitWriter &w, const QRect &r, int fillBits, int lineBits, int fill1, int line)
{
    // The first style change sets the style fields, so the 4-bit counts of fill and line index
    // bits come first.
    w.ubits(quint32(fillBits), 4);
    w.ubits(quint32(lineBits), 4);
    // style change: move, fill1, line
    w.ubits(0, 1);
    // The change record sets move-to always, plus fill style 1 and line style only when their
    // index widths are non-zero.
    const int flags = 0x01 | (fillBits ? 0x04 : 0) | (lineBits ? 0x08 : 0);
    w.ubits(quint32(flags), 5);
    const int n = std::max(bitsFor(r.left()), bitsFor(r.top()));
    w.ubits(quint32(n), 5);
    w.sbits(r.left(), n);
    w.sbits(r.top(), n);
    if (fillBits)
        w.ubits(quint32(fill1), fillBits);
    if (lineBits)
        w.ubits(quint32(line), lineBits);
    auto straight = [&](int dx, int dy) {
        w.ubits(1, 1); // edge
        w.ubits(1, 1); // straight
        // Straight edges use at least 2 bits and store the width minus 2 in 4 bits, so widths run
        // from 2 to 17.
        const int nb = std::max({bitsFor(dx), bitsFor(dy), 2});
        w.ubits(quint32(nb - 2), 4);
        w.ubits(1, 1); // general line
        w.sbits(dx, nb);
        w.sbits(dy, nb);
    };
    // The four edges return to the starting corner, closing the outline. Right, down, left, up is
    // clockwise with y pointing down.
    straight(r.width(), 0);
    straight(0, r.height());
    straight(-r.width(), 0);
    straight(0, -r.height());
    // Six zero bits are the end record: a non-edge record whose flags are all zero.
    w.ubits(0, 6); // end
    w.align();
}

QByteArray shapeHeader(int id, const QRect &bounds, BitWriter &w)
{
    w.u16(id);
    rect(w, bounds);
    return {};
}

} // namespace

QByteArray solidRect(int id, const QRect &r, const QColor &fill, int shapeVersion)
{
    BitWriter w;
    shapeHeader(id, r, w);
    // The record is one fill style of the solid type, its colour, then zero line styles. The
    // colour has alpha only from the third shape version on.
    w.u8(1);
    w.u8(0x00);
    if (shapeVersion >= 3)
        rgba(w, fill);
    else
        rgb(w, fill);
    w.u8(0);
    rectRecords(w, r, 1, 0, 1, 0);
    return tag(shapeVersion == 1 ? 2 : shapeVersion == 2 ? 22 : 32, w.data());
}

QByteArray linearGradientRect(int id, const QRect &r, const QColor &from, const QColor &to)
{
    BitWriter w;
    shapeHeader(id, r, w);
    w.u8(1);
    w.u8(0x10);
    // The gradient square (-16384..16384) mapped onto the rectangle horizontally.
    const double sx = r.width() / 32768.0, sy = r.height() / 32768.0;
    matrix(w, sx, sy, r.left() + r.width() / 2, r.top() + r.height() / 2);
    w.ubits(0, 2);
    w.ubits(0, 2);
    // Two gradient records, one at ratio 0 and one at ratio 255, hold the end colours.
    w.ubits(2, 4);
    w.u8(0);
    rgba(w, from);
    w.u8(255);
    rgba(w, to);
    w.u8(0);
    rectRecords(w, r, 1, 0, 1, 0);
    return tag(32, w.data());
}

QByteArray bitmapRect(int id, const QRect &r, int bitmapId, bool clipped, int twipsPerPixel)
{
    BitWriter w;
    shapeHeader(id, r, w);
    w.u8(1);
    // The fill type is chosen from the clipped flag. The bitmap's matrix scales one pixel to
    // twipsPerPixel twips and puts the image's corner at the rectangle's corner.
    w.u8(clipped ? 0x41 : 0x40);
    w.u16(bitmapId);
    matrix(w, twipsPerPixel, twipsPerPixel, r.left(), r.top());
    w.u8(0);
    rectRecords(w, r, 1, 0, 1, 0);
    return tag(32, w.data());
}

QByteArray gradientRect(int id, const QRect &r, const GradientFill &g)
{
    const bool focal = g.type == 0x13;
    BitWriter w;
    shapeHeader(id, r, w);
    // The focal form is written as a newer shape tag, which carries edge bounds and a flags byte
    // after the shape bounds.
    if (focal) {
        rect(w, r); // edge bounds
        w.u8(0);
    }
    w.u8(1);
    w.u8(g.type);
    // A null span falls back to the shape's own rectangle, so the gradient then fills it exactly.
    const QRect span = g.span.isNull() ? r : g.span;
    matrix(w, span.width() / 32768.0, span.height() / 32768.0, span.left() + span.width() / 2,
           span.top() + span.height() / 2);
    w.ubits(quint32(g.spread), 2);
    w.ubits(quint32(g.interpolation), 2);
    // The record count has only 4 bits, so at most 15 records fit.
    w.ubits(quint32(g.records.size()), 4);
    for (const auto &[ratio, color] : g.records) {
        w.u8(ratio);
        rgba(w, color);
    }
    if (focal)
        w.u16(int(std::lround(g.focal * 256)));
    w.u8(0);
    rectRecords(w, r, 1, 0, 1, 0);
    return tag(focal ? 83 : 32, w.data());
}

QByteArray polyline(int id, const QList<QPoint> &points, int width, const QColor &color, int cap,
                    int join)
{
    // The bounds start at the first point, so points must not be empty. They are grown by the line
    // width on every side so the stroke fits inside.
    QRect bounds(points.front(), points.front());
    for (const QPoint &p : points)
        bounds |= QRect(p, p);
    bounds.adjust(-width, -width, width, width);
    BitWriter w;
    shapeHeader(id, bounds, w);
    rect(w, bounds); // edge bounds
    w.u8(0);
    w.u8(0); // no fills
    w.u8(1);
    // The one line style holds its width, then caps, join, flags and end cap, and a miter limit
    // only for join 2, written as 3.0 in 8.8.
    w.u16(width);
    w.ubits(quint32(cap), 2);  // start cap
    w.ubits(quint32(join), 2); // join
    w.ubits(0, 1);             // no fill
    w.ubits(0, 3);             // scaling, hinting
    w.ubits(0, 5);
    w.ubits(0, 1);            // close
    w.ubits(quint32(cap), 2); // end cap
    if (join == 2)
        w.u16(3 * 256); // miter limit
    rgba(w, color);
    // With no fill bits and one line-index bit, the first change record selects line style 1,
    // written as the single bit below.
    w.ubits(0, 4);
    w.ubits(1, 4);
    w.ubits(0, 1);
    w.ubits(0x01 | 0x08, 5); // move, line style
    const int n = std::max(bitsFor(points.front().x()), bitsFor(points.front().y()));
    w.ubits(quint32(n), 5);
    w.sbits(points.front().x(), n);
    w.sbits(points.front().y(), n);
    w.ubits(1, 1);
    for (int i = 1; i < points.size(); ++i) {
        // Each edge is a delta from the previous point, sized on its own.
        const int dx = points[i].x() - points[i - 1].x(), dy = points[i].y() - points[i - 1].y();
        w.ubits(1, 1); // edge
        w.ubits(1, 1); // straight
        const int nb = std::max({bitsFor(dx), bitsFor(dy), 2});
        w.ubits(quint32(nb - 2), 4);
        w.ubits(1, 1); // general line
        w.sbits(dx, nb);
        w.sbits(dy, nb);
    }
    // tag() calls w.data(), which pads the end record to a whole byte.
    w.ubits(0, 6);
    return tag(83, w.data());
}

QByteArray outlinedRect(int id, const QRect &r, int lineWidth, const QColor &line)
{
    BitWriter w;
    // The shape bounds take in the half of the stroke that lies outside the rectangle.
    shapeHeader(id, r.adjusted(-lineWidth, -lineWidth, lineWidth, lineWidth), w);
    // There are zero fills and one line style. The records then use 0 fill bits and 1 line bit,
    // picking line style 1.
    w.u8(0);
    w.u8(1);
    w.u16(lineWidth);
    rgba(w, line);
    rectRecords(w, r, 0, 1, 0, 1);
    return tag(32, w.data());
}

QByteArray morphRect(int id, const QRect &start, const QRect &end, const QColor &from,
                     const QColor &to, bool version2)
{
    BitWriter w;
    w.u16(id);
    rect(w, start);
    rect(w, end);
    if (version2) {
        rect(w, start); // edge bounds
        rect(w, end);
        w.u8(0);
    }
    BitWriter styles;
    styles.u8(1);
    styles.u8(0x00);
    rgba(styles, from);
    rgba(styles, to);
    styles.u8(0);
    BitWriter startEdges;
    rectRecords(startEdges, start, 1, 0, 1, 0);
    const QByteArray s = styles.data() + startEdges.data();
    // The 32-bit offset skips the styles and the start edges, so a reader can find where the end
    // edges begin.
    w.u32(quint32(s.size()));
    w.bytes(s);
    BitWriter endEdges;
    // End edges carry no style fields (0 and 0 index bits). They only move the same outline to the
    // end rectangle.
    rectRecords(endEdges, end, 0, 0, 0, 0);
    w.bytes(endEdges.data());
    return tag(version2 ? 84 : 46, w.data());
}

QByteArray losslessBitmap(int id, const QImage &image)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray pixels;
    // Pixels are written row by row as alpha, red, green and blue bytes, and the whole buffer is
    // then zlib-compressed.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            const QRgb pm = qPremultiply(p);
            pixels.append(char(qAlpha(pm)));
            pixels.append(char(qRed(pm)));
            pixels.append(char(qGreen(pm)));
            pixels.append(char(qBlue(pm)));
        }
    BitWriter w;
    w.u16(id);
    w.u8(5);
    w.u16(img.width());
    w.u16(img.height());
    w.bytes(zlibCompressed(pixels));
    return tag(36, w.data());
}

QByteArray squareFont(int id, const QByteArray &name, const QString &codes, int version)
{
    const int unit = version == 3 ? 20 : 1; // DefineFont3 works in twentieths
    QList<QByteArray> glyphs;
    for (int i = 0; i < codes.size(); ++i) {
        BitWriter g;
        // Every glyph is the same square with its bottom on the baseline, spanning y from -800 to
        // 0 in font units, twenty times larger for version 3.
        rectRecords(g, QRect(0, -800 * unit, 800 * unit, 800 * unit), 1, 0, 1, 0);
        glyphs << g.data();
    }
    const int n = int(codes.size());
    if (version == 1) {
        BitWriter w;
        w.u16(id);
        // The offsets count from the start of the offset table. The first glyph follows the n
        // two-byte offsets, so with 3 glyphs it starts at 6.
        int offset = 2 * n;
        for (const QByteArray &g : glyphs) {
            w.u16(offset);
            offset += int(g.size());
        }
        for (const QByteArray &g : glyphs)
            w.bytes(g);
        BitWriter info;
        info.u16(id);
        info.u8(int(name.size()));
        info.bytes(name);
        info.u8(0x01); // wide codes
        for (QChar c : codes)
            info.u16(c.unicode());
        return tag(10, w.data()) + tag(13, info.data());
    }
    BitWriter w;
    w.u16(id);
    w.u8(0x80 | 0x04); // layout, wide codes
    w.u8(0);
    w.u8(int(name.size()));
    w.bytes(name);
    w.u16(n);
    // The newer layout adds a trailing offset to the code table after the n glyph offsets, so the
    // first glyph starts at 2n + 2.
    int offset = 2 * n + 2;
    for (const QByteArray &g : glyphs) {
        w.u16(offset);
        offset += int(g.size());
    }
    w.u16(offset);
    for (const QByteArray &g : glyphs)
        w.bytes(g);
    for (QChar c : codes)
        w.u16(c.unicode());
    // The layout block holds the ascent, descent and leading, then one advance and one bounds
    // rectangle per glyph, then a kerning count of 0.
    w.u16(900 * unit);
    w.u16(200 * unit);
    w.u16(0);
    for (int i = 0; i < n; ++i)
        w.u16(1024 * unit);
    for (int i = 0; i < n; ++i)
        rect(w, QRect(0, -800 * unit, 800 * unit, 800 * unit));
    w.u16(0);
    return tag(version == 3 ? 75 : 48, w.data());
}

QByteArray staticText(int id, const QRect &bounds, int fontId, int height, const QColor &color,
                      int x, int y, const QList<int> &glyphs, int advanceTwips, int version)
{
    BitWriter w;
    w.u16(id);
    rect(w, bounds);
    matrix(w, 1, 1, 0, 0);
    // Each glyph entry is an 8-bit index and a 16-bit signed advance, so indexes must stay below
    // 256.
    const int glyphBits = 8, advanceBits = 16;
    w.u8(glyphBits);
    w.u8(advanceBits);
    w.u8(0x80 | 0x08 | 0x04 | 0x02 | 0x01);
    // The style record's fields follow in the order font, colour, x, y, height. Colour has alpha
    // only for version 2.
    w.u16(fontId);
    if (version == 1)
        rgb(w, color);
    else
        rgba(w, color);
    w.u16(x);
    w.u16(y);
    w.u16(height);
    // The glyph count is one byte, so up to 255 glyphs fit in one record.
    w.u8(int(glyphs.size()));
    for (int g : glyphs) {
        w.ubits(quint32(g), glyphBits);
        w.sbits(advanceTwips, advanceBits);
    }
    w.align();
    // A zero byte after the aligned glyph entries ends the text records.
    w.u8(0);
    return tag(version == 1 ? 11 : 33, w.data());
}

QByteArray editText(int id, const QRect &bounds, int fontId, int height, const QColor &color,
                    const QByteArray &text, bool outlines, bool border, std::optional<int> leading)
{
    BitWriter w;
    w.u16(id);
    rect(w, bounds);
    w.u8(0x80 | 0x20 | 0x08 | 0x04 | 0x01); // text, multiline, read-only, colour, font
    w.u8((leading ? 0x20 : 0) | (border ? 0x08 : 0) | (outlines ? 0x01 : 0));
    w.u16(fontId);
    w.u16(height);
    rgba(w, color);
    // The layout fields are alignment, left margin, right margin and indent, then the leading as a
    // signed 16-bit value. For example, -40 becomes 0xFFD8.
    if (leading) {
        w.u8(0); // left
        w.u16(0);
        w.u16(0);
        w.u16(0);
        w.u16(quint16(qint16(*leading)));
    }
    w.string("");
    // The first string is the variable name, left empty, and the second is the initial text.
    w.string(text);
    return tag(37, w.data());
}

QByteArray jpegBitmap(int id, const QImage &image, const QByteArray &alpha)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    BitWriter w;
    w.u16(id);
    // Without alpha the tag is only the JPEG. With alpha, a 32-bit JPEG length lets a reader split
    // the JPEG from the zlib-compressed alpha bytes that follow.
    if (alpha.isEmpty()) {
        w.bytes(jpeg);
        return tag(21, w.data());
    }
    w.u32(quint32(jpeg.size()));
    w.bytes(jpeg);
    w.bytes(zlibCompressed(alpha));
    return tag(35, w.data());
}

QByteArray placeObject2(const Place &p)
{
    BitWriter w;
    // Each flag marks an optional field. The fields are then written in flag-bit order after the
    // depth. An id of 0, a ratio below 0, an empty name or a clipDepth of 0 leave theirs out.
    int flags = 0;
    if (p.move)
        flags |= 0x01;
    if (p.id)
        flags |= 0x02;
    if (p.hasMatrix)
        flags |= 0x04;
    if (!p.mult.isEmpty() || !p.add.isEmpty())
        flags |= 0x08;
    if (p.ratio >= 0)
        flags |= 0x10;
    if (!p.name.isEmpty())
        flags |= 0x20;
    if (p.clipDepth)
        flags |= 0x40;
    w.u8(flags);
    w.u16(p.depth);
    if (p.id)
        w.u16(p.id);
    if (p.hasMatrix)
        matrix(w, p.sx, p.sy, p.tx, p.ty);
    // The colour transform always carries alpha here.
    if (flags & 0x08)
        cxform(w, true, p.mult, p.add);
    if (p.ratio >= 0)
        w.u16(p.ratio);
    if (!p.name.isEmpty())
        w.string(p.name);
    if (p.clipDepth)
        w.u16(p.clipDepth);
    return tag(26, w.data());
}

QByteArray placeObject3(const Place &p)
{
    // The same fields as PlaceObject2 with a second flag byte and the filters and visibility
    // after them.
    QByteArray two = placeObject2(p);
    // The header is 6 bytes when the low six bits hold 63, the long form, and 2 bytes otherwise.
    // Cutting it off leaves the body with the first flag byte at index 0.
    const int headerSize = (quint8(two[0]) & 0x3f) == 0x3f ? 6 : 2;
    QByteArray body = two.mid(headerSize);
    int flags2 = 0;
    if (!p.filters.isEmpty())
        flags2 |= 0x01;
    if (p.blendMode >= 0)
        flags2 |= 0x02;
    if (p.visible >= 0)
        flags2 |= 0x20;
    // The second flag byte goes right after the first, before the depth. Filters, blend mode and
    // visibility follow the PlaceObject2 fields in that order. p.filters is copied as raw bytes.
    body.insert(1, char(flags2));
    body += p.filters;
    if (p.blendMode >= 0)
        body += char(p.blendMode);
    if (p.visible >= 0)
        body += char(p.visible);
    return tag(70, body);
}

QByteArray placeObject1(int id, int depth, int tx, int ty)
{
    BitWriter w;
    w.u16(id);
    w.u16(depth);
    matrix(w, 1, 1, tx, ty);
    return tag(4, w.data());
}

QByteArray removeObject1(int id, int depth)
{
    BitWriter w;
    w.u16(id);
    w.u16(depth);
    return tag(5, w.data());
}

QByteArray removeObject2(int depth)
{
    BitWriter w;
    w.u16(depth);
    return tag(28, w.data());
}

QByteArray showFrame()
{
    return tag(1, {});
}

QByteArray frameLabel(const QByteArray &label)
{
    // The label ends with a zero byte.
    return tag(43, label + '\0');
}

QByteArray sprite(int id, const QList<QByteArray> &tags)
{
    BitWriter w;
    w.u16(id);
    int frames = 0;
    // Frames are counted the same way movie() counts them: tags whose header code is 1.
    for (const QByteArray &t : tags)
        if ((quint8(t[0]) | (quint8(t[1]) << 8)) >> 6 == 1)
            ++frames;
    w.u16(frames);
    for (const QByteArray &t : tags)
        w.bytes(t);
    // A zero header ends the sprite's own tag list.
    w.u16(0);
    return tag(39, w.data());
}

QByteArray doAction(const QByteArray &actions)
{
    // A zero byte marks the end of the action list.
    return tag(12, actions + '\0');
}

QByteArray backgroundColor(const QColor &c)
{
    BitWriter w;
    rgb(w, c);
    return tag(9, w.data());
}

QByteArray button2(int id, int up, int over, int down, int hit,
                   const QList<QPair<int, QByteArray>> &conditionActions)
{
    BitWriter records;
    const int chars[] = {up, over, down, hit};
    for (int i = 0; i < 4; ++i) {
        if (!chars[i])
            continue;
        // Each record shows one state, bit i, for up, over, down and hit in turn, on depth i + 1
        // with an identity matrix. A zero character id skips that state.
        records.u8(1 << i);
        records.u16(chars[i]);
        records.u16(i + 1);
        matrix(records, 1, 1, 0, 0);
        cxform(records, true, {}, {});
    }
    records.u8(0);
    const QByteArray recordBytes = records.data();
    BitWriter w;
    w.u16(id);
    w.u8(0);
    // The offset counts its own two bytes. It is 0 when there are no actions, so a reader finds
    // none.
    w.u16(conditionActions.isEmpty() ? 0 : int(recordBytes.size()) + 2);
    w.bytes(recordBytes);
    for (int i = 0; i < conditionActions.size(); ++i) {
        const QByteArray code = conditionActions[i].second + '\0';
        const bool last = i == conditionActions.size() - 1;
        // Each condition's offset covers its offset and condition fields (4 bytes) plus the code.
        // The last one is 0 to end the list.
        w.u16(last ? 0 : int(code.size()) + 4);
        w.u16(conditionActions[i].first);
        w.bytes(code);
    }
    return tag(34, w.data());
}

QByteArray button1(int id, int up, int over, int down, int hit, const QByteArray &actions)
{
    BitWriter w;
    w.u16(id);
    const int chars[] = {up, over, down, hit};
    for (int i = 0; i < 4; ++i) {
        if (!chars[i])
            continue;
        w.u8(1 << i);
        w.u16(chars[i]);
        w.u16(i + 1);
        matrix(w, 1, 1, 0, 0);
    }
    w.u8(0);
    w.bytes(actions + '\0');
    return tag(7, w.data());
}

QByteArray defineSound(int id, int samples)
{
    BitWriter w;
    w.u16(id);
    w.u8((3 << 4) | (2 << 2) | (1 << 1)); // raw little-endian, 22 kHz, 16-bit, mono
    w.u32(quint32(samples));
    // Samples are silent: every 16-bit sample is zero.
    w.bytes(QByteArray(samples * 2, '\0'));
    return tag(14, w.data());
}

QByteArray toneSound(int id, int samples)
{
    BitWriter w;
    w.u16(id);
    w.u8((3 << 4) | (2 << 2) | (1 << 1)); // raw little-endian, 22 kHz, 16-bit, mono
    w.u32(quint32(samples));
    for (int i = 0; i < samples; ++i)
        w.u16((i / 25) % 2 ? 0x4000 : 0xc000); // +-16384, 25 samples a half wave
    return tag(14, w.data());
}

QByteArray startSound(int id)
{
    BitWriter w;
    w.u16(id);
    // The flag byte is zero, so no sound info fields follow.
    w.u8(0);
    return tag(15, w.data());
}

QByteArray streamHead(int samplesPerBlock)
{
    BitWriter w;
    w.u8((2 << 2) | (1 << 1)); // playback: 22 kHz, 16-bit, mono
    w.u8((3 << 4) | (2 << 2) | (1 << 1));
    w.u16(samplesPerBlock);
    return tag(45, w.data());
}

QByteArray streamBlock(int samples)
{
    // Each block is samples × 2 bytes of value 1, a near-silent constant that is only non-zero.
    return tag(19, QByteArray(samples * 2, '\1'));
}

static QByteArray action(int op, const QByteArray &data = {})
{
    BitWriter w;
    w.u8(op);
    // Codes of 0x80 and up carry a 16-bit length and that many data bytes. Lower codes are a
    // single byte.
    if (op >= 0x80) {
        w.u16(int(data.size()));
        w.bytes(data);
    }
    return w.data();
}

QByteArray actStop()
{
    return action(0x07);
}
QByteArray actPlay()
{
    return action(0x06);
}
QByteArray actNextFrame()
{
    return action(0x04);
}
// frame0 counts from 0, so actGotoFrame(1) goes to the second frame.
QByteArray actGotoFrame(int frame0)
{
    BitWriter w;
    w.u16(frame0);
    return action(0x81, w.data());
}
QByteArray actGotoLabel(const QByteArray &label)
{
    return action(0x8C, label + '\0');
}
QByteArray actSetTarget(const QByteArray &path)
{
    return action(0x8B, path + '\0');
}
QByteArray actPushString(const QByteArray &s)
{
    // The leading zero is the push type byte for a string, and the trailing zero ends the string.
    return action(0x96, '\0' + s + '\0');
}
QByteArray actPushInt(int v)
{
    BitWriter w;
    w.u8(7);
    w.u32(quint32(v));
    return action(0x96, w.data());
}
QByteArray actPushDouble(double v)
{
    // A pushed double is stored high word first, each word little-endian.
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    BitWriter w;
    w.u8(6);
    // For example, 1.0 has the bits 0x3FF0000000000000 and is written as 00 00 F0 3F then 00 00 00
    // 00.
    w.u32(quint32(bits >> 32));
    w.u32(quint32(bits));
    return action(0x96, w.data());
}
QByteArray actSetVariable()
{
    return action(0x1D);
}
QByteArray actGotoFrame2(bool play)
{
    // The single flag byte chooses between playing on and stopping at the frame taken from the
    // stack.
    return action(0x9F, QByteArray(1, char(play ? 1 : 0)));
}
QByteArray actGetUrl(const QByteArray &url, const QByteArray &target)
{
    return action(0x83, url + '\0' + target + '\0');
}

std::shared_ptr<const velunar::swf::Movie> parse(const QByteArray &bytes)
{
    velunar::swf::ConversionResult r = velunar::swf::SwfParser::parse(bytes);
    // A failed parse is reported as a test failure but still returns the null movie, so callers
    // ASSERT on it before use.
    EXPECT_TRUE(r.movie) << r.error.toStdString();
    return r.movie;
}

} // namespace swftest
