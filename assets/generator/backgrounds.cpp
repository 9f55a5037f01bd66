/*
 * Paints the twelve built-in page backgrounds with QPainter and direct pixel writes, and
 * drawBackground picks one scene function by number and returns its QImage. Each scene lays a base
 * first: a gradient, a flat colour or a per-pixel texture. Shared helpers then layer on top:
 * addGrain adds noise, softSpot radial glows, vignette darker corners, woodFrame borders, and
 * cloud and hill landscape shapes. Randomness comes from QRandomGenerator objects with fixed
 * seeds, drawn in sequence, so adding or moving a random call shifts every later value in that
 * scene. Pixel-writing steps run while no QPainter is open on the image.
 */
#include "backgrounds.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>

namespace {

// Default canvas size, used by every scene except sky, which passes its own 1004×610.
constexpr int W = 1024;
constexpr int H = 768;

// Format_RGB32 has no alpha channel, so every background is opaque; the white fill only shows
// where a scene leaves pixels unpainted.
QImage canvas(int width = W, int height = H)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Fine grain, so large flat areas look like a material rather than a fill.
void addGrain(QImage &image, int amount, quint32 seed)
{
    // Each pixel gets one offset d, uniform in −amount…amount because bounded(2·amount+1) yields
    // 0…2·amount. The same d goes to all three channels, so the tone shifts without changing hue,
    // and each channel is clamped to 0…255. With amount 5 and d = −5, (59, 97, 74) becomes (54,
    // 92, 69).
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        // Rows are read as QRgb arrays, which matches the 32-bit formats used here; callers run
        // this before opening or after ending any painter on the image.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int d = int(random.bounded(2 * amount + 1)) - amount;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255),
                           qBound(0, qBlue(c) + d, 255));
        }
    }
}

