#pragma once

#include "connectionlimits.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>

class QTcpSocket;

Q_DECLARE_LOGGING_CATEGORY(lcServer)

// Keeps one client connection within its limits. It sees every byte the client sends before Qt
// HttpServer does (its readyRead slot is connected first and only peeks), follows the request
// framing (header up to the blank line, then Content-Length bytes of body) and:
//   - answers 431 when a header grows past its cap, 413 when a declared body is over its cap,
//     411 for Transfer-Encoding bodies, 400 for a malformed head, 408 when a request is not
//     complete within its time-out — and then closes the connection, so nothing more of that
//     request is read into memory;
//   - bounds the socket's read buffer, so a client can never make the server hold more than one
//     request's worth of bytes;
//   - closes idle connections, and closes after the reply when the client asked for it
//     (`Connection: close`, or HTTP/1.0).
// Lives in the connection's thread as a child of its socket.
class ConnectionGuard : public QObject {
    Q_OBJECT
public:
    // `openConnections` counts the server's open connections; this guard holds one of them until
    // its connection ends.
    ConnectionGuard(QTcpSocket *socket, const ConnectionLimits &limits, std::atomic<int> *openConnections);
    ~ConnectionGuard() override;

    // Connects the slot that runs after Qt HttpServer has read from the socket; call once Qt
    // HttpServer has taken the socket (its own slot must come before this one).
    void followHttpServer();

    // The guard of the connection whose request Qt HttpServer is handling right now in this
    // thread, or nullptr.
    static ConnectionGuard *current();
    // The reply streams `device` after the handler returned: a close the client asked for waits
    // until the device is done (destroyed).
    void holdUntilDestroyed(QObject *device);

    // True when no request is arriving and no reply is under way: the connection may be closed
    // without losing anything.
    bool isIdle() const;
    qint64 idleSinceMs() const { return m_lastActivity; }
    // True while a request is arriving (its head or body not yet whole).
    bool isArrivingRequest() const;
    // When the request now arriving began (ms), or -1.
    qint64 requestStartedMs() const { return m_requestStarted; }
    // Closes the connection now (an idle one, or the slowest of a client holding many, to make
    // room under the connection cap).
    void evict();

    // The client's address, as the worker counts connections by it.
    void setClientAddress(const QString &address) { m_clientAddress = address; }
    QString clientAddress() const { return m_clientAddress; }
    // Called once when the connection gives its slot back.
    void setOnRelease(std::function<void()> onRelease) { m_onRelease = std::move(onRelease); }

    // Milliseconds on a monotonic clock shared by all connections.
    static qint64 now();
    // The JSON refusal written by the guard (also used for the 503 at the connection cap).
    static QByteArray refusal(int status, const QByteArray &message);

private:
    // Closing: the reply is flushed, then the socket closes; Refused: a refusal is being read by
    // the client, input is discarded.
    enum class State { Header, Body, CloseAfterReply, Closing, Refused, Closed };

    void beforeHttpServerRead();
    void afterHttpServerRead();
    void examine(const char *data, qsizetype size);
    bool finishHeader(qsizetype headerEnd);
    void requestComplete();
    void refuse(int status, const QByteArray &message);
    void discardInput();
    void onBytesWritten();
    void closeAfterReply();
    void onTimer();
    void armTimer();
    void releaseSlot();
    void closeNow();

    QPointer<QTcpSocket> m_socket;
    ConnectionLimits m_limits;
    std::atomic<int> *m_openConnections;
    bool m_holdsSlot = true;
    QTimer m_timer;
    qint64 m_timerDeadline = -1;    // ms; when the timer fires next

    State m_state = State::Header;
    QByteArray m_header;            // the head of the request now arriving (at most the cap)
    qsizetype m_headerBytes = 0;    // bytes of that head, blank lines before it included
    qint64 m_bodyLeft = 0;
    qint64 m_examinedUnread = 0;    // unread socket bytes the guard has already looked at
    qint64 m_requestStarted = -1;   // ms; -1 when no request is arriving
    bool m_closeRequested = false;  // the request now arriving ends the connection
    qint64 m_lastActivity = 0;      // ms
    qint64 m_lingerUntil = -1;      // ms, while a refusal is read by the client
    int m_streams = 0;              // replies still streaming after their handler returned
    bool m_writeShutDown = false;
    QString m_clientAddress;
    std::function<void()> m_onRelease;
};
