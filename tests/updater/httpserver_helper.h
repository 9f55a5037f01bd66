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
// requests answered with 206, and a way to break the connection part way through a body.
// Every connection serves one request and is closed.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
        qint64 breakAfter = -1; // close the connection after this many body bytes
        bool ranges = true;     // answer "Range: bytes=N-" with 206
        bool silent = false;    // never answer (a server that hangs)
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
};

} // namespace velunar::testing
