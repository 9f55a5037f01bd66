#pragma once

#include <QString>

#include <memory>

class QLabel;
class QProgressBar;
class QWidget;

namespace velunar::ui {
class Clock;
}

namespace velunar::player {

namespace limits {
// A wait for a resource shorter than this shows nothing; a longer one shows its progress.
inline constexpr qint64 unpackProgressAfterMs = 300;
} // namespace limits

// What the reader sees while a page waits for a resource that is still being unpacked from the
// courseware: after a moment, a small window with the file's name and a progress bar. It takes
// no input and blocks the other windows, so nothing else starts while the page waits, but the
// windows keep painting. Made per wait; the window goes with the object.
class UnpackProgress {
public:
    // `clock` may be null (the system's monotonic clock); it must outlive the object.
    UnpackProgress(const QString &relativePath, const ui::Clock *clock = nullptr);
    ~UnpackProgress();
    UnpackProgress(const UnpackProgress &) = delete;
    UnpackProgress &operator=(const UnpackProgress &) = delete;

    // The resource's bytes there so far and its size; shows the window once the wait is long
    // enough and lets the windows paint.
    void update(quint64 done, quint64 total);

    // The window, once shown (tests look at it).
    QWidget *window() const { return m_window.get(); }

private:
    QString m_name;
    const ui::Clock *m_clock;
    qint64 m_started = 0;
    std::unique_ptr<QWidget> m_window;
    QProgressBar *m_bar = nullptr;
};

} // namespace velunar::player
