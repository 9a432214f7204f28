/*
 * Runs the catalogue over several worker threads, each with its own listening socket on the same
 * address and port through SO_REUSEPORT, so the kernel spreads incoming connections among them.
 * listen first checks that nothing else holds the port. It then creates one socket, thread and
 * CatalogueWorker per worker. Each worker gets the shared API, OPDS and file objects, its share of
 * the connection cap, its own open-connection counter, and the AddressCounts and WorkerBalance
 * that all workers share. stop tears everything down; listen and the destructor both run it first,
 * so a second listen replaces the first.
 */
#include "catalogueserver.h"

#include "addresscounts.h"

#include "catalogueworker.h"
#include "workerbalance.h"

#include <QThread>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Appends /files to the public URL's path with a single slash; a path of "/cat/" gives
// "/cat/files".
QUrl filesBase(const QUrl &publicUrl)
{
    QUrl url = publicUrl;
    QString path = url.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/files"));
    return url;
}

// A listening TCP socket that other sockets may share (SO_REUSEPORT); -1 on failure. With
// `exclusiveCheck`, fails when anything else already listens on the port (another server that
// also shares ports would otherwise be joined silently).
int sharedListeningSocket(const QHostAddress &address, quint16 *port, bool exclusiveCheck)
{
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The check socket binds without SO_REUSEPORT, so any listener already on the port makes its
    // bind fail.
    if (!exclusiveCheck)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_storage storage {};
    socklen_t length = 0;
    if (v6) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(*port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        length = sizeof(sockaddr_in6);
    } else {
        auto *in4 = reinterpret_cast<sockaddr_in *>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(*port);
        in4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    }
    if (::bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0) {
        ::close(fd);
        return -1;
    }
    if (exclusiveCheck) {   // bound without sharing: the port is free; release it for the real sockets
        ::close(fd);
        // Returns 0 as a success marker; the socket is already closed.
        return 0;
    }
    if (::listen(fd, 512) != 0) {
        ::close(fd);
        return -1;
    }
    // The port the kernel picked for port 0 is written back through port, so the caller's later
    // sockets bind to the same one.
    if (*port == 0) {
        length = sizeof storage;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length);
        *port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                         : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    }
    return fd;
}

} // namespace

CatalogueServer::CatalogueServer(CatalogueStore &store, const QString &filesFolder, const QUrl &publicUrl,
                                 int workerThreads, const ConnectionLimits &limits, QObject *parent)
    : QObject(parent)
    , m_files(filesFolder)
    , m_api(store, filesBase(publicUrl))
    , m_opds(store, m_api, publicUrl)
    , m_workerCount(workerThreads > 0 ? workerThreads : qMax(2, QThread::idealThreadCount()))
    , m_limits(limits)
{
}

CatalogueServer::~CatalogueServer()
{
    stop();
}

quint16 CatalogueServer::listen(const QHostAddress &address, quint16 port)
{
    stop();
    // The check is skipped for port 0, since the kernel then picks a free port.
    if (port != 0 && sharedListeningSocket(address, &port, true) < 0)
        return 0;
    ConnectionLimits workerLimits = m_limits;
    // Each worker gets an equal share of the cap, at least one: 1000 over 8 workers gives 125, and
    // 3 over 4 gives 1.
    workerLimits.maxConnections = qMax(1, m_limits.maxConnections / m_workerCount);
    // The per-address cap is counted over all workers.
    const auto addressCounts = std::make_shared<AddressCounts>();
    const auto balance = std::make_shared<WorkerBalance>(workerLimits.maxConnections);
    for (int i = 0; i < m_workerCount; ++i) {
        const int fd = sharedListeningSocket(address, &port, false);
        if (fd < 0) {
            stop();
            return 0;
        }
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("catalogue-%1").arg(i));
        auto *worker = new CatalogueWorker(m_api, m_opds, m_files, workerLimits,
                                           m_openPerWorker.emplace_back(std::make_unique<std::atomic<int>>(0)).get(),
                                           addressCounts, balance);
        worker->moveToThread(thread);
        thread->start();
        bool started = false;
        // Blocks until start has run on the worker's thread, then reports whether it accepted the
        // socket.
        QMetaObject::invokeMethod(worker, [worker, fd] { return worker->start(fd); }, Qt::BlockingQueuedConnection,
                                  &started);
        // The thread and worker are recorded before the check, so stop also destroys this pair.
        m_threads.append(thread);
        m_workers.append(worker);
        if (!started) {
            ::close(fd);
            stop();
            return 0;
        }
    }
    return port;
}

int CatalogueServer::openConnections() const
{
    int open = 0;
    for (const auto &count : m_openPerWorker)
        open += count->load(std::memory_order_relaxed);
    return open;
}

void CatalogueServer::stop()
{
    for (int i = 0; i < m_threads.size(); ++i) {
        CatalogueWorker *worker = m_workers.at(i);
        // The worker is deleted on its own thread before that thread's event loop is told to quit.
        QMetaObject::invokeMethod(worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
        m_threads.at(i)->quit();
        m_threads.at(i)->wait();
        delete m_threads.at(i);
    }
    m_threads.clear();
    m_workers.clear();
    m_openPerWorker.clear();   // after the workers, whose connections count in them
}
