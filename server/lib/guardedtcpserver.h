#pragma once

#include "connectionlimits.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <atomic>
#include <memory>

class AddressCounts;
class ConnectionGuard;
class WorkerBalance;

// The listening side of one worker: every accepted connection gets a ConnectionGuard before Qt
// HttpServer sees it, and this worker's share of the connection caps is kept here.
//   - One client address holds at most the per-address cap over all workers (`AddressCounts`),
//     and never more than three quarters of this worker's slots; beyond that its own connection
//     idle longest in this worker makes room, and when none is idle its newcomers get 503.
//   - At the cap, the connection idle longest in this worker makes room; when none is idle and
//     the newcomer comes from another address, the slowest arriving request of the address
//     holding the most connections is shed (a slow sender cannot starve the others); otherwise
//     the newcomer gets 503 and is closed without costing more than its accept.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    // `balance`, when given, spreads connections over the workers that share it.
    GuardedTcpServer(const ConnectionLimits &limits, std::atomic<int> *openConnections,
                     std::shared_ptr<AddressCounts> addressCounts, std::shared_ptr<WorkerBalance> balance = {},
                     QObject *parent = nullptr);
    ~GuardedTcpServer() override;

    // Takes a connection another worker accepted and passed on (in this worker's thread).
    void adopt(qintptr socketDescriptor);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    // The caps below, then the connection is handed to Qt HttpServer.
    void takeConnection(qintptr socketDescriptor);
    // The connection idle longest (of that address, when one is given) is closed.
    bool evictIdleConnection(const QString &ofAddress = QString());
    bool shedSlowestOfBusiestAddress(const QString &newcomer);
    // How many of this worker's slots one address may hold.
    int addressShareOfWorker() const;
    void refuseBusy(qintptr socketDescriptor, const QByteArray &message = "too many connections");

    ConnectionLimits m_limits;
    std::atomic<int> *m_openConnections;
    std::shared_ptr<AddressCounts> m_addressCounts; // over all workers
    std::shared_ptr<WorkerBalance> m_balance;
    int m_balanceIndex = -1;
    QList<QPointer<ConnectionGuard>> m_guards;   // this worker's connections, for eviction
    QHash<QString, int> m_perAddress;            // this worker's open connections by client address
    qint64 m_lastBusyWarning = -1;
};
