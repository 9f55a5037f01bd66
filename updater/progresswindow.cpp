/*
 * Shows download progress in a fixed-size window whose bar and labels are rewritten by refresh on
 * each tick of a timer that watch starts. The download is held through a QPointer, so once it is
 * deleted refresh does nothing. dismiss and closeEvent share m_dismissed, so closeRequested is
 * sent at most once and never after a close made through dismiss.
 */
#include "progresswindow.h"

#include "platform/httpclient.h"
#include "progresstexts.h"
#include "widgets/placecontrol.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace velunar::updater {

using widgets::placeControl;

ProgressWindow::ProgressWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("updrion"));
    setFixedSize(380, 288);

    auto *heading =
        placeControl(new QLabel(QStringLiteral("正在更新！"), this), u"标签1", 108, 8, 158, 40);
    heading->setAlignment(Qt::AlignCenter);
    m_bar = placeControl(new QProgressBar(this), u"进度条1", 15, 56, 344, 22);
    // The bar takes percentOf's whole percent directly; its own text is hidden because the label
    // laid over it shows the number.
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    // A label paints only its text, so the percentage shows over the bar.
    m_percent = placeControl(new QLabel(this), u"透明标签1", 109, 56, 155, 24);
    m_percent->setAlignment(Qt::AlignCenter);
    m_speed = placeControl(new QLabel(this), u"标签2", 8, 96, 288, 24);
    m_downloaded = placeControl(new QLabel(this), u"标签3", 8, 128, 280, 24);
    m_total = placeControl(new QLabel(this), u"标签4", 8, 160, 280, 24);
    // Created stopped; only watch starts it.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("时钟1"));
    connect(m_timer, &QTimer::timeout, this, &ProgressWindow::refresh);
}

void ProgressWindow::watch(platform::HttpDownload *download, int intervalMs)
{
    m_download = download;
    m_timer->start(intervalMs);
}

void ProgressWindow::showTotalSize(qint64 bytes)
{
    m_total->setText(totalSizeText(bytes));
}

void ProgressWindow::showStatus(const QString &text)
{
    m_speed->setText(text);
}

void ProgressWindow::refresh()
{
    if (!m_download)
        return;
    m_speed->setText(speedText(m_download->takeRateCounter()));
    // Example: 512 of 2048 bytes sets the bar to 25, and the percentage label then reads "25%".
    m_bar->setValue(percentOf(m_download->receivedBytes(), m_download->totalBytes()));
    m_downloaded->setText(downloadedText(m_download->receivedBytes()));
    m_percent->setText(QString::number(m_bar->value()) + QLatin1Char('%'));
}

void ProgressWindow::clearAfterFinish()
{
    // Stopping the timer first keeps a later tick from writing the cleared texts again.
    m_timer->stop();
    m_total->clear();
    m_speed->clear();
    m_downloaded->clear();
    m_bar->setValue(0);
}

void ProgressWindow::dismiss()
{
    m_dismissed = true;
    m_timer->stop();
    close();
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (!m_dismissed) {
        m_dismissed = true;
        emit closeRequested();
    }
}

} // namespace velunar::updater
