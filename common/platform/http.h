#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace velunar::platform {

struct HttpResult {
    bool ok = false; // a complete response with a 2xx status arrived
    int status = 0;  // HTTP status, 0 when no response came
    QByteArray body; // the response body (also for a non-2xx response)
    QString error;   // why it failed, for logs; empty when ok
};

// Fetches small files. The version check and the updater use it through httpClient(), so a test
// can install a fake instead of reaching the network.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    // GETs url into memory and returns when the whole body has arrived, the time is up (no
    // progress for timeoutMs) or the body passes maxBytes. Blocks the calling thread, which may
    // be any thread.
    virtual HttpResult get(const QUrl &url, int timeoutMs, qint64 maxBytes) = 0;
};

// The client in use: Qt Network unless a test installed another.
HttpClient &httpClient();
// Installs a client (nullptr: the Qt Network one again). The caller keeps ownership.
void setHttpClient(HttpClient *client);

// Shorthand for httpClient().get() with a 15 s timeout and a 1 MiB limit.
HttpResult httpGet(const QUrl &url);

} // namespace velunar::platform
