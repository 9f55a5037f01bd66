#pragma once

#include "ui/clock.h"

#include <QElapsedTimer>

namespace velunar::ui {

// Monotonic milliseconds since the clock was made.
class SystemClock : public Clock {
public:
    SystemClock() { m_timer.start(); }
    qint64 nowMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

} // namespace velunar::ui
