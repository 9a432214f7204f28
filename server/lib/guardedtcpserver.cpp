#include "guardedtcpserver.h"

#include "connectionguard.h"

#include <QTcpSocket>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

GuardedTcpServer::GuardedTcpServer(const ConnectionLimits &limits, std::atomic<int> *openConnections, QObject *parent)
    : QTcpServer(parent)
    , m_limits(limits)
    , m_openConnections(openConnections)
{
    // Qt stops accepting for good after an error such as "too many open files"; try again soon.
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        qCWarning(lcServer) << "cannot accept a connection:" << errorString();
        QTimer::singleShot(200, this, &QTcpServer::resumeAccepting);
    });
}

void GuardedTcpServer::incomingConnection(qintptr socketDescriptor)
{
    if (m_openConnections->load(std::memory_order_relaxed) >= m_limits.maxConnections && !evictIdleConnection()) {
        refuseBusy(socketDescriptor);
        return;
    }
    m_openConnections->fetch_add(1, std::memory_order_relaxed);
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        qCWarning(lcServer) << "cannot take over an accepted connection:" << socket->errorString();
        ::close(int(socketDescriptor));
        delete socket;
        m_openConnections->fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    auto *guard = new ConnectionGuard(socket, m_limits, m_openConnections);   // holds the slot taken above
    if (m_guards.size() >= 2 * m_limits.maxConnections)
        m_guards.removeIf([](const QPointer<ConnectionGuard> &g) { return g.isNull(); });
    m_guards.append(guard);
    // Qt HttpServer takes the socket as soon as it is pending and connects its reader; the guard's
    // second slot must come after that one.
    addPendingConnection(socket);
    if (!hasPendingConnections()) {
        guard->followHttpServer();
    } else {
        QPointer<ConnectionGuard> later(guard);
        QTimer::singleShot(0, this, [later] {
            if (later)
                later->followHttpServer();
        });
    }
}

bool GuardedTcpServer::evictIdleConnection()
{
    ConnectionGuard *oldest = nullptr;
    m_guards.removeIf([](const QPointer<ConnectionGuard> &g) { return g.isNull(); });
    for (const QPointer<ConnectionGuard> &guard : std::as_const(m_guards)) {
        if (guard->isIdle() && (!oldest || guard->idleSinceMs() < oldest->idleSinceMs()))
            oldest = guard;
    }
    if (!oldest)
        return false;
    oldest->evict();
    return true;
}

void GuardedTcpServer::refuseBusy(qintptr socketDescriptor)
{
    const qint64 now = ConnectionGuard::now();
    if (m_lastBusyWarning < 0 || now - m_lastBusyWarning > 60 * 1000) {
        m_lastBusyWarning = now;
        qCWarning(lcServer) << "a worker's share of the connection cap (" << m_limits.maxConnections
                            << ") is reached; new connections get 503 (reported once a minute)";
    }
    const QByteArray reply = ConnectionGuard::refusal(503, "too many connections");
    const int fd = int(socketDescriptor);
    (void)::send(fd, reply.constData(), size_t(reply.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // Unread bytes at close make the kernel reset the connection, which can drop the 503 before
    // the client reads it: take what has already arrived (a request's head, at most) first.
    char discard[4096];
    for (int i = 0; i < 16 && ::recv(fd, discard, sizeof discard, MSG_DONTWAIT) > 0; ++i) {
    }
    ::close(fd);
}
