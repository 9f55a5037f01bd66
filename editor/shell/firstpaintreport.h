#pragma once

#include <QObject>

class QWidget;

namespace velunar::editor {

// Start-up timing: once the watched window has painted for the first time, writes
// "painted WIDTHxHEIGHT" on standard output and ends the event loop. A timing harness reads the
// line, so the time from the process start to the first paint is measured from outside, with
// nothing the program itself might leave out.
class FirstPaintReport : public QObject {
    Q_OBJECT
public:
    explicit FirstPaintReport(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_window;
    bool m_reported = false;
};

} // namespace velunar::editor
