#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace velunar::editor {

// Runs a step once a window has painted for the first time, right after that paint: start-up
// work the first picture does not need waits for it, so the window shows sooner. Owned by the
// window; it lets go of the window's events once the step has run.
class FirstPaint : public QObject {
    Q_OBJECT
public:
    FirstPaint(QWidget &window, std::function<void()> then);

    // Start-up timing (bench_start): writes "painted WIDTHxHEIGHT" on standard output once the
    // window has painted and ends the event loop. The harness reads the line, so the time from
    // the process start to the first paint is measured from outside.
    static void reportAndQuit(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_window;
    std::function<void()> m_then;
    bool m_painted = false;
};

} // namespace velunar::editor
