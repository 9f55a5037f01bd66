/*
 * Draws one of three pixmaps stretched over the whole button, chosen by the pressed and hover
 * state; enterEvent and leaveEvent keep the hover flag that currentPicture reads.
 */
#include "widgets/picturebutton.h"

#include <QPainter>

namespace velunar::widgets {

PictureButton::PictureButton(QWidget *parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::setPictures(const QPixmap &normal, const QPixmap &hover, const QPixmap &pressed)
{
    m_normal = normal;
    m_hover = hover;
    m_pressed = pressed;
    update();
}

QPixmap PictureButton::currentPicture() const
{
    // Pressed wins over hover, and a missing state picture falls back to the normal one.
    if (isDown() && !m_pressed.isNull())
        return m_pressed;
    if (m_hovered && !m_hover.isNull())
        return m_hover;
    return m_normal;
}

QSize PictureButton::sizeHint() const
{
    if (m_normal.isNull())
        return QSize(16, 16);
    // In logical pixels: a 64×64 pixmap with device pixel ratio 2 hints 32×32.
    return m_normal.deviceIndependentSize().toSize();
}

void PictureButton::paintEvent(QPaintEvent *)
{
    const QPixmap picture = currentPicture();
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), picture);
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    // Repaints so the hover picture appears at once.
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace velunar::widgets
