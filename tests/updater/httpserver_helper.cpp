/*
 * Serves one HTTP request per connection on the loopback address. Each new socket gets a buffer,
 * the request head is parsed once the blank line arrives, the request is logged, and respond()
 * builds the reply from the answer set for its path. A reply can be sent whole, as a 206 or 416
 * range reply, byte by byte on a timer, endlessly while the client reads, or cut off after some
 * body bytes. m_sent counts body bytes written per path in every mode except the cut-off and plain
 * ones.
 */
#include "httpserver_helper.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace velunar::testing {

namespace {

// Any status not listed gets the generic phrase "Status".
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::onConnection);
}

TestHttpServer::~TestHttpServer() = default;

bool TestHttpServer::listen()
{
    // Port 0 lets the system choose a free port. baseUrl() reads that port afterwards, so listen()
    // must succeed first.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

void TestHttpServer::setAnswer(const QByteArray &path, const Answer &answer)
{
    m_answers.insert(path, answer);
}

QList<TestHttpServer::Request> TestHttpServer::requestsFor(const QByteArray &path) const
{
    QList<Request> found;
    for (const Request &request : m_requests) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

QString TestHttpServer::deadBaseUrl()
{
    // Binds a free port and releases it at once, so connecting there is refused unless something
    // else takes the port in between.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

void TestHttpServer::onConnection()
{
    // Loops because one newConnection signal may stand for several pending sockets.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        // The socket deletes itself on disconnect, and its buffer entry is removed when it is
        // destroyed, so m_buffers keeps no entry for a socket that is gone.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    }
}

void TestHttpServer::onReadable(QTcpSocket *socket)
{
    // A request may arrive in pieces. The buffer collects them until the head's closing blank line
    // is seen. Any request body is ignored, and the buffer is cleared after one request.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    // "GET /path HTTP/1.1" split on spaces puts the path at index 1. value() gives an empty path
    // for a malformed line instead of failing.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QByteArray range;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        // The header name is matched case-insensitively, and a later Range header replaces an
        // earlier one. mid(6) skips the six characters of "range:".
        if (line.toLower().startsWith("range:"))
            range = line.mid(6).trimmed();
    }
    const QByteArray path = requestLine.value(1);
    m_requests.append({path, range});
    respond(socket, path, range);
}

void TestHttpServer::respond(QTcpSocket *socket, const QByteArray &path, const QByteArray &range)
{
    // A path with no answer set gets a 404 HTML page.
    Answer answer =
        m_answers.value(path, Answer{404, "<html><body>Not Found</body></html>", "text/html"});
    // A silent answer writes nothing and leaves the connection open, so the client waits until it
    // gives up.
    if (answer.silent)
        return;
    QByteArray extraHeaders;
    QByteArray body = answer.body;
    int status = answer.status;
    static const QRegularExpression rangeForm(QStringLiteral("^bytes=(\\d+)-$"));
    const auto match = rangeForm.match(QString::fromLatin1(range));
    if (status == 200 && answer.ranges && match.hasMatch()) {
        const qint64 from = match.captured(1).toLongLong();
        if (from >= answer.body.size()) {
            status = 416;
            body.clear();
            extraHeaders +=
                "Content-Range: bytes */" + QByteArray::number(answer.body.size()) + "\r\n";
        } else {
            status = 206;
            body = answer.body.mid(from);
            extraHeaders += "Content-Range: bytes " + QByteArray::number(from) + "-" +
                            QByteArray::number(answer.body.size() - 1) + "/" +
                            QByteArray::number(answer.body.size()) + "\r\n";
        }
    }
    QByteArray response =
        "HTTP/1.1 " + QByteArray::number(status) + " " + reasonOf(status) + "\r\n";
    response += "Content-Type: " + answer.contentType + "\r\n";
    // Endless answers send no Content-Length, so the client reads until the connection ends.
    // announcedLength lets a test claim a length other than the body's.
    if (!answer.endless) {
        const qint64 length = answer.announcedLength >= 0 ? answer.announcedLength : body.size();
        response += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    response += extraHeaders;
    response += "Connection: close\r\n\r\n";
    // The head goes out at once, then one body byte per tick. The position in the body is
    // m_sent[path], which bytesSent() also reports. The timer is the socket's child and stops once
    // the client has left.
    if (answer.trickleMs > 0) {
        socket->write(response);
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, body, path] {
            qint64 &sent = m_sent[path];
            if (socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            if (sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid(sent, 1));
            ++sent;
        });
        timer->start(answer.trickleMs);
        return;
    }
    if (answer.endless) {
        // Keeps a little in flight, so the pace is the client's.
        static const QByteArray more(64 * 1024, 'e');
        socket->write(response + body);
        m_sent[path] += body.size();
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, path] {
            if (socket->state() == QAbstractSocket::ConnectedState &&
                socket->bytesToWrite() < 4 * more.size()) {
                socket->write(more);
                m_sent[path] += more.size();
            }
        });
        return;
    }
    // The head still announces the full length, but only breakAfter body bytes are flushed.
    // abort() then resets the connection rather than closing it in order.
    if (answer.breakAfter >= 0) {
        socket->write(response + body.left(answer.breakAfter));
        socket->flush();
        socket->abort();
        return;
    }
    // disconnectFromHost() closes only after the queued response has been written.
    socket->write(response + body);
    socket->disconnectFromHost();
}

} // namespace velunar::testing
