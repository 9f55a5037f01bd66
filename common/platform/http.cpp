/*
 * Supplies the default HttpClient, built on Qt Network, and the switch that lets another client
 * replace it. httpClient() returns the installed client when one is set, otherwise a
 * function-local static QtHttpClient. setHttpClient stores the pointer atomically, so any thread
 * can read it. Each get call makes its own manager and local event loop and blocks until the reply
 * ends.
 */
#include "http.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <atomic>

namespace velunar::platform {

namespace {

class QtHttpClient : public HttpClient {
public:
    HttpResult get(const QUrl &url, int timeoutMs, qint64 maxBytes) override
    {
        HttpResult result;
        // Only http and https addresses are requested; anything else returns at once with status
        // 0.
        if (!url.isValid() ||
            (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))) {
            result.error = QStringLiteral("unsupported address");
            return result;
        }
        // One manager per call: the call may come from any thread, and a manager belongs to
        // the thread that made it.
        QNetworkAccessManager manager;
        QNetworkRequest request(url);
        // The transfer timeout aborts the reply when no data moves for timeoutMs.
        request.setTransferTimeout(timeoutMs);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = manager.get(request);
        QEventLoop loop;
        bool tooLarge = false;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Once the bytes received pass maxBytes the reply is aborted, which finishes it and ends
        // the loop.
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                         [&](qint64 received, qint64) {
                             if (received > maxBytes) {
                                 tooLarge = true;
                                 reply->abort();
                             }
                         });
        // A finished signal sent before exec would not end a loop started afterwards, so the loop
        // runs only for an unfinished reply.
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);

        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (tooLarge) {
            result.error = QStringLiteral("response too large");
        } else {
            // The body is kept for a non-2xx status too.
            result.body = reply->readAll();
            if (reply->error() == QNetworkReply::NoError && result.status >= 200 &&
                result.status < 300)
                result.ok = true;
            else
                result.error = reply->errorString();
        }
        delete reply;
        return result;
    }
};

QtHttpClient &qtClient()
{
    static QtHttpClient client;
    return client;
}

// Null means the Qt Network client.
std::atomic<HttpClient *> installedClient{nullptr};

} // namespace

HttpClient &httpClient()
{
    HttpClient *client = installedClient.load();
    return client ? *client : qtClient();
}

void setHttpClient(HttpClient *client)
{
    installedClient.store(client);
}

HttpResult httpGet(const QUrl &url)
{
    // 15000 ms of inactivity and 1 << 20 = 1048576 bytes.
    return httpClient().get(url, 15000, 1 << 20);
}

} // namespace velunar::platform
