/*
 * Draws the program icon at any size and packs 16×16 and 32×32 copies into a Windows ICO byte
 * array. drawIcon paints in a 64-unit coordinate space scaled to the requested size. iconFile
 * calls iconImage once per size. iconImage renders at four times the size and smooth-scales down,
 * then flattens the result onto black. It builds a 256-colour palette with paletteOf and maps each
 * pixel with nearest. It then writes the header, palette, colour rows and mask little-endian
 * through put16 and put32.
 */
#include "icon.h"

#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <algorithm>
#include <climits>

#include <cmath>

namespace {

// ICO and DIB fields are little-endian, so qToLittleEndian is used whatever the host byte order.
void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// The 256 most used colours (averaged over 5-bit buckets): a small icon has few distinct
// tones, so this keeps gradients smooth where a fixed palette would need dithering.
QList<QRgb> paletteOf(const QImage &image)
{
    struct Bucket {
        qint64 r = 0, g = 0, b = 0, n = 0;
    };
    QMap<int, Bucket> buckets; // ordered, so equal counts sort the same in every run
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // The key packs the top five bits of each channel into 15 bits: (200, 100, 50) gives
            // 25<<10 | 12<<5 | 6 = 25990. Channel sums are kept so the palette entry is the
            // bucket's mean colour.
            Bucket &bucket = buckets[(qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3];
            bucket.r += qRed(c);
            bucket.g += qGreen(c);
            bucket.b += qBlue(c);
            ++bucket.n;
        }
    QList<Bucket> sorted = buckets.values();
    // The stable sort puts the most used buckets first and breaks ties by ascending key.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Bucket &a, const Bucket &b) { return a.n > b.n; });
    QList<QRgb> palette;
    for (const Bucket &b : sorted.first(qMin<qsizetype>(sorted.size(), 256)))
        palette.append(qRgb(int(b.r / b.n), int(b.g / b.n), int(b.b / b.n)));
    // Fewer than 256 buckets are padded with black, so the written colour table is always 256 × 4
    // bytes.
    palette.resize(256, qRgb(0, 0, 0));
    return palette;
}

int nearest(const QList<QRgb> &palette, QRgb c)
{
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - qRed(c), dg = qGreen(palette[i]) - qGreen(c),
                  db = qBlue(palette[i]) - qBlue(c);
        const int distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index when two entries are equally near.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// One icon image as stored in an ICO file: a bottom-up 8-bit DIB of double height (colour
// rows, then the 1-bit transparency mask), with a 256-colour palette.
QByteArray iconImage(int size)
{
    // Rendering at 4× and smooth-scaling down gives antialiased edges at 16 and 32 px.
    const QImage argb = drawIcon(size * 4)
                            .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32);
    // Flattening onto black gives every pixel an opaque colour for the palette; transparency goes
    // into the mask, built from argb.
    QImage opaque(size, size, QImage::Format_RGB32);
    opaque.fill(Qt::black);
    {
        QPainter p(&opaque);
        p.drawImage(0, 0, argb);
    }
    const QList<QRgb> palette = paletteOf(opaque);
    QByteArray out;
    // Rows are padded to 4 bytes. Colour rows hold one byte per pixel; mask rows hold one bit per
    // pixel, rounded up to whole bytes and then to 4, which is 4 bytes at both sizes.
    const int colourRow = (size + 3) / 4 * 4;
    const int maskRow = ((size + 7) / 8 + 3) / 4 * 4;
    // The header fields are its 40-byte size, the width, a doubled height covering colour and
    // mask, one plane and 8 bits. No compression follows, then the image size, then zero
    // resolutions and colour counts. For 32 px the image size is 32·32 + 4·32 = 1152.
    put32(out, 40);
    put32(out, quint32(size));
    put32(out, quint32(size * 2));
    put16(out, 1);
    put16(out, 8);
    put32(out, 0);
    put32(out, quint32(colourRow * size + maskRow * size));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // Palette entries are stored as blue, green, red and a zero byte.
    for (QRgb c : palette) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append('\0');
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(colourRow, '\0');
        for (int x = 0; x < size; ++x)
            row[x] = char(nearest(palette, opaque.pixel(x, y)));
        out.append(row);
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(maskRow, '\0');
        for (int x = 0; x < size; ++x)
            if (qAlpha(argb.pixel(x, y)) < 128)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

} // namespace

QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    // tile
    QLinearGradient tile(0, 0, 64, 64);
    tile.setColorAt(0, QColor(0x3a, 0xb8, 0xd8));
    tile.setColorAt(1, QColor(0x2c, 0x5f, 0xc9));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 13, 13);

    // open book: two pages bending from the spine
    auto page = [&](bool left) {
        // s mirrors the same outline about the spine at x 32.
        const qreal s = left ? -1 : 1;
        QPainterPath path;
        path.moveTo(32, 22);
        path.cubicTo(32 + s * 6, 17, 32 + s * 15, 16, 32 + s * 22, 18);
        path.lineTo(32 + s * 22, 47);
        path.cubicTo(32 + s * 15, 45, 32 + s * 6, 46, 32, 51);
        path.closeSubpath();
        return path;
    };
    p.setBrush(QColor(0x1d, 0x3f, 0x8a, 120));
    p.drawRoundedRect(QRectF(9, 21, 46, 32), 4, 4);
    p.setBrush(QColor(0xff, 0xff, 0xff));
    p.drawPath(page(true));
    p.setBrush(QColor(0xee, 0xf4, 0xff));
    p.drawPath(page(false));
    p.setPen(QPen(QColor(0x9f, 0xb8, 0xe0), 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const qreal y = 27 + i * 6;
        p.drawLine(QPointF(15, y), QPointF(28, y - 1.5));
        p.drawLine(QPointF(36, y - 1.5), QPointF(49, y));
    }
    // a small star above the book
    QPainterPath star;
    // The star has ten vertices 36° apart, starting straight up and centred on (48, 12),
    // alternating between outer radius 7.5 and inner 3.2.
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 ? 3.2 : 7.5;
        const qreal a = M_PI / 5 * i - M_PI / 2;
        const QPointF pt(48 + r * std::cos(a), 12 + r * std::sin(a));
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd3, 0x4d));
    p.drawPath(star);
    return image;
}

QByteArray iconFile()
{
    const QByteArray large = iconImage(32);
    const QByteArray small = iconImage(16);
    QByteArray out;
    put16(out, 0); // reserved
    put16(out, 1); // icon
    put16(out, 2); // images
    // Image data starts after the 6-byte header and two 16-byte entries, at byte 38. The 32 px
    // image (2216 bytes) goes at 38 and the 16 px one (1384 bytes) at 2254, for 3638 bytes in all.
    quint32 offset = 6 + 2 * 16;
    for (const auto &[size, bytes] : {std::pair{32, large}, std::pair{16, small}}) {
        // The entries are written in the same order as the images are appended.
        out.append(char(size));
        out.append(char(size));
        out.append('\0'); // 256 colours
        out.append('\0');
        put16(out, 1);
        put16(out, 8);
        put32(out, quint32(bytes.size()));
        put32(out, offset);
        offset += quint32(bytes.size());
    }
    return out + large + small;
}
