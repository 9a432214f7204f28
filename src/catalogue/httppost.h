#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

class QSslSocket;

// One HTTP/1.1 POST over a connection of its own, closed when the reply has been read.
//
// The reply is read through a small socket buffer: while the buffer is full the socket reads
// nothing more from the network, so a server that sends faster than the reply is read is held
// back by the connection itself, and the body is counted as it is decoded. Nothing of a reply is
// ever held beyond `maxBodyBytes` of body and `maxHeadBytes` of status line and headers, however
// the server frames it (Content-Length, chunked, or until the connection closes).
//
// Redirects are not followed; TLS certificate errors end the request (as socket errors).
class HttpPost : public QObject {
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

    static constexpr qint64 socketBufferBytes = 64 * 1024;
    static constexpr qint64 maxHeadBytes = 64 * 1024;

    HttpPost(QUrl url, Headers requestHeaders, QByteArray body, qint64 maxBodyBytes,
             QObject *parent = nullptr);
    ~HttpPost() override;

    void start();  // http or https only; anything else fails at once
    void abort();  // ends the request with Aborted; nothing once it has finished

    bool isFinished() const { return m_outcome != Outcome::Pending; }
    Outcome outcome() const { return m_outcome; }
    QString errorString() const { return m_error; }
    int statusCode() const { return m_status; }
    QByteArray header(const QByteArray &name) const;  // case-insensitive, first match
    QByteArray takeBody() { return std::exchange(m_body, QByteArray()); }

signals:
    void finished();  // once, when the outcome is no longer Pending

private:
    enum class Stage { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };
    enum class Framing { Length, Chunked, UntilClose };

    void sendRequest();
    void onReadyRead();
    void onClosed();
    // Reads what `m_buffer` holds; false once the request has finished.
    bool consume();
    bool readHead();
    // Moves up to `limit` buffered bytes into the body: how many, or -1 once the body passed its
    // cap (the request has then finished).
    qint64 moveToBody(qint64 limit);
    std::optional<QByteArray> takeLine();  // without its line end; nothing until one arrived
    void finish(Outcome outcome, const QString &error = QString());

    QUrl m_url;
    Headers m_requestHeaders;
    QByteArray m_requestBody;
    qint64 m_maxBodyBytes;
    QSslSocket *m_socket = nullptr;

    QByteArray m_buffer;  // bytes read from the socket and not yet parsed
    Stage m_stage = Stage::Head;
    Framing m_framing = Framing::UntilClose;
    qint64 m_remaining = 0;  // of the body (Length) or of the current chunk
    int m_status = 0;
    Headers m_headers;
    QByteArray m_body;
    Outcome m_outcome = Outcome::Pending;
    QString m_error;
};
