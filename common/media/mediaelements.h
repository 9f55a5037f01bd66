#pragma once

#include <QStringList>

namespace velunar::media {

// The GStreamer elements Qt Multimedia's GStreamer backend builds every player from. Qt does not
// check for them: a player made while one is missing (no gstreamer1.0-plugins-base, say) crashes
// the program the first time it loads a file. So they are looked up before any player is made.
class MediaElements {
public:
    // The names of the elements GStreamer cannot make here (empty when playback can start).
    // Starts GStreamer on first use; the answer is kept for the life of the process.
    static QStringList missing();
    // The elements looked for.
    static const QStringList &required();
    // The message shown once when media cannot play for want of them.
    static QString unavailableMessage(const QStringList &missing);
};

} // namespace velunar::media
