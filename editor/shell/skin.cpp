/*
 * Draws every picture of the editor's skin in code at run time instead of loading image files.
 * Each public function builds a transparent pixmap through paint, which turns on antialiasing and
 * then runs a drawing routine. The unnamed-namespace helpers (page, badge, plus mark, floppy,
 * pencil, gear, circled letter) are reused across the side menu icons, so related icons share
 * shapes and colours. Icons are laid out on a 32-unit grid, and the program icon and menu glyph
 * scale the painter so any requested size keeps the same shapes. Only the brand colour constants
 * are shared between the functions.
 */
#include "shell/skin.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace velunar::editor::skin {

namespace {

// Navy ends the header gradient and outlines the window; Blue is the header's middle tone and the
// program icon's V mark.
const QColor Navy(0x17, 0x34, 0x66);
const QColor Blue(0x2a, 0x5c, 0xaa);
const QColor Sky(0x4f, 0x8c, 0xdc);

// QPixmap contents are undefined when constructed, so the fill is needed; without it the corners
// left uncovered by rounded shapes would show stray pixels.
QPixmap blank(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Draw routines start with antialiasing on and may switch it off themselves, as the main window
// background does for its straight fills and hairlines.
QPixmap paint(QSize size, const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap = blank(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return pixmap;
}

// The gradient runs from the top edge of r to its bottom edge in painter coordinates, so it only
// lines up with shapes drawn within the same r.
QLinearGradient vertical(const QRectF &r, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// A round title button: a glass disc that lights up on hover and sinks when pressed.
QPixmap titleButton(int state, const QColor &hoverColor,
                    const std::function<void(QPainter &)> &glyph)
{
    // State 0 is normal, 1 hover and 2 pressed, matching the order the caption buttons build their
    // StatePictures in.
    return paint(QSize(16, 16), [&](QPainter &p) {
        // The half-unit offset centres the 1-unit outline on pixel rows, and 0.5 + 15 plus half
        // the pen width reaches exactly 16, the pixmap's edge.
        const QRectF disc(0.5, 0.5, 15, 15);
        // Normal ignores hoverColor and uses translucent white glass. Hover runs from hoverColor
        // lightened by 25% down to hoverColor itself.
        QColor top = state == 0 ? QColor(255, 255, 255, 60) : hoverColor.lighter(125);
        QColor bottom = state == 0 ? QColor(255, 255, 255, 20) : hoverColor;
        // Pressed overrides both hover colours with darker shades, so the button looks sunken.
        if (state == 2) {
            top = hoverColor.darker(130);
            bottom = hoverColor.darker(110);
        }
        // The outline is more opaque on hover and press (alpha 170) than at rest (alpha 120).
        p.setPen(QPen(QColor(255, 255, 255, state == 0 ? 120 : 170), 1));
        p.setBrush(vertical(disc, top, bottom));
        p.drawRoundedRect(disc, 4, 4);
        // The shift is applied before the glyph only, so the disc stays put and just the mark
        // sinks half a unit. The painter is local to paint, so the transform does not carry over
        // to other pictures.
        if (state == 2)
            p.translate(0, 0.5);
        glyph(p);
    });
}

// The fold is 30% of the width, so an 18-wide page gets a 5.4-unit dog-ear. The outline runs along
// the top to the fold, cuts diagonally down, and continues round to close.
void pageShape(QPainter &p, const QRectF &r, const QColor &fill = QColor(0xfd, 0xfe, 0xff))
{
    const qreal fold = r.width() * 0.3;
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(QColor(0x6b, 0x7f, 0x99), 1.2));
    p.setBrush(vertical(r, fill, QColor(0xdd, 0xe6, 0xf0)));
    p.drawPath(page);
    // The corner is an open path. Its fill closes it into a triangle, but its stroke draws only
    // the two inner edges, because the page outline already drew the diagonal.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(0xc4, 0xd1, 0xe0));
    p.drawPath(corner);
    p.setPen(QPen(QColor(0xa9, 0xb8, 0xca), 1.2));
    // Ruled lines start 3 units below the fold and repeat every 3.5 units while above bottom − 3.
    // For the rect (5.5, 3.5, 18, 24) that gives y = 11.9, 15.4, 18.9 and 22.4; the next value,
    // 25.9, passes the 24.5 limit.
    for (qreal y = r.top() + fold + 3; y < r.bottom() - 3; y += 3.5)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 4, y));
}

// The gradient's centre is moved up-left by a third of the radius, so the bright spot sits
// top-left. The outline is the fill colour darkened by 40%.
void badge(QPainter &p, const QPointF &c, qreal radius, const QColor &color)
{
    p.setPen(QPen(color.darker(140), 1));
    QRadialGradient g(c - QPointF(radius / 3, radius / 3), radius * 1.4);
    g.setColorAt(0, color.lighter(150));
    g.setColorAt(1, color);
    p.setBrush(g);
    p.drawEllipse(c, radius, radius);
}

// arm is half the length of each stroke. The round caps lengthen each end by half the 2.2 pen
// width.
void plusMark(QPainter &p, const QPointF &c, qreal arm)
{
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c - QPointF(arm, 0), c + QPointF(arm, 0));
    p.drawLine(c - QPointF(0, arm), c + QPointF(0, arm));
}

