/*
 * Fetches OPDS feeds and search results with HTTP GET. get checks the address, decides whether
 * Basic credentials may go with the request, runs one HttpExchange under a timer and an optional
 * CancelToken, and maps the outcome to a Body holding a StatusRequest value and the bytes.
 * fetchFeed parses those bytes on a worker thread with OpdsParser::parseFeed. search first finds a
 * search template, fetching and parsing an OpenSearch description when the feed names only that,
 * and then fetches the filled template through fetchFeed.
 */
#include "catalogue/opdsclient.h"

#include "catalogue/crud.h"
#include "platform/httpexchange.h"
#include "platform/logging.h"
#include "platform/sitecredentials.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <optional>

namespace {

// Deletes the exchange later from the event loop, so a coroutine resumed from the exchange's
// finished signal does not delete it inside that signal.
struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

struct Body {
    // The default status serverException covers an invalid address, a cancelled request and a
    // failed transfer alike.
    StatusRequest::Value status = StatusRequest::serverException;
    QByteArray bytes;
    bool credentialsRefused = false;
};

// For log lines: the address without user info or query (which may carry tokens).
QString forLog(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString();
}

QCoro::Task<Body> get(QUrl url, OpdsCredentials credentials, OpdsClient::Limits limits,
                      std::shared_ptr<CancelToken> canceller)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        qCWarning(lcCatalogue) << "not an http(s) feed address:" << forLog(url);
        co_return Body{};
    }
    // Credentials typed into the address go the same way as those of the catalogue's settings.
    if (credentials.isEmpty() && !url.userName().isEmpty())
        credentials = {url.userName(), url.password()};
    // The user info is cleared in every case, so it never travels in the address itself.
    url.setUserInfo(QString());
    // A feed may link to other servers: they never get the catalogue's password.
    if (!credentials.site.isEmpty() && !BasicCredentials::sameOrigin(credentials.site, url))
        credentials = {};
    HttpExchange::Headers headers{{"Accept", "application/atom+xml, application/xml;q=0.9, */*;q=0.5"}};
    if (!credentials.isEmpty()) {
        if (!OpdsClient::mayCarryCredentials(url)) {
            qCWarning(lcCatalogue) << "a password is sent only over https or to this machine; not asking"
                                   << forLog(url);
            // credentialsRefused lets the caller tell this case from a failed request; nothing was
            // sent.
            co_return Body{StatusRequest::serverException, {}, true};
        }
        // Basic credentials are user:password in UTF-8, base64-encoded: user a with password b
        // gives "Basic YTpi".
        headers.append({"Authorization",
                        "Basic " + (credentials.userName + QLatin1Char(':') + credentials.password).toUtf8().toBase64()});
    }

    std::unique_ptr<HttpExchange, LaterDeleter> exchange(
        new HttpExchange("GET", url, headers, QByteArray(), limits.maxReplyBytes));
    HttpExchange *request = exchange.get();
    bool timedOut = false;
    bool cancelled = false;
    QTimer timer;
    timer.setSingleShot(true);
    // Aborts from the event loop, never inside the exchange's own signal.
    QObject::connect(&timer, &QTimer::timeout, request, [&] {
        timedOut = true;
        QMetaObject::invokeMethod(request, [request] { request->abort(); }, Qt::QueuedConnection);
    });
    if (canceller) {
        QObject::connect(canceller.get(), &CancelToken::cancelled, request, [&] {
            cancelled = true;
            QMetaObject::invokeMethod(request, [request] { request->abort(); }, Qt::QueuedConnection);
        });
    }
    timer.start(limits.timeout);
    request->start();
    // A request may already be finished when start() returns, and waiting then for a finished
    // signal that was already emitted is skipped.
    if (!request->isFinished())
        co_await qCoro(request, &HttpExchange::finished);
    if (canceller)
        QObject::disconnect(canceller.get(), nullptr, request, nullptr);
    timer.stop();

    // A timed-out or cancelled request also ends aborted, so these flags are read before the
    // outcome: a time-out is serverfailure, a cancel the default serverException.
    if (timedOut) {
        qCWarning(lcCatalogue) << forLog(url) << "did not answer within" << limits.timeout.count() << "ms";
        co_return Body{StatusRequest::serverfailure};
    }
    if (cancelled)
        co_return Body{};
    if (request->outcome() == HttpExchange::Outcome::TooLarge) {
        qCWarning(lcCatalogue) << forLog(url) << "sent a feed larger than" << limits.maxReplyBytes << "bytes; it was cut off";
        co_return Body{StatusRequest::serverfailure};
    }
    const int status = request->statusCode();
    // A status of 0 is not treated as an HTTP failure; the outcome test below then decides.
    if (status != 0 && status != 200) {
        qCWarning(lcCatalogue) << forLog(url) << "answered with HTTP status" << status;
        co_return Body{StatusRequest::serverfailure};
    }
    if (request->outcome() != HttpExchange::Outcome::Complete) {
        qCWarning(lcCatalogue) << forLog(url) << "failed:" << request->errorString();
        co_return Body{};
    }
    co_return Body{StatusRequest::success, request->takeBody()};
}

} // namespace

namespace OpdsClient {

bool mayCarryCredentials(const QUrl &url)
{
    return BasicCredentials::maySendTo(url);
}

Limits defaultLimits()
{
    return {Crud::defaultTimeout, Crud::defaultMaxReplyBytes};
}

QCoro::Task<OpdsFetch> fetchFeed(QUrl url, OpdsCredentials credentials, Limits limits,
                                 std::shared_ptr<CancelToken> canceller)
{
    const Body body = co_await get(url, credentials, limits, canceller);
    if (body.status != StatusRequest::success)
        co_return OpdsFetch{body.status, {}, body.credentialsRefused};
    // The address without user info is the base for relative links, so resolved entry and next
    // links carry no credentials.
    url.setUserInfo(QString());
    // Parsing runs on a thread-pool thread; the coroutine resumes when the future finishes.
    const OpdsParseResult parsed = co_await QtConcurrent::run(OpdsParser::parseFeed, body.bytes, url);
    if (!parsed.feed) {
        qCWarning(lcCatalogue) << forLog(url) << "sent no OPDS feed:" << parsed.error;
        co_return OpdsFetch{StatusRequest::serverException};
    }
    co_return OpdsFetch{StatusRequest::success, *parsed.feed};
}

QCoro::Task<OpdsFetch> search(OpdsFeed feed, QString terms, OpdsCredentials credentials, Limits limits,
                              std::shared_ptr<CancelToken> canceller)
{
    QString searchTemplate = feed.searchTemplate;
    // The description is fetched only when the feed has no direct template; its address passes the
    // same origin check in get as any other.
    if (searchTemplate.isEmpty() && !feed.openSearchDescription.isEmpty()) {
        const Body body = co_await get(feed.openSearchDescription, credentials, limits, canceller);
        if (body.status != StatusRequest::success)
            co_return OpdsFetch{body.status, {}, body.credentialsRefused};
        searchTemplate = co_await QtConcurrent::run(OpdsParser::parseOpenSearchTemplate, body.bytes,
                                                    feed.openSearchDescription);
    }
    if (searchTemplate.isEmpty()) {
        qCWarning(lcCatalogue) << "the catalogue offers no search";
        // A catalogue without search is failure, not a server error.
        co_return OpdsFetch{StatusRequest::failure};
    }
    co_return co_await fetchFeed(OpdsParser::fillSearchTemplate(searchTemplate, terms), credentials, limits, canceller);
}

} // namespace OpdsClient
