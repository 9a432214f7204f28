/*
 * Reads typed fields from a JSON object, giving empty when the key is missing or holds another
 * type. It also writes optional values back, as JSON null or as map entries only when set.
 */
#include "catalogue/jsonfield.h"

#include <QVariant>

std::optional<qint64> JsonField::integer(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // The JSON reader stores integral numbers as integers and all others as doubles.
    const QVariant variant = value.toVariant();
    // A whole number such as 42 is read; a value like 42.5 stays a double and gives empty.
    if (variant.typeId() != QMetaType::LongLong && variant.typeId() != QMetaType::Int)
        return std::nullopt;
    return variant.toLongLong();
}

std::optional<QString> JsonField::text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString();
    // Text longer than maxTextChars is refused whole, whereas label() shortens it instead.
    if (text.size() > maxTextChars)
        return std::nullopt;
    return text;
}

std::optional<QString> JsonField::label(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return cutToLength(value.toString(), maxLabelChars);
}

QString JsonField::cutToLength(const QString &value, qsizetype maxChars)
{
    // A maxChars below 1 leaves the value unchanged.
    if (value.size() <= maxChars || maxChars < 1)
        return value;
    qsizetype keep = maxChars - 1;
    // Keeps maxChars - 1 characters plus an ellipsis: maxChars 5 on "abcdefg" gives "abcd…". If
    // the cut would split a surrogate pair, its high half is dropped too.
    if (keep > 0 && value.at(keep - 1).isHighSurrogate())
        --keep;
    return value.left(keep) + QChar(0x2026);
}

QJsonValue JsonField::toJson(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue JsonField::toJson(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

void JsonField::insertIfSet(QVariantMap &map, const QString &key, const std::optional<qint64> &value)
{
    if (value)
        map.insert(key, *value);
}

void JsonField::insertIfSet(QVariantMap &map, const QString &key, const std::optional<QString> &value)
{
    if (value)
        map.insert(key, *value);
}
