#pragma once

#include <QObject>
#include <QRect>

#include <functional>

class QVideoSink;

namespace velunar::media {

// The window a video is drawn in, a child of the window an "open" command names as its parent.
// The interpreter places, shows and removes it; the layer that owns windows makes it (see
// MciInterpreter::setVideoWindowMaker), so the media code needs no widgets. The object goes with
// its window, also when the parent window is destroyed first.
class VideoWindow : public QObject {
public:
    using QObject::QObject;

    // The sink the media player draws into; it lives as long as the window.
    virtual QVideoSink *videoSink() const = 0;
    virtual QRect geometry() const = 0;
    virtual void setGeometry(const QRect &rect) = 0;
    // Shows the window on top of its siblings, or hides it.
    virtual void setShown(bool shown) = 0;
    // Removes the window at once, and this object with it.
    virtual void remove() = 0;
};

// Makes a hidden video window inside parent; nullptr when parent cannot hold one.
using VideoWindowMaker = std::function<VideoWindow *(QObject *parent)>;

} // namespace velunar::media
