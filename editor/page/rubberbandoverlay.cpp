/*
 * Draws the selection rubber band on a child widget that covers its parent surface, so a drag
 * across the surface never paints onto the surface or its components. The layer lets the mouse
 * through and keeps its geometry equal to the parent's rect by filtering the parent's resize
 * events. showBand raises and shows it on first use and repaints only thin strips around the old
 * and new outlines.
 */
#include "page/rubberbandoverlay.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPainter>

namespace velunar::editor {

namespace {

const QColor bandColour(0xEC, 0xEC, 0xEC);

} // namespace

RubberBandOverlay::RubberBandOverlay(QWidget *surface) : QWidget(surface)
{
    setObjectName(QStringLiteral("橡皮筋"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(surface->rect());
    surface->installEventFilter(this);
    hide();
}

void RubberBandOverlay::showBand(const QPoint &corner, const QPoint &oppositeCorner)
{
    // normalized gives the same rectangle whichever corner the drag started from.
    const QRect band = QRect(corner, oppositeCorner).normalized();
    const QRect old = m_band;
    m_band = band;
    if (!isVisible()) {
        // Siblings created since the last band stack above this layer, so it is resized and raised
        // each time it reappears.
        setGeometry(parentWidget()->rect());
        raise();
        show();
    }
    // Only the edges change; repaint the old and the new outline.
    update(old.adjusted(-1, -1, 1, 1));
    update(band.adjusted(-1, -1, 1, 1));
}

void RubberBandOverlay::hideBand()
{
    m_band = QRect();
    hide();
}

void RubberBandOverlay::paintEvent(QPaintEvent *)
{
    // A cleared band paints nothing.
    if (m_band.isNull())
        return;
    QPainter painter(this);
    if (painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(bandColour, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // An outline through both corner pixels: a 1-pixel pen draws one pixel beyond the width.
    painter.drawRect(QRect(m_band.topLeft(), m_band.size() - QSize(1, 1)));
}

bool RubberBandOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace velunar::editor
