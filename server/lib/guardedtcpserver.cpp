#include "guardedtcpserver.h"

#include "addresscounts.h"
#include "connectionguard.h"
#include "workerbalance.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

GuardedTcpServer::GuardedTcpServer(const ConnectionLimits &limits, std::atomic<int> *openConnections,
                                   std::shared_ptr<AddressCounts> addressCounts, std::shared_ptr<WorkerBalance> balance,
                                   QObject *parent)
    : QTcpServer(parent)
    , m_limits(limits)
    , m_openConnections(openConnections)
    , m_addressCounts(addressCounts ? std::move(addressCounts) : std::make_shared<AddressCounts>())
    , m_balance(std::move(balance))
{
    if (m_balance)
        m_balanceIndex = m_balance->join(this, m_openConnections);
    // Qt stops accepting for good after an error such as "too many open files"; try again soon.
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        qCWarning(lcServer) << "cannot accept a connection:" << errorString();
        QTimer::singleShot(200, this, &QTcpServer::resumeAccepting);
    });
}

namespace {

// The client's address of an accepted connection, IPv4 written as IPv4 also when mapped to IPv6.
QString peerAddressOf(qintptr socketDescriptor)
{
    sockaddr_storage storage {};
    socklen_t size = sizeof storage;
    if (::getpeername(int(socketDescriptor), reinterpret_cast<sockaddr *>(&storage), &size) != 0)
        return QStringLiteral("unknown");
    QHostAddress address(reinterpret_cast<const sockaddr *>(&storage));
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

GuardedTcpServer::~GuardedTcpServer()
{
    if (m_balance)
        m_balance->leave(m_balanceIndex);
}

void GuardedTcpServer::incomingConnection(qintptr socketDescriptor)
{
    if (m_balance && m_balance->passOn(m_balanceIndex, socketDescriptor))
        return;
    takeConnection(socketDescriptor);
}

void GuardedTcpServer::adopt(qintptr socketDescriptor)
{
    m_balance->arrived(m_balanceIndex);
    takeConnection(socketDescriptor);
}

int GuardedTcpServer::addressShareOfWorker() const
{
    const int reservedForOthers = m_limits.maxConnections / 4;
    return std::max(1, m_limits.maxConnections - reservedForOthers);
}

void GuardedTcpServer::takeConnection(qintptr socketDescriptor)
{
    const QString address = peerAddressOf(socketDescriptor);
    // A client at its limit makes room among its own connections, or waits.
    if (m_perAddress.value(address) >= addressShareOfWorker() && !evictIdleConnection(address)) {
        refuseBusy(socketDescriptor, "too many connections from this address");
        return;
    }
    if (!m_addressCounts->tryTake(address, std::max(1, m_limits.maxConnectionsPerAddress))) {
        if (!evictIdleConnection(address)) {
            refuseBusy(socketDescriptor, "too many connections from this address");
            return;
        }
        m_addressCounts->take(address); // the evicted connection gives its count back as it closes
    }
    if (m_openConnections->load(std::memory_order_relaxed) >= m_limits.maxConnections && !evictIdleConnection()
        && !shedSlowestOfBusiestAddress(address)) {
        m_addressCounts->give(address);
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
        m_addressCounts->give(address);
        return;
    }
    auto *guard = new ConnectionGuard(socket, m_limits, m_openConnections);   // holds the slot taken above
    guard->setClientAddress(address);
    ++m_perAddress[address];
    QPointer<GuardedTcpServer> self(this);
    guard->setOnRelease([self, address, counts = m_addressCounts] {
        counts->give(address);
        if (self && --self->m_perAddress[address] <= 0)
            self->m_perAddress.remove(address);
    });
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

bool GuardedTcpServer::evictIdleConnection(const QString &ofAddress)
{
    ConnectionGuard *oldest = nullptr;
    m_guards.removeIf([](const QPointer<ConnectionGuard> &g) { return g.isNull(); });
    for (const QPointer<ConnectionGuard> &guard : std::as_const(m_guards)) {
        if (!ofAddress.isNull() && guard->clientAddress() != ofAddress)
            continue;
        if (guard->isIdle() && (!oldest || guard->idleSinceMs() < oldest->idleSinceMs()))
            oldest = guard;
    }
    if (!oldest)
        return false;
    oldest->evict();
    return true;
}

bool GuardedTcpServer::shedSlowestOfBusiestAddress(const QString &newcomer)
{
    QString busiest;
    int most = 0;
    for (auto it = m_perAddress.cbegin(); it != m_perAddress.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            busiest = it.key();
        }
    }
    // Only a client holding more than one slot, and not the newcomer's own, gives one up.
    if (busiest == newcomer || most <= 1 || most <= m_perAddress.value(newcomer) + 1)
        return false;
    ConnectionGuard *slowest = nullptr;
    for (const QPointer<ConnectionGuard> &guard : std::as_const(m_guards)) {
        if (!guard || guard->clientAddress() != busiest || !guard->isArrivingRequest())
            continue;
        if (!slowest || guard->requestStartedMs() < slowest->requestStartedMs())
            slowest = guard;
    }
    if (!slowest)
        return false;
    slowest->evict();
    return true;
}

void GuardedTcpServer::refuseBusy(qintptr socketDescriptor, const QByteArray &message)
{
    const qint64 now = ConnectionGuard::now();
    if (m_lastBusyWarning < 0 || now - m_lastBusyWarning > 60 * 1000) {
        m_lastBusyWarning = now;
        qCWarning(lcServer) << "a worker's share of the connection cap (" << m_limits.maxConnections
                            << ") is reached; new connections get 503 (reported once a minute)";
    }
    const QByteArray reply = ConnectionGuard::refusal(503, message);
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
