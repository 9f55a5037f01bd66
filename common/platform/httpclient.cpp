/*
 * Provides a blocking GET that returns a whole body in memory, and HttpDownload, which streams a
 * body into a file and can resume it with a Range request. Both build requests with makeRequest
 * and cap the reply's read buffer, so their size limits act early. HttpDownload::start opens the
 * target and calls sendRequest. onMetaData judges the first final status and accepts it, restarts
 * without a range or fails; onReadyRead appends bytes; onReplyFinished checks the length, syncs
 * the file and emits finished. Failures go through fail(), which closes the reply and the file and
 * emits failed.
 */
#include "platform/httpclient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace velunar::platform {

namespace {

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // An address without a host is refused even when QUrl calls it valid; the scheme is compared
    // in lower case.
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QNetworkRequest makeRequest(const QUrl &url, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Partial bodies must be the file's own bytes, so no transparent decompression.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// What a reply may hold before it is read: the network is read no faster than the body is taken.
constexpr qint64 readBufferBytes = 256 * 1024;

QElapsedTimer &monotonic()
{
    // One timer, started on first use, gives every download the same monotonic millisecond clock
    // for its rate counter.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

} // namespace

HttpResponse httpGet(const QUrl &url, int timeoutMs, const std::function<bool()> &cancelled,
                     qint64 maxBytes, int totalMs)
{
    HttpResponse response;
    if (!isWebAddress(url)) {
        response.error = QStringLiteral("not an http or https address: %1").arg(url.toString());
        response.failure = HttpFailure::Address;
        return response;
    }
    // The clamp keeps maxBytes + 1 below from overflowing; a negative limit becomes 0, which
    // allows only an empty body.
    maxBytes = std::clamp<qint64>(maxBytes, 0, qint64(1) << 40);
    QNetworkAccessManager manager;
    QEventLoop loop;
    QNetworkReply *reply = manager.get(makeRequest(url, timeoutMs));
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    HttpFailure stoppedFor = HttpFailure::None;
    // Only the first reason is kept; abort() then finishes the reply, and that quits the loop.
    auto stop = [&](HttpFailure why) {
        if (stoppedFor == HttpFailure::None) {
            stoppedFor = why;
            reply->abort();
        }
    };
    // The body is taken as it comes, with little held in the reply, so a body past maxBytes is
    // stopped near the limit rather than after whatever the network had buffered.
    reply->setReadBufferSize(readBufferBytes);
    QByteArray body;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (stoppedFor != HttpFailure::None)
            return;
        // At most one byte past the limit is read: with maxBytes 100 and 60 held, up to 41 more
        // are read, and reaching 101 shows the body is too large without reading the rest.
        body += reply->read(maxBytes + 1 - body.size());
        if (body.size() > maxBytes)
            stop(HttpFailure::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64, qint64 total) {
        // total is the announced length (-1 when unknown), so a body announced past the limit is
        // stopped before much of it arrives.
        if (total > maxBytes)
            stop(HttpFailure::TooLarge);
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    // This is the limit on the whole transfer, separate from the inactivity timeout of the
    // request, and it is armed only when totalMs is positive.
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] { stop(HttpFailure::TimedOut); });
    if (totalMs > 0)
        deadline.start(totalMs);
    QTimer poll;
    if (cancelled) {
        // cancelled() is asked every 50 ms while the loop runs.
        QObject::connect(&poll, &QTimer::timeout, reply, [&] {
            if (cancelled())
                stop(HttpFailure::Cancelled);
        });
        poll.start(50);
    }
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    poll.stop();
    deadline.stop();

    response.status = statusOf(reply);
    if (stoppedFor == HttpFailure::None && reply->isOpen()) {
        // Bytes still held in the reply after it finished are taken here, with the same
        // one-past-the-limit read.
        body += reply->read(maxBytes + 1 - body.size());
        if (body.size() > maxBytes)
            stoppedFor = HttpFailure::TooLarge;
    }
    response.body = std::move(body);
    if (stoppedFor != HttpFailure::None) {
        // What arrived before the stop is not the answer.
        response.body.clear();
        response.failure = stoppedFor;
        if (stoppedFor == HttpFailure::TooLarge)
            response.error = QStringLiteral("the answer is larger than %1 bytes").arg(maxBytes);
        else if (stoppedFor == HttpFailure::TimedOut)
            response.error = QStringLiteral("no complete answer within %1 ms").arg(totalMs);
        else
            response.error = QStringLiteral("cancelled");
    } else if (reply->error() != QNetworkReply::NoError) {
        response.error = reply->errorString();
        // The status is judged first, so an error reply that carries a non-2xx status counts as
        // Status rather than Network.
        if (response.status != 0 && (response.status < 200 || response.status > 299))
            response.failure = HttpFailure::Status;
        else if (reply->error() == QNetworkReply::OperationCanceledError ||
                 reply->error() == QNetworkReply::TimeoutError)
            response.failure = HttpFailure::Stalled; // the inactivity limit of the request
        else
            response.failure = HttpFailure::Network;
    } else if (response.status < 200 || response.status > 299) {
        // Qt reports no error here, so the status alone decides, and a status of 0 also ends up as
        // Status.
        response.error = QStringLiteral("HTTP status %1").arg(response.status);
        response.failure = HttpFailure::Status;
    } else
        response.ok = true;
    delete reply;
    return response;
}

std::optional<ContentRange> parseContentRange(const QByteArray &header)
{
    // "bytes 100-199/1000" gives first 100, last 199 and total 1000; with "*" the total keeps the
    // struct's default.
    static const QRegularExpression form(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)$"));
    const auto match = form.match(QString::fromLatin1(header));
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range;
    bool firstOk = false, lastOk = false, totalOk = true;
    range.first = match.captured(1).toLongLong(&firstOk);
    range.last = match.captured(2).toLongLong(&lastOk);
    if (match.captured(3) != QLatin1String("*"))
        range.total = match.captured(3).toLongLong(&totalOk);
    // toLongLong fails on digits that overflow qint64, and "bytes 0-1000/1000" is refused because
    // last must stay below a known total.
    if (!firstOk || !lastOk || !totalOk || range.last < range.first ||
        (range.total >= 0 && range.last >= range.total))
        return std::nullopt;
    return range;
}

HttpDownload::HttpDownload(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &HttpDownload::onTotalTimeout);
}

