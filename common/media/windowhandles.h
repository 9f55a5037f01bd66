#pragma once

class QWidget;

namespace velunar::media {

// Window handles for media commands. A command string names its parent window by a number
// ("parent 3"), so every widget that hosts a video gets a small positive number that stays
// the same for the widget's life. 0 is "no window". Numbers are never reused, so a handle of
// a destroyed widget names nothing instead of naming some other window.
// User-interface thread only.
class WindowHandles {
public:
    // The widget's handle, registering it on first use; 0 for nullptr.
    static int handleOf(QWidget *widget);
    // The live widget for a handle, or nullptr (0, unknown, or destroyed).
    static QWidget *widgetOf(int handle);
};

} // namespace velunar::media
