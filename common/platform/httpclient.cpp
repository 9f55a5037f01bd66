#include "platform/httpclient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace velunar::platform {

namespace {

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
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

QElapsedTimer &monotonic()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

} // namespace

HttpResponse httpGet(const QUrl &url, int timeoutMs, const std::function<bool()> &cancelled,
                     qint64 maxBytes)
{
    HttpResponse response;
    if (!isWebAddress(url)) {
        response.error = QStringLiteral("not an http or https address: %1").arg(url.toString());
        return response;
    }
    QNetworkAccessManager manager;
    QEventLoop loop;
    QNetworkReply *reply = manager.get(makeRequest(url, timeoutMs));
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (received > maxBytes && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    QTimer poll;
    if (cancelled) {
        QObject::connect(&poll, &QTimer::timeout, reply, [&] {
            if (cancelled())
                reply->abort();
        });
        poll.start(50);
    }
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    poll.stop();

    response.status = statusOf(reply);
    if (reply->isOpen())
        response.body = reply->readAll();
    if (tooLarge) {
        response.body.clear();
        response.error = QStringLiteral("the answer is larger than %1 bytes").arg(maxBytes);
    } else if (reply->error() != QNetworkReply::NoError)
        response.error = reply->errorString();
    else if (response.status < 200 || response.status > 299)
        response.error = QStringLiteral("HTTP status %1").arg(response.status);
    else
        response.ok = true;
    delete reply;
    return response;
}

HttpDownload::HttpDownload(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
}

HttpDownload::~HttpDownload()
{
    stop();
}

bool HttpDownload::start(const QUrl &url, const QString &targetFile, bool resume)
{
    stop();
    m_url = url;
    m_target = targetFile;
    m_total = -1;
    m_rateBytes = 0;
    m_rateStartMs = monotonic().elapsed();
    if (!isWebAddress(url))
        return false;

    m_file = std::make_unique<QFile>(targetFile);
    const bool continuing = resume && m_file->exists() && m_file->size() > 0;
    if (continuing) {
        if (!m_file->open(QIODevice::ReadWrite) || !m_file->seek(m_file->size()))
            return false;
        m_received = m_file->size();
    } else {
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        m_received = 0;
    }
    sendRequest(continuing);
    return true;
}

void HttpDownload::sendRequest(bool withRange)
{
    QNetworkRequest request = makeRequest(m_url, m_timeoutMs);
    if (withRange)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_received) + "-");
    m_headerSeen = false;
    m_discarding = false;
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpDownload::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpDownload::onReplyFinished);
}

void HttpDownload::onMetaData()
{
    if (m_headerSeen || !m_reply)
        return;
    const int status = statusOf(m_reply);
    if (status == 0 || (status >= 300 && status < 400))
        return; // no final answer yet (a redirect is followed by Qt)
    m_headerSeen = true;
    const bool askedRange = m_reply->request().hasRawHeader("Range");

    // Acting on the reply inside its own signal upsets it: the body is dropped and the next step
    // runs once control is back in the event loop.
    auto later = [this](std::function<void()> step) {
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
            fail(QStringLiteral("the server answered with status %1").arg(status));
        });
        return;
    }
    if (status == 206) {
        static const QRegularExpression range(
            QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)$"));
        const auto match = range.match(QString::fromLatin1(m_reply->rawHeader("Content-Range")));
        if (!askedRange || !match.hasMatch() || match.captured(1).toLongLong() != m_received) {
            later(startOver);
            return;
        }
        if (match.captured(3) != QLatin1String("*"))
            m_total = match.captured(3).toLongLong();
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
    if (m_total >= 0)
        emit totalSizeKnown(m_total);
}

void HttpDownload::onReadyRead()
{
    if (!m_reply)
        return;
    if (!m_headerSeen)
        onMetaData();
    if (!m_reply || !m_headerSeen)
        return;
    const QByteArray data = m_reply->readAll();
    if (m_discarding)
        return;
    if (data.isEmpty())
        return;
    if (m_file->write(data) != data.size()) {
        fail(QStringLiteral("cannot write %1: %2").arg(m_target, m_file->errorString()));
        return;
    }
    m_received += data.size();
    m_rateBytes += data.size();
}

void HttpDownload::onReplyFinished()
{
    if (!m_reply)
        return;
    onReadyRead();
    if (!m_reply || m_discarding)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(m_reply->errorString());
        return;
    }
    if (!m_headerSeen) {
        onMetaData();
        if (!m_reply)
            return;
    }
    if (m_total >= 0 && m_received != m_total) {
        fail(QStringLiteral("the connection ended after %1 of %2 bytes")
                 .arg(m_received)
                 .arg(m_total));
        return;
    }
    closeReply();
    const bool flushed = m_file->flush();
    m_file->close();
    if (!flushed) {
        emit failed(QStringLiteral("cannot write %1").arg(m_target));
        return;
    }
    emit finished();
}

void HttpDownload::fail(const QString &reason)
{
    closeReply();
    if (m_file) {
        m_file->flush();
        m_file->close();
    }
    emit failed(reason);
}

void HttpDownload::closeReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void HttpDownload::stop()
{
    closeReply();
    if (m_file && m_file->isOpen()) {
        m_file->flush();
        m_file->close();
    }
}

double HttpDownload::takeRateCounter()
{
    const qint64 now = monotonic().elapsed();
    const qint64 elapsed = now - m_rateStartMs;
    const double rate =
        elapsed > 0 ? double(m_rateBytes) * 1000.0 / double(elapsed) : double(m_rateBytes);
    m_rateBytes = 0;
    m_rateStartMs = now;
    return rate;
}

} // namespace velunar::platform