void softSpot(QPainter &p, QPointF centre, qreal radius, QColor colour)
{
    // The gradient runs from the full colour at the centre to the same colour at alpha 0 on the
    // radius, so the spot fades with no visible edge. Setting alpha after the first stop keeps the
    // hue identical at both ends.
    QRadialGradient g(centre, radius);
    g.setColorAt(0, colour);
    colour.setAlpha(0);
    g.setColorAt(1, colour);
    // Leaves pen and brush changed on p; callers that draw afterwards set their own.
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

void vignette(QPainter &p, const QRect &r, int alpha)
{
    // The radius is half the diagonal, so the gradient ends exactly at the corners: 1024×768 has a
    // 1280 diagonal and a 640 radius. The middle stays clear out to 0.55 × 640 = 352 px, then
    // darkens linearly to full alpha at the corners.
    QRadialGradient g(r.center(), std::hypot(r.width(), r.height()) / 2.0);
    g.setColorAt(0.55, QColor(0, 0, 0, 0));
    g.setColorAt(1, QColor(0, 0, 0, alpha));
    p.fillRect(r, g);
}

void woodFrame(QPainter &p, const QRect &r, int thickness, QColor light, QColor dark)
{
    // The frame is the outer rectangle minus the inset inner one, filled with a diagonal gradient:
    // light, dark in the middle, then slightly darker light. A dark line on the inner edge then
    // shades the surface, and a faint light line inside the outer edge adds a highlight.
    QPainterPath outer;
    outer.addRect(r);
    QPainterPath inner;
    inner.addRect(r.adjusted(thickness, thickness, -thickness, -thickness));
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, light);
    g.setColorAt(0.5, dark);
    g.setColorAt(1, light.darker(115));
    p.fillPath(outer.subtracted(inner), g);
    p.setPen(QPen(QColor(0, 0, 0, 90), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(thickness, thickness, -thickness, -thickness));
    p.setPen(QPen(QColor(255, 255, 255, 60), 2));
    p.drawRect(r.adjusted(1, 1, -2, -2));
}

void cloud(QPainter &p, QPointF at, qreal scale)
{
    // Each row holds the x offset, y offset and radius of one puff relative to the anchor, all
    // multiplied by scale.
    static const qreal puffs[][3] = {{0, 0, 60},    {55, -25, 70}, {120, -5, 62},
                                     {170, 15, 48}, {-50, 15, 45}, {80, 25, 55}};
    for (const auto &puff : puffs)
        softSpot(p, at + QPointF(puff[0], puff[1]) * scale, puff[2] * scale * 1.25,
                 QColor(255, 255, 255, 150));
    // The second pass draws smaller puffs at 0.8× radius, lifted 8 units, to brighten the core
    // over the wide 1.25× outline. At scale 1 the first puff puts a 48-radius spot at (0, −8) over
    // a 75-radius one at (0, 0).
    for (const auto &puff : puffs)
        softSpot(p, at + QPointF(puff[0], puff[1] - 8) * scale, puff[2] * scale * 0.8,
                 QColor(255, 255, 255, 120));
}

void hill(QPainter &p, int width, int height, qreal base, qreal amplitude, qreal waves, qreal phase,
          const QColor &top, const QColor &bottom)
{
    // The path starts at the bottom-left corner, follows the ridge and closes back along the
    // bottom, so everything under the ridge is filled.
    QPainterPath path(QPointF(0, height));
    // The ridge is sampled every 8 px; 1024 is a multiple of 8, so the last sample lands on the
    // right edge.
    for (int x = 0; x <= width; x += 8) {
        const qreal t = qreal(x) / width;
        // The main sine gives waves/2 periods across the width, so 3.0 covers 1.5 periods. A
        // ripple of 0.35 × amplitude at 2.7× frequency is added on top, so crests can rise up to
        // 1.35 × amplitude above base.
        path.lineTo(x, base - amplitude * std::sin(t * waves * M_PI + phase) -
                           amplitude * 0.35 * std::sin(t * waves * 2.7 * M_PI + phase * 1.7));
    }
    path.lineTo(width, height);
    path.closeSubpath();
    // The gradient starts at base − amplitude, near the crest, so the top colour sits on the ridge
    // and the bottom colour at the lower edge.
    QLinearGradient g(0, base - amplitude, 0, height);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillPath(path, g);
}

// 1: a green chalkboard in a wooden frame with a chalk tray.
QImage chalkboard()
{
    QImage image = canvas();
    {
        // This painter lives in its own block so it is ended before addGrain writes pixels. The
        // grain covers the board, while the chalk marks, frame and tray drawn later stay smooth.
        QPainter p(&image);
        QRadialGradient g(W / 2, H / 2 - 40, W * 0.75);
        g.setColorAt(0, QColor(0x3b, 0x61, 0x4a));
        g.setColorAt(1, QColor(0x22, 0x3d, 0x2e));
        p.fillRect(image.rect(), g);
    }
    addGrain(image, 5, 1);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Seed 11 places the wiped chalk: x from 80 to 943, y from 80 to 627, radius 90–209 and alpha
    // only 10–17, so just overlapping patches show.
    QRandomGenerator random(11);
    for (int i = 0; i < 9; ++i) // wiped chalk
        softSpot(p, QPointF(80 + random.bounded(W - 160), 80 + random.bounded(H - 220)),
                 90 + random.bounded(120), QColor(255, 255, 255, 10 + random.bounded(8)));
    // faint wide wipes left by an eraser
    for (int i = 0; i < 6; ++i) {
        // save and restore keep each wipe's translate and scale local, so the frame and tray are
        // drawn untransformed.
        p.save();
        p.translate(160 + random.bounded(700), 110 + i * 95 + random.bounded(30));
        // The scale stretches the round spot into a wide streak: a radius of 60 becomes 384 px
        // wide and 108 px tall.
        p.scale(3.2, 0.9);
        softSpot(p, QPointF(0, 0), 45 + random.bounded(25), QColor(255, 255, 255, 13));
        p.restore();
    }
    // The frame is 30 px thick, and the tray below is placed inside it.
    woodFrame(p, image.rect(), 30, QColor(0xa8, 0x74, 0x45), QColor(0x7a, 0x4e, 0x2a));
    // chalk tray with two pieces of chalk and an eraser
    const QRectF tray(30, H - 58, W - 60, 20);
    // The tray spans y 710–730, just above the frame's inner edge at 738, with the same 30 px side
    // margins.
    QLinearGradient tg(tray.topLeft(), tray.bottomLeft());
    tg.setColorAt(0, QColor(0xc0, 0x8c, 0x5a));
    tg.setColorAt(1, QColor(0x6e, 0x46, 0x26));
    p.fillRect(tray, tg);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf4, 0xf1, 0xe8));
    // The chalk pieces start at y 702 and are 10 px tall, so they overlap the tray's top edge. The
    // eraser block (y 692–714) gets a lighter felt strip over its bottom 8 px.
    p.drawRoundedRect(QRectF(700, H - 66, 64, 10), 4, 4);
    p.setBrush(QColor(0xf3, 0xdc, 0x6a));
    p.drawRoundedRect(QRectF(790, H - 66, 48, 10), 4, 4);
    p.setBrush(QColor(0x3d, 0x5a, 0x8a));
    p.drawRoundedRect(QRectF(180, H - 76, 110, 22), 4, 4);
    p.setBrush(QColor(0xd9, 0xc9, 0xa3));
    p.drawRoundedRect(QRectF(180, H - 62, 110, 8), 3, 3);
    return image;
}

