/*
 * Maps the numbered border styles of picture and video boxes to an edge width in pixels and paints
 * them with Qt's drawing helpers, so borderWidth gives the room that drawBorder paints into for
 * the same style.
 */
#include "widgets/borderstyle.h"

#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>

namespace velunar::widgets {

int borderWidth(int style)
{
    switch (style) {
    case 1:
    case 2:
    case 4:
        return 2;
    case 3:
    case 5:
        return 1;
    default:
        return 0;
    }
}

void drawBorder(QPainter &painter, const QRect &rect, int style, const QPalette &palette)
{
    // Styles 1 and 2 differ only in the sunken flag; style 5 ignores the palette and always draws
    // a black one-pixel line.
    switch (style) {
    case 1:
        qDrawWinPanel(&painter, rect, palette, true);
        break;
    case 2:
        qDrawWinPanel(&painter, rect, palette, false);
        break;
    case 3:
        qDrawShadePanel(&painter, rect, palette, true, 1);
        break;
    case 4:
        qDrawShadeRect(&painter, rect, palette, true, 1, 0);
        break;
    case 5:
        qDrawPlainRect(&painter, rect, Qt::black, 1);
        break;
    default:
        break;
    }
}

} // namespace velunar::widgets
