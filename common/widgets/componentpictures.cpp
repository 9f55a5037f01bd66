/*
 * Paints the two built-in component pictures with antialiasing onto transparent, premultiplied
 * ARGB images of a fixed pixel size and returns them by value.
 */
#include "widgets/componentpictures.h"

#include <QPainter>
#include <QPainterPath>

namespace velunar::widgets {

QImage videoPlaceholderPicture()
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A strip of film with a play mark.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 48));
    p.drawRoundedRect(QRectF(3, 7, 42, 34), 4, 4);
    p.setBrush(QColor(230, 230, 235));
    // Five sprocket holes along the top and bottom edges, 8 pixels apart: x = 7, 15, 23, 31, 39,
    // the last ending at 43, inside the strip's right edge at 45.
    for (int i = 0; i < 5; ++i) {
        p.drawRect(QRectF(7 + i * 8, 9, 4, 3));
        p.drawRect(QRectF(7 + i * 8, 36, 4, 3));
    }
    p.setBrush(QColor(90, 150, 220));
    // The blue picture area fills the band between the hole rows, y 14 to 34, and the white play
    // triangle is drawn over it.
    p.drawRect(QRectF(6, 14, 36, 20));
    p.setBrush(Qt::white);
    QPainterPath play;
    play.moveTo(20, 18);
    play.lineTo(31, 24);
    play.lineTo(20, 30);
    play.closeSubpath();
    p.drawPath(play);
    return image;
}

QImage musicButtonPicture()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The light centre sits up and left of the plate's middle (16,16), so the plate looks lit from
    // the upper left.
    QRadialGradient plate(QPointF(12, 10), 20);
    plate.setColorAt(0, QColor(255, 214, 120));
    plate.setColorAt(1, QColor(214, 120, 20));
    p.setPen(QPen(QColor(150, 80, 10), 1));
    p.setBrush(plate);
    p.drawEllipse(QRectF(1, 1, 30, 30));
    // Two quavers joined by a beam.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(8, 19, 6, 5));
    p.drawEllipse(QRectF(18, 17, 6, 5));
    // Stems rise from the right edge of each note head; the beam joins their tops and slopes up
    // from y 9 to y 7, as the second head sits higher.
    p.drawRect(QRectF(12.5, 9, 1.6, 12));
    p.drawRect(QRectF(22.5, 7, 1.6, 12));
    QPainterPath beam;
    beam.moveTo(12.5, 9);
    beam.lineTo(24.1, 7);
    beam.lineTo(24.1, 10);
    beam.lineTo(12.5, 12);
    beam.closeSubpath();
    p.drawPath(beam);
    return image;
}

} // namespace velunar::widgets
