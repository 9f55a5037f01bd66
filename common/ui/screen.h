#pragma once

#include <QSize>

namespace velunar::ui {

// The display: its size, and changing the display mode (XRandR where the display offers the
// mode; otherwise the mode stays and the call returns false).
class Screen {
public:
    virtual ~Screen() = default;
    virtual QSize size() const = 0;
    virtual bool changeMode(const QSize &size) = 0;
};

} // namespace velunar::ui
