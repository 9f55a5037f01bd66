#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace velunar::platform {

// The outcome of a GET into memory. ok is true only for a completed transfer with a 2xx status;
// status is the HTTP status (0 when no answer came); error says what went wrong otherwise.
struct HttpResponse {
    bool ok = false;
    int status = 0;
    QByteArray body;
    QString error;
};

// GET of a small file into memory, blocking the calling thread in its own event loop, so it
// serves on a worker thread as well as on the interface thread. HTTP and HTTPS; redirects are
// followed unless they go from HTTPS to HTTP. Gives up after timeoutMs without data, and as soon
// as cancelled() (polled while waiting) returns true, or when the body passes maxBytes.
HttpResponse httpGet(const QUrl &url, int timeoutMs = 15000,
                     const std::function<bool()> &cancelled = {}, qint64 maxBytes = 1 << 20);

// A resumable download of one file, driven by the calling thread's event loop.
// start() writes the body to the target file: with resume, an existing file is continued with an
// HTTP range request (a server that answers the range with the whole file starts it over).
// Signals: totalSizeKnown once the full size is known, finished when every byte is on disk,
// failed with a reason otherwise (connection broken, time-out, error status, short body). The
// file keeps what arrived in every case, so a later run can resume it.
class HttpDownload : public QObject {
    Q_OBJECT
public:
    explicit HttpDownload(QObject *parent = nullptr);
    ~HttpDownload() override;

    void setInactivityTimeout(int ms) { m_timeoutMs = ms; }
    bool start(const QUrl &url, const QString &targetFile, bool resume);
    void stop();
    bool isRunning() const { return m_reply != nullptr; }

    // Bytes of the target file on disk so far, including a resumed part.
    qint64 receivedBytes() const { return m_received; }
    // Full size of the file; -1 while unknown.
    qint64 totalBytes() const { return m_total; }
    // Bytes per second since the previous call (or since the start); each call starts a new
    // measuring period.
    double takeRateCounter();

signals:
    void totalSizeKnown(qint64 bytes);
    void finished();
    void failed(const QString &reason);

private:
    void sendRequest(bool withRange);
    void onMetaData();
    void onReadyRead();
    void onReplyFinished();
    void fail(const QString &reason);
    void closeReply();

    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply = nullptr;
    std::unique_ptr<QFile> m_file;
    QUrl m_url;
    QString m_target;
    int m_timeoutMs = 30000;
    qint64 m_received = 0;
    qint64 m_total = -1;
    qint64 m_rateBytes = 0;
    qint64 m_rateStartMs = 0;
    bool m_headerSeen = false;
    bool m_discarding = false; // the reply's body is not wanted (a restart or a failure follows)
};

} // namespace velunar::platform
