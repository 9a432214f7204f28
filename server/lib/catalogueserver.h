#pragma once

#include "catalogueapi.h"
#include "filestore.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QObject>
#include <QThreadPool>

class QHttpServerRequest;
class QHttpServerResponder;

// Publishes the catalogue over HTTP: the seven form-post paths under /api/ (answered on a pool
// of threads, each with its own database connection) and the PDFs under /files/.
class CatalogueServer : public QObject {
    Q_OBJECT
public:
    // `publicUrl` is the address clients use to reach this server; pdf_url values start with it.
    CatalogueServer(CatalogueStore &store, const QString &filesFolder, const QUrl &publicUrl,
                    int workerThreads = 0, QObject *parent = nullptr);

    // Returns the port, 0 when the address cannot be bound.
    quint16 listen(const QHostAddress &address, quint16 port);

    static constexpr qsizetype kMaxBodyBytes = 64 * 1024;

private:
    void serveFile(const QHttpServerRequest &request, QHttpServerResponder &responder);

    CatalogueStore &m_store;
    FileStore m_files;
    CatalogueApi m_api;
    QThreadPool m_pool;
    QHttpServer m_http;
};
