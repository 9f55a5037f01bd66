#include "unpackprogress.h"

#include "text/textvalues.h"
#include "ui/systemclock.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace velunar::player {

namespace {

const ui::Clock &systemClock()
{
    static const ui::SystemClock clock;
    return clock;
}

} // namespace

UnpackProgress::UnpackProgress(const QString &relativePath, const ui::Clock *clock)
    : m_name(text::fileNameOfPath(relativePath)), m_clock(clock ? clock : &systemClock()),
      m_started(m_clock->nowMs())
{
}

UnpackProgress::~UnpackProgress() = default;

void UnpackProgress::update(quint64 done, quint64 total)
{
    if (!m_window) {
        if (done >= total || m_clock->nowMs() - m_started < limits::unpackProgressAfterMs)
            return;
        // Over the window the reader looks at; a dialog without a close button, which only the
        // end of the wait takes away.
        m_window =
            std::make_unique<QWidget>(QApplication::activeWindow(),
                                      Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        m_window->setObjectName(QStringLiteral("资源准备窗口"));
        m_window->setWindowTitle(QStringLiteral("请稍候"));
        m_window->setWindowModality(Qt::ApplicationModal);
        auto *layout = new QVBoxLayout(m_window.get());
        auto *label = new QLabel(QStringLiteral("正在准备资源文件“%1”...").arg(m_name));
        label->setObjectName(QStringLiteral("资源准备标签"));
        layout->addWidget(label);
        m_bar = new QProgressBar;
        m_bar->setObjectName(QStringLiteral("资源准备进度条"));
        m_bar->setRange(0, 1000);
        m_bar->setMinimumWidth(320);
        layout->addWidget(m_bar);
        // Centred over the player, also where no window manager places it.
        m_window->adjustSize();
        const QWidget *over = m_window->parentWidget();
        const QRect area = over ? over->frameGeometry() : m_window->screen()->availableGeometry();
        m_window->move(area.center() - m_window->rect().center());
        m_window->show();
    }
    m_bar->setValue(total > 0 ? int(qMin<quint64>(done, total) * 1000 / total) : 1000);
    // Paints the window and the page behind it; the reader's clicks and keys wait.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace velunar::player
