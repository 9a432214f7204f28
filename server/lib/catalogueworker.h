#pragma once

#include <memory>

#include "catalogueapi.h"
#include "connectionlimits.h"
#include "filestore.h"
#include "opdsfeeds.h"

#include <QHttpServer>
#include <QObject>
#include <atomic>

class QHttpServerRequest;
class QHttpServerResponder;
class AddressCounts;
class WorkerBalance;
class GuardedTcpServer;

// One HTTP server on an already listening socket, living in one thread; answers every request
// synchronously in that thread. Connections pass a ConnectionGuard before Qt HttpServer reads them.
class CatalogueWorker : public QObject {
    Q_OBJECT
public:
    CatalogueWorker(const CatalogueApi &api, const OpdsFeeds &opds, const FileStore &files, const ConnectionLimits &limits,
                    std::atomic<int> *openConnections, std::shared_ptr<AddressCounts> addressCounts,
                    std::shared_ptr<WorkerBalance> balance);

    // In the worker's thread: takes over the listening socket descriptor.
    bool start(qintptr socketDescriptor);

private:
    void serveFile(const QHttpServerRequest &request, QHttpServerResponder &responder);

    const CatalogueApi &m_api;
    const OpdsFeeds &m_opds;
    const FileStore &m_files;
    ConnectionLimits m_limits;
    std::atomic<int> *m_openConnections;
    std::shared_ptr<AddressCounts> m_addressCounts;
    std::shared_ptr<WorkerBalance> m_balance;
    GuardedTcpServer *m_tcp = nullptr;     // children of this object
    QHttpServer *m_http = nullptr;
};