// 2: lined notebook paper with a red margin and punched holes.
QImage notebook()
{
    QImage image = canvas();
    image.fill(QColor(0xfd, 0xfb, 0xf3));
    addGrain(image, 3, 2);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xa9, 0xc6, 0xe8), 1.6));
    // Ruled lines are spaced 34 px apart from y 118; the last is at 764, making twenty lines.
    for (int y = 118; y < H; y += 34)
        p.drawLine(0, y, W, y);
    p.setPen(QPen(QColor(0xe8, 0x9c, 0x9c), 2));
    p.drawLine(118, 0, 118, H);
    p.drawLine(124, 0, 124, H);
    // Each punched hole is a soft shadow shifted 3 px down under a pale disc of radius 16.
    for (int y : {150, 384, 618}) {
        softSpot(p, QPointF(56, y + 3), 22, QColor(0, 0, 0, 60));
        p.setPen(QPen(QColor(0xd8, 0xd4, 0xc8), 1.5));
        p.setBrush(QColor(0xee, 0xee, 0xee));
        p.drawEllipse(QPointF(56, y), 16, 16);
    }
    vignette(p, image.rect(), 40);
    return image;
}

// 3: a blue sky with soft clouds (1004×610).
QImage sky()
{
    // This scene is smaller than the others, so canvas and every position below use w and h
    // instead of W and H.
    const int w = 1004, h = 610;
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0x2f, 0x7b, 0xd1));
    g.setColorAt(0.65, QColor(0x86, 0xc1, 0xf0));
    g.setColorAt(1, QColor(0xd6, 0xee, 0xff));
    p.fillRect(image.rect(), g);
    softSpot(p, QPointF(w * 0.82, h * 0.16), 220, QColor(255, 250, 220, 120));
    // Clouds drawn later overlap earlier ones; scale sets size, so 1.25 makes every puff a quarter
    // larger than 1.0.
    cloud(p, QPointF(170, 150), 1.0);
    cloud(p, QPointF(640, 110), 0.7);
    cloud(p, QPointF(480, 380), 1.25);
    cloud(p, QPointF(60, 470), 0.8);
    cloud(p, QPointF(880, 430), 0.9);
    return image;
}

