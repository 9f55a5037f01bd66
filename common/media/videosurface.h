#pragma once

#include <QImage>
#include <QWidget>

class QVideoFrame;
class QVideoSink;

namespace velunar::media {

// The child window a video is drawn in. It paints the latest picture scaled to its whole area
// on the CPU, so it needs no native window or GPU and works the same on a desktop, under a
// virtual X server and on the offscreen platform. Black until the first picture arrives.
class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget *parent);
    ~VideoSurface() override;

    // The sink to hand to the media player.
    QVideoSink *videoSink() const { return m_sink; }
    // The last picture shown (null before the first).
    QImage picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showFrame(const QVideoFrame &frame);

    QVideoSink *m_sink;
    QImage m_picture;
};

} // namespace velunar::media
