/*
 * Draws a blue block arrow with a dark outline into a 20×16 transparent pixmap and returns it as
 * an icon; the backward arrow is the forward one mirrored across the pixmap's width.
 */
#include "widgets/pageturnicon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velunar::widgets {

QIcon pageTurnIcon(bool forward)
{
    QPixmap pixmap(20, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    // Mirrors x for the backward arrow: the tip at 18 lands at 2.
    const auto x = [forward](qreal v) { return forward ? v : 20 - v; };
    arrow.moveTo(x(3), 5);
    arrow.lineTo(x(11), 5);
    arrow.lineTo(x(11), 1);
    arrow.lineTo(x(18), 8);
    arrow.lineTo(x(11), 15);
    arrow.lineTo(x(11), 11);
    arrow.lineTo(x(3), 11);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(20, 60, 120), 1));
    p.setBrush(QColor(60, 130, 210));
    p.drawPath(arrow);
    return QIcon(pixmap);
}

} // namespace velunar::widgets
