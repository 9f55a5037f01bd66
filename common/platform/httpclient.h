#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace velunar::platform {

// Limits of a GET into memory when the caller names none. The inactivity limit alone does not
// bound a request: a server that sends one byte every few seconds never trips it, so every
// request also has an overall limit.
namespace limits {
inline constexpr int fetchInactivityMs = 15000;
inline constexpr int fetchTotalMs = 20000;
inline constexpr qint64 fetchMaxBytes = 1 << 20;
} // namespace limits

// Why a transfer failed.
enum class HttpFailure {
    None,
    Address,   // not an http or https address, or the target file cannot be opened
    Network,   // no connection, or it broke before the whole body came
    Status,    // an answer other than 2xx
    TooLarge,  // the body is, or is announced to be, larger than allowed
    Stalled,   // nothing arrived for the inactivity limit
    TimedOut,  // the overall limit passed
    Cancelled, // the caller gave up
    Write,     // the body could not be written to the target file
};

// The outcome of a GET into memory. ok is true only for a completed transfer with a 2xx status;
// status is the HTTP status (0 when no answer came); error says what went wrong otherwise, and
// failure which kind of failure it was.
struct HttpResponse {
    bool ok = false;
    int status = 0;
    QByteArray body;
    QString error;
    HttpFailure failure = HttpFailure::None;
};

// GET of a small file into memory, blocking the calling thread in its own event loop, so it
// serves on a worker thread as well as on the interface thread. HTTP and HTTPS; redirects are
// followed unless they go from HTTPS to HTTP. Gives up after timeoutMs without data, after
// totalMs in all, as soon as cancelled() (polled while waiting) returns true, and when the body
// passes maxBytes.
HttpResponse httpGet(const QUrl &url, int timeoutMs = limits::fetchInactivityMs,
                     const std::function<bool()> &cancelled = {},
                     qint64 maxBytes = limits::fetchMaxBytes, int totalMs = limits::fetchTotalMs);

// The parts of a Content-Range header "bytes FIRST-LAST/TOTAL" (TOTAL may be "*": -1). Nothing
// for any other text, for LAST before FIRST, or for LAST at or past a known TOTAL.
struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = -1;
};
std::optional<ContentRange> parseContentRange(const QByteArray &header);

// A resumable download of one file, driven by the calling thread's event loop.
// start() writes the body to the target file: with resume, an existing file is continued with an
// HTTP range request (a server that answers the range with the whole file starts it over).
// Signals: totalSizeKnown once the full size is known, finished when every byte is on disk
// (flushed and synced), failed with a reason otherwise; failure() tells which kind. When the
// transfer breaks off (connection broken, inactivity, the overall limit, an error status) the file
// keeps what arrived, so a later run can resume it. A body larger than the size limit (announced
// or sent) and a failed write remove the file: neither is worth resuming, and a full disk must
// not stay full.
class HttpDownload : public QObject {
    Q_OBJECT
public:
    explicit HttpDownload(QObject *parent = nullptr);
    ~HttpDownload() override;

    void setInactivityTimeout(int ms) { m_timeoutMs = ms; }
    // The whole transfer, resumed part aside, must end within ms (0: no overall limit).
    void setTotalTimeout(int ms) { m_totalMs = ms; }
    // The file may not grow past bytes, a resumed part included (0: no limit).
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    bool start(const QUrl &url, const QString &targetFile, bool resume);
    void stop();
    bool isRunning() const { return m_reply != nullptr; }
    HttpFailure failure() const { return m_failure; }
    // The status of the last final answer; 0 before one came.
    int httpStatus() const { return m_status; }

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
    void onTotalTimeout();
    void fail(HttpFailure kind, const QString &reason);
    void closeReply();

    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply = nullptr;
    QTimer *m_deadline;
    std::unique_ptr<QFile> m_file;
    QUrl m_url;
    QString m_target;
    int m_timeoutMs = 30000;
    int m_totalMs = 0;
    qint64 m_maxBytes = 0;
    HttpFailure m_failure = HttpFailure::None;
    int m_status = 0;
    qint64 m_received = 0;
    qint64 m_total = -1;
    qint64 m_rateBytes = 0;
    qint64 m_rateStartMs = 0;
    bool m_headerSeen = false;
    bool m_discarding = false; // the reply's body is not wanted (a restart or a failure follows)
};

} // namespace velunar::platform
