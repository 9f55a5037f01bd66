#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace velunar::testing {

// A small HTTP/1.1 server on 127.0.0.1 for the update tests: fixed answers per path, range
// requests answered with 206, and hostile servers: a connection broken part way through a body,
// a body that trickles in, one that never ends, a length announced but not sent.
// Every connection serves one request and is closed.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
        qint64 breakAfter = -1;      // close the connection after this many body bytes
        bool ranges = true;          // answer "Range: bytes=N-" with 206
        bool silent = false;         // never answer (a server that hangs)
        int trickleMs = 0;           // send the body one byte every trickleMs
        bool endless = false;        // no length; the body, then more bytes until the client leaves
        qint64 announcedLength = -1; // a Content-Length other than the body's
    };
    struct Request {
        QByteArray path;
        QByteArray range; // the Range header, empty when none
    };

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    bool listen();
    QString baseUrl() const; // "http://127.0.0.1:<port>"
    void setAnswer(const QByteArray &path, const Answer &answer);
    void setBody(const QByteArray &path, const QByteArray &body) { setAnswer(path, {200, body}); }
    QList<Request> requests() const { return m_requests; }
    QList<Request> requestsFor(const QByteArray &path) const;
    // Body bytes handed to the network for path so far.
    qint64 bytesSent(const QByteArray &path) const { return m_sent.value(path); }

    // A base address where nothing listens.
    static QString deadBaseUrl();

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const QByteArray &path, const QByteArray &range);

    QTcpServer *m_server;
    QHash<QByteArray, Answer> m_answers;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    QHash<QByteArray, qint64> m_sent;
};

} // namespace velunar::testing
