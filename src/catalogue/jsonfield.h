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

// Text fields are bounded before they reach a list or a view: no real field comes near these
// lengths, and a huge one would freeze the window that lays it out.
constexpr qsizetype maxTextChars = 4096;  // dates, ids, URLs: a longer value is left empty
constexpr qsizetype maxLabelChars = 500;  // names and titles: a longer one is cut, ending in "…"

std::optional<qint64> integer(const QJsonObject &object, const QString &key);
// A text field of at most maxTextChars characters; a longer one is not a value of the protocol.
std::optional<QString> text(const QJsonObject &object, const QString &key);
// A name, title or author, cut to maxLabelChars characters (at a character boundary) when longer.
std::optional<QString> label(const QJsonObject &object, const QString &key);
// `value` cut to at most `maxChars` characters, the last being "…", never inside a surrogate pair.
QString cutToLength(const QString &value, qsizetype maxChars);

// Writers for toJson()/toVariantMap(): an empty field is written as JSON null / left out.
QJsonValue toJson(const std::optional<qint64> &value);
QJsonValue toJson(const std::optional<QString> &value);
void insertIfSet(QVariantMap &map, const QString &key, const std::optional<qint64> &value);
void insertIfSet(QVariantMap &map, const QString &key, const std::optional<QString> &value);

} // namespace JsonField
