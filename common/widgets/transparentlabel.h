#pragma once

#include <QLabel>

namespace velunar::widgets {

// A label that draws only its text over whatever lies beneath it, and reports left-button
// presses (the title text of a frameless window moves the window).
class TransparentLabel : public QLabel {
    Q_OBJECT
public:
    explicit TransparentLabel(const QString &text = QString(), QWidget *parent = nullptr);

signals:
    void leftButtonPressed(const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace velunar::widgets
