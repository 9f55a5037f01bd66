#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

namespace velunar::platform {
class HttpDownload;
}

namespace velunar::updater {

// The download progress: the bar with its percentage, speed, amount downloaded and total size,
// refreshed by the timer `时钟1` from the download's counters. Closing the window with its frame
// reports closeRequested.
class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget *parent = nullptr);

    // Starts polling the download every intervalMs.
    void watch(platform::HttpDownload *download, int intervalMs = 200);
    void showTotalSize(qint64 bytes);
    // A line about what happens before the download starts, in the speed line `标签2`; the
    // first refresh replaces it.
    void showStatus(const QString &text);
    // After the download: no more refreshes, empty texts, the bar at 0.
    void clearAfterFinish();
    QTimer *refreshTimer() const { return m_timer; }

    // One refresh, as the timer makes it.
    void refresh();

    // Closes the window without reporting it.
    void dismiss();

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<platform::HttpDownload> m_download;
    QProgressBar *m_bar;
    QLabel *m_percent;
    QLabel *m_speed;
    QLabel *m_downloaded;
    QLabel *m_total;
    QTimer *m_timer;
    bool m_dismissed = false;
};

} // namespace velunar::updater
