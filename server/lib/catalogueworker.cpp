/*
 * Builds one thread's HTTP front for the catalogue. start() wraps an already listening socket
 * descriptor in a GuardedTcpServer and registers three kinds of route: POST routes that pass JSON
 * bodies to the catalogue API, GET routes for OPDS feeds, and GET/HEAD routes for files. It then
 * binds the HTTP server to that TCP server. File requests go to serveFile, which resolves the path
 * through the file store, honours conditional and range headers, writes the headers itself and
 * hands the body to FileSender so it streams as the socket drains.
 */
#include "catalogueworker.h"

#include "connectionguard.h"
#include "filesender.h"
#include "fileslice.h"
#include "guardedtcpserver.h"

#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The reply's body is sent as application/json with the reply's own HTTP status code.
QHttpServerResponse jsonResponse(const ApiReply &reply)
{
    return QHttpServerResponse(QByteArrayLiteral("application/json"), reply.body,
                               static_cast<QHttpServerResponse::StatusCode>(reply.httpStatus));
}

// Returns the value of the first header whose name matches case-insensitively, or an empty array
// when none does; callers treat an empty value as absent, so a header sent with an empty value
// counts as missing.
QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    const auto headers = request.headers();
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

} // namespace

CatalogueWorker::CatalogueWorker(const CatalogueApi &api, const OpdsFeeds &opds, const FileStore &files, const ConnectionLimits &limits,
                                 std::atomic<int> *openConnections, std::shared_ptr<AddressCounts> addressCounts,
                                 std::shared_ptr<WorkerBalance> balance)
    : m_api(api)
    , m_opds(opds)
    , m_files(files)
    , m_limits(limits)
    , m_openConnections(openConnections)
    , m_addressCounts(std::move(addressCounts))
    , m_balance(std::move(balance))
{
}

// Returns false, with nothing bound, when the descriptor cannot be taken over; the TCP and HTTP
// servers are children of this worker and are deleted with it.
bool CatalogueWorker::start(qintptr socketDescriptor)
{
    m_tcp = new GuardedTcpServer(m_limits, m_openConnections, m_addressCounts, m_balance, this);
    if (!m_tcp->setSocketDescriptor(socketDescriptor))
        return false;
    m_http = new QHttpServer(this);
    const QStringList apiPaths = {
        QStringLiteral("/api/categories"),        QStringLiteral("/api/searchCategory"),
        QStringLiteral("/api/categories2"),       QStringLiteral("/api/searchCategory2"),
        QStringLiteral("/api/viewbooks"),         QStringLiteral("/api/searchBooksInCategory"),
        QStringLiteral("/api/searchbooks"),
    };
    for (const QString &path : apiPaths) {
        // The path is captured by value so the one handler can tell the API which endpoint was
        // called; a body larger than maxBodyBytes gets a 413 JSON reply without reaching the API.
        m_http->route(path, QHttpServerRequest::Method::Post, [this, path](const QHttpServerRequest &request) {
            const QByteArray body = request.body();
            if (body.size() > m_limits.maxBodyBytes)   // the guard refuses these before they are read
                return jsonResponse({413, QByteArrayLiteral("{\"status\":\"failure\",\"message\":\"request body too large\"}")});
            return jsonResponse(m_api.handle(path, body));
        });
    }
    // OpdsFeeds gets the URL path and its still percent-encoded query as Latin-1 bytes; the same
    // lambda serves both /opds and /opds/<arg>, the argument being ignored because the full path
    // is passed.
    const auto opds = [this](const QHttpServerRequest &request) {
        const OpdsReply reply = m_opds.handle(request.url().path(), request.url().query(QUrl::FullyEncoded).toLatin1());
        return QHttpServerResponse(reply.contentType, reply.body,
                                   static_cast<QHttpServerResponse::StatusCode>(reply.httpStatus));
    };
    m_http->route(QStringLiteral("/opds"), QHttpServerRequest::Method::Get, opds);
    m_http->route(QStringLiteral("/opds/<arg>"), QHttpServerRequest::Method::Get,
                  [opds](const QUrl &, const QHttpServerRequest &request) { return opds(request); });
    // The responder form lets the handler write the headers and stream the body itself instead of
    // returning a buffered response.
    m_http->route(QStringLiteral("/files/<arg>"),
                  QHttpServerRequest::Method::Get | QHttpServerRequest::Method::Head,
                  [this](const QUrl &, const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                      serveFile(request, responder);
                  });
    m_http->bind(m_tcp);
    return true;
}

