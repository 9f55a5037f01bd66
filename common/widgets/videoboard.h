#pragma once

#include <QImage>
#include <QWidget>

namespace velunar::widgets {

// The video box of a page: a drawing board with a border (0…5) and a background colour. A box
// with a video file shows the placeholder picture; the video itself is not opened until it is
// played, in a child window of the board. A click on the board, or on the video playing in
// it, reports clicked().
class VideoBoard : public QWidget {
    Q_OBJECT
public:
    explicit VideoBoard(QWidget *parent = nullptr);

    void setBorderStyle(int style);
    int borderStyle() const { return m_borderStyle; }
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_background; }
    void setPlaceholderShown(bool shown);
    bool placeholderShown() const { return m_placeholderShown; }
    // The placeholder is drawn this many times its own size (the page shown enlarged or
    // reduced). 1 by default.
    void setPictureScale(qreal scale);
    qreal pictureScale() const { return m_pictureScale; }

    void copyLookFrom(const VideoBoard &other);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_borderStyle = 0;
    QColor m_background = Qt::black;
    bool m_placeholderShown = false;
    qreal m_pictureScale = 1;
    bool m_pressed = false;
};

} // namespace velunar::widgets
