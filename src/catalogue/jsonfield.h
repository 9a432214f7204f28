#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <optional>

// Reading optional record fields from a catalogue reply. A missing key, JSON null or a value of
// another JSON type than the field's leaves the field empty (an id sent as text, 2.5 for an
// integer, a number for a text): such values are outside the protocol and are not guessed at.
// Qt's JSON reader keeps no difference between 5 and 5.0, so an integral number reads as integer.
namespace JsonField {

std::optional<qint64> integer(const QJsonObject &object, const QString &key);
std::optional<QString> text(const QJsonObject &object, const QString &key);

// Writers for toJson()/toVariantMap(): an empty field is written as JSON null / left out.
QJsonValue toJson(const std::optional<qint64> &value);
QJsonValue toJson(const std::optional<QString> &value);
void insertIfSet(QVariantMap &map, const QString &key, const std::optional<qint64> &value);
void insertIfSet(QVariantMap &map, const QString &key, const std::optional<QString> &value);

} // namespace JsonField
