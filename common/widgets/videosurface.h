#pragma once

#include <QImage>
#include <QWidget>

class QVideoFrame;
class QVideoSink;

namespace velunar::media {
class MciInterpreter;
class VideoWindow;
} // namespace velunar::media

namespace velunar::widgets {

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

    // A hidden surface inside parent, as the media interpreter's video window; nullptr when
    // parent is not a widget.
    static media::VideoWindow *makeWindow(QObject *parent);
    // Makes the interpreter draw its videos into surfaces. Every program that shows videos
    // calls it once at start-up.
    static void install(media::MciInterpreter &interpreter);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showFrame(const QVideoFrame &frame);

    QVideoSink *m_sink;
    QImage m_picture;
};

} // namespace velunar::widgets