// 4: sunrise over layered hills.
QImage sunrise()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, H);
    g.setColorAt(0, QColor(0x2b, 0x1d, 0x52));
    g.setColorAt(0.35, QColor(0x9b, 0x3f, 0x7c));
    g.setColorAt(0.6, QColor(0xf0, 0x7f, 0x5e));
    g.setColorAt(0.78, QColor(0xff, 0xcc, 0x80));
    p.fillRect(image.rect(), g);
    // The sun glow and disc share the centre (614, 553). The first hill, at base 568 with
    // amplitude 26, crosses the disc, so the hills must be drawn after the sun to hide its lower
    // part.
    softSpot(p, QPointF(W * 0.6, H * 0.72), 380, QColor(255, 230, 160, 160));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xf1, 0xc8));
    p.drawEllipse(QPointF(W * 0.6, H * 0.72), 58, 58);
    // The hills go back to front: each nearer one is darker and drawn later, overlapping the ones
    // behind it.
    hill(p, W, H, H * 0.74, 26, 3.0, 0.4, QColor(0x8a, 0x3f, 0x6e), QColor(0x6b, 0x2f, 0x5e));
    hill(p, W, H, H * 0.82, 32, 2.2, 2.0, QColor(0x5a, 0x24, 0x52), QColor(0x44, 0x1b, 0x42));
    hill(p, W, H, H * 0.92, 28, 1.6, 1.1, QColor(0x32, 0x14, 0x35), QColor(0x22, 0x0c, 0x26));
    return image;
}

// 5: a bright, calm gradient with soft light circles (also the editor's welcome picture).
QImage brightBokeh()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, W, H);
    g.setColorAt(0, QColor(0x4f, 0xc3, 0xd6));
    g.setColorAt(0.55, QColor(0x5b, 0x8d, 0xe3));
    g.setColorAt(1, QColor(0x7a, 0x5c, 0xd6));
    p.fillRect(image.rect(), g);
    QRandomGenerator random(5);
    // 38 light spots of radius 18–107 and alpha 25–69; every third (i = 0, 3, …, 36, thirteen in
    // all) also gets a faint ring at 0.7 of its radius.
    for (int i = 0; i < 38; ++i) {
        const qreal r = 18 + random.bounded(90);
        const QPointF c(random.bounded(W), random.bounded(H));
        softSpot(p, c, r, QColor(255, 255, 255, 25 + random.bounded(45)));
        p.setPen(QPen(QColor(255, 255, 255, 30), 1.5));
        p.setBrush(Qt::NoBrush);
        if (i % 3 == 0)
            p.drawEllipse(c, r * 0.7, r * 0.7);
    }
    // The sheen is white at alpha 70 in the top-left corner and fades to transparent halfway
    // towards (614, 768).
    QLinearGradient shine(0, 0, W * 0.6, H);
    shine.setColorAt(0, QColor(255, 255, 255, 70));
    shine.setColorAt(0.5, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), shine);
    return image;
}

// 6: warm wooden planks.
QImage wood()
{
    QImage image = canvas();
    QRandomGenerator random(6);
    // The image is split into eight 128 px planks, and each draws its own tone shift (−12…11),
    // grain phase and knot row from seed 6.
    const int plank = 128;
    for (int x0 = 0; x0 < W; x0 += plank) {
        const int tone = int(random.bounded(24)) - 12;
        const qreal phase = random.bounded(100.0);
        const qreal knotY = random.bounded(H);
        for (int y = 0; y < H; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = x0; x < qMin(W, x0 + plank); ++x) {
                const qreal dx = x - x0 - plank / 2.0;
                // The knot is a bump of up to 30 px, strongest on the plank's centre line at row
                // knotY. It falls to 1/e about 55 rows away (√3000) and 30 px sideways (√900). It
                // shifts x inside the grain sine, bending the stripes around the knot.
                const qreal knot = 30.0 * std::exp(-((y - knotY) * (y - knotY)) / 3000.0) *
                                   std::exp(-(dx * dx) / 900.0);
                // The grain sine makes stripes about 30 px apart (2π/0.21), and their position
                // wobbles with y through two slow sines.
                const qreal grain = std::sin((x + knot) * 0.21 + std::sin(y * 0.013 + phase) * 3.0 +
                                             std::sin(y * 0.002 + phase) * 9.0);
                const qreal fine = std::sin(x * 1.3 + y * 0.02 + phase) * 0.5;
                // v stays roughly within −24…23. It applies fully to red, three quarters to green
                // and half to blue to keep the brown hue: v = 20 gives (201, 141, 84).
                const int v = int(grain * 10 + fine * 4) + tone;
                line[x] = qRgb(qBound(0, 0xb5 + v, 255), qBound(0, 0x7e + v * 3 / 4, 255),
                               qBound(0, 0x4a + v / 2, 255));
            }
        }
    }
    addGrain(image, 4, 66);
    QPainter p(&image);
    for (int x0 = plank; x0 < W; x0 += plank) {
        p.setPen(QPen(QColor(0x4a, 0x2c, 0x14, 170), 2));
        p.drawLine(x0, 0, x0, H);
        p.setPen(QPen(QColor(255, 230, 200, 40), 1));
        p.drawLine(x0 + 2, 0, x0 + 2, H);
    }
    vignette(p, image.rect(), 70);
    return image;
}

