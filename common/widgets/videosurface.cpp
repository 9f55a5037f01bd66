#include "widgets/videosurface.h"

#include "media/mciinterpreter.h"
#include "media/videowindow.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace velunar::widgets {

namespace {

// The interpreter's view of a surface. A child of the surface, so it goes with it (also when
// the surface goes with its parent window).
class SurfaceWindow : public media::VideoWindow {
public:
    explicit SurfaceWindow(VideoSurface *surface) : media::VideoWindow(surface), m_surface(surface)
    {
    }

    QVideoSink *videoSink() const override { return m_surface->videoSink(); }
    QRect geometry() const override { return m_surface->geometry(); }
    void setGeometry(const QRect &rect) override { m_surface->setGeometry(rect); }
    void setShown(bool shown) override
    {
        m_surface->setVisible(shown);
        if (shown)
            m_surface->raise();
    }
    // Deleting the surface deletes this object as its child; nothing may follow.
    void remove() override { delete m_surface; }

private:
    VideoSurface *m_surface;
};

} // namespace

VideoSurface::VideoSurface(QWidget *parent) : QWidget(parent), m_sink(new QVideoSink(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Frames may be announced from the decoding thread; the context object makes the call
    // queued to this widget's thread then.
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoSurface::showFrame);
}

// The sink is a child and outlives this part of the object: the widget base deletes it, and a
// frame it announces meanwhile must not reach a surface that is no longer one.
VideoSurface::~VideoSurface()
{
    disconnect(m_sink, nullptr, this, nullptr);
}

media::VideoWindow *VideoSurface::makeWindow(QObject *parent)
{
    auto *widget = qobject_cast<QWidget *>(parent);
    if (!widget)
        return nullptr;
    auto *surface = new VideoSurface(widget);
    surface->hide();
    return new SurfaceWindow(surface);
}

void VideoSurface::install(media::MciInterpreter &interpreter)
{
    interpreter.setVideoWindowMaker(&VideoSurface::makeWindow);
}

void VideoSurface::showFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    m_picture = frame.toImage();
    update();
}

void VideoSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_picture);
}

} // namespace velunar::widgets
