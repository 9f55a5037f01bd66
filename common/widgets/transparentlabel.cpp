/*
 * Shows plain text with no background fill over whatever lies beneath it. A left-button press
 * becomes leftButtonPressed with the global position and is accepted; presses of other buttons go
 * to QLabel.
 */
#include "widgets/transparentlabel.h"

#include <QMouseEvent>

namespace velunar::widgets {

TransparentLabel::TransparentLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setTextFormat(Qt::PlainText);
}

void TransparentLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        emit leftButtonPressed(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

} // namespace velunar::widgets