// 7: squared paper with a finer and a coarser grid.
QImage gridPaper()
{
    QImage image = canvas();
    image.fill(QColor(0xfb, 0xfd, 0xff));
    QPainter p(&image);
    p.setPen(QPen(QColor(0xdd, 0xe9, 0xf6), 1));
    // The minor grid is every 16 px; the major grid, drawn over it every 80 px (every fifth minor
    // line), is stronger.
    for (int x = 0; x < W; x += 16)
        p.drawLine(x, 0, x, H);
    for (int y = 0; y < H; y += 16)
        p.drawLine(0, y, W, y);
    p.setPen(QPen(QColor(0xa9, 0xc5, 0xe6), 1.5));
    for (int x = 0; x < W; x += 80)
        p.drawLine(x, 0, x, H);
    for (int y = 0; y < H; y += 80)
        p.drawLine(0, y, W, y);
    vignette(p, image.rect(), 25);
    return image;
}

// 8: a cork board in a light wooden frame.
QImage corkBoard()
{
    QImage image = canvas();
    image.fill(QColor(0xc7, 0x9a, 0x66));
    QRandomGenerator random(8);
    // 60,000 specks land on random pixels. d runs from −40 to 29, so specks lean darker, and blue
    // moves by only two thirds of d.
    for (int i = 0; i < 60000; ++i) {
        const int x = random.bounded(W), y = random.bounded(H);
        const int d = int(random.bounded(70)) - 40;
        const QRgb c = image.pixel(x, y);
        const QRgb speck = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255),
                                qBound(0, qBlue(c) + d * 2 / 3, 255));
        image.setPixel(x, y, speck);
        // Each speck is two pixels wide, except at the last column, where the right neighbour
        // would fall outside the image.
        if (x + 1 < W)
            image.setPixel(x + 1, y, speck);
    }
    addGrain(image, 8, 88);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The vignette is drawn before the frame, so only the cork darkens.
    vignette(p, image.rect(), 60);
    woodFrame(p, image.rect(), 26, QColor(0xe0, 0xc0, 0x90), QColor(0xb8, 0x8e, 0x5c));
    const QColor pins[] = {QColor(0xe0, 0x4a, 0x4a), QColor(0x3f, 0x8f, 0xd8),
                           QColor(0xf0, 0xc0, 0x30), QColor(0x4c, 0xb0, 0x5c)};
    const QPointF places[] = {{70, 70}, {W - 70, 70}, {70, H - 70}, {W - 70, H - 70}};
    for (int i = 0; i < 4; ++i) {
        // Each pin has a soft shadow offset by (4, 5), then a head of radius 10 lit from the upper
        // left by a gradient centred 3 px up and left.
        softSpot(p, places[i] + QPointF(4, 5), 13, QColor(0, 0, 0, 90));
        QRadialGradient g(places[i] - QPointF(3, 3), 11);
        g.setColorAt(0, pins[i].lighter(150));
        g.setColorAt(1, pins[i]);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(places[i], 10, 10);
    }
    return image;
}

