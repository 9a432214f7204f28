#include "catalogue/crud.h"

#include "platform/httpexchange.h"

#include "platform/logging.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <memory>
#include <optional>

namespace {

struct ContentType {
    QByteArray mediaType;  // lower case, e.g. "application/json"
    QByteArray charset;    // as given, unquoted; empty when none
};

ContentType parseContentType(const QByteArray &header)
{
    ContentType result;
    const QList<QByteArray> parts = header.split(';');
    result.mediaType = parts.value(0).trimmed().toLower();
    for (int i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const int eq = param.indexOf('=');
        if (eq < 0 || param.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        result.charset = value;
    }
    return result;
}

// UTF-8 for application/json without a charset, the named charset when one is given, Latin-1
// otherwise. An unknown charset or bytes that are invalid in it give no text.
std::optional<QString> decodeBody(const QByteArray &body, const QByteArray &contentTypeHeader)
{
    const ContentType type = parseContentType(contentTypeHeader);
    QByteArray charset = type.charset;
    if (charset.isEmpty())
        charset = type.mediaType == "application/json" ? QByteArray("UTF-8") : QByteArray("ISO-8859-1");
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The decoded reply, or why there is none. Made on a worker thread.
struct DecodedReply {
    std::optional<QJsonObject> object;
    QString error;
};

DecodedReply decodeReply(const QByteArray &body, const QByteArray &contentTypeHeader)
{
    const std::optional<QString> text = decodeBody(body, contentTypeHeader);
    if (!text)
        return {std::nullopt, QStringLiteral("a body in an unsupported character set")};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return {std::nullopt, QStringLiteral("no JSON object: ") + parseError.errorString()};
    return {document.object(), QString()};
}

// The connectivity check runs as a task of its own, so that the request can stop waiting for it
// at its deadline.
class ConnectivityCheck : public QObject {
    Q_OBJECT
public:
    bool done = false;
    std::optional<bool> online;
signals:
    void finished();
};

QCoro::Task<> runConnectivityCheck(std::shared_ptr<ConnectivityCheck> check, QString host,
                                   HostResolver resolver)
{
    check->online = co_await checkInternet(std::move(host), std::move(resolver));
    check->done = true;
    emit check->finished();
}

// Why a request was stopped before its reply was complete.
enum class Stop { TimedOut, Cancelled };

struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

Crud::Crud(QObject *parent)
    : QObject(parent)
{
}

Crud::Crud(const CatalogueEndpoint &endpoint, QObject *parent)
    : QObject(parent)
    , m_endpoint(endpoint)
{
}

void Crud::setHostResolver(HostResolver resolver)
{
    m_resolver = std::move(resolver);
}


QByteArray Crud::encodeForm(const FormFields &data)
{
    QByteArray body;
    for (const auto &[name, value] : data) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}


QCoro::Task<CrudResult> Crud::postData(QString url, FormFields data,
                                       std::shared_ptr<CancelToken> canceller)
{
    const std::chrono::milliseconds timeout = m_timeout;
    const QDeadlineTimer deadline(timeout);
    const qint64 maxReplyBytes = m_maxReplyBytes;

    auto check = std::make_shared<ConnectivityCheck>();
    {
        QCoro::Task<> checking = runConnectivityCheck(check, endpoint().effectiveConnectivityHost(), m_resolver);
        if (!check->done) {
            const auto remaining = std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime()));
            co_await qCoro(check.get(), &ConnectivityCheck::finished, remaining);
        }
    }  // an unfinished check runs on by itself and is forgotten
    if (!check->done) {
        qCWarning(lcCatalogue) << "connectivity check did not answer in time before" << url;
        co_return StatusRequest::serverfailure;
    }
    const std::optional<bool> online = check->online;
    if (!online) {
        qCWarning(lcCatalogue) << "connectivity check failed before" << url;
        co_return StatusRequest::serverException;
    }
    if (!*online) {
        qCInfo(lcCatalogue) << "offline: not sending" << url;
        co_return StatusRequest::offlinefailure;
    }
    if (canceller && canceller->isCancelled())
        co_return StatusRequest::serverException;

    const QUrl target(url, QUrl::StrictMode);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        qCWarning(lcCatalogue) << "not an http(s) address:" << url;
        co_return StatusRequest::serverException;
    }

    // A connection per call, closed when the reply has been read; the post is deleted later,
    // never inside one of its own signals.
    std::unique_ptr<HttpExchange, LaterDeleter> post(new HttpExchange(
        "POST",
        target,
        {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}, {"Accept", "application/json"}},
        encodeForm(data), maxReplyBytes));

    std::optional<Stop> stopped;
    // A time-out or a cancel aborts from the event loop: aborting inside the timer's or the
    // canceller's own signal would end this frame, which owns the timer, under it.
    HttpExchange *request = post.get();
    auto stopLater = [&stopped, request](Stop why) {
        if (stopped)
            return;
        stopped = why;
        QMetaObject::invokeMethod(request, [request] { request->abort(); }, Qt::QueuedConnection);
    };
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, request, [&] { stopLater(Stop::TimedOut); });
    timer.start(std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime())));
    if (canceller)
        QObject::connect(canceller.get(), &CancelToken::cancelled, request, [&] { stopLater(Stop::Cancelled); });

    request->start();
    if (!request->isFinished())
        co_await qCoro(request, &HttpExchange::finished);
    // The handlers above refer to this frame: none may run once it is gone.
    if (canceller)
        QObject::disconnect(canceller.get(), nullptr, request, nullptr);
    timer.stop();

    if (stopped == Stop::TimedOut) {
        qCWarning(lcCatalogue) << url << "did not answer within" << timeout.count() << "ms";
        co_return StatusRequest::serverfailure;
    }
    if (stopped == Stop::Cancelled) {
        qCDebug(lcCatalogue) << url << "was cancelled";
        co_return StatusRequest::serverException;
    }
    if (request->outcome() == HttpExchange::Outcome::TooLarge) {
        qCWarning(lcCatalogue) << url << "sent a reply larger than" << maxReplyBytes << "bytes; it was cut off";
        co_return StatusRequest::serverfailure;
    }

    const int status = request->statusCode();
    if (status != 0 && status != 200 && status != 201) {
        qCWarning(lcCatalogue) << url << "answered with HTTP status" << status;
        co_return StatusRequest::serverfailure;
    }
    if (request->outcome() != HttpExchange::Outcome::Complete) {
        // Refused, reset, cut short, TLS failure, ...
        qCWarning(lcCatalogue) << url << "failed:" << request->errorString();
        co_return StatusRequest::serverException;
    }

    const QByteArray contentType = request->header("Content-Type");
    const DecodedReply decoded = co_await QtConcurrent::run(decodeReply, request->takeBody(), contentType);
    if (!decoded.object) {
        qCWarning(lcCatalogue) << url << "sent" << decoded.error;
        co_return StatusRequest::serverException;
    }
    co_return *decoded.object;
}

#include "crud.moc"
