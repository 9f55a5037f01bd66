#pragma once

#include <QtGlobal>

namespace velunar::ui {

// Monotonic milliseconds (the page-turn guard, timers that compare ticks). Tests use a manual
// clock so they never sleep to let time pass.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
};

} // namespace velunar::ui