// 9: green meadow under a summer sky.
QImage meadow()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The sky gradient ends at 0.7 × H (538); below that the last colour continues, and the hills
    // cover it.
    QLinearGradient g(0, 0, 0, H * 0.7);
    g.setColorAt(0, QColor(0x5d, 0xa9, 0xe9));
    g.setColorAt(1, QColor(0xcd, 0xea, 0xfb));
    p.fillRect(image.rect(), g);
    softSpot(p, QPointF(W * 0.85, H * 0.15), 160, QColor(255, 245, 190, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xf4, 0xc4));
    p.drawEllipse(QPointF(W * 0.85, H * 0.15), 42, 42);
    cloud(p, QPointF(200, 130), 0.75);
    cloud(p, QPointF(560, 200), 0.55);
    hill(p, W, H, H * 0.62, 30, 2.0, 0.8, QColor(0x8c, 0xc8, 0x6a), QColor(0x6a, 0xa8, 0x4e));
    hill(p, W, H, H * 0.74, 36, 1.4, 2.6, QColor(0x6c, 0xb6, 0x4f), QColor(0x4a, 0x94, 0x3a));
    hill(p, W, H, H * 0.88, 24, 1.1, 0.2, QColor(0x4f, 0x9e, 0x3c), QColor(0x35, 0x7a, 0x2a));
    // Seed 9 places the flowers; their colours cycle through the three petal colours by index, not
    // at random.
    QRandomGenerator random(9);
    const QColor petals[] = {Qt::white, QColor(0xff, 0xe0, 0x6a), QColor(0xff, 0x9e, 0xc4)};
    for (int i = 0; i < 140; ++i) {
        const qreal x = random.bounded(W);
        // Flower y runs from 0.86 × H (660) to the bottom edge, on the nearest hill.
        const qreal y = H * 0.86 + random.bounded(H * 0.14);
        p.setBrush(petals[i % 3]);
        p.drawEllipse(QPointF(x, y), 2.6, 2.6);
    }
    return image;
}

// 10: a starry night with a crescent moon over dark mountains.
QImage starryNight()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, H);
    g.setColorAt(0, QColor(0x08, 0x10, 0x2c));
    g.setColorAt(0.7, QColor(0x1b, 0x33, 0x6a));
    g.setColorAt(1, QColor(0x2e, 0x4f, 0x8a));
    p.fillRect(image.rect(), g);
    QRandomGenerator random(10);
    p.setPen(Qt::NoPen);
    // 420 stars are kept to the upper 80 % (y < 614), with radius 0.5–1.8 and alpha 90–255. Every
    // 40th star, eleven in all, gets a glow of radius 9.
    for (int i = 0; i < 420; ++i) {
        const QPointF at(random.bounded(W), random.bounded(H * 0.8));
        const qreal r = 0.5 + random.bounded(1.3);
        p.setBrush(QColor(255, 255, 240, 90 + random.bounded(166)));
        p.drawEllipse(at, r, r);
        if (i % 40 == 0)
            softSpot(p, at, 9, QColor(200, 220, 255, 90));
    }
    const QPointF moon(W * 0.78, H * 0.2);
    softSpot(p, moon, 150, QColor(220, 230, 255, 60));
    // The crescent is a disc of radius 52 minus a disc of 46 shifted 24 right and 14 up, so the
    // lit sliver is on the lower left.
    QPainterPath disc;
    disc.addEllipse(moon, 52, 52);
    QPainterPath bite;
    bite.addEllipse(moon + QPointF(24, -14), 46, 46);
    p.fillPath(disc.subtracted(bite), QColor(0xfb, 0xf3, 0xd0));
    // The mountains are drawn after the stars and hide the lowest ones: the back ridge at base 645
    // with amplitude 60 rises to about 564.
    hill(p, W, H, H * 0.84, 60, 3.4, 0.9, QColor(0x14, 0x1f, 0x3d), QColor(0x0c, 0x14, 0x2a));
    hill(p, W, H, H * 0.93, 30, 2.2, 2.2, QColor(0x0a, 0x10, 0x22), QColor(0x05, 0x08, 0x14));
    return image;
}

