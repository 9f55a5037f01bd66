#include "media/videosurface.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace velunar::media {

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

} // namespace velunar::media
