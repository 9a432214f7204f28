#include "workerbalance.h"

#include "guardedtcpserver.h"

#include <QMetaObject>
#include <unistd.h>

#include <memory>
#include <utility>

namespace {

// An accepted connection on its way to another worker: closed unless that worker takes it.
class PassedConnection {
public:
    explicit PassedConnection(qintptr descriptor)
        : m_descriptor(descriptor)
    {
    }
    ~PassedConnection()
    {
        if (m_descriptor >= 0)
            ::close(int(m_descriptor));
    }
    PassedConnection(const PassedConnection &) = delete;
    PassedConnection &operator=(const PassedConnection &) = delete;
    qintptr take() { return std::exchange(m_descriptor, -1); }

private:
    qintptr m_descriptor;
};

} // namespace

WorkerBalance::WorkerBalance(int perWorkerCap)
    : m_perWorkerCap(qMax(1, perWorkerCap))
{
}

int WorkerBalance::join(GuardedTcpServer *server, const std::atomic<int> *openConnections)
{
    std::lock_guard lock(m_mutex);
    m_workers.push_back({server, openConnections, 0});
    return int(m_workers.size()) - 1;
}

void WorkerBalance::leave(int worker)
{
    std::lock_guard lock(m_mutex);
    if (worker >= 0 && worker < int(m_workers.size()))
        m_workers[size_t(worker)].server = nullptr;
}

int WorkerBalance::load(const Worker &worker) const
{
    return worker.open->load(std::memory_order_relaxed) + worker.onTheWay;
}

bool WorkerBalance::passOn(int from, qintptr socketDescriptor)
{
    std::lock_guard lock(m_mutex);
    if (from < 0 || from >= int(m_workers.size()))
        return false;
    const int own = load(m_workers[size_t(from)]);
    Worker *lightest = nullptr;
    for (Worker &worker : m_workers) {
        if (worker.server && (!lightest || load(worker) < load(*lightest)))
            lightest = &worker;
    }
    if (!lightest || lightest == &m_workers[size_t(from)])
        return false;
    const int other = load(*lightest);
    if (own - other < 2 && !(own >= m_perWorkerCap && other < m_perWorkerCap))
        return false;
    ++lightest->onTheWay;
    // Posted under the lock: a worker that is going waits in leave() until this is queued, and
    // a queued call to an object destroyed is dropped with the connection it carries (closed).
    GuardedTcpServer *server = lightest->server;
    auto connection = std::make_shared<PassedConnection>(socketDescriptor);
    QMetaObject::invokeMethod(
        server, [server, connection] { server->adopt(connection->take()); }, Qt::QueuedConnection);
    return true;
}

void WorkerBalance::arrived(int worker)
{
    std::lock_guard lock(m_mutex);
    if (worker >= 0 && worker < int(m_workers.size()) && m_workers[size_t(worker)].onTheWay > 0)
        --m_workers[size_t(worker)].onTheWay;
}
