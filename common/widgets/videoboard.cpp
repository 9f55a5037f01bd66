/*
 * Paints a video box in layers: the background fill, then an optional placeholder picture that is
 * scaled, centred inside the border and clipped to it, then the border on top. A left press
 * followed by a left release inside the board emits clicked.
 */
#include "widgets/videoboard.h"

#include "widgets/borderstyle.h"
#include "widgets/componentpictures.h"

#include <QMouseEvent>
#include <QPainter>

namespace velunar::widgets {

VideoBoard::VideoBoard(QWidget *parent) : QWidget(parent) {}

void VideoBoard::setBorderStyle(int style)
{
    m_borderStyle = style;
    update();
}

void VideoBoard::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void VideoBoard::setPlaceholderShown(bool shown)
{
    m_placeholderShown = shown;
    update();
}

void VideoBoard::setPictureScale(qreal scale)
{
    // A zero or negative scale falls back to 1.
    m_pictureScale = scale > 0 ? scale : 1;
    update();
}

void VideoBoard::copyLookFrom(const VideoBoard &other)
{
    setFont(other.font());
    setPalette(other.palette());
    setCursor(other.cursor());
    m_borderStyle = other.m_borderStyle;
    m_background = other.m_background;
    m_placeholderShown = other.m_placeholderShown;
    m_pictureScale = other.m_pictureScale;
    update();
}

void VideoBoard::mousePressEvent(QMouseEvent *event)
{
    // Any other button clears the flag, so only a left press can start a click.
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void VideoBoard::mouseReleaseEvent(QMouseEvent *event)
{
    // A press and release of the left button inside the board, as a button counts a click.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}

void VideoBoard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (m_placeholderShown) {
        // The placeholder is built once, on the first paint, and shared by every board.
        static const QImage placeholder = videoPlaceholderPicture();
        const int border = borderWidth(m_borderStyle);
        const QRect inner = rect().adjusted(border, border, -border, -border);
        // Say the picture is 100 by 80 at scale 1.5: it becomes 150 by 120, keeps its centre on
        // the inner centre, and anything beyond the inner rectangle is clipped so it never covers
        // the border.
        QRect target(QPoint(0, 0), (QSizeF(placeholder.size()) * m_pictureScale).toSize());
        target.moveCenter(inner.center());
        painter.save();
        painter.setClipRect(inner);
        if (m_pictureScale != 1)
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, placeholder);
        painter.restore();
    }
    drawBorder(painter, rect(), m_borderStyle, palette());
}

} // namespace velunar::widgets
