#pragma once

#include "catalogueapi.h"
#include "filestore.h"

#include <QHttpServer>
#include <QObject>
#include <QTcpServer>

class QHttpServerRequest;
class QHttpServerResponder;

// One HTTP server on an already listening socket, living in one thread; answers every request
// synchronously in that thread.
class CatalogueWorker : public QObject {
    Q_OBJECT
public:
    CatalogueWorker(const CatalogueApi &api, const FileStore &files);

    // In the worker's thread: takes over the listening socket descriptor.
    bool start(qintptr socketDescriptor);

private:
    void serveFile(const QHttpServerRequest &request, QHttpServerResponder &responder);

    const CatalogueApi &m_api;
    const FileStore &m_files;
    QTcpServer *m_tcp = nullptr;     // children of this object
    QHttpServer *m_http = nullptr;
};