// The cut corner is a fixed 4 units whatever the size. The shutter and label are placed as
// fractions of r, so they scale with it.
void floppy(QPainter &p, const QRectF &r)
{
    QPainterPath body;
    body.moveTo(r.topLeft());
    body.lineTo(r.right() - 4, r.top());
    body.lineTo(r.right(), r.top() + 4);
    body.lineTo(r.bottomRight());
    body.lineTo(r.bottomLeft());
    body.closeSubpath();
    p.setPen(QPen(QColor(0x15, 0x3a, 0x73), 1.2));
    p.setBrush(vertical(r, QColor(0x4d, 0x86, 0xd6), QColor(0x23, 0x53, 0x9e)));
    p.drawPath(body);
    const QRectF shutter(r.left() + r.width() * 0.25, r.top() + 1, r.width() * 0.45,
                         r.height() * 0.32);
    // Shutter and slot are drawn without a pen, so they sit as flat fills over the body.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd8, 0xe2, 0xee));
    p.drawRect(shutter);
    p.setBrush(QColor(0x23, 0x53, 0x9e));
    p.drawRect(QRectF(shutter.right() - 4, shutter.top() + 1.5, 2.5, shutter.height() - 3));
    const QRectF label(r.left() + 3.5, r.top() + r.height() * 0.5, r.width() - 7,
                       r.height() * 0.44);
    p.setBrush(QColor(0xfa, 0xfb, 0xfd));
    p.drawRoundedRect(label, 1.5, 1.5);
    p.setPen(QPen(QColor(0xa0, 0xb4, 0xcc), 1));
    // Label lines repeat every 3 units while below label.bottom − 1. For r = (4.5, 4.5, 23, 23),
    // the label spans y 16 to 26.12, giving lines at 19.5 and 22.5 only.
    for (qreal y = label.top() + 3.5; y < label.bottom() - 1; y += 3)
        p.drawLine(QPointF(label.left() + 2, y), QPointF(label.right() - 2, y));
}

// The pencil is drawn along +x from the tip after translating and rotating. Rotation is clockwise
// on screen, so −52 sends the body up and to the right: from the tip (12, 24) with length 21, it
// ends near (24.9, 7.5). Save and restore keep the transform, pen and brush from leaking into the
// rest of the icon.
void pencil(QPainter &p, const QPointF &tip, qreal length, qreal angleDeg)
{
    p.save();
    p.translate(tip);
    p.rotate(angleDeg);
    const qreal w = 5;
    QPainterPath body;
    // The body spans x 5 to length − 4, between the wood cone (0 to 5) and the eraser (length − 4
    // to length).
    body.addRect(QRectF(5, -w / 2, length - 9, w));
    p.setPen(QPen(QColor(0x8a, 0x5a, 0x12), 1));
    p.setBrush(
        vertical(QRectF(0, -w / 2, length, w), QColor(0xff, 0xd5, 0x4f), QColor(0xf0, 0x9a, 0x1c)));
    p.drawPath(body);
    p.setBrush(QColor(0xe8, 0x6f, 0x8d));
    p.drawRect(QRectF(length - 4, -w / 2, 4, w));
    QPainterPath wood;
    wood.moveTo(0, 0);
    wood.lineTo(5, -w / 2);
    wood.lineTo(5, w / 2);
    wood.closeSubpath();
    p.setBrush(QColor(0xf3, 0xd9, 0xae));
    p.drawPath(wood);
    p.setBrush(QColor(0x33, 0x33, 0x33));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(1, 0), 1, 1);
    p.restore();
}

