#include "shell/firstpaintreport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace velunar::editor {

FirstPaintReport::FirstPaintReport(QWidget &window) : QObject(&window), m_window(window)
{
    window.installEventFilter(this);
}

bool FirstPaintReport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::Paint && !m_reported) {
        m_reported = true;
        // After this paint has run: the window's own paint and its children's follow the event.
        QTimer::singleShot(0, this, [this] {
            std::printf("painted %dx%d\n", m_window.width(), m_window.height());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velunar::editor
