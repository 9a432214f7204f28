#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class QTcpSocket;

// One HTTP/1.1 request and its reply, on the thread that makes it: over a connection of its own
// that is closed when the reply has been read, or over an idle connection handed in from an
// earlier exchange with the same server, which it can hand on again (keep-alive).
//
// The reply is read through a bounded socket buffer: while the buffer is full the socket reads
// nothing more from the network, so a server that sends faster than the reply is read is held
// back by the connection itself, and the body is counted as it is decoded. Nothing of a reply is
// ever held beyond `maxBodyBytes` of body (none at all with a body sink) and `maxHeadBytes` of
// status line and headers, however the server frames it (Content-Length, chunked, or until the
// connection closes).
//
// Plain http runs over a QTcpSocket (no TLS library is loaded for it), https over a QSslSocket.
// Redirects are not followed; TLS certificate errors end the request (as socket errors).
class HttpExchange : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Pending,
        Complete,  // the whole reply was read; statusCode(), header() and body() tell it
        TooLarge,  // the body or the headers passed their cap, or a Content-Length did
        Failed,    // no complete reply: refused, reset, cut short, TLS failure, malformed
        Aborted,   // abort() was called
    };

    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    // Takes each piece of the body as it is decoded, instead of body(). The exchange may be
    // aborted from inside it.
    using BodySink = std::function<void(QByteArrayView piece)>;

    static constexpr qint64 defaultSocketBufferBytes = 64 * 1024;
    static constexpr qint64 maxHeadBytes = 64 * 1024;

    HttpExchange(QByteArray method, QUrl url, Headers requestHeaders, QByteArray body,
                 qint64 maxBodyBytes, QObject *parent = nullptr);
    ~HttpExchange() override;

    // Before start(): where the body goes, and how much the socket may hold unread.
    void setBodySink(BodySink sink) { m_sink = std::move(sink); }
    void setSocketBufferBytes(qint64 bytes) { m_socketBufferBytes = bytes; }
    // Before start(): asks the server to keep the connection open, and sends the request over
    // `idle` (a connection an earlier exchange handed on, now owned by this one) where it is given.
    void keepAlive(QTcpSocket *idle = nullptr);

    void start();  // http or https only; anything else fails at once
    void abort();  // ends the request with Aborted; nothing once it has finished

    bool isFinished() const { return m_outcome != Outcome::Pending; }
    Outcome outcome() const { return m_outcome; }
    QString errorString() const { return m_error; }
    int statusCode() const { return m_status; }
    QByteArray header(const QByteArray &name) const;  // case-insensitive, first match
    // The length the server announced for the body, or -1 (chunked, or until the connection closes).
    qint64 contentLength() const { return m_contentLength; }
    qint64 bodyBytes() const { return m_bodyBytes; }
    QByteArray takeBody() { return std::exchange(m_body, QByteArray()); }

    // True when the request failed on a handed-in idle connection before a byte of the reply
    // came: the server had closed it meanwhile, and the request may be sent again on a new one.
    bool failedOnStaleConnection() const;
    // After a complete reply on a kept-alive connection the server did not close: the connection,
    // now owned by the caller, for the next exchange with the same server; otherwise nullptr.
    QTcpSocket *takeIdleConnection();

signals:
    void requestSent();   // the whole request is on the wire
    void dataArrived();   // bytes of the reply came in (for time-outs that count silence)
    void headReceived();  // statusCode() and the headers are known; the body follows
    void finished();      // once, when the outcome is no longer Pending

private:
    enum class Stage { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };
    enum class Framing { Length, Chunked, UntilClose };

    void attach(QTcpSocket *socket);
    void sendRequest();
    void onReadyRead();
    void onClosed();
    // Reads the body straight from the socket while no framing bytes are pending; false once the
    // request has finished.
    bool readBodyDirectly();
    // Reads what `m_buffer` holds; false once the request has finished.
    bool consume();
    bool readHead();
    // Hands up to `limit` bytes (of `m_buffer` when `piece` is empty) to the body: how many, or
    // -1 once the body passed its cap or the request finished.
    qint64 moveToBody(qint64 limit);
    bool deliver(QByteArrayView piece);
    std::optional<QByteArray> takeLine();  // without its line end; nothing until one arrived
    void finish(Outcome outcome, const QString &error = QString());
    void release();  // detaches and closes the socket, unless it was handed on

    QByteArray m_method;
    QUrl m_url;
    Headers m_requestHeaders;
    QByteArray m_requestBody;
    qint64 m_maxBodyBytes;
    qint64 m_socketBufferBytes = defaultSocketBufferBytes;
    BodySink m_sink;
    QTcpSocket *m_socket = nullptr;
    bool m_keepAlive = false;
    bool m_reusedConnection = false;
    bool m_heardBack = false;      // a byte of the reply arrived
    bool m_serverKeepsOpen = false; // the reply leaves the connection open for another request
    qint64 m_unsentRequestBytes = 0;

    QByteArray m_buffer;  // bytes read from the socket and not yet parsed
    QByteArray m_piece;   // the body read straight from the socket, reused
    Stage m_stage = Stage::Head;
    Framing m_framing = Framing::UntilClose;
    qint64 m_remaining = 0;  // of the body (Length) or of the current chunk
    qint64 m_contentLength = -1;
    qint64 m_bodyBytes = 0;
    int m_status = 0;
    Headers m_headers;
    QByteArray m_body;
    Outcome m_outcome = Outcome::Pending;
    QString m_error;
};
