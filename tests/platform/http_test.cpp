/*
 * Tests the HTTP GET helper against a loopback server that sends one fixed response once it has
 * read a complete request header. Each block builds its own server and response, and checks
 * status, body and error for: a success, a 404, a 4096-byte body fetched with explicit get
 * arguments, a refused connection and a file URL. One fetch runs on a worker thread while the main
 * thread's event loop keeps the server answering.
 */
#include "platform/http.h"
#include "platform_helper.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <memory>

using namespace velunar::platform;

namespace {

// A loopback server that answers every request with one canned response.
class CannedServer {
public:
    // Each connection's bytes are appended to m_request until the blank line that ends the headers
    // appears. The canned response is then written and the socket closed. m_request is shared by
    // every connection and never cleared.
    explicit CannedServer(QByteArray response) : m_response(std::move(response))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    if (m_request.contains("\r\n\r\n")) {
                        socket->write(m_response);
                        socket->disconnectFromHost();
                    }
                });
                // deleteLater frees each socket once control is back in the event loop, not inside
                // its own signal.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // With no port given, the system picks a free port, and url() reads it back.
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    QByteArray request() const { return m_request; }

private:
    QTcpServer m_server;
    QByteArray m_response;
    QByteArray m_request;
};

// For example, response("200 OK", "v1.4") yields "HTTP/1.1 200 OK\r\nContent-Length:
// 4\r\nConnection: close\r\n\r\nv1.4".
QByteArray response(const QByteArray &status, const QByteArray &body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

TEST(Http, GetsSmallFilesAndReportsFailures)
{
    ensureGuiApplication();
    {
        CannedServer server(response("200 OK", "v1.4"));
        const HttpResult result = httpGet(server.url(QStringLiteral("/velunarapp/bb.txt")));
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.body, QByteArray("v1.4")); // byte for byte, nothing added
        EXPECT_TRUE(server.request().startsWith("GET /velunarapp/bb.txt HTTP/1.1\r\n"));

        // The version check fetches from its own thread.
        HttpResult fromWorker;
        // The server's sockets belong to the main thread. The main thread therefore runs an event
        // loop until the worker finishes, so the server can answer while httpGet blocks in the
        // worker.
        std::unique_ptr<QThread> worker(QThread::create(
            [&] { fromWorker = httpGet(server.url(QStringLiteral("/velunarapp/bb.txt"))); }));
        QEventLoop loop;
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        loop.exec();
        worker->wait();
        EXPECT_TRUE(fromWorker.ok) << fromWorker.error.toStdString();
        EXPECT_EQ(fromWorker.body, QByteArray("v1.4"));
    }
    {
        CannedServer server(response("404 Not Found", "<html>nope</html>"));
        const HttpResult result = httpGet(server.url(QStringLiteral("/x")));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.status, 404);
        EXPECT_FALSE(result.error.isEmpty());
    }
    {
        CannedServer server(response("200 OK", QByteArray(4096, 'x')));
        const HttpResult result = httpClient().get(server.url(QStringLiteral("/big")), 5000, 100);
        EXPECT_FALSE(result.ok);
        // A failed fetch hands back no part of the body it received.
        EXPECT_TRUE(result.body.isEmpty());
    }
    {
        // Nobody listens on the port of a closed server.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        // Listening and then closing yields a port with nobody behind it. The connection is
        // refused, and status 0 means no HTTP response came back.
        closed.close();
        const HttpResult result =
            httpGet(QUrl(QStringLiteral("http://127.0.0.1:%1/bb.txt").arg(port)));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.status, 0);
    }
    EXPECT_FALSE(httpGet(QUrl(QStringLiteral("file:///etc/passwd"))).ok);
}
