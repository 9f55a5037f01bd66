/*
 * Paints a flat caption-area text button that shows only its text until hovered or pressed. The
 * hover flag, set by the enter and leave events, and the held flag, set by the owner, both trigger
 * a repaint, and paintEvent then draws a translucent rounded plate under shadowed, centred text.
 */
#include "widgets/captionbutton.h"

#include <QPainter>
#include <QPainterPath>

namespace velunar::widgets {

CaptionButton::CaptionButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setAttribute(Qt::WA_Hover);
    // No focus, so clicking the button leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void CaptionButton::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void CaptionButton::setHeld(bool held)
{
    m_held = held;
    update();
}

QSize CaptionButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Text width plus 6 pixels on each side and 2 above and below; the width is measured on text()
    // with any '&' still in it.
    return QSize(metrics.horizontalAdvance(text()) + 12, metrics.height() + 4);
}

void CaptionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the antialiased one-pixel outline falls on whole pixels inside the
    // widget.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Held keeps the pressed look while the mouse button is up.
    const bool pressed = isDown() || m_held;
    if (pressed || m_hovered) {
        QLinearGradient fill(plate.topLeft(), plate.bottomLeft());
        if (pressed) {
            fill.setColorAt(0, QColor(0, 0, 0, 70));
            fill.setColorAt(1, QColor(0, 0, 0, 40));
        } else {
            fill.setColorAt(0, QColor(255, 255, 255, 90));
            fill.setColorAt(1, QColor(255, 255, 255, 40));
        }
        painter.setPen(QPen(QColor(255, 255, 255, pressed ? 90 : 150), 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(plate, 3, 3);
    }
    // Draw the text without the mnemonic marker but with the letter underlined, as menus do.
    QString shown = text();
    int underline = -1;
    // Only the first '&' is handled: for "&Open" it is removed and underline is 0, so 'O' is
    // underlined; a trailing '&' stays in the text.
    const int amp = shown.indexOf(QLatin1Char('&'));
    if (amp >= 0 && amp + 1 < shown.size()) {
        shown.remove(amp, 1);
        underline = amp;
    }
    QRect textRect = rect();
    // Pressed text moves down one pixel to look pushed in.
    if (pressed)
        textRect.translate(0, 1);
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(shown);
    const int x = textRect.left() + (textRect.width() - width) / 2;
    // Centres the glyph box: for a 20-pixel-high rect with ascent 12 and descent 3 the baseline is
    // top + (20 + 12 - 3) / 2 = top + 14.
    const int baseline =
        textRect.top() + (textRect.height() + metrics.ascent() - metrics.descent()) / 2;
    // A faint shadow one pixel down and right, drawn before the text so the text lies over it.
    painter.setPen(QColor(0, 0, 0, 60));
    painter.drawText(QPoint(x + 1, baseline + 1), shown);
    painter.setPen(isEnabled() ? m_textColor : m_textColor.darker(150));
    painter.drawText(QPoint(x, baseline), shown);
    if (underline >= 0) {
        // The underline spans the marked character's advance, two pixels below the baseline.
        const int left = x + metrics.horizontalAdvance(shown.left(underline));
        const int right = left + metrics.horizontalAdvance(shown.at(underline));
        painter.drawLine(left, baseline + 2, right - 1, baseline + 2);
    }
}

void CaptionButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CaptionButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace velunar::widgets