// 11: warm parchment with soft stains and darker edges.
QImage parchment()
{
    QImage image = canvas();
    image.fill(QColor(0xf2, 0xe0, 0xb8));
    addGrain(image, 6, 12);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(111);
    // Fourteen brown stains, radius 60–219 and alpha 14–27, placed from seed 111.
    for (int i = 0; i < 14; ++i)
        softSpot(p, QPointF(random.bounded(W), random.bounded(H)), 60 + random.bounded(160),
                 QColor(0xb0, 0x80, 0x40, 14 + random.bounded(14)));
    // The edge gradient has a 696 px radius; it stays clear out to 0.6 of that (418 px) and
    // reaches alpha 120 at 696. The corners lie 640 px out, about 0.92 of the radius, so they
    // reach about alpha 96.
    QRadialGradient edge(W / 2, H / 2, W * 0.68);
    edge.setColorAt(0.6, QColor(0x8b, 0x5a, 0x2b, 0));
    edge.setColorAt(1, QColor(0x8b, 0x5a, 0x2b, 120));
    p.fillRect(image.rect(), edge);
    return image;
}

// 12: a whiteboard with an aluminium frame and a marker tray.
QImage whiteboard()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, W, H);
    g.setColorAt(0, QColor(0xfb, 0xfc, 0xfd));
    g.setColorAt(1, QColor(0xe6, 0xea, 0xee));
    p.fillRect(image.rect(), g);
    // The glare band slants down to the left, spanning x 461–635 at the top and 225–389 at the
    // bottom.
    QPainterPath glare;
    glare.moveTo(W * 0.45, 0);
    glare.lineTo(W * 0.62, 0);
    glare.lineTo(W * 0.38, H);
    glare.lineTo(W * 0.22, H);
    glare.closeSubpath();
    p.fillPath(glare, QColor(255, 255, 255, 110));
    const int t = 20;
    QPainterPath outer;
    outer.addRect(image.rect());
    QPainterPath inner;
    inner.addRect(image.rect().adjusted(t, t, -t, -t));
    QLinearGradient metal(0, 0, 0, H);
    metal.setColorAt(0, QColor(0xd9, 0xdd, 0xe2));
    metal.setColorAt(0.5, QColor(0xa7, 0xae, 0xb6));
    metal.setColorAt(1, QColor(0xcf, 0xd4, 0xda));
    p.fillPath(outer.subtracted(inner), metal);
    p.setPen(QPen(QColor(0, 0, 0, 60), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(image.rect().adjusted(t, t, -t, -t));
    // The tray spans y 730–748, resting on the frame's inner bottom edge.
    const QRectF tray(t, H - t - 18, W - 2 * t, 18);
    p.fillRect(tray, QColor(0xb8, 0xbe, 0xc5));
    const QColor markers[] = {QColor(0xd6, 0x3a, 0x3a), QColor(0x2f, 0x5f, 0xc8),
                              QColor(0x2e, 0x9a, 0x4a)};
    for (int i = 0; i < 3; ++i) {
        // The markers are 58 px long at x 760, 830 and 900, with bodies at y 718–730 lying on the
        // tray; the last ends at 958, inside the frame. A coloured 20 px cap is painted over each
        // body's left end.
        const QRectF body(760 + i * 70, H - t - 30, 58, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf5, 0xf5, 0xf5));
        p.drawRoundedRect(body, 5, 5);
        p.setBrush(markers[i]);
        p.drawRoundedRect(QRectF(body.left(), body.top(), 20, 12), 5, 5);
    }
    return image;
}

} // namespace

// Any number outside 1–12 returns a default-constructed, null QImage.
QImage drawBackground(int number)
{
    switch (number) {
    case 1:
        return chalkboard();
    case 2:
        return notebook();
    case 3:
        return sky();
    case 4:
        return sunrise();
    case 5:
        return brightBokeh();
    case 6:
        return wood();
    case 7:
        return gridPaper();
    case 8:
        return corkBoard();
    case 9:
        return meadow();
    case 10:
        return starryNight();
    case 11:
        return parchment();
    case 12:
        return whiteboard();
    default:
        return {};
    }
}
