#pragma once

#include "catalogueapi.h"
#include "connectionlimits.h"
#include "filestore.h"
#include "opdsfeeds.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUrl>
#include <atomic>
#include <memory>
#include <vector>

class QThread;
class CatalogueWorker;

// Publishes the catalogue over HTTP: the seven form-post paths under /api/, the same catalogue
// as OPDS feeds under /opds and the PDFs under /files/. Several worker threads each run their own HTTP server on one shared listening port
// (the kernel spreads the connections), and each answers its requests in full, with its own
// database connection; nothing of a request crosses threads.
class CatalogueServer : public QObject {
    Q_OBJECT
public:
    // `publicUrl` is the address clients use to reach this server; pdf_url values start with it.
    // `workerThreads` 0 picks one per core (at least two). `limits` bound what each connection
    // may cost (sizes, time-outs) and how many may be open at once.
    CatalogueServer(CatalogueStore &store, const QString &filesFolder, const QUrl &publicUrl,
                    int workerThreads = 0, const ConnectionLimits &limits = {}, QObject *parent = nullptr);
    ~CatalogueServer() override;

    // Returns the port, 0 when the address cannot be bound. Port 0 picks a free one.
    quint16 listen(const QHostAddress &address, quint16 port);

    // Client connections open now, over all worker threads.
    int openConnections() const;

private:
    void stop();

    FileStore m_files;
    CatalogueApi m_api;
    OpdsFeeds m_opds;
    int m_workerCount;
    ConnectionLimits m_limits;
    // Open connections per worker; the cap is divided evenly between the workers, so that each
    // can make room among its own connections without reaching into another thread.
    std::vector<std::unique_ptr<std::atomic<int>>> m_openPerWorker;
    QList<QThread *> m_threads;
    QList<CatalogueWorker *> m_workers;
};