HttpDownload::~HttpDownload()
{
    stop();
}

bool HttpDownload::start(const QUrl &url, const QString &targetFile, bool resume)
{
    // A running download's reply and file are closed before the members are reused.
    stop();
    m_url = url;
    m_target = targetFile;
    m_total = -1;
    m_rateBytes = 0;
    m_rateStartMs = monotonic().elapsed();
    // Every early false return below leaves the failure as Address; it becomes None only once the
    // request is about to be sent.
    m_failure = HttpFailure::Address;
    m_status = 0;
    if (!isWebAddress(url))
        return false;

    // Unbuffered: a write that does not reach the disk (a full disk) is seen at once.
    m_file = std::make_unique<QFile>(targetFile);
    // Only a non-empty existing file is resumed; otherwise the file is truncated and fetched
    // whole.
    const bool continuing = resume && m_file->exists() && m_file->size() > 0;
    if (continuing) {
        // ReadWrite keeps the bytes already there, and the seek makes writes append. A 5000-byte
        // file asks for "bytes=5000-".
        if (!m_file->open(QIODevice::ReadWrite | QIODevice::Unbuffered) ||
            !m_file->seek(m_file->size()))
            return false;
        m_received = m_file->size();
    } else {
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return false;
        m_received = 0;
    }
    m_failure = HttpFailure::None;
    if (m_totalMs > 0)
        m_deadline->start(m_totalMs);
    sendRequest(continuing);
    return true;
}

