/*
 * Keeps a lasting image of what is drawn on the page and paints it beneath the child controls.
 * ensureCanvas() keeps that image at the widget's size, and drawStretched() and clearCanvas() draw
 * into it before asking for a repaint.
 */
#include "widgets/pageboard.h"

#include <QPainter>
#include <QResizeEvent>

namespace velunar::widgets {

PageBoard::PageBoard(QWidget *parent) : QWidget(parent)
{
    // paintEvent() fills the whole rectangle itself, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageBoard::ensureCanvas()
{
    // A zero size becomes 1 by 1 so the image is never null; on growth the old drawing stays
    // top-left and the new area takes the background, on shrink it is cropped.
    const QSize wanted = size().expandedTo(QSize(1, 1));
    if (m_canvas.size() == wanted)
        return;
    QImage canvas(wanted, QImage::Format_RGB32);
    canvas.fill(m_background);
    if (!m_canvas.isNull()) {
        QPainter painter(&canvas);
        painter.drawImage(0, 0, m_canvas);
    }
    m_canvas = canvas;
}

void PageBoard::drawStretched(const QImage &picture)
{
    if (picture.isNull())
        return;
    ensureCanvas();
    QPainter painter(&m_canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), m_canvas.size()), picture);
    update();
}

void PageBoard::clearCanvas()
{
    ensureCanvas();
    m_canvas.fill(m_background);
    update();
}

std::optional<QColor> PageBoard::textColorOver(const QRect &area) const
{
    const QImage picture = canvas();
    const QRect inside = area.intersected(picture.rect());
    if (inside.isEmpty())
        return std::nullopt;
    qint64 sum = 0;
    int samples = 0;
    // Every fourth pixel in both directions: an 8 by 8 area gives 4 samples; a mean grey below 128
    // counts as dark and gets white text.
    for (int y = inside.top(); y <= inside.bottom(); y += 4) {
        for (int x = inside.left(); x <= inside.right(); x += 4) {
            sum += qGray(picture.pixel(x, y));
            ++samples;
        }
    }
    return samples && sum / samples < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

QImage PageBoard::canvas() const
{
    // Until resizeEvent() has run, the stored image can lag the widget size; a background-filled
    // copy at the current size is returned then.
    if (m_canvas.size() == size())
        return m_canvas;
    QImage copy(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    copy.fill(m_background);
    QPainter painter(&copy);
    painter.drawImage(0, 0, m_canvas);
    return copy;
}

void PageBoard::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (!m_canvas.isNull())
        painter.drawImage(0, 0, m_canvas);
}

void PageBoard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ensureCanvas();
}

} // namespace velunar::widgets
