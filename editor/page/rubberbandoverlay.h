#pragma once

#include <QRect>
#include <QWidget>

namespace velunar::editor {

// The rubber band of the page surface: a dotted light outline drawn on a transparent layer over
// the surface and its components. The outline is drawn in exclusive-or mode where the window
// system allows it, so it stands out on light and dark pictures alike. Nothing is drawn on the
// surface itself, so the band leaves no trace when it goes.
class RubberBandOverlay : public QWidget {
    Q_OBJECT
public:
    // Covers surface (and follows its size); the mouse passes through to what lies beneath.
    explicit RubberBandOverlay(QWidget *surface);

    // Shows the outline from one corner to the opposite one (either order).
    void showBand(const QPoint &corner, const QPoint &oppositeCorner);
    void hideBand();
    // The outline shown, empty when none.
    QRect band() const { return m_band; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect m_band;
};

} // namespace velunar::editor
