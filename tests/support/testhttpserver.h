#pragma once

// TestHttpServer: a scripted HTTP/1.1 server on 127.0.0.1 for tests.
//
//   TestHttpServer server;                       // listens on 127.0.0.1, random port
//   server.setReply("POST", "/api/categories", ScriptedReply::json(R"({"status":"success","data":[]})"));
//   server.enqueueReply("POST", "/api/x", ScriptedReply::status(500)); // one-shot, used before setReply's
//   server.setHandler("POST", "/api/x", [](const RecordedRequest &r) { return ScriptedReply...; });
//   QUrl u = server.url("/api/categories");
//   ... run the client ...
//   server.waitForRequests(1);                   // spins the event loop
//   server.requests()[0].formFields              // ordered (name, value) pairs, '+' decoded as space
//
// Precedence per request: queued one-shot reply, then handler, then persistent reply, then the
// default reply (404 with an empty body; see setDefaultReply).
//
// ScriptedReply options:
//   status / reason / headers / body          the reply; Content-Length is added unless framing says not
//   framing = ContentLength | CloseDelimited | Chunked
//   delayMs                                   wait before the status line is sent
//   held = true                               wait until releaseHeld() (deterministic ordering of replies)
//   cutAfterBodyBytes = n                     send headers + n body bytes, then close the connection
//   closeWithoutReply = true                  read the request, then close without sending a byte
//   generatedBodySize = n                     body is patternBody(n), produced on the fly and streamed
//   chunkSize / chunkIntervalMs               streaming granularity and pause between chunks
//   ScriptedReply::redirect(url, 302)         a redirect with a Location header
//   ScriptedReply::endless()                  a chunked body without a length that never ends
//   held = true, never released               a reply that is accepted and never answered (a stall)
//
// Each connection gets an id (RecordedRequest::connectionId), so tests can see reused connections.
// Connections are kept alive between requests unless the reply's framing or a cut closes them.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <utility>

class QTcpSocket;

struct RecordedRequest {
    QByteArray method;
    QString path;            // decoded path without the query
    QByteArray target;       // request target as sent (path and query)
    QList<std::pair<QByteArray, QByteArray>> headers;  // names as sent, in order
    QByteArray body;         // raw body bytes
    QList<std::pair<QString, QString>> formFields;     // decoded application/x-www-form-urlencoded body
    int connectionId = 0;

    QByteArray header(const QByteArray &name) const;   // case-insensitive, first match, empty if none
    int headerCount(const QByteArray &name) const;
    QString formValue(const QString &name) const;      // first match
};

struct ScriptedReply {
    enum class Framing { ContentLength, CloseDelimited, Chunked };

    int status = 200;
    QByteArray reason;  // empty: a standard phrase
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Framing framing = Framing::ContentLength;
    int delayMs = 0;
    bool held = false;
    qint64 cutAfterBodyBytes = -1;
    bool closeWithoutReply = false;
    qint64 generatedBodySize = -1;
    int chunkSize = 16 * 1024;
    int chunkIntervalMs = 0;

    static ScriptedReply json(const QByteArray &body, int status = 200);  // application/json
    static ScriptedReply withStatus(int status, const QByteArray &body = {},
                                    const QByteArray &contentType = "text/plain");
    static ScriptedReply redirect(const QString &location, int status = 302);
    static ScriptedReply generated(qint64 size, const QByteArray &contentType = "application/pdf");
    static ScriptedReply endless(const QByteArray &contentType = "application/pdf");
    ScriptedReply &header(const QByteArray &name, const QByteArray &value);
};

class TestHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest &)>;

    explicit TestHttpServer(QObject *parent = nullptr);  // starts listening at once
    ~TestHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    QUrl baseUrl() const;                        // http://127.0.0.1:<port>
    QUrl url(const QString &path) const;         // baseUrl + path

    void setReply(const QByteArray &method, const QString &path, const ScriptedReply &reply);
    void enqueueReply(const QByteArray &method, const QString &path, const ScriptedReply &reply);
    void setHandler(const QByteArray &method, const QString &path, Handler handler);
    void setDefaultReply(const ScriptedReply &reply);
    void clearReplies();

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requests(const QString &path) const;
    int requestCount() const;
    RecordedRequest lastRequest() const;
    void clearRequests();
    bool waitForRequests(int count, int timeoutMs = 5000);  // total recorded requests >= count

    int heldCount() const;
    int connectedHeldCount() const;  // held replies whose client has not closed its connection
    void releaseHeld(int index = 0);  // releases the held reply at index (order of arrival)
    void releaseAllHeld();

    // The bytes that ScriptedReply::generated(size) sends: a fixed, position-dependent pattern.
    static QByteArray patternBody(qint64 size, qint64 offset = 0);
    static QList<std::pair<QString, QString>> decodeForm(const QByteArray &body);

signals:
    void requestReceived(int index);

private:
    struct Connection;
    struct PendingReply {
        QPointer<QTcpSocket> socket;
        ScriptedReply reply;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void dispatch(QTcpSocket *socket, const RecordedRequest &request);
    void startReply(QTcpSocket *socket, const ScriptedReply &reply);
    void sendReply(QTcpSocket *socket, const ScriptedReply &reply);
    void streamBody(QTcpSocket *socket, const ScriptedReply &reply, qint64 sent);
    void finishReply(QTcpSocket *socket, const ScriptedReply &reply, bool close);
    static QString key(const QByteArray &method, const QString &path);

    QTcpServer m_server;
    int m_nextConnectionId = 1;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QTcpSocket *, int> m_connectionIds;
    QHash<QString, ScriptedReply> m_replies;
    QHash<QString, QList<ScriptedReply>> m_queued;
    QHash<QString, Handler> m_handlers;
    ScriptedReply m_default;
    QList<RecordedRequest> m_requests;
    QList<PendingReply> m_held;
};
