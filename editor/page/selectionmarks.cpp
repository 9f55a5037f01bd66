/*
 * Paints dashed frames around selected components and solid guide lines on a mouse-transparent
 * layer sized to the parent surface. Each setter stores its state and calls showIfNeeded, which
 * raises and shows the layer only while there is something to draw and hides it otherwise. The
 * event filter follows the parent's resizes so the guides span the whole page.
 */
#include "page/selectionmarks.h"

#include <QEvent>
#include <QPainter>

namespace velunar::editor {

namespace {

// The navy of the focus handles, and a guide colour that stands out on most pictures.
const QColor frameColour(0, 0, 128);
const QColor guideColour(255, 0, 255);

} // namespace

SelectionMarks::SelectionMarks(QWidget *surface) : QWidget(surface)
{
    setObjectName(QStringLiteral("选择标记"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(surface->rect());
    surface->installEventFilter(this);
    hide();
}

void SelectionMarks::setFrames(const QList<QRect> &frames)
{
    // An unchanged list returns early unless it is non-empty and the layer is hidden, in which
    // case it runs again so the frames get shown.
    if (frames == m_frames && (frames.isEmpty() || isVisible()))
        return;
    m_frames = frames;
    showIfNeeded();
}

void SelectionMarks::setGuides(std::optional<int> x, std::optional<int> y)
{
    if (x == m_guideX && y == m_guideY)
        return;
    m_guideX = x;
    m_guideY = y;
    showIfNeeded();
}

void SelectionMarks::showIfNeeded()
{
    // The guides count by presence, not value, so a guide at coordinate 0 still keeps the layer
    // shown.
    const bool needed = !m_frames.isEmpty() || m_guideX || m_guideY;
    if (needed) {
        // Over the components, which come and go beneath it.
        raise();
        show();
        update();
    } else {
        hide();
    }
}

void SelectionMarks::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(frameColour, 1, Qt::DashLine));
    for (const QRect &frame : std::as_const(m_frames))
        painter.drawRect(frame.adjusted(-2, -2, 1, 1));
    painter.setPen(QPen(guideColour, 1, Qt::SolidLine));
    if (m_guideX)
        painter.drawLine(*m_guideX, 0, *m_guideX, height());
    if (m_guideY)
        painter.drawLine(0, *m_guideY, width(), *m_guideY);
}

bool SelectionMarks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace velunar::editor
