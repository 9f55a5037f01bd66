#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace velunar::widgets {

// A button drawn from pictures: one for the normal state and, optionally, one each for the mouse
// hovering over it and for it being pressed. Without state pictures it is a plain picture.
class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PictureButton(QWidget *parent = nullptr);

    void setPictures(const QPixmap &normal, const QPixmap &hover = QPixmap(),
                     const QPixmap &pressed = QPixmap());
    QPixmap normalPicture() const { return m_normal; }
    QPixmap hoverPicture() const { return m_hover; }
    QPixmap pressedPicture() const { return m_pressed; }
    // The picture drawn in the current state.
    QPixmap currentPicture() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_pressed;
    bool m_hovered = false;
};

} // namespace velunar::widgets
