#pragma once

#include "connectionlimits.h"

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <atomic>

class ConnectionGuard;

// The listening side of one worker: every accepted connection gets a ConnectionGuard before Qt
// HttpServer sees it, and this worker's share of the connection cap is kept here. At the cap, the
// connection idle longest in this worker makes room; when none is idle, the newcomer gets 503 and is closed
// without costing more than its accept.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    GuardedTcpServer(const ConnectionLimits &limits, std::atomic<int> *openConnections, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    bool evictIdleConnection();
    void refuseBusy(qintptr socketDescriptor);

    ConnectionLimits m_limits;
    std::atomic<int> *m_openConnections;
    QList<QPointer<ConnectionGuard>> m_guards;   // this worker's connections, for eviction
    qint64 m_lastBusyWarning = -1;
};