// Walks 2 × teeth points in steps of π / teeth, alternating between the outer and inner radius.
// Each point becomes a flat segment spanning ±0.3 of a step, and the lineTo calls between them
// form the flanks. With 8 teeth a step is 22.5°, each flat covers 13.5°, and the first tooth is
// centred at angle 0.
void gear(QPainter &p, const QPointF &c, qreal outer, qreal inner, int teeth, const QColor &color)
{
    QPainterPath path;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a0 = (i - 0.3) * M_PI / teeth;
        const qreal a1 = (i + 0.3) * M_PI / teeth;
        const qreal r = i % 2 == 0 ? outer : inner;
        const QPointF p0 = c + QPointF(std::cos(a0) * r, std::sin(a0) * r);
        const QPointF p1 = c + QPointF(std::cos(a1) * r, std::sin(a1) * r);
        if (i == 0)
            path.moveTo(p0);
        else
            path.lineTo(p0);
        path.lineTo(p1);
    }
    path.closeSubpath();
    QPainterPath hole;
    // Subtracting the hole leaves it transparent, so whatever lies beneath, such as the other
    // gear, shows through. Painting over it instead would cover that.
    hole.addEllipse(c, inner * 0.42, inner * 0.42);
    p.setPen(QPen(color.darker(160), 1));
    QRadialGradient g(c - QPointF(outer / 3, outer / 3), outer * 1.6);
    g.setColorAt(0, color.lighter(160));
    g.setColorAt(1, color);
    p.setBrush(g);
    p.drawPath(path.subtracted(hole));
}

// All side menu icons share the 32×32 canvas and the paint setup.
QPixmap icon(const std::function<void(QPainter &)> &draw)
{
    return paint(QSize(32, 32), draw);
}

void circleLetter(QPainter &p, const QColor &color, const QString &letter)
{
    // The badge has radius 13 about the canvas centre. The letter is centred in the 26-unit square
    // that the badge spans. QFont substitutes another serif face when the named family is missing.
    badge(p, QPointF(16, 16), 13, color);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(19);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, letter);
    // Glass highlight.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 55));
    p.drawEllipse(QRectF(8, 4.5, 16, 9));
}

} // namespace