void CatalogueWorker::serveFile(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    // The path stays percent-encoded, and only the part after /files/ goes to FileStore::resolve;
    // a path without that prefix, or one that resolve rejects, gets a 404 JSON body.
    const QByteArray encodedPath = request.url().path(QUrl::FullyEncoded).toLatin1();
    const QByteArray prefix = QByteArrayLiteral("/files/");
    const auto path = encodedPath.startsWith(prefix) ? m_files.resolve(encodedPath.mid(prefix.size()))
                                                     : std::optional<QString>();
    if (!path) {
        responder.write(QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("failure")},
                                                  {QStringLiteral("message"), QStringLiteral("no such file")}}),
                        QHttpServerResponder::StatusCode::NotFound);
        return;
    }
    const QFileInfo info(*path);
    const qint64 size = info.size();
    // The ETag and Last-Modified validators both derive from the file's size and modification
    // time, so a replaced file yields new ones.
    const QByteArray etag = entityTag(size, info.lastModified());
    const QByteArray lastModified = httpDate(info.lastModified());
    const bool head = request.method() == QHttpServerRequest::Method::Head;

    // If-None-Match is matched as a substring, so a list of tags that holds this one also counts;
    // a match gets 304 with the validators and no body.
    if (!headerValue(request, "if-none-match").isEmpty() && headerValue(request, "if-none-match").contains(etag)) {
        responder.write({{"ETag", etag}, {"Last-Modified", lastModified}},
                        QHttpServerResponder::StatusCode::NotModified);
        return;
    }

    ByteRange range{0, size};
    RangeResult rangeResult = RangeResult::None;
    const QByteArray rangeHeader = headerValue(request, "range");
    const QByteArray ifRange = headerValue(request, "if-range");
    // A Range header is honoured only when If-Range is absent or equals the current ETag or
    // Last-Modified text exactly; otherwise the whole file goes out with 200, since range starts
    // as the whole file.
    if (!rangeHeader.isEmpty() && (ifRange.isEmpty() || ifRange == etag || ifRange == lastModified))
        rangeResult = parseRange(rangeHeader, size, &range);

    if (rangeResult == RangeResult::Unsatisfiable) {
        responder.write({{"Content-Range", "bytes */" + QByteArray::number(size)}},
                        QHttpServerResponder::StatusCode::RequestRangeNotSatisfiable);
        return;
    }
    const bool partial = rangeResult == RangeResult::Satisfiable;
    const auto status = partial ? QHttpServerResponder::StatusCode::PartialContent
                                : QHttpServerResponder::StatusCode::Ok;
    // Ends are inclusive: a start of 100 and a length of 50 in a 1000-byte file give "bytes
    // 100-149/1000".
    const QByteArray contentRange = partial
        ? "bytes " + QByteArray::number(range.start) + '-' + QByteArray::number(range.start + range.length - 1)
              + '/' + QByteArray::number(size)
        : QByteArray();

    // The body streams as the socket drains, in pieces of its own (see FileSender); a HEAD gets
    // the headers a GET would.
    FileSlice *device = nullptr;
    if (!head) {
        // FileSlice reads only the chosen range; when it cannot open, it is deleted and 500 goes
        // out before any header has been written.
        device = new FileSlice(*path, range.start, range.length);
        if (!device->open(QIODevice::ReadOnly)) {
            delete device;
            responder.write(QHttpServerResponder::StatusCode::InternalServerError);
            return;
        }
        // A close the client asked for waits until the file has been sent.
        if (ConnectionGuard *guard = ConnectionGuard::current())
            guard->holdUntilDestroyed(device);
    }
    // Content-Length states the range length for HEAD too, where no body follows.
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", "application/pdf");
    responder.writeHeader("Content-Length", QByteArray::number(range.length));
    responder.writeHeader("Accept-Ranges", "bytes");
    responder.writeHeader("ETag", etag);
    responder.writeHeader("Last-Modified", lastModified);
    if (partial)
        responder.writeHeader("Content-Range", contentRange);
    responder.writeBody(QByteArray());   // the end of the headers
    // Only a GET creates a device, so a HEAD reply ends with the headers.
    if (device)
        FileSender::start(device, responder.socket());
}
