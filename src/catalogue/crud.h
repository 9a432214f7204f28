#pragma once

#include "catalogue/catalogueendpoint.h"
#include "catalogue/checkinternet.h"
#include "catalogue/statusrequest.h"
#include "platform/canceltoken.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <utility>
#include <optional>
#include <variant>

// Form fields in the order they are sent.
using FormFields = QList<std::pair<QString, QString>>;

// The two-sided result of Crud::postData: a failure (serverfailure, serverException or
// offlinefailure) or the decoded reply object.
class CrudResult {
public:
    CrudResult() : m_value(StatusRequest::serverException) {}  // nothing decoded yet
    CrudResult(StatusRequest::Value failure) : m_value(failure) {}
    CrudResult(QJsonObject object) : m_value(std::move(object)) {}

    bool isFailure() const { return std::holds_alternative<StatusRequest::Value>(m_value); }
    StatusRequest::Value failure() const { return std::get<StatusRequest::Value>(m_value); }
    const QJsonObject &object() const { return std::get<QJsonObject>(m_value); }

private:
    std::variant<StatusRequest::Value, QJsonObject> m_value;
};

// Every request of the online catalogue: a connectivity check, then a form post whose JSON object
// reply is decoded. Never throws and never reports a failure as success; keeps no state between
// calls. Each call uses a fresh connection, closed when the reply has been read.
//
// A request is bounded: it has timeout() to complete (connectivity check, post and reply
// together), and its reply may hold at most maxReplyBytes() bytes, counted while it is read. A
// stalled or oversized reply is aborted and reported as serverfailure. The reply is read through
// HttpExchange, whose small socket buffer holds a fast server back at the connection, so memory stays
// bounded however the reply is sent. Its JSON is decoded on a worker thread, so a large reply does
// not hold up the user interface.
class Crud : public QObject {
    Q_OBJECT
public:
    explicit Crud(QObject *parent = nullptr);
    explicit Crud(const CatalogueEndpoint &endpoint, QObject *parent = nullptr);

    // The look-up used by the connectivity check (default: QHostInfo).
    void setHostResolver(HostResolver resolver);

    // Posts `data` form-encoded (UTF-8, fields in the given order) to `url` with the one extra
    // header "Accept: application/json". Only http and https URLs are posted; TLS certificate
    // errors are failures. Redirects are not followed (a 3xx is a server failure).
    // `canceller`, when given, ends the request early (a newer query replacing it, say): it then
    // completes soon after with serverException and its reply is never read.
    QCoro::Task<CrudResult> postData(QString url, FormFields data,
                                     std::shared_ptr<CancelToken> canceller = {});

    // A catalogue page is a few kilobytes; these leave room for slow links and large pages.
    static constexpr std::chrono::milliseconds defaultTimeout{std::chrono::seconds(25)};
    static constexpr qint64 defaultMaxReplyBytes = 4 * 1024 * 1024;
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }

    // Requests go to this endpoint (the program hands in the configured one).
    void setEndpoint(const CatalogueEndpoint &endpoint) { m_endpoint = endpoint; }
    const CatalogueEndpoint &endpoint() const { return m_endpoint; }
    // The endpoint's API base URL followed by `path` (e.g. "/api/categories").
    QString apiUrl(const QString &path) const { return endpoint().apiUrl(path); }
    static QByteArray encodeForm(const FormFields &data);

private:
    HostResolver m_resolver;
    CatalogueEndpoint m_endpoint;
    std::chrono::milliseconds m_timeout = defaultTimeout;
    qint64 m_maxReplyBytes = defaultMaxReplyBytes;
};