void HttpDownload::sendRequest(bool withRange)
{
    QNetworkRequest request = makeRequest(m_url, m_timeoutMs);
    if (withRange)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_received) + "-");
    // Each new reply starts with fresh flags, including the resend made by startOver.
    m_headerSeen = false;
    m_discarding = false;
    m_reply = m_manager->get(request);
    m_reply->setReadBufferSize(readBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpDownload::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpDownload::onReplyFinished);
}

void HttpDownload::onMetaData()
{
    // metaDataChanged can come more than once; only the first final status is acted on.
    if (m_headerSeen || !m_reply)
        return;
    const int status = statusOf(m_reply);
    if (status == 0 || (status >= 300 && status < 400))
        return; // no final answer yet (a redirect is followed by Qt)
    m_headerSeen = true;
    m_status = status;
    // The range is read from the reply's own request, so a resend without a range is judged as
    // such.
    const bool askedRange = m_reply->request().hasRawHeader("Range");

    // Acting on the reply inside its own signal upsets it: the body is dropped and the next step
    // runs once control is back in the event loop.
    auto later = [this](std::function<void()> step) {
        // From here on onReadyRead drops the body; the queued step runs only if m_reply is still
        // the same reply, so a step for a reply closed or replaced meanwhile does nothing.
        m_discarding = true;
        QMetaObject::invokeMethod(
            this,
            [this, reply = m_reply, step = std::move(step)] {
                if (m_reply == reply)
                    step();
            },
            Qt::QueuedConnection);
    };
    auto startOver = [this] {
        // Closes the current reply, empties the file and asks again for the whole file without
        // Range.
        closeReply();
        m_file->resize(0);
        m_file->seek(0);
        m_received = 0;
        sendRequest(false);
    };

    if (askedRange && status == 416) {
        // The range lies beyond the file on the server: what is here is not a prefix of it.
        later(startOver);
        return;
    }
    if (status < 200 || status > 299) {
        later([this, status] {
            fail(HttpFailure::Status,
                 QStringLiteral("the server answered with status %1").arg(status));
        });
        return;
    }
    // A 206 is accepted only when a range was asked for and Content-Range starts exactly at
    // m_received: a request from 5000 answered with "bytes 0-..." starts over.
    if (status == 206) {
        const auto range = parseContentRange(m_reply->rawHeader("Content-Range"));
        if (!askedRange || !range || range->first != m_received) {
            later(startOver);
            return;
        }
        // The Content-Range total is the whole file's size, which is what m_received counts as
        // well, resumed prefix included.
        m_total = range->total;
    } else {
        if (askedRange) {
            // The server sends the whole file instead of the rest: write it from the start.
            m_file->resize(0);
            m_file->seek(0);
            m_received = 0;
        }
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            m_total = length.toLongLong();
    }
    // The limit applies only when m_maxBytes is positive, and an announced size is checked before
    // any body is written.
    if (m_maxBytes > 0 && m_total > m_maxBytes) {
        const qint64 total = m_total;
        later([this, total] {
            fail(HttpFailure::TooLarge,
                 QStringLiteral("the file is announced as %1 bytes, over the limit of %2")
                     .arg(total)
                     .arg(m_maxBytes));
        });
        return;
    }
    if (m_total >= 0)
        emit totalSizeKnown(m_total);
}

