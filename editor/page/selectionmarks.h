#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

#include <optional>

namespace velunar::editor {

// A transparent layer over the page surface that marks what the focus handles do not: a frame
// around every selected component after the first (the first has the handles), and the guide
// lines of an edge that snapped while dragging or resizing. The mouse passes through it.
class SelectionMarks : public QWidget {
    Q_OBJECT
public:
    explicit SelectionMarks(QWidget *surface);

    void setFrames(const QList<QRect> &frames);
    QList<QRect> frames() const { return m_frames; }
    // A vertical line at x and a horizontal one at y across the page; nullopt for none.
    void setGuides(std::optional<int> x, std::optional<int> y);
    std::optional<int> guideX() const { return m_guideX; }
    std::optional<int> guideY() const { return m_guideY; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showIfNeeded();

    QList<QRect> m_frames;
    std::optional<int> m_guideX;
    std::optional<int> m_guideY;
};

} // namespace velunar::editor