// Antialiasing is off for the fills and hairlines so they land on whole pixels. It is turned on
// only for the curved waves.
QPixmap mainWindowBackground(const QSize &size)
{
    return paint(size, [&](QPainter &p) {
        const QRectF all(0, 0, size.width(), size.height());
        p.setRenderHint(QPainter::Antialiasing, false);
        // Body: a soft blue-grey paper.
        p.fillRect(all, vertical(all, QColor(0xe9, 0xf0, 0xf9), QColor(0xd3, 0xdf, 0xee)));
        // Header: deep blue with a glossy upper half and a faint wave.
        const QRectF header(0, 0, size.width(), HeaderHeight);
        // The stop pair at 0.48 and 0.52 makes a sharp tone step at mid-height, which gives the
        // upper half its gloss.
        QLinearGradient band(header.topLeft(), header.bottomLeft());
        band.setColorAt(0, QColor(0x3b, 0x74, 0xc7));
        band.setColorAt(0.48, Blue);
        band.setColorAt(0.52, QColor(0x22, 0x4d, 0x93));
        band.setColorAt(1, Navy);
        p.fillRect(header, band);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath wave;
        // Each wave starts on the header's bottom edge (at 35% and 50% of the width), curves to
        // the right edge, and closes back down to the bottom. Both are nearly transparent white
        // layered over the band.
        wave.moveTo(size.width() * 0.35, HeaderHeight);
        wave.cubicTo(size.width() * 0.55, 10, size.width() * 0.8, 70, size.width(), 4);
        wave.lineTo(size.width(), HeaderHeight);
        wave.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 18));
        p.drawPath(wave);
        QPainterPath wave2;
        wave2.moveTo(size.width() * 0.5, HeaderHeight);
        wave2.cubicTo(size.width() * 0.7, 30, size.width() * 0.85, 58, size.width(), 26);
        wave2.lineTo(size.width(), HeaderHeight);
        wave2.closeSubpath();
        p.setBrush(QColor(255, 255, 255, 14));
        p.drawPath(wave2);
        p.setRenderHint(QPainter::Antialiasing, false);
        // A thin line parts the title strip from the caption-button row.
        p.setPen(QColor(255, 255, 255, 40));
        // A light line drawn one row below a dark line reads as an engraved groove, inset 6 pixels
        // from each side.
        p.drawLine(QPointF(6, 37.5), QPointF(size.width() - 6, 37.5));
        p.setPen(QColor(0, 0, 0, 50));
        p.drawLine(QPointF(6, 36.5), QPointF(size.width() - 6, 36.5));
        // Accent under the header.
        p.fillRect(QRectF(0, HeaderHeight - 2, size.width(), 2), QColor(0xf2, 0xa6, 0x2c));
        // Window border.
        p.setPen(Navy);
        p.setBrush(Qt::NoBrush);
        // An aliased rectangle with a one-pixel pen covers one pixel beyond its right and bottom
        // edges. Shrinking by one keeps the whole border inside the pixmap, and the next rect puts
        // a faint highlight ring just inside it.
        p.drawRect(all.adjusted(0, 0, -1, -1));
        p.setPen(QColor(255, 255, 255, 70));
        p.drawRect(all.adjusted(1, 1, -2, -2));
    });
}

StatePictures closeButton()
{
    auto glyph = [](QPainter &p) {
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        // The cross spans 5 to 11 on each axis, centred in the 16-unit button.
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    };
    const QColor red(0xd9, 0x3a, 0x2f);
    return {titleButton(0, red, glyph), titleButton(1, red, glyph), titleButton(2, red, glyph)};
}

StatePictures minimiseButton()
{
    auto glyph = [](QPainter &p) {
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.5, 10.5), QPointF(11.5, 10.5));
    };
    const QColor blue(0x3f, 0x8f, 0xe8);
    return {titleButton(0, blue, glyph), titleButton(1, blue, glyph), titleButton(2, blue, glyph)};
}

