#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace velunar::widgets {

// The page surface: a drawing board that keeps what is drawn on it (the background picture)
// and holds every component control of the page as a child, so component coordinates are
// relative to its top-left corner.
class PageBoard : public QWidget {
    Q_OBJECT
public:
    explicit PageBoard(QWidget *parent = nullptr);

    // Draws the picture stretched over the whole board. A null picture draws nothing.
    void drawStretched(const QImage &picture);
    // Wipes the board to its plain background colour.
    void clearCanvas();
    // What the board shows beneath its children.
    QImage canvas() const;
    QColor backgroundColor() const { return m_background; }
    // Black or white, whichever stands out against what the board shows in area; nullopt when
    // area lies outside the board.
    std::optional<QColor> textColorOver(const QRect &area) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ensureCanvas();

    QImage m_canvas;
    QColor m_background = Qt::white;
};

} // namespace velunar::widgets
