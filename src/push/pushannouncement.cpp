/*
 * Turns a push payload into a title and body, or into the reason it is refused. fromPayload checks
 * in order the size, strict UTF-8, JSON syntax, an object at the top, an object under
 * notification, then non-empty strings for title and body; the first failing check gives the
 * reason. Both texts are then cut to their maximum lengths.
 */
#include "push/pushannouncement.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>

namespace {

// Writes the reason only when the caller gave a place for it, and always yields no announcement.
std::optional<PushAnnouncement> dropped(QString *whyNot, const QString &reason)
{
    if (whyNot)
        *whyNot = reason;
    return std::nullopt;
}

// Cuts a text to at most `limit` code units including the closing "…", never inside a surrogate pair.
QString bounded(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // One place is kept for the ellipsis: with limit 120 the first 119 code units stay, or 118
    // when the 119th is a high surrogate whose pair would be split.
    qsizetype cut = limit - 1;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

} // namespace

std::optional<PushAnnouncement> PushAnnouncement::fromPayload(const QByteArray &payload, QString *whyNot)
{
    // Checked on the raw bytes, before any decoding work is spent.
    if (payload.size() > maxPayloadBytes)
        return dropped(whyNot, QStringLiteral("payload of %1 bytes is larger than %2 bytes")
                                   .arg(payload.size()).arg(maxPayloadBytes));

    // The JSON reader would replace bad bytes quietly; a message that is not UTF-8 is refused whole.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The whole payload is decoded in one stateless call; hasError then reports any invalid
    // sequence in it.
    const QString text = utf8.decode(payload);
    if (utf8.hasError())
        return dropped(whyNot, QStringLiteral("payload is not valid UTF-8"));

    QJsonParseError parseError;
    // The checked text is encoded again because the JSON reader takes bytes.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return dropped(whyNot, QStringLiteral("payload is not JSON: ") + parseError.errorString());
    if (!document.isObject())
        return dropped(whyNot, QStringLiteral("payload is not a JSON object"));

    const QJsonValue notification = document.object().value(QLatin1String("notification"));
    if (!notification.isObject())
        return dropped(whyNot, QStringLiteral("no notification part"));
    const QJsonValue title = notification.toObject().value(QLatin1String("title"));
    const QJsonValue body = notification.toObject().value(QLatin1String("body"));
    // A number, null or empty string counts as no title; the body is judged the same way.
    if (!title.isString() || title.toString().isEmpty())
        return dropped(whyNot, QStringLiteral("the notification has no title text"));
    if (!body.isString() || body.toString().isEmpty())
        return dropped(whyNot, QStringLiteral("the notification has no body text"));

    return PushAnnouncement{bounded(title.toString(), maxTitleLength), bounded(body.toString(), maxBodyLength)};
}
