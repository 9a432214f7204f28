#include "catalogue/jsonfield.h"

#include <QVariant>

std::optional<qint64> JsonField::integer(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // The JSON reader stores integral numbers as integers and all others as doubles.
    const QVariant variant = value.toVariant();
    if (variant.typeId() != QMetaType::LongLong && variant.typeId() != QMetaType::Int)
        return std::nullopt;
    return variant.toLongLong();
}

std::optional<QString> JsonField::text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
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
