#pragma once

#include <QRect>

class QPainter;
class QPalette;

namespace velunar::widgets {

// The border styles of picture and video boxes: 0 none, 1 sunken, 2 raised, 3 thin sunken,
// 4 frame, 5 single line. Any other number draws no border.
int borderWidth(int style);
void drawBorder(QPainter &painter, const QRect &rect, int style, const QPalette &palette);

} // namespace velunar::widgets
