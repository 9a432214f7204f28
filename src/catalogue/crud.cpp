#include "catalogue/crud.h"

#include "platform/logging.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <QCoro/QCoroNetworkReply>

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

} // namespace

Crud::Crud(QObject *parent)
    : QObject(parent)
{
}

void Crud::setHostResolver(HostResolver resolver)
{
    m_resolver = std::move(resolver);
}

const CatalogueEndpoint &Crud::endpoint() const
{
    return m_endpoint ? *m_endpoint : CatalogueEndpoint::configured();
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

Crud *Crud::instance()
{
    static Crud *crud = new Crud;
    return crud;
}

QCoro::Task<CrudResult> Crud::postData(QString url, FormFields data)
{
    const std::optional<bool> online =
        co_await checkInternet(endpoint().effectiveConnectivityHost(), m_resolver);
    if (!online) {
        qCWarning(lcCatalogue) << "connectivity check failed before" << url;
        co_return StatusRequest::serverException;
    }
    if (!*online) {
        qCInfo(lcCatalogue) << "offline: not sending" << url;
        co_return StatusRequest::offlinefailure;
    }

    const QUrl target(url, QUrl::StrictMode);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        qCWarning(lcCatalogue) << "not an http(s) address:" << url;
        co_return StatusRequest::serverException;
    }

    // A manager per call: its connection closes when it is destroyed after the reply.
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
    request.setRawHeader("Accept", "application/json");
    std::unique_ptr<QNetworkReply> reply(manager->post(request, encodeForm(data)));
    co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200 && status.toInt() != 201) {
        qCWarning(lcCatalogue) << url << "answered with HTTP status" << status.toInt();
        co_return StatusRequest::serverfailure;
    }
    if (!status.isValid() || reply->error() != QNetworkReply::NoError) {
        // Refused, reset, cut short, TLS failure, ...
        qCWarning(lcCatalogue) << url << "failed:" << reply->errorString();
        co_return StatusRequest::serverException;
    }

    const QByteArray body = reply->readAll();
    const std::optional<QString> text = decodeBody(body, reply->rawHeader("Content-Type"));
    if (!text) {
        qCWarning(lcCatalogue) << url << "sent a body in an unsupported character set";
        co_return StatusRequest::serverException;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcCatalogue) << url << "sent no JSON object:" << parseError.errorString();
        co_return StatusRequest::serverException;
    }
    co_return document.object();
}