void HttpDownload::onReadyRead()
{
    if (!m_reply)
        return;
    // readyRead can arrive before the status was judged, so the status is judged first; it may
    // fail or discard and clear m_reply.
    if (!m_headerSeen)
        onMetaData();
    if (!m_reply || !m_headerSeen)
        return;
    // The reply is emptied even while discarding, so dropped data does not stay held in it.
    const QByteArray data = m_reply->readAll();
    if (m_discarding)
        return;
    if (data.isEmpty())
        return;
    // m_received includes the resumed prefix, so the limit applies to the whole file.
    if (m_maxBytes > 0 && m_received + data.size() > m_maxBytes) {
        fail(HttpFailure::TooLarge,
             QStringLiteral("the file grows past the limit of %1 bytes").arg(m_maxBytes));
        return;
    }
    // The file is unbuffered, so a short write here is a real write error.
    if (m_file->write(data) != data.size()) {
        fail(HttpFailure::Write,
             QStringLiteral("cannot write %1: %2").arg(m_target, m_file->errorString()));
        return;
    }
    m_received += data.size();
    // Only bytes from this session's network count toward the rate, not a resumed prefix.
    m_rateBytes += data.size();
}

void HttpDownload::onReplyFinished()
{
    if (!m_reply)
        return;
    // Remaining bytes are taken before the reply is judged; a failure there clears m_reply.
    onReadyRead();
    // While discarding, the queued step decides the outcome, so the finish is ignored.
    if (!m_reply || m_discarding)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        const bool stalled = m_reply->error() == QNetworkReply::OperationCanceledError ||
                             m_reply->error() == QNetworkReply::TimeoutError;
        fail(stalled ? HttpFailure::Stalled : HttpFailure::Network, m_reply->errorString());
        return;
    }
    // A reply that finishes with no readyRead and no handled metadata (an empty body) still has
    // its status judged.
    if (!m_headerSeen) {
        onMetaData();
        if (!m_reply)
            return;
    }
    // This is checked only for a known total: with 1000 bytes announced and 800 received, the
    // download fails as Network.
    if (m_total >= 0 && m_received != m_total) {
        fail(HttpFailure::Network, QStringLiteral("the connection ended after %1 of %2 bytes")
                                       .arg(m_received)
                                       .arg(m_total));
        return;
    }
    closeReply();
    // Every byte on the disk before the file counts as finished: it is about to replace a program.
    if (!m_file->flush() || ::fsync(m_file->handle()) != 0) {
        fail(HttpFailure::Write, QStringLiteral("cannot write %1: %2")
                                     .arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    m_file->close();
    m_deadline->stop();
    emit finished();
}

void HttpDownload::onTotalTimeout()
{
    // A deadline that fires after the reply is gone does nothing.
    if (m_reply)
        fail(HttpFailure::TimedOut,
             QStringLiteral("the download did not end within %1 ms").arg(m_totalMs));
}

void HttpDownload::fail(HttpFailure kind, const QString &reason)
{
    closeReply();
    m_deadline->stop();
    if (m_file && m_file->isOpen()) {
        m_file->flush();
        m_file->close();
    }
    m_failure = kind;
    // Only an oversized or unwritable file is removed; after other failures the partial file
    // stays, so a later start with resume can continue it.
    if (kind == HttpFailure::TooLarge || kind == HttpFailure::Write)
        QFile::remove(m_target);
    emit failed(reason);
}

void HttpDownload::closeReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // Disconnecting before abort keeps abort's signals out of this object's slots, and deleteLater
    // lets this run from inside the reply's own signal.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void HttpDownload::stop()
{
    m_deadline->stop();
    closeReply();
    // stop() emits nothing and leaves the partial file in place.
    if (m_file && m_file->isOpen()) {
        m_file->flush();
        m_file->close();
    }
}

double HttpDownload::takeRateCounter()
{
    const qint64 now = monotonic().elapsed();
    const qint64 elapsed = now - m_rateStartMs;
    // The result is bytes per second since the last call: 300000 bytes over 1500 ms gives 200000.
    // With no time elapsed the raw count is returned, and the counter then starts again.
    const double rate =
        elapsed > 0 ? double(m_rateBytes) * 1000.0 / double(elapsed) : double(m_rateBytes);
    m_rateBytes = 0;
    m_rateStartMs = now;
    return rate;
}

} // namespace velunar::platform
