#pragma once

class QObject;

namespace velunar::media {

// Window handles for media commands. A command string names its parent window by a number
// ("parent 3"), so every window that hosts a video gets a small positive number that stays the
// same for the window's life. 0 is "no window". Numbers are never reused, so a handle of a
// destroyed window names nothing instead of naming some other window. The windows are held as
// QObjects: the media code never needs to know what kind of window it is.
// User-interface thread only.
class WindowHandles {
public:
    // The window's handle, registering it on first use; 0 for nullptr.
    static int handleOf(QObject *window);
    // The live window for a handle, or nullptr (0, unknown, or destroyed).
    static QObject *windowOf(int handle);
};

} // namespace velunar::media