// Drawn on a 32-unit grid and scaled by size / 32. At size 48 the factor is 1.5, so the 29-unit
// plate becomes 43.5 pixels.
QPixmap programIcon(int size)
{
    return paint(QSize(size, size), [&](QPainter &p) {
        p.scale(size / 32.0, size / 32.0);
        const QRectF plate(1.5, 1.5, 29, 29);
        p.setPen(QPen(QColor(0x0f, 0x2a, 0x55), 1));
        p.setBrush(vertical(plate, QColor(0xff, 0xc1, 0x4d), QColor(0xe8, 0x7a, 0x12)));
        p.drawRoundedRect(plate, 7, 7);
        // An open book with a "V" page mark.
        QPainterPath left;
        left.moveTo(16, 10);
        left.cubicTo(12, 7.5, 8, 7.5, 5, 9);
        left.lineTo(5, 24);
        left.cubicTo(8, 22.5, 12, 22.5, 16, 25);
        left.closeSubpath();
        QPainterPath right;
        right.moveTo(16, 10);
        right.cubicTo(20, 7.5, 24, 7.5, 27, 9);
        right.lineTo(27, 24);
        right.cubicTo(24, 22.5, 20, 22.5, 16, 25);
        right.closeSubpath();
        p.setPen(QPen(QColor(0x8a, 0x4a, 0x08), 0.8));
        p.setBrush(QColor(0xff, 0xfb, 0xf2));
        p.drawPath(left);
        p.drawPath(right);
        p.setPen(QPen(Blue, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath v;
        v.moveTo(8.5, 12);
        v.lineTo(12, 20);
        v.lineTo(15, 12.5);
        p.drawPath(v);
        p.setPen(QPen(QColor(0xb8, 0xc4, 0xd6), 1));
        // Draws three lines, at y = 13, 16 and 19, each rising half a unit to the right.
        for (qreal y = 13; y < 21; y += 3)
            p.drawLine(QPointF(18.5, y), QPointF(24.5, y - 0.5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 70));
        // The translucent highlight is drawn last, so it glazes the plate and the book together.
        p.drawRoundedRect(QRectF(3, 2.5, 26, 10), 6, 5);
    });
}

QPixmap menuGlyph(int size)
{
    return paint(QSize(size, size), [&](QPainter &p) {
        // Drawn on a 16-unit grid. Four squares of 5.2 at a 6.5 pitch, then the bottom-right one
        // is painted over in near-white, leaving three orange and one light.
        p.scale(size / 16.0, size / 16.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf2, 0xa6, 0x2c));
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 2; ++col)
                p.drawRoundedRect(QRectF(2 + col * 6.5, 2 + row * 6.5, 5.2, 5.2), 1.2, 1.2);
        }
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawRoundedRect(QRectF(8.5, 8.5, 5.2, 5.2), 1.2, 1.2);
    });
}

