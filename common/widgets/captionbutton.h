#pragma once

#include <QAbstractButton>
#include <QColor>

namespace velunar::widgets {

// A flat text button for a skinned caption area: only its text shows until the mouse is over it
// (a soft glass plate) or it is pressed or held down (a darker plate). The text's "&" marks the
// mnemonic, so Alt with that letter clicks the button.
class CaptionButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CaptionButton(const QString &text = QString(), QWidget *parent = nullptr);

    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }
    // Keeps the pressed look while the button's menu is dropped down.
    void setHeld(bool held);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_textColor = Qt::white;
    bool m_hovered = false;
    bool m_held = false;
};

} // namespace velunar::widgets
