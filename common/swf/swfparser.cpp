/*
 * Decodes a SWF file into a Movie. uncompressed checks the header and inflates CWS (zlib) or ZWS
 * (LZMA) bodies, so that one FWS byte array always follows. parse reads the header and then the
 * tag stream. parseTags splits the tags by their headers and sends each to parseControl for
 * per-frame commands, and outside sprites to parseDefinition for characters; sprites recurse into
 * parseTags with their own timeline. The parser's counters enforce limits on bitmap pixels and
 * commands across the whole parse. After all tags are read, each shape's paths are built once.
 */
#include "swfparser.h"

#include "shapebuilder.h"
#include "swfreader.h"
#include "text/gbk.h"

#include <QBuffer>
#include <QImageReader>

#include <lzma.h>
#include <zlib.h>

#include <algorithm>

namespace velunar::swf {

namespace {

// Room for a decompressor's output after `out`'s first `used` bytes: the buffer grows by
// doubling up to `limit` bytes in all, so a small stream that declares a large size never takes
// more memory than it really inflates to. False when the limit is reached.
bool growForOutput(QByteArray &out, qsizetype used, qsizetype limit)
{
    if (used < out.size())
        return true;
    if (out.size() >= limit)
        return false;
    // The first growth is at least 256 KiB: with a 1 MiB limit, an empty buffer grows to 256 KiB,
    // 512 KiB and then 1 MiB, and there it stops.
    out.resize(qMin(limit, qMax<qsizetype>(out.size() * 2, 256 * 1024)));
    return true;
}

// Inflates a zlib stream into at most maxOut bytes appended after `out`'s first `offset` bytes;
// false when the stream is damaged.
bool inflateBounded(const char *data, qsizetype size, qsizetype maxOut, QByteArray &out,
                    bool allowTruncated, qsizetype offset = 0)
{
    // Bytes past offset are dropped first, so earlier contents of out beyond the offset are
    // overwritten.
    out.resize(offset);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    zs.avail_in = uInt(size);
    qsizetype used = offset;
    int rc = Z_OK;
    // Each round gives zlib all the free space after used; growth stops at offset + maxOut, so
    // output never passes that bound.
    while (rc == Z_OK && growForOutput(out, used, offset + maxOut)) {
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        zs.avail_out = uInt(out.size() - used);
        rc = inflate(&zs, Z_NO_FLUSH);
        used = out.size() - qsizetype(zs.avail_out);
    }
    inflateEnd(&zs);
    const qsizetype produced = used - offset;
    out.resize(used);
    // Reaching exactly maxOut counts as success even if the stream holds more, which cuts an
    // oversized stream to its declared length. With allowTruncated, a stream whose input runs out
    // (Z_BUF_ERROR) is accepted if it produced anything.
    if (rc == Z_STREAM_END || (rc == Z_OK && produced == maxOut))
        return true;
    return allowTruncated && rc == Z_BUF_ERROR && produced > 0;
}

// The first byte picks the kind, and colours carry alpha only from shape version 3. An unknown
// kind marks the reader failed, which stops the style lists in readStyles.
FillStyle readFillStyle(SwfReader &r, int shapeVersion)
{
    FillStyle f;
    const int type = r.u8();
    if (type == 0x00) {
        f.type = FillStyle::Solid;
        f.color = shapeVersion >= 3 ? readRgba(r) : readRgb(r);
    } else if (type == 0x10 || type == 0x12 || type == 0x13) {
        f.type = type == 0x10   ? FillStyle::Linear
                 : type == 0x12 ? FillStyle::Radial
                                : FillStyle::Focal;
        f.matrix = readMatrix(r);
        // Spread, interpolation and record count share one byte and are read as 2-, 2- and 4-bit
        // fields, so there are at most 15 records.
        f.gradient.spread = int(r.ubits(2));
        f.gradient.interpolation = int(r.ubits(2));
        const int n = int(r.ubits(4));
        for (int i = 0; i < n; ++i) {
            GradientRecord g;
            g.ratio = r.u8();
            g.color = shapeVersion >= 3 ? readRgba(r) : readRgb(r);
            f.gradient.records.push_back(g);
        }
        // The focal point is clamped to -1..1.
        if (type == 0x13)
            f.gradient.focal = std::clamp(r.fixed8(), -1.0, 1.0);
    } else if (type >= 0x40 && type <= 0x43) {
        f.type = FillStyle::Bitmap;
        f.bitmapId = r.u16();
        f.matrix = readMatrix(r);
        // Kinds 0x40 and 0x42 repeat, while 0x41 and 0x43 are clipped; 0x40 and 0x41 are smoothed.
        f.repeat = type == 0x40 || type == 0x42;
        f.smooth = type == 0x40 || type == 0x41;
    } else {
        r.fail();
    }
    return f;
}

// Reads the flag bits of a version-4 line style in their stored order; the five unused bits and
// the no-close bit are read only to keep the position. A miter limit follows only when the join is
// 2.
void readLineStyleFlags(SwfReader &r, LineStyle &l, bool &hasFill)
{
    l.startCap = int(r.ubits(2));
    l.join = int(r.ubits(2));
    hasFill = r.bit();
    l.noHScale = r.bit();
    l.noVScale = r.bit();
    l.pixelHinting = r.bit();
    r.ubits(5);
    r.bit(); // no close
    l.endCap = int(r.ubits(2));
    if (l.join == 2)
        l.miterLimit = r.fixed8();
}

// From version 4, a line may carry a fill in place of a colour. A solid fill turns back into a
// plain colour. Any other fill keeps hasFill, with color set to its first gradient colour, or to
// black when there are no records, as for a bitmap.
LineStyle readLineStyle(SwfReader &r, int shapeVersion)
{
    LineStyle l;
    l.width = r.u16();
    if (shapeVersion >= 4) {
        bool hasFill = false;
        readLineStyleFlags(r, l, hasFill);
        if (hasFill) {
            l.hasFill = true;
            l.fill = readFillStyle(r, shapeVersion);
            l.color = l.fill.type == FillStyle::Solid   ? l.fill.color
                      : l.fill.gradient.records.empty() ? QColor(Qt::black)
                                                        : l.fill.gradient.records.front().color;
            if (l.fill.type == FillStyle::Solid)
                l.hasFill = false;
        } else {
            l.color = readRgba(r);
        }
    } else {
        l.color = shapeVersion >= 3 ? readRgba(r) : readRgb(r);
    }
    return l;
}

// Files before version 6 give the character codes of their fonts in the author's locale, for
// the Chinese lessons played here GBK (a double-byte code as one 16-bit value); texts are
// decoded to Unicode, so the codes are too.
quint16 localCode(quint16 code, int version)
{
    if (version >= 6 || code < 0x80)
        return code;
    if (code == 0x80)
        return 0x20AC; // the euro sign of code page 936, which GB18030 writes as A2E3
    // A code above 0xff is given as two bytes, high byte first, and a smaller one as a single
    // byte. The decoded character is used only when it is exactly one valid character; otherwise
    // the raw code stays.
    QByteArray bytes;
    if (code > 0xff)
        bytes.append(char(code >> 8));
    bytes.append(char(code & 0xff));
    const QString decoded = text::fromGbk(bytes);
    return decoded.size() == 1 && text::invalidByteOf(decoded[0]) < 0 ? decoded[0].unicode() : code;
}

// The event handlers placed on a clip: a list of (events, actions) records.
void readClipActions(SwfReader &r, FrameCommand &c, int version)
{
    // Event masks are 32 bits from version 6 and 16 bits before it.
    auto flags = [&]() -> quint32 { return version >= 6 ? r.u32() : r.u16(); };
    // The reserved field and the mask of all events are read only to reach the first record.
    r.u16();
    flags();
    // At most 64 handlers are kept for each placed clip; a zero mask ends the list.
    while (!r.failed() && c.clipActions.size() < 64) {
        ClipAction a;
        a.events = flags();
        if (a.events == 0 || r.failed())
            break;
        qint64 size = r.u32();
        // A key-press handler keeps its key code in the first byte its size covers, so the code
        // that follows is one byte shorter.
        if ((a.events & ClipAction::KeyPress) && size > 0) {
            a.keyCode = r.u8();
            --size;
        }
        // A size reaching past the tag's end stops reading, and the handlers already read are
        // kept.
        if (size < 0 || size > r.remaining())
            break;
        a.code = r.bytes(size);
        c.clipActions.push_back(std::move(a));
    }
}

// A filter list of a placed object; an unknown kind ends the record, since its size is unknown.
std::vector<Filter> readFilterList(SwfReader &r)
{
    std::vector<Filter> filters;
    const int n = r.u8();
    // A failed read or an unknown kind stops the loop and drops only that filter; earlier filters
    // stay.
    for (int i = 0; i < n && !r.failed(); ++i) {
        Filter f;
        f.type = r.u8();
        auto readBlur = [&] {
            f.blurX = r.fixed16();
            f.blurY = r.fixed16();
        };
        auto readShadowPlacement = [&] {
            f.angle = r.fixed16();
            f.distance = r.fixed16();
        };
        // Inner, knockout and composite-source flags, then the passes in the low bits.
        auto readFlags = [&](int passBits, bool hasOnTop) {
            const int flags = r.u8();
            f.inner = flags & 0x80;
            f.knockout = flags & 0x40;
            f.compositeSource = flags & 0x20;
            f.onTop = hasOnTop && (flags & 0x10);
            // The pass count sits in the low passBits bits: with 5 bits, flags 0x23 give
            // compositeSource and 3 passes.
            f.passes = flags & ((1 << passBits) - 1);
        };
        switch (f.type) {
        case Filter::DropShadow:
            f.color = readRgba(r);
            readBlur();
            readShadowPlacement();
            f.strength = r.fixed8();
            readFlags(5, false);
            break;
        case Filter::Blur: {
            readBlur();
            // Blur keeps its pass count in the top five bits of one byte: 0x18 gives 3.
            f.passes = r.u8() >> 3;
            break;
        }
        case Filter::Glow:
            f.color = readRgba(r);
            readBlur();
            f.strength = r.fixed8();
            readFlags(5, false);
            break;
        case Filter::Bevel:
            // The light colour comes first in the files Flash writes.
            f.highlight = readRgba(r);
            f.color = readRgba(r);
            readBlur();
            readShadowPlacement();
            f.strength = r.fixed8();
            readFlags(4, true);
            break;
        case Filter::GradientGlow:
        case Filter::GradientBevel: {
            // Gradient filters list all their colours first and then all their ratios, each in the
            // same order.
            const int colors = r.u8();
            f.gradient.resize(size_t(colors));
            for (GradientRecord &g : f.gradient)
                g.color = readRgba(r);
            for (GradientRecord &g : f.gradient)
                g.ratio = r.u8();
            readBlur();
            readShadowPlacement();
            f.strength = r.fixed8();
            readFlags(4, true);
            break;
        }
        case Filter::Convolution: {
            f.matrixX = r.u8();
            f.matrixY = r.u8();
            f.divisor = r.f32();
            f.bias = r.f32();
            // matrixX × matrixY values follow, and both sides are bytes, so there are at most 255
            // × 255 values.
            f.matrix.resize(size_t(f.matrixX * f.matrixY));
            for (float &v : f.matrix)
                v = r.f32();
            f.color = readRgba(r);
            const int flags = r.u8();
            f.clamp = flags & 0x02;
            f.preserveAlpha = flags & 0x01;
            break;
        }
        case Filter::ColorMatrix:
            f.colorMatrix.resize(20);
            for (float &v : f.colorMatrix)
                v = r.f32();
            break;
        default:
            r.fail();
            break;
        }
        if (!r.failed())
            filters.push_back(std::move(f));
    }
    return filters;
}

// Values outside the Normal..HardLight range read as Normal.
BlendMode readBlendMode(SwfReader &r)
{
    const int mode = r.u8();
    return mode >= int(BlendMode::Normal) && mode <= int(BlendMode::HardLight) ? BlendMode(mode)
                                                                               : BlendMode::Normal;
}

// From shape version 2, a count byte of 0xff means the real count follows in 16 bits; in version
// 1, 255 stays 255.
int readCount(SwfReader &r, int shapeVersion)
{
    int n = r.u8();
    if (n == 0xff && shapeVersion >= 2)
        n = r.u16();
    return n;
}

// Reads the fill list and then the line list into layer. It returns false if the reader failed
// anywhere, and the caller then gives up on the shape.
bool readStyles(SwfReader &r, int shapeVersion, ShapeLayer &layer)
{
    const int fills = readCount(r, shapeVersion);
    for (int i = 0; i < fills && !r.failed(); ++i)
        layer.fills.push_back(readFillStyle(r, shapeVersion));
    const int lines = readCount(r, shapeVersion);
    for (int i = 0; i < lines && !r.failed(); ++i)
        layer.lines.push_back(readLineStyle(r, shapeVersion));
    return !r.failed();
}

} // namespace

// A bit-packed rectangle: a 5-bit field width, then x min, x max, y min and y max, aligned to a
// byte before and after.
QRectF readRect(SwfReader &r)
{
    r.align();
    const int n = int(r.ubits(5));
    const double x0 = r.sbits(n), x1 = r.sbits(n), y0 = r.sbits(n), y1 = r.sbits(n);
    r.align();
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// The scale and rotate-skew parts are optional, each introduced by a flag bit and having its own
// field width; translation is always present. Absent parts keep Matrix's defaults.
Matrix readMatrix(SwfReader &r)
{
    r.align();
    Matrix m;
    if (r.bit()) {
        const int n = int(r.ubits(5));
        m.a = r.fbits(n);
        m.d = r.fbits(n);
    }
    if (r.bit()) {
        const int n = int(r.ubits(5));
        m.b = r.fbits(n);
        m.c = r.fbits(n);
    }
    const int n = int(r.ubits(5));
    m.tx = r.sbits(n);
    m.ty = r.sbits(n);
    r.align();
    return m;
}

// Multipliers are 8.8 fixed point, so 256 reads as 1.0 and 128 as 0.5, while add terms stay in
// colour units. Alpha terms exist only with withAlpha. The flags come add-first, but the values
// come multipliers-first.
ColorTransform readCxform(SwfReader &r, bool withAlpha)
{
    r.align();
    ColorTransform c;
    const bool hasAdd = r.bit();
    const bool hasMult = r.bit();
    const int n = int(r.ubits(4));
    if (hasMult) {
        c.rm = r.sbits(n) / 256.0;
        c.gm = r.sbits(n) / 256.0;
        c.bm = r.sbits(n) / 256.0;
        if (withAlpha)
            c.am = r.sbits(n) / 256.0;
    }
    if (hasAdd) {
        c.ra = r.sbits(n);
        c.ga = r.sbits(n);
        c.ba = r.sbits(n);
        if (withAlpha)
            c.aa = r.sbits(n);
    }
    r.align();
    return c;
}

QColor readRgb(SwfReader &r)
{
    const int red = r.u8(), green = r.u8(), blue = r.u8();
    return QColor(red, green, blue);
}

QColor readRgba(SwfReader &r)
{
    const int red = r.u8(), green = r.u8(), blue = r.u8(), alpha = r.u8();
    return QColor(red, green, blue, alpha);
}

// Reads edge and style-change records into the shape's last layer. Each run of edges between style
// changes becomes one ShapePath that carries the fill and line indexes in force. Edges hold
// absolute points, found by adding each step to the running pen. Returns false when the reader
// failed, keeping the paths read until then.
bool readShapeRecords(SwfReader &r, int shapeVersion, ShapeData &shape, bool withStyles)
{
    r.align();
    int fillBits = int(r.ubits(4));
    int lineBits = int(r.ubits(4));
    if (shape.layers.empty())
        shape.layers.emplace_back();
    ShapePath current;
    int x = 0, y = 0;
    // Positions add up the steps of every edge; they are held within a range far beyond any
    // stage so that no sum of a damaged file's steps can overflow.
    static constexpr qint64 reach = qint64(1) << 29;
    auto step = [](int from, int delta) {
        return int(qBound<qint64>(-reach, qint64(from) + delta, reach));
    };
    auto flush = [&]() {
        if (!current.edges.empty())
            shape.layers.back().paths.push_back(current);
        current.edges.clear();
    };
    for (int guard = 0; !r.failed(); ++guard) {
        if (r.bit()) {
            Edge e;
            e.from = QPoint(x, y);
            // A curve gives its control point and then its anchor, each as a step from the point
            // before.
            if (!r.bit()) {
                // Field widths are stored minus 2: a stored 3 means 5-bit steps.
                const int n = int(r.ubits(4)) + 2;
                const int cx = step(x, r.sbits(n)), cy = step(y, r.sbits(n));
                x = step(cx, r.sbits(n));
                y = step(cy, r.sbits(n));
                e.control = QPoint(cx, cy);
                e.curve = true;
            } else {
                const int n = int(r.ubits(4)) + 2;
                // A general line gives both steps; otherwise one bit chooses a vertical step (y
                // only) or a horizontal step (x only).
                if (r.bit()) {
                    x = step(x, r.sbits(n));
                    y = step(y, r.sbits(n));
                } else if (r.bit()) {
                    y = step(y, r.sbits(n));
                } else {
                    x = step(x, r.sbits(n));
                }
                // Straight edges get their midpoint as control point, so that morphAt can
                // interpolate them against curves.
                e.control = QPoint((e.from.x() + x) / 2, (e.from.y() + y) / 2);
            }
            e.to = QPoint(x, y);
            current.edges.push_back(e);
            continue;
        }
        const int flags = int(r.ubits(5));
        // A zero flag field is the end-of-shape record.
        if (flags == 0)
            break;
        // Any style change ends the current path; the next path keeps the fill and line indexes
        // this record does not change.
        flush();
        if (flags & 1) {
            const int n = int(r.ubits(5));
            // A move is absolute, measured from the origin rather than from the pen.
            x = step(0, r.sbits(n));
            y = step(0, r.sbits(n));
        }
        if (flags & 2)
            current.fill0 = int(r.ubits(fillBits));
        if (flags & 4)
            current.fill1 = int(r.ubits(fillBits));
        if (flags & 8)
            current.line = int(r.ubits(lineBits));
        // New styles open a new layer whose indexes count from 1 again, so the current indexes
        // reset to 0 and the bit widths are read anew.
        if ((flags & 16) && withStyles && shapeVersion >= 2) {
            ShapeLayer layer;
            if (!readStyles(r, shapeVersion, layer))
                return false;
            shape.layers.push_back(std::move(layer));
            current.fill0 = current.fill1 = current.line = 0;
            fillBits = int(r.ubits(4));
            lineBits = int(r.ubits(4));
        } else if (flags & 16) {
            // New styles are not allowed here; the rest of the record cannot be read.
            break;
        }
    }
    flush();
    return !r.failed();
}

QByteArray SwfParser::uncompressed(const QByteArray &bytes, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return QByteArray();
    };
    // The 8-byte header holds a 3-byte signature, a version byte and a little-endian 32-bit total
    // length.
    if (bytes.size() < 8)
        return fail(QStringLiteral("not a SWF file (too short)"));
    const QByteArray sig = bytes.left(3);
    if (sig != "FWS" && sig != "CWS" && sig != "ZWS")
        return fail(QStringLiteral("not a SWF file (unknown signature)"));
    const quint32 declared = quint32(quint8(bytes[4])) | quint32(quint8(bytes[5])) << 8 |
                             quint32(quint8(bytes[6])) << 16 | quint32(quint8(bytes[7])) << 24;
    // The declared length includes the header; it must leave room for a body and stay within the
    // movie size limit.
    if (declared < 8 + 5 || declared > quint32(limits::maxMovieBytes))
        return fail(QStringLiteral("damaged SWF file (declared length %1)").arg(declared));
    if (sig == "FWS") {
        // An uncompressed file is cut to its declared length, and a shorter file is returned as it
        // is.
        QByteArray out = bytes.left(qMin<qsizetype>(bytes.size(), declared));
        return out;
    }
    // The body is decompressed straight after the header, which then reads "FWS".
    QByteArray out = "FWS" + bytes.mid(3, 5);
    // The body length is the declared total minus the 8 header bytes.
    const qsizetype wanted = qsizetype(declared) - 8;
    if (sig == "CWS") {
        if (!inflateBounded(bytes.constData() + 8, bytes.size() - 8, wanted, out, true, 8))
            return fail(QStringLiteral("damaged SWF file (zlib data)"));
    } else {
        // "ZWS": u32 compressed size, 5 bytes of LZMA properties, raw LZMA data. liblzma reads
        // the older "alone" form, whose header is the properties and the 64-bit size.
        if (bytes.size() < 17)
            return fail(QStringLiteral("damaged SWF file (LZMA header)"));
        // In the file, bytes 8..11 hold the compressed size and bytes 12..16 the properties. The
        // alone header is the properties followed by wanted as a 64-bit little-endian size, and
        // after it comes the raw data from byte 17.
        QByteArray alone = bytes.mid(12, 5);
        quint64 size = quint64(wanted);
        for (int i = 0; i < 8; ++i)
            alone.append(char((size >> (8 * i)) & 0xff));
        alone.append(bytes.mid(17));
        lzma_stream zs = LZMA_STREAM_INIT;
        // A dictionary larger than the whole movie is of no use; the memory limit refuses one
        // a file declares beyond that instead of allocating it.
        if (lzma_alone_decoder(&zs, quint64(limits::maxMovieBytes) + 16 * 1024 * 1024) != LZMA_OK)
            return fail(QStringLiteral("LZMA decoder unavailable"));
        zs.next_in = reinterpret_cast<const uint8_t *>(alone.constData());
        zs.avail_in = size_t(alone.size());
        // Output starts after the 8 header bytes already in out.
        qsizetype used = 8;
        lzma_ret rc = LZMA_OK;
        // A call that filled the buffer may hold more output even after the input is used up.
        while (rc == LZMA_OK && (zs.avail_in > 0 || zs.avail_out == 0) &&
               growForOutput(out, used, 8 + wanted)) {
            zs.next_out = reinterpret_cast<uint8_t *>(out.data() + used);
            zs.avail_out = size_t(out.size() - used);
            rc = lzma_code(&zs, LZMA_FINISH);
            used = out.size() - qsizetype(zs.avail_out);
        }
        lzma_end(&zs);
        out.resize(used);
        const qsizetype produced = used - 8;
        if (rc != LZMA_OK && rc != LZMA_STREAM_END && !(rc == LZMA_BUF_ERROR && produced > 0)) {
            if (produced == 0)
                return fail(QStringLiteral("damaged SWF file (LZMA data)"));
        }
    }
    // A body that decompressed to nothing fails even when the decoder reported no error.
    if (out.size() == 8)
        return fail(QStringLiteral("damaged SWF file (empty body)"));
    return out;
}

ConversionResult SwfParser::parse(const QByteArray &bytes)
{
    ConversionResult result;
    QString error;
    const QByteArray file = uncompressed(bytes, &error);
    if (file.isEmpty()) {
        result.error = error;
        return result;
    }
    auto movie = std::make_shared<Movie>();
    // The version byte comes from the original header; only the signature was rewritten.
    movie->version = quint8(file[3]);
    movie->byteSize = file.size();
    SwfReader r(file);
    r.skip(8);
    movie->frameRect = readRect(r);
    // The frame rate is 8.8 fixed point: 0x1800 reads as 24 frames per second.
    movie->frameRate = r.u16() / 256.0;
    const int declaredFrames = r.u16();
    if (r.failed()) {
        result.error = QStringLiteral("damaged SWF file (header)");
        return result;
    }
    // An empty stage falls back to 550 × 400 pixels, in twips. A rate of 0 or below becomes 12,
    // and a rate above 120 becomes 120.
    if (movie->frameRect.width() <= 0 || movie->frameRect.height() <= 0)
        movie->frameRect = QRectF(0, 0, 550 * 20, 400 * 20);
    if (movie->frameRate <= 0 || movie->frameRate > 120)
        movie->frameRate = movie->frameRate <= 0 ? 12 : 120;
    SwfParser parser(*movie);
    // Compares the bytes available with the header's declared length; compressed output is bounded
    // by that length, so only a short stream falls below it.
    const bool shorterThanDeclared =
        file.size() < qsizetype(quint32(quint8(file[4])) | quint32(quint8(file[5])) << 8 |
                                quint32(quint8(file[6])) << 16 | quint32(quint8(file[7])) << 24);
    if (!parser.parseTags(r, movie->timeline, false, &error)) {
        result.error = error;
        return result;
    }
    // Some tools write a wrong total length; a file is cut short only when its End tag is
    // missing too.
    if (shorterThanDeclared && !parser.m_sawEnd) {
        result.error = QStringLiteral("damaged SWF file (truncated)");
        return result;
    }
    Q_UNUSED(declaredFrames);
    // Paths are built once here, so playing never rebuilds them.
    auto bitmapSize = [&](quint16 id) {
        const Character *c = movie->character(id);
        return c && c->kind == CharacterKind::Bitmap
                   ? static_cast<const BitmapCharacter *>(c)->image.size()
                   : QSize();
    };
    for (auto &c : movie->characters)
        if (c->kind == CharacterKind::Shape) {
            auto *shape = static_cast<ShapeCharacter *>(c.get());
            shape->built = ShapeBuilder::build(shape->data, bitmapSize);
        }
    result.movie = movie;
    return result;
}

bool SwfParser::parseTags(SwfReader &r, Timeline &timeline, bool inSprite, QString *error)
{
    std::vector<FrameCommand> frame;
    int tagCount = 0;
    bool ok = true;
    while (!r.atEnd()) {
        // A tag header packs the code into the top 10 bits and the length into the low 6, and a
        // length of 0x3f means a 32-bit length follows. For example, header 0x0043 is code 1 with
        // length 3.
        const quint16 header = r.u16();
        const int code = header >> 6;
        qsizetype length = header & 0x3f;
        if (length == 0x3f)
            length = qsizetype(r.u32());
        // A tag longer than what remains fails the parse, but the tags already read keep their
        // effect.
        if (r.failed() || length > r.remaining()) {
            *error = QStringLiteral("damaged SWF file (tag %1 runs past the end)").arg(code);
            ok = false;
            break;
        }
        ++tagCount;
        // Each tag's body is parsed through a sub-reader of its length, so the handlers see only
        // their own bytes.
        SwfReader tag = r.sub(length);
        // Tag counts are kept for the main timeline only.
        if (!inSprite)
            m_movie.tagCounts[tagName(code)] += 1;
        if (code == 0) {
            if (!inSprite)
                m_sawEnd = true;
            break;
        }
        // Control tags go to parseControl. Any other tag is tried as a definition, but only
        // outside a sprite; inside a sprite, definitions are ignored.
        if (!parseControl(code, tag, timeline, frame, inSprite) && !inSprite)
            parseDefinition(code, tag);
    }
    // Commands after the last ShowFrame still form a final frame.
    if (!frame.empty() && int(timeline.frames.size()) < limits::maxFrames)
        timeline.frames.push_back(std::move(frame));
    // A timeline always has at least one frame, which is empty if none was shown.
    timeline.frameCount = qMax(1, int(timeline.frames.size()));
    if (timeline.frames.empty())
        timeline.frames.emplace_back();
    return ok;
}

bool SwfParser::parseControl(int code, SwfReader &r, Timeline &timeline,
                             std::vector<FrameCommand> &frame, bool inSprite)
{
    const int version = m_movie.version;
    // Once the movie-wide command limit is reached, push drops commands; the tag is still
    // consumed.
    auto push = [&](FrameCommand c) {
        if (m_commandCount >= limits::maxCommands)
            return;
        ++m_commandCount;
        frame.push_back(std::move(c));
    };
    switch (code) {
    case 1: // ShowFrame
        // Past maxFrames, no more frames are added, but their commands are still cleared.
        if (int(timeline.frames.size()) < limits::maxFrames)
            timeline.frames.push_back(std::move(frame));
        frame.clear();
        return true;
    case 4: { // PlaceObject
        FrameCommand c;
        c.characterId = r.u16();
        c.hasCharacter = true;
        c.depth = r.u16();
        c.hasMatrix = true;
        c.matrix = readMatrix(r);
        // PlaceObject's colour transform is optional, present only when bytes remain in the tag.
        if (!r.atEnd()) {
            c.hasCxform = true;
            c.cxform = readCxform(r, false);
        }
        if (!r.failed() || c.characterId)
            push(c);
        return true;
    }
    case 26:
    case 70: { // PlaceObject2, PlaceObject3
        FrameCommand c;
        const int flags = r.u8();
        const int flags2 = code == 70 ? r.u8() : 0;
        c.depth = r.u16();
        // PlaceObject3 may carry a class name, which is read only to skip it.
        if (code == 70 && ((flags2 & 0x08) || ((flags2 & 0x10) && (flags & 0x02))))
            r.rawString(); // class name
        // The flags, read in this order, are 0x01 move, 0x02 character id, 0x04 matrix, 0x08
        // colour transform, 0x10 ratio, 0x20 name, 0x40 clip depth and 0x80 clip actions.
        c.move = flags & 0x01;
        if (flags & 0x02) {
            c.characterId = r.u16();
            c.hasCharacter = true;
        }
        if (flags & 0x04) {
            c.hasMatrix = true;
            c.matrix = readMatrix(r);
        }
        if (flags & 0x08) {
            c.hasCxform = true;
            c.cxform = readCxform(r, true);
        }
        if (flags & 0x10)
            c.ratio = r.u16();
        if (flags & 0x20)
            c.name = r.string(version);
        if (flags & 0x40)
            c.clipDepth = r.u16();
        if (code == 70) {
            if (flags2 & 0x01) {
                c.hasFilters = true;
                c.filters = readFilterList(r);
            }
            if (flags2 & 0x02) {
                c.hasBlendMode = true;
                c.blendMode = readBlendMode(r);
            }
            if (flags2 & 0x04) {
                c.hasCacheAsBitmap = true;
                c.cacheAsBitmap = r.u8() != 0;
            }
            if (flags2 & 0x20) {
                c.hasVisible = true;
                c.visible = r.u8() != 0;
            }
            if (flags2 & 0x40) {
                // The background colour travels in data as a marker byte 1 followed by the red,
                // green, blue and alpha bytes.
                const QColor bg = readRgba(r);
                if (!r.failed())
                    c.data = QByteArray(1, char(1)) + char(bg.red()) + char(bg.green()) +
                             char(bg.blue()) + char(bg.alpha());
            }
        }
        if ((flags & 0x80) && !r.failed())
            readClipActions(r, c, version);
        if (c.depth > 0 || c.hasCharacter)
            push(c);
        return true;
    }
    case 5:
    case 28: { // RemoveObject, RemoveObject2
        FrameCommand c;
        c.type = CommandType::Remove;
        // RemoveObject also names the character, but only the depth is kept.
        if (code == 5)
            r.u16();
        c.depth = r.u16();
        if (!r.failed())
            push(c);
        return true;
    }
    case 12: { // DoAction
        FrameCommand c;
        c.type = CommandType::Action;
        c.data = r.bytes(r.remaining());
        push(c);
        return true;
    }
    case 43: { // FrameLabel
        const QString label = r.string(version);
        // A label keeps the first frame it was given, and that frame is the index the next
        // ShowFrame will add, so it names the frame being built.
        if (!label.isEmpty() && !timeline.labels.contains(label))
            timeline.labels.insert(label, int(timeline.frames.size()));
        return true;
    }
    case 15: { // StartSound
        FrameCommand c;
        c.type = CommandType::StartSound;
        c.characterId = r.u16();
        const int flags = r.u8();
        c.sound.stop = flags & 0x20;
        c.sound.noMultiple = flags & 0x10;
        // Two optional 32-bit fields are skipped, and loops are bounded to 1..1000.
        if (flags & 0x01)
            r.u32();
        if (flags & 0x02)
            r.u32();
        if (flags & 0x04)
            c.sound.loops = qBound(1, int(r.u16()), 1000);
        push(c);
        return true;
    }
    case 18:
    case 45: { // SoundStreamHead, SoundStreamHead2
        // Stream sound is taken from the main timeline only. The first byte is skipped, and the
        // stream's own format follows.
        if (inSprite)
            return true;
        r.u8();
        r.align();
        StreamSound s;
        s.format = int(r.ubits(4));
        static const int rates[] = {5512, 11025, 22050, 44100};
        // The 2-bit rate index picks one of four rates: index 3 gives 44100.
        s.rate = rates[r.ubits(2)];
        s.is16Bit = r.bit();
        s.stereo = r.bit();
        s.samplesPerBlock = r.u16();
        if (!r.failed()) {
            m_movie.hasStreamSound = true;
            m_movie.streamSound = s;
        }
        return true;
    }
    case 61: // VideoFrame
        videoFrame(r);
        return true;
    case 19: { // SoundStreamBlock
        if (inSprite)
            return true;
        FrameCommand c;
        c.type = CommandType::StreamBlock;
        c.data = r.bytes(r.remaining());
        push(c);
        return true;
    }
    default:
        // Returning false passes the tag on to parseDefinition.
        return false;
    }
}

// Tags that define a character and start with its id: shapes, morph shapes, JPEG and lossless
// bitmaps, fonts, texts, text fields, sprites, buttons, sounds and video streams.
static bool definesCharacter(int code)
{
    static constexpr int codes[] = {2,  22, 32, 83, 46, 84, 6,  21, 35, 90, 20, 36,
                                    10, 48, 75, 11, 33, 37, 39, 7,  34, 14, 60};
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

void SwfParser::parseDefinition(int code, SwfReader &r)
{
    // The first definition of an id wins, so a later one is not even decoded: a file repeating
    // one large bitmap would otherwise decode every copy only to drop it.
    if (definesCharacter(code)) {
        // The id is peeked with a copy of the reader, so the real one still starts at the id.
        SwfReader ahead = r;
        const quint16 id = ahead.u16();
        if (!ahead.failed() && m_movie.characters.contains(id))
            return;
    }
    switch (code) {
    case 2:
    case 22:
    case 32:
    case 83:
        defineShape(code, r);
        break;
    case 46:
    case 84:
        defineMorphShape(code, r);
        break;
    case 6:
    case 21:
    case 35:
    case 90:
        defineBitmapJpeg(code, r);
        break;
    case 8: { // JPEGTables
        // Only the first JPEGTables tag is kept, and every later DefineBits shares it.
        if (m_jpegTables.isEmpty())
            m_jpegTables = r.bytes(r.remaining());
        break;
    }
    case 20:
    case 36:
        defineBitmapLossless(code, r);
        break;
    case 10:
    case 48:
    case 75:
        defineFont(code, r);
        break;
    case 13:
    case 62:
        defineFontInfo(code, r);
        break;
    case 11:
    case 33:
        defineText(code, r);
        break;
    case 37:
        defineEditText(r);
        break;
    case 39:
        defineSprite(r);
        break;
    case 7:
    case 34:
        defineButton(code, r);
        break;
    case 23: { // DefineButtonCxform
        const quint16 id = r.u16();
        const ColorTransform cx = readCxform(r, false);
        auto it = m_movie.characters.find(id);
        if (!r.failed() && it != m_movie.characters.end() && (*it)->kind == CharacterKind::Button)
            static_cast<ButtonCharacter *>(it->get())->cxform = cx;
        break;
    }
    case 17: { // DefineButtonSound
        const quint16 id = r.u16();
        auto it = m_movie.characters.find(id);
        if (it != m_movie.characters.end() && (*it)->kind == CharacterKind::Button) {
            auto *b = static_cast<ButtonCharacter *>(it->get());
            // Four sound slots are read. Each non-zero id is followed by a flags byte whose
            // optional fields, the same as StartSound's plus a byte-counted list of 8-byte
            // entries, are skipped.
            for (int i = 0; i < 4 && !r.failed(); ++i) {
                b->soundIds[i] = r.u16();
                if (b->soundIds[i]) {
                    const int flags = r.u8();
                    if (flags & 0x01)
                        r.u32();
                    if (flags & 0x02)
                        r.u32();
                    if (flags & 0x04)
                        r.u16();
                    if (flags & 0x08)
                        r.skip(r.u8() * 8);
                }
            }
            // A failed read leaves no partial slots, because all four are cleared.
            if (r.failed())
                std::fill(std::begin(b->soundIds), std::end(b->soundIds), 0);
        }
        break;
    }
    case 14:
        defineSound(r);
        break;
    case 60:
        defineVideoStream(r);
        break;
    case 9: // SetBackgroundColor
        m_movie.background = readRgb(r);
        break;
    case 65: // ScriptLimits: the deepest recursion, then the time limit (not taken)
        m_movie.scriptRecursionLimit = r.u16();
        break;
    case 56: { // ExportAssets
        const int count = r.u16();
        for (int i = 0; i < count && !r.failed() && m_movie.exports.size() < 65536; ++i) {
            const quint16 id = r.u16();
            const QString name = r.string(m_movie.version);
            if (!r.failed())
                m_movie.exports.insert(name, id);
        }
        break;
    }
    case 59: { // DoInitAction
        // The leading 16-bit id is skipped; the actions are kept in file order, at most 1000 of
        // them.
        r.u16();
        if (m_movie.initActions.size() < 1000)
            m_movie.initActions.push_back(r.bytes(r.remaining()));
        break;
    }
    default:
        break; // unknown or unused tags are skipped by their length
    }
}

void SwfParser::addCharacter(quint16 id, std::shared_ptr<Character> c)
{
    c->id = id;
    // The first definition of an id wins, as in the Flash player.
    if (!m_movie.characters.contains(id))
        m_movie.characters.insert(id, std::move(c));
}

// Refuses a bitmap of zero pixels, one over the per-bitmap limit, or one that would take the
// movie's total over its limit; only accepted pixels are charged.
bool SwfParser::takeBitmapBudget(qint64 pixels)
{
    if (pixels <= 0 || pixels > limits::maxBitmapPixels ||
        m_bitmapPixels + pixels > limits::maxTotalBitmapPixels)
        return false;
    m_bitmapPixels += pixels;
    return true;
}

// Tag codes 2, 22, 32 and 83 are shape versions 1 to 4; version 4 adds edge bounds and a flags
// byte, whose 0x04 bit selects non-zero winding.
void SwfParser::defineShape(int code, SwfReader &r)
{
    const int shapeVersion = code == 2 ? 1 : code == 22 ? 2 : code == 32 ? 3 : 4;
    auto shape = std::make_shared<ShapeCharacter>();
    const quint16 id = r.u16();
    shape->bounds = readRect(r);
    if (shapeVersion == 4) {
        readRect(r); // edge bounds
        const int flags = r.u8();
        shape->data.nonZeroWinding = flags & 0x04;
    }
    ShapeLayer layer;
    // If the style lists cannot be read, the shape is not defined at all.
    if (!readStyles(r, shapeVersion, layer))
        return;
    shape->data.layers.push_back(std::move(layer));
    readShapeRecords(r, shapeVersion, shape->data, true);
    // A damaged record list still keeps the paths read before the damage.
    addCharacter(id, shape);
}

namespace {

// Reads one fill in both its start and end forms. Colours here always carry alpha, and a
// gradient's spread, interpolation and count share one byte taken apart by shifts.
void readMorphFill(SwfReader &r, MorphFillStyle &m)
{
    const int type = r.u8();
    FillStyle &a = m.start;
    FillStyle &b = m.end;
    if (type == 0x00) {
        a.color = readRgba(r);
        b.color = readRgba(r);
    } else if (type == 0x10 || type == 0x12 || type == 0x13) {
        a.type = b.type = type == 0x10   ? FillStyle::Linear
                          : type == 0x12 ? FillStyle::Radial
                                         : FillStyle::Focal;
        a.matrix = readMatrix(r);
        b.matrix = readMatrix(r);
        const int byte = r.u8();
        // A byte of 0x5A gives spread 1, interpolation 1 and 10 records.
        a.gradient.spread = b.gradient.spread = (byte >> 6) & 3;
        a.gradient.interpolation = b.gradient.interpolation = (byte >> 4) & 3;
        const int n = byte & 0x0f;
        for (int i = 0; i < n; ++i) {
            GradientRecord ga, gb;
            ga.ratio = r.u8();
            ga.color = readRgba(r);
            gb.ratio = r.u8();
            gb.color = readRgba(r);
            a.gradient.records.push_back(ga);
            b.gradient.records.push_back(gb);
        }
        if (type == 0x13) {
            a.gradient.focal = std::clamp(r.fixed8(), -1.0, 1.0);
            b.gradient.focal = std::clamp(r.fixed8(), -1.0, 1.0);
        }
    } else if (type >= 0x40 && type <= 0x43) {
        a.type = b.type = FillStyle::Bitmap;
        a.bitmapId = b.bitmapId = r.u16();
        a.matrix = readMatrix(r);
        b.matrix = readMatrix(r);
        a.repeat = b.repeat = type == 0x40 || type == 0x42;
        a.smooth = b.smooth = type == 0x40 || type == 0x41;
    } else {
        r.fail();
    }
}

} // namespace

void SwfParser::defineMorphShape(int code, SwfReader &r)
{
    auto morph = std::make_shared<MorphShapeCharacter>();
    const quint16 id = r.u16();
    morph->startBounds = readRect(r);
    morph->endBounds = readRect(r);
    // The version-2 tag adds two rectangles and a flags byte, read only to skip them.
    if (code == 84) {
        readRect(r);
        readRect(r);
        r.u8();
    }
    const quint32 offset = r.u32();
    // The offset counts from just after itself to the end shape's edges, so the end position is
    // fixed before the styles are read.
    const qsizetype endEdgesPos = r.pos() + qsizetype(offset);
    int fills = r.u8();
    if (fills == 0xff)
        fills = r.u16();
    for (int i = 0; i < fills && !r.failed(); ++i) {
        MorphFillStyle m;
        readMorphFill(r, m);
        morph->fills.push_back(m);
    }
    int lines = r.u8();
    if (lines == 0xff)
        lines = r.u16();
    for (int i = 0; i < lines && !r.failed(); ++i) {
        MorphLineStyle m;
        m.start.width = r.u16();
        m.end.width = r.u16();
        if (code == 84) {
            bool hasFill = false;
            readLineStyleFlags(r, m.start, hasFill);
            m.end.startCap = m.start.startCap;
            m.end.endCap = m.start.endCap;
            m.end.join = m.start.join;
            m.end.miterLimit = m.start.miterLimit;
            m.end.noHScale = m.start.noHScale;
            m.end.noVScale = m.start.noVScale;
            if (hasFill) {
                MorphFillStyle f;
                readMorphFill(r, f);
                // A filled morph line is reduced to a colour: a solid fill gives its colour, and
                // any other fill gives black.
                m.start.color = f.start.type == FillStyle::Solid ? f.start.color : Qt::black;
                m.end.color = f.end.type == FillStyle::Solid ? f.end.color : Qt::black;
            } else {
                m.start.color = readRgba(r);
                m.end.color = readRgba(r);
            }
        } else {
            m.start.color = readRgba(r);
            m.end.color = readRgba(r);
        }
        morph->lines.push_back(m);
    }
    if (r.failed())
        return;
    morph->startShape.layers.emplace_back();
    // Both shapes are read as version 1 with no styles, so a style-change record that brings new
    // styles ends either list.
    readShapeRecords(r, 1, morph->startShape, false);
    // The end edges are read from the offset the tag gave, not from where the start shape ended.
    r.seek(endEdgesPos);
    ShapeData end;
    readShapeRecords(r, 1, end, false);
    // The end edges are flattened across paths, so they pair by position with the start edges.
    for (const ShapePath &p : end.layers.front().paths)
        for (const Edge &e : p.edges)
            morph->endEdges.push_back(e);
    size_t startCount = 0;
    for (const ShapePath &p : morph->startShape.layers.front().paths)
        startCount += p.edges.size();
    // The morph is valid only when both shapes have the same number of edges; otherwise morphAt
    // moves no edges.
    morph->valid = startCount == morph->endEdges.size();
    addCharacter(id, morph);
}

namespace {

QByteArray cleanJpeg(QByteArray data)
{
    // Old files start with an extra end/start-of-image pair; some also carry the pair between
    // the tables and the image.
    if (data.startsWith(QByteArray("\xff\xd9\xff\xd8", 4)))
        data.remove(0, 4);
    const qsizetype mid = data.indexOf(QByteArray("\xff\xd9\xff\xd8", 4));
    if (mid > 0)
        data.remove(mid, 4);
    return data;
}

// The size is read from the header before decoding, so an image beyond the side or pixel limits is
// never decoded. An unreadable header gives an invalid size and a null image.
QImage decodeImage(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > limits::maxBitmapSide ||
        size.height() > limits::maxBitmapSide ||
        qint64(size.width()) * size.height() > limits::maxBitmapPixels)
        return {};
    QImage img = reader.read();
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

void SwfParser::defineBitmapJpeg(int code, SwfReader &r)
{
    const quint16 id = r.u16();
    QByteArray image;
    QByteArray alpha;
    // DefineBits holds only the image data, and the shared tables are placed in front of it. The
    // closing two bytes of the tables and the opening two bytes of the body are dropped, so the
    // two join into one stream.
    if (code == 6) {
        QByteArray body = r.bytes(r.remaining());
        QByteArray tables = cleanJpeg(m_jpegTables);
        if (tables.endsWith(QByteArray("\xff\xd9", 2)))
            tables.chop(2);
        body = cleanJpeg(body);
        if (body.startsWith(QByteArray("\xff\xd8", 2)) && !tables.isEmpty())
            body.remove(0, 2);
        image = tables.isEmpty() ? body : tables + body;
    } else if (code == 21) {
        image = cleanJpeg(r.bytes(r.remaining()));
    } else {
        // JPEG3 and JPEG4 give the image's length; what follows it is zlib-compressed alpha, one
        // byte per pixel.
        const quint32 alphaOffset = r.u32();
        if (code == 90)
            r.u16(); // deblocking
        image = cleanJpeg(r.bytes(qMin<qsizetype>(alphaOffset, r.remaining())));
        alpha = r.bytes(r.remaining());
    }
    if (r.failed() && image.isEmpty())
        return;
    QImage img = decodeImage(image);
    // The pixel budget is charged only after decoding succeeds, and it uses the real image size.
    if (img.isNull() || !takeBitmapBudget(qint64(img.width()) * img.height()))
        return;
    // Alpha is applied only to JPEG data; PNG and GIF images keep their own transparency.
    if (!alpha.isEmpty() && !image.startsWith("\x89PNG") && !image.startsWith("GIF")) {
        QByteArray a;
        const qsizetype n = qsizetype(img.width()) * img.height();
        // The alpha must inflate to exactly one byte per pixel; anything else leaves the image as
        // decoded.
        if (inflateBounded(alpha.constData(), alpha.size(), n, a, true) && a.size() == n) {
            img = img.convertToFormat(QImage::Format_ARGB32);
            // Alpha is written into unpremultiplied pixels, and the image is premultiplied again
            // afterwards.
            for (int y = 0; y < img.height(); ++y) {
                QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]),
                                    quint8(a[qsizetype(y) * img.width() + x]));
            }
            img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    auto bitmap = std::make_shared<BitmapCharacter>();
    bitmap->image = img;
    addCharacter(id, bitmap);
}

void SwfParser::defineBitmapLossless(int code, SwfReader &r)
{
    const bool withAlpha = code == 36;
    const quint16 id = r.u16();
    const int format = r.u8();
    const int width = r.u16();
    const int height = r.u16();
    // Format 3 is colour-mapped and stores its table size minus one, so a byte of 255 means 256
    // entries.
    const int tableSize = format == 3 ? r.u8() + 1 : 0;
    if (r.failed() || width == 0 || height == 0 || width > limits::maxBitmapSide ||
        height > limits::maxBitmapSide)
        return;
    if (!takeBitmapBudget(qint64(width) * height))
        return;
    const int colorBytes = withAlpha ? 4 : 3;
    qsizetype stride = 0;
    // Rows are padded to 4 bytes: a 5-pixel colour-mapped row takes 8 bytes and a 5-pixel 15-bit
    // row 12 bytes, while 32-bit rows need no padding.
    if (format == 3)
        stride = (width + 3) & ~3;
    else if (format == 4)
        stride = (qsizetype(width) * 2 + 3) & ~3;
    else if (format == 5)
        stride = qsizetype(width) * 4;
    else
        return;
    const qsizetype tableBytes = qsizetype(tableSize) * colorBytes;
    const qsizetype need = tableBytes + stride * height;
    QByteArray pixels;
    const QByteArray zdata = r.bytes(r.remaining());
    // Inflation is bounded to the bytes the image needs, and a failed or short stream is not
    // treated as an error here.
    inflateBounded(zdata.constData(), zdata.size(), need, pixels, true);
    // A short stream leaves the rest as zero bytes. Only the rows the stream reached are
    // converted; the rows below all take the colour of zero bytes in one fill, so a few bytes
    // declaring a huge bitmap cost no more than the fill.
    const int rowsWithData = int(qBound<qsizetype>(
        0, (pixels.size() - tableBytes + stride - 1) / stride, qsizetype(height)));
    // With a 4-byte table, a 100-byte stride and 250 inflated bytes, (246 + 99) / 100 = 3 rows
    // have data, and pixels is padded with zeros to 304 bytes.
    pixels.resize(qMax(tableBytes, tableBytes + stride * rowsWithData), '\0');
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return;
    const auto *p = reinterpret_cast<const quint8 *>(pixels.constData());
    QRgb table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = 0;
    // Table colours are RGB or RGBA, and those with alpha are premultiplied to match the image
    // format; entries past the table stay 0, which is transparent.
    for (int i = 0; i < tableSize; ++i) {
        const quint8 *c = p + i * colorBytes;
        if (withAlpha)
            table[i] = qPremultiply(qRgba(c[0], c[1], c[2], c[3]));
        else
            table[i] = qRgb(c[0], c[1], c[2]);
    }
    // The fill takes the colour that zero bytes would give: table entry 0 for colour-mapped data,
    // transparent for 32-bit data with alpha, and black otherwise.
    if (rowsWithData < height) {
        QRgb zero = qRgb(0, 0, 0);
        if (format == 3)
            zero = table[0];
        else if (format == 5 && withAlpha)
            zero = 0;
        img.fill(zero);
    }
    for (int y = 0; y < rowsWithData; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        const quint8 *row = p + tableBytes + stride * y;
        for (int x = 0; x < width; ++x) {
            if (format == 3) {
                line[x] = table[row[x]];
            } else if (format == 4) {
                const int v = (row[2 * x] << 8) | row[2 * x + 1];
                // Each 5-bit channel is scaled to 0..255, so 31 gives 255 and 16 gives 131.
                line[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31,
                               (v & 31) * 255 / 31);
            } else {
                // 32-bit pixels are stored alpha first and then red, green and blue; without
                // alpha, the first byte is ignored.
                const quint8 *c = row + 4 * x;
                if (withAlpha) {
                    // Stored premultiplied; clamp colour to alpha against damaged data.
                    const int a = c[0];
                    line[x] = qRgba(qMin<int>(c[1], a), qMin<int>(c[2], a), qMin<int>(c[3], a), a);
                } else {
                    line[x] = qRgb(c[1], c[2], c[3]);
                }
            }
        }
    }
    auto bitmap = std::make_shared<BitmapCharacter>();
    bitmap->image = img;
    addCharacter(id, bitmap);
}

namespace {

QPainterPath glyphPath(const ShapeData &shape);

} // namespace

void SwfParser::defineFont(int code, SwfReader &r)
{
    auto font = std::make_shared<FontCharacter>();
    const quint16 id = r.u16();
    // DefineFont has no codes or layout. Its first offset, divided by 2, gives the glyph count,
    // since the 2-byte offset table ends where the first glyph begins: a first offset of 20 means
    // 10 glyphs.
    if (code == 10) {
        const qsizetype base = r.pos();
        const int first = r.u16();
        const int count = qMin(first / 2, limits::maxGlyphs);
        std::vector<int> offsets{first};
        for (int i = 1; i < count; ++i)
            offsets.push_back(r.u16());
        qsizetype work = 0;
        for (int i = 0; i < count && !r.failed(); ++i) {
            // Offsets count from the start of the offset table.
            r.seek(base + offsets[i]);
            const qsizetype start = r.pos();
            ShapeData s;
            readShapeRecords(r, 1, s, false);
            // The glyph bytes read add up across glyphs; past maxGlyphBytes, the remaining glyphs
            // are dropped.
            work += r.pos() - start;
            if (work > limits::maxGlyphBytes)
                break;
            Glyph g;
            g.path = glyphPath(s);
            font->glyphs.push_back(g);
        }
        addCharacter(id, font);
        return;
    }
    const int flags = r.u8();
    // The flags are 0x80 layout, 0x08 32-bit offsets, 0x04 16-bit codes, 0x02 italic and 0x01
    // bold.
    const bool hasLayout = flags & 0x80;
    const bool wideOffsets = flags & 0x08;
    const bool wideCodes = flags & 0x04;
    font->italic = flags & 0x02;
    font->bold = flags & 0x01;
    r.u8(); // language
    const int nameLen = r.u8();
    QByteArray name = r.bytes(nameLen);
    while (name.endsWith('\0'))
        name.chop(1);
    font->name = decodeSwfText(name, m_movie.version);
    const int count = r.u16();
    // DefineFont3 glyphs use a 20480-unit em, while the other versions keep FontCharacter's
    // default.
    if (code == 75)
        font->unitsPerEm = 20480;
    const qsizetype base = r.pos();
    std::vector<qsizetype> offsets;
    for (int i = 0; i < count && !r.failed(); ++i)
        offsets.push_back(wideOffsets ? qsizetype(r.u32()) : qsizetype(r.u16()));
    // The code table's offset follows the glyph offsets and counts from the same base.
    const qsizetype codeOffset = wideOffsets ? qsizetype(r.u32()) : qsizetype(r.u16());
    if (r.failed())
        return;
    qsizetype work = 0;
    for (int i = 0; i < count && !r.failed(); ++i) {
        r.seek(base + offsets[i]);
        const qsizetype start = r.pos();
        ShapeData s;
        readShapeRecords(r, 1, s, false);
        // Glyphs may share their bytes; the total read is bounded, not the count.
        work += r.pos() - start;
        if (work > limits::maxGlyphBytes) {
            r.fail();
            break;
        }
        Glyph g;
        g.path = glyphPath(s);
        font->glyphs.push_back(g);
    }
    // Any failure among the glyphs drops them all, but the code table is still tried.
    if (r.failed()) {
        font->glyphs.clear();
    }
    r.seek(base + codeOffset);
    for (int i = 0; i < count && !r.failed(); ++i)
        font->codes.push_back(localCode(wideCodes ? r.u16() : r.u8(), m_movie.version));
    if (hasLayout && !r.failed()) {
        font->ascent = r.u16();
        font->descent = r.u16();
        font->leading = r.s16();
        // Advances are stored only for glyphs that were kept.
        for (int i = 0; i < count && !r.failed(); ++i) {
            const double adv = r.u16(); // advances beyond 32767 are unsigned in practice
            if (size_t(i) < font->glyphs.size())
                font->glyphs[i].advance = adv;
        }
        font->hasLayout = !r.failed();
    }
    // codes is kept exactly as long as glyphs, padded with 0 or cut, so every glyph index has a
    // code.
    if (font->codes.size() != font->glyphs.size())
        font->codes.resize(font->glyphs.size(), 0);
    addCharacter(id, font);
}

// Renames and recodes a font that is already defined; an id that is not a font is ignored. Here
// the italic and bold bits are 0x04 and 0x02, and the code table is read for as many glyphs as the
// font holds.
void SwfParser::defineFontInfo(int code, SwfReader &r)
{
    const quint16 id = r.u16();
    auto it = m_movie.characters.find(id);
    if (it == m_movie.characters.end() || (*it)->kind != CharacterKind::Font)
        return;
    auto *font = static_cast<FontCharacter *>(it->get());
    const int nameLen = r.u8();
    QByteArray name = r.bytes(nameLen);
    while (name.endsWith('\0'))
        name.chop(1);
    const int flags = r.u8();
    // DefineFontInfo2 adds one more byte, which is skipped.
    if (code == 62)
        r.u8();
    font->name = decodeSwfText(name, m_movie.version);
    font->italic = flags & 0x04;
    font->bold = flags & 0x02;
    const bool wide = flags & 0x01;
    font->codes.clear();
    for (size_t i = 0; i < font->glyphs.size() && !r.failed(); ++i)
        font->codes.push_back(localCode(wide ? r.u16() : r.u8(), m_movie.version));
    font->codes.resize(font->glyphs.size(), 0);
}

void SwfParser::defineText(int code, SwfReader &r)
{
    auto text = std::make_shared<TextCharacter>();
    const quint16 id = r.u16();
    text->bounds = readRect(r);
    text->matrix = readMatrix(r);
    const int glyphBits = r.u8();
    const int advanceBits = r.u8();
    // Glyph index and advance fields wider than 32 bits cannot be read, so the text is dropped.
    if (glyphBits > 32 || advanceBits > 32)
        return;
    TextRun run;
    // Each record may change the font, colour, position or height. Whatever it leaves unchanged
    // carries over from the previous record, because run is reused.
    while (!r.failed()) {
        const int flags = r.u8();
        if (flags == 0)
            break;
        if (flags & 0x08)
            run.fontId = r.u16();
        if (flags & 0x04)
            run.color = code == 33 ? readRgba(r) : readRgb(r);
        if (flags & 0x01)
            run.x = r.s16();
        if (flags & 0x02)
            run.y = r.s16();
        // The height is introduced by the font flag but comes after the colour and offsets.
        if (flags & 0x08)
            run.height = r.u16();
        const int n = r.u8();
        run.glyphs.clear();
        for (int i = 0; i < n; ++i) {
            TextGlyph g;
            g.index = int(r.ubits(glyphBits));
            g.advance = r.sbits(advanceBits);
            run.glyphs.push_back(g);
        }
        // Glyph entries are bit-packed, and each record ends on a byte boundary.
        r.align();
        if (r.failed())
            break;
        text->runs.push_back(run);
        // The next record continues where this one ended unless it gives an offset.
        for (const TextGlyph &g : run.glyphs)
            run.x += g.advance;
    }
    addCharacter(id, text);
}

// Two flag bytes say which optional fields follow; those fields are read in a fixed order, each
// only when flagged.
void SwfParser::defineEditText(SwfReader &r)
{
    auto e = std::make_shared<EditTextCharacter>();
    const int version = m_movie.version;
    const quint16 id = r.u16();
    e->bounds = readRect(r);
    const int f1 = r.u8();
    const int f2 = r.u8();
    const bool hasText = f1 & 0x80;
    e->wordWrap = f1 & 0x40;
    e->multiline = f1 & 0x20;
    e->password = f1 & 0x10;
    e->readOnly = f1 & 0x08;
    e->hasTextColor = f1 & 0x04;
    const bool hasMaxLength = f1 & 0x02;
    const bool hasFont = f1 & 0x01;
    const bool hasFontClass = f2 & 0x80;
    e->autoSize = f2 & 0x40;
    const bool hasLayout = f2 & 0x20;
    e->noSelect = f2 & 0x10;
    e->border = f2 & 0x08;
    e->html = f2 & 0x02;
    e->useOutlines = f2 & 0x01;
    if (hasFont)
        e->fontId = r.u16();
    if (hasFontClass)
        e->fontClass = r.string(version);
    // A height is present whenever a font or a font class is.
    if (hasFont || hasFontClass)
        e->height = r.u16();
    if (e->hasTextColor)
        e->textColor = readRgba(r);
    if (hasMaxLength)
        e->maxLength = r.u16();
    if (hasLayout) {
        e->align = r.u8();
        e->leftMargin = r.u16();
        e->rightMargin = r.u16();
        e->indent = r.u16();
        e->leading = r.s16();
    }
    e->variableName = r.string(version);
    if (hasText)
        e->initialText = r.string(version);
    if (r.failed() && e->bounds.isEmpty())
        return;
    addCharacter(id, e);
}

// The sprite's tags are read in sprite mode, so only control tags take effect and definitions
// inside are skipped. Its errors are not passed on, and the sprite keeps whatever was read.
void SwfParser::defineSprite(SwfReader &r)
{
    auto sprite = std::make_shared<SpriteCharacter>();
    const quint16 id = r.u16();
    r.u16(); // frame count: the ShowFrame tags decide
    QString error;
    parseTags(r, sprite->timeline, true, &error);
    addCharacter(id, sprite);
}

void SwfParser::defineButton(int code, SwfReader &r)
{
    auto button = std::make_shared<ButtonCharacter>();
    const quint16 id = r.u16();
    qsizetype actionPos = -1;
    // DefineButton2 gives a menu flag and a 16-bit offset, counted from the offset field itself,
    // to the first action record; 0 means there are no actions.
    if (code == 34) {
        button->trackAsMenu = r.u8() & 1;
        const qsizetype here = r.pos();
        const int offset = r.u16();
        if (offset)
            actionPos = here + offset;
    }
    while (!r.failed()) {
        const int flags = r.u8();
        if (flags == 0)
            break;
        ButtonRecord rec;
        // The low four flag bits select the states in which the record is shown.
        rec.states = flags & 0x0f;
        rec.characterId = r.u16();
        rec.depth = r.u16();
        rec.matrix = readMatrix(r);
        if (code == 34) {
            rec.cxform = readCxform(r, true);
            if (flags & 0x10)
                rec.filters = readFilterList(r);
            if (flags & 0x20)
                rec.blendMode = readBlendMode(r);
        }
        // At most 1000 records are kept, but every record is read, so the actions can be reached.
        if (!r.failed() && button->records.size() < 1000)
            button->records.push_back(rec);
    }
    // The first button version has a single action list, which is the rest of the tag.
    if (code == 7) {
        ButtonAction a;
        a.conditions = 0x0008; // released inside
        a.code = r.bytes(r.remaining());
        button->actions.push_back(a);
    } else if (actionPos > 0) {
        r.seek(actionPos);
        while (!r.failed() && !r.atEnd()) {
            const qsizetype start = r.pos();
            const int size = r.u16();
            ButtonAction a;
            a.conditions = r.u16();
            // Each condition record's size counts from its own start; size 0 marks the last
            // record, which runs to the tag's end.
            const qsizetype codeEnd = size ? start + size : r.end();
            a.code = r.bytes(qMax<qsizetype>(0, qMin(codeEnd, r.end()) - r.pos()));
            if (r.failed())
                break;
            button->actions.push_back(a);
            if (size == 0)
                break;
        }
    }
    addCharacter(id, button);
}

// The 4-bit format, 2-bit rate index and sample-size and channel bits share one byte. The sample
// count follows, and the sound data is the rest of the tag, kept undecoded.
void SwfParser::defineSound(SwfReader &r)
{
    auto sound = std::make_shared<SoundCharacter>();
    const quint16 id = r.u16();
    r.align();
    sound->format = int(r.ubits(4));
    static const int rates[] = {5512, 11025, 22050, 44100};
    sound->rate = rates[r.ubits(2)];
    sound->is16Bit = r.bit();
    sound->stereo = r.bit();
    sound->sampleCount = r.u32();
    sound->data = r.bytes(r.remaining());
    if (!r.failed())
        addCharacter(id, sound);
}

namespace {

QPainterPath glyphPath(const ShapeData &shape)
{
    // Glyph outlines use one fill; every edge bounds it, so the outline is drawn even-odd.
    QPainterPath path;
    QPoint last(INT_MIN, INT_MIN);
    for (const ShapeLayer &layer : shape.layers)
        for (const ShapePath &p : layer.paths)
            for (const Edge &e : p.edges) {
                // A new subpath starts only where an edge does not continue from the previous one.
                if (e.from != last)
                    path.moveTo(e.from);
                if (e.curve)
                    path.quadTo(e.control, e.to);
                else
                    path.lineTo(e.to);
                last = e.to;
            }
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

} // namespace

// Codes without a name give "Unknown" followed by the number, as in "Unknown99".
QString SwfParser::tagName(int code)
{
    static const QHash<int, QString> names = {
        {0, "End"},
        {1, "ShowFrame"},
        {2, "DefineShape"},
        {4, "PlaceObject"},
        {5, "RemoveObject"},
        {6, "DefineBits"},
        {7, "DefineButton"},
        {8, "JPEGTables"},
        {9, "SetBackgroundColor"},
        {10, "DefineFont"},
        {11, "DefineText"},
        {12, "DoAction"},
        {13, "DefineFontInfo"},
        {14, "DefineSound"},
        {15, "StartSound"},
        {17, "DefineButtonSound"},
        {18, "SoundStreamHead"},
        {19, "SoundStreamBlock"},
        {20, "DefineBitsLossless"},
        {21, "DefineBitsJPEG2"},
        {22, "DefineShape2"},
        {23, "DefineButtonCxform"},
        {24, "Protect"},
        {26, "PlaceObject2"},
        {28, "RemoveObject2"},
        {32, "DefineShape3"},
        {33, "DefineText2"},
        {34, "DefineButton2"},
        {35, "DefineBitsJPEG3"},
        {36, "DefineBitsLossless2"},
        {37, "DefineEditText"},
        {39, "DefineSprite"},
        {41, "ProductInfo"},
        {43, "FrameLabel"},
        {45, "SoundStreamHead2"},
        {46, "DefineMorphShape"},
        {48, "DefineFont2"},
        {56, "ExportAssets"},
        {57, "ImportAssets"},
        {58, "EnableDebugger"},
        {59, "DoInitAction"},
        {60, "DefineVideoStream"},
        {61, "VideoFrame"},
        {62, "DefineFontInfo2"},
        {63, "DebugID"},
        {64, "EnableDebugger2"},
        {65, "ScriptLimits"},
        {66, "SetTabIndex"},
        {69, "FileAttributes"},
        {70, "PlaceObject3"},
        {71, "ImportAssets2"},
        {73, "DefineFontAlignZones"},
        {74, "CSMTextSettings"},
        {75, "DefineFont3"},
        {76, "SymbolClass"},
        {77, "Metadata"},
        {78, "DefineScalingGrid"},
        {82, "DoABC"},
        {83, "DefineShape4"},
        {84, "DefineMorphShape2"},
        {86, "DefineSceneAndFrameLabelData"},
        {87, "DefineBinaryData"},
        {88, "DefineFontName"},
        {89, "StartSound2"},
        {90, "DefineBitsJPEG4"},
        {91, "DefineFont4"},
    };
    return names.value(code, QStringLiteral("Unknown%1").arg(code));
}

// A stream is kept only when both its sides lie in 1..maxVideoSide; its frames are filled in later
// by VideoFrame tags.
void SwfParser::defineVideoStream(SwfReader &r)
{
    auto v = std::make_shared<VideoCharacter>();
    v->id = r.u16();
    r.u16(); // the frame count the authoring tool wrote; the frames themselves say how many
    v->width = r.u16();
    v->height = r.u16();
    const int flags = r.u8();
    v->smoothing = flags & 0x01;
    v->codec = r.u8();
    if (r.failed() || v->width <= 0 || v->height <= 0 || v->width > limits::maxVideoSide ||
        v->height > limits::maxVideoSide)
        return;
    m_movie.characters.insert(v->id, v);
}

// A frame for an unknown or non-video id is dropped. Frame numbers may come in any order, and the
// list grows to the highest number seen, with gaps left empty.
void SwfParser::videoFrame(SwfReader &r)
{
    const quint16 id = r.u16();
    const int number = r.u16();
    if (r.failed() || number >= limits::maxVideoFrames)
        return;
    auto it = m_movie.characters.find(id);
    if (it == m_movie.characters.end() || (*it)->kind != CharacterKind::Video)
        return;
    auto *v = static_cast<VideoCharacter *>(it->get());
    if (number >= int(v->frames.size()))
        v->frames.resize(number + 1);
    // The first frame given a number keeps it, as the first definition of a character does.
    if (v->frames[number].isEmpty())
        v->frames[number] = r.bytes(r.remaining());
}

} // namespace velunar::swf