QList<QPixmap> sideMenuIcons()
{
    // The append order is the index contract with the side menu, so inserting an icon shifts every
    // later index.
    QList<QPixmap> icons;
    // 0 new project
    icons << icon([](QPainter &p) {
        pageShape(p, QRectF(5.5, 3.5, 18, 24));
        badge(p, QPointF(23, 23), 7, QColor(0x2e, 0xa0, 0x43));
        plusMark(p, QPointF(23, 23), 3.6);
    });
    // 1 open project
    icons << icon([](QPainter &p) {
        QPainterPath back;
        back.moveTo(3, 8);
        back.lineTo(11, 8);
        back.lineTo(13.5, 10.5);
        back.lineTo(26, 10.5);
        back.lineTo(26, 26);
        back.lineTo(3, 26);
        back.closeSubpath();
        p.setPen(QPen(QColor(0xa8, 0x6d, 0x0a), 1));
        p.setBrush(
            vertical(QRectF(3, 8, 23, 18), QColor(0xf6, 0xc4, 0x51), QColor(0xdc, 0x97, 0x1c)));
        // The folder's back with its tab is drawn first, then the page, then the front flap. The
        // flap covers the page's lower part, so the page appears to sit inside the folder.
        p.drawPath(back);
        pageShape(p, QRectF(8, 5, 15, 14));
        QPainterPath front;
        front.moveTo(6.5, 14.5);
        front.lineTo(30, 14.5);
        front.lineTo(26, 26);
        front.lineTo(3, 26);
        front.closeSubpath();
        p.setPen(QPen(QColor(0xa8, 0x6d, 0x0a), 1));
        p.setBrush(
            vertical(QRectF(3, 14, 27, 12), QColor(0xff, 0xe0, 0x8a), QColor(0xf2, 0xb4, 0x30)));
        p.drawPath(front);
    });
    // 2 save project
    icons << icon([](QPainter &p) { floppy(p, QRectF(4.5, 4.5, 23, 23)); });
    // 3 edit
    icons << icon([](QPainter &p) {
        pageShape(p, QRectF(4.5, 3.5, 19, 25));
        pencil(p, QPointF(12, 24), 21, -52);
    });
    // 4 preview
    icons << icon([](QPainter &p) {
        const QRectF screen(2.5, 4.5, 27, 19);
        p.setPen(QPen(QColor(0x34, 0x3d, 0x4a), 1.2));
        p.setBrush(vertical(screen, QColor(0x5a, 0x66, 0x75), QColor(0x2b, 0x32, 0x3c)));
        p.drawRoundedRect(screen, 2.5, 2.5);
        const QRectF glass = screen.adjusted(2.5, 2.5, -2.5, -2.5);
        p.setPen(Qt::NoPen);
        p.setBrush(vertical(glass, QColor(0x7e, 0xc3, 0xff), QColor(0x25, 0x73, 0xd1)));
        p.drawRect(glass);
        QPainterPath play;
        play.moveTo(13, 9);
        play.lineTo(21, 14);
        play.lineTo(13, 19);
        play.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(play);
        p.setBrush(QColor(0x4a, 0x53, 0x60));
        p.drawRect(QRectF(13, 23.5, 6, 3));
        p.drawRoundedRect(QRectF(8, 26.5, 16, 2.5), 1, 1);
    });
    // 5 play video
    icons << icon([](QPainter &p) {
        const QRectF film(3.5, 6.5, 25, 19);
        p.setPen(QPen(QColor(0x1f, 0x1f, 0x24), 1));
        p.setBrush(QColor(0x2e, 0x30, 0x38));
        p.drawRoundedRect(film, 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe6, 0xe9, 0xef));
        for (int i = 0; i < 6; ++i) {
            // Six sprocket holes run along the top and bottom edges, 4 units apart.
            p.drawRect(QRectF(5.5 + i * 4, 8, 2, 2));
            p.drawRect(QRectF(5.5 + i * 4, 22, 2, 2));
        }
        const QRectF frame(6, 11.5, 20, 9);
        p.setBrush(vertical(frame, QColor(0xff, 0x8a, 0x65), QColor(0xc6, 0x28, 0x28)));
        p.drawRect(frame);
        QPainterPath play;
        play.moveTo(14, 13);
        play.lineTo(19.5, 16);
        play.lineTo(14, 19);
        play.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(play);
    });
    // 6 play music
    icons << icon([](QPainter &p) {
        badge(p, QPointF(16, 16), 13, QColor(0x8e, 0x44, 0xad));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(11.5, 21), 3.2, 2.5);
        p.drawEllipse(QPointF(20.5, 19), 3.2, 2.5);
        p.setPen(QPen(Qt::white, 1.8));
        p.drawLine(QPointF(14.3, 21), QPointF(14.3, 9.5));
        p.drawLine(QPointF(23.3, 19), QPointF(23.3, 7.5));
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(QPointF(14.3, 10), QPointF(23.3, 8));
    });
    // 7 play animation
    icons << icon([](QPainter &p) {
        const QRectF plate(3.5, 3.5, 25, 25);
        p.setPen(QPen(QColor(0x8c, 0x13, 0x13), 1));
        p.setBrush(vertical(plate, QColor(0xf0, 0x4b, 0x3a), QColor(0xb7, 0x1c, 0x1c)));
        p.drawRoundedRect(plate, 5, 5);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(22);
        font.setBold(true);
        font.setItalic(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(plate.adjusted(0, -1, 0, 0), Qt::AlignCenter, QStringLiteral("f"));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 50));
        p.drawRoundedRect(QRectF(5, 5, 22, 9), 4, 4);
    });
    // 8 default background
    icons << icon([](QPainter &p) {
        const QRectF frame(2.5, 5.5, 27, 21);
        p.setPen(QPen(QColor(0x5b, 0x6b, 0x80), 1.2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(frame, 2, 2);
        const QRectF view = frame.adjusted(2.5, 2.5, -2.5, -2.5);
        p.setPen(Qt::NoPen);
        p.setBrush(vertical(view, QColor(0x7c, 0xc4, 0xff), QColor(0xd4, 0xee, 0xff)));
        p.drawRect(view);
        p.setBrush(QColor(0xff, 0xc9, 0x3c));
        p.drawEllipse(QPointF(21.5, 12.5), 2.6, 2.6);
        QPainterPath hills;
        hills.moveTo(view.left(), view.bottom());
        hills.lineTo(view.left(), 19);
        hills.lineTo(11, 13);
        hills.lineTo(16, 18);
        hills.lineTo(19.5, 15.5);
        hills.lineTo(view.right(), 21);
        hills.lineTo(view.right(), view.bottom());
        hills.closeSubpath();
        p.setBrush(vertical(view, QColor(0x4c, 0xb0, 0x50), QColor(0x1b, 0x6e, 0x2a)));
        p.drawPath(hills);
    });
    // 9 system options
    icons << icon([](QPainter &p) {
        // The smaller gear is drawn second, so it overlaps the larger one.
        gear(p, QPointF(13, 13), 10.5, 7.5, 8, QColor(0x60, 0x7d, 0x9c));
        gear(p, QPointF(23, 23), 7, 5, 6, QColor(0xe0, 0x8e, 0x1b));
    });
    // 10 package
    icons << icon([](QPainter &p) {
        QPainterPath top;
        top.moveTo(16, 3.5);
        top.lineTo(28.5, 9);
        top.lineTo(16, 14.5);
        top.lineTo(3.5, 9);
        top.closeSubpath();
        QPainterPath left;
        left.moveTo(3.5, 9);
        left.lineTo(16, 14.5);
        left.lineTo(16, 28.5);
        left.lineTo(3.5, 23);
        left.closeSubpath();
        QPainterPath right;
        right.moveTo(28.5, 9);
        right.lineTo(16, 14.5);
        right.lineTo(16, 28.5);
        right.lineTo(28.5, 23);
        right.closeSubpath();
        p.setPen(QPen(QColor(0x7a, 0x4e, 0x1c), 1));
        p.setBrush(QColor(0xf1, 0xc2, 0x7d));
        p.drawPath(top);
        p.setBrush(QColor(0xd9, 0x9b, 0x4c));
        p.drawPath(left);
        p.setBrush(QColor(0xbd, 0x7f, 0x35));
        p.drawPath(right);
        p.setPen(QPen(QColor(0x2a, 0x5c, 0xaa), 2.4));
        // The strap joins the midpoints of box edges. (9.75, 6.25) is halfway along the top-left
        // edge from (3.5, 9) to (16, 3.5), (22.25, 11.75) is halfway along the front-right top
        // edge, and the drop ends at the midpoint of the bottom-right edge.
        p.drawLine(QPointF(9.75, 6.25), QPointF(22.25, 11.75));
        p.drawLine(QPointF(22.25, 11.75), QPointF(22.25, 25.75));
    });
    // 11 help
    icons << icon(
        [](QPainter &p) { circleLetter(p, QColor(0x1e, 0x88, 0xe5), QStringLiteral("?")); });
    // 12 about
    icons << icon(
        [](QPainter &p) { circleLetter(p, QColor(0x00, 0x97, 0xa7), QStringLiteral("i")); });
    // 13 save as
    icons << icon([](QPainter &p) {
        floppy(p, QRectF(3.5, 3.5, 21, 21));
        pencil(p, QPointF(15, 28), 17, -45);
    });
    // 14 close project
    icons << icon([](QPainter &p) {
        pageShape(p, QRectF(5.5, 3.5, 18, 24));
        badge(p, QPointF(23, 23), 7, QColor(0xd3, 0x2f, 0x2f));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        // The cross arms reach 2.8 units either side of the badge centre (23, 23).
        p.drawLine(QPointF(20.2, 20.2), QPointF(25.8, 25.8));
        p.drawLine(QPointF(25.8, 20.2), QPointF(20.2, 25.8));
    });
    // 15 stop music
    icons << icon([](QPainter &p) {
        badge(p, QPointF(16, 16), 13, QColor(0xc6, 0x28, 0x28));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The stop square is 11 units wide, centred at (16, 16).
        p.drawRoundedRect(QRectF(10.5, 10.5, 11, 11), 1.5, 1.5);
    });
    return icons;
}

} // namespace velunar::editor::skin
