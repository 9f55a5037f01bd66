/*
 * Makes a window run a step once, right after its first paint. The filter waits for the first
 * Paint event and then detaches itself. It queues the step on a zero-time timer so the step runs
 * after the paint has been handled. reportAndQuit uses this to print the window size and end the
 * event loop.
 */
#include "shell/firstpaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace velunar::editor {

FirstPaint::FirstPaint(QWidget &window, std::function<void()> then)
    : QObject(&window), m_window(window), m_then(std::move(then))
{
    window.installEventFilter(this);
}

bool FirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::Paint && !m_painted) {
        // Flag and filter removal together make the step one-shot, even if another paint arrives
        // before the timer fires.
        m_painted = true;
        m_window.removeEventFilter(this);
        // After this paint has run and reached the screen.
        QTimer::singleShot(0, this, [this] {
            if (m_then)
                m_then();
        });
    }
    return QObject::eventFilter(watched, event);
}

void FirstPaint::reportAndQuit(QWidget &window)
{
    // The window becomes the object's parent, so the window deletes it.
    new FirstPaint(window, [&window] {
        std::printf("painted %dx%d\n", window.width(), window.height());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}

} // namespace velunar::editor
