/*
 * Translates QVariant values and keys into the store's vell::Value and vell::Key and back. toValue
 * tests the variant's type in a fixed order and recurses through lists and maps, stopping at the
 * first unsupported or out-of-range element with a message in error. fromValue switches on the
 * stored type and never fails, giving an invalid QVariant where nothing matches. Keys accept only
 * text that passes the frame codec's check, or integers that fit in 32 unsigned bits.
 */
#include "platform/boxvalueconverter.h"

#include "platform/boxmap.h"
#include "store/framecodec.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <limits>

namespace {

// The integral types that toValue writes as one qint64 integer and toKey tests against the 32-bit
// unsigned range.
bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// The length is passed explicitly, so zero characters inside the text are kept rather than ending
// the string.
std::string utf8(const QString &s)
{
    const QByteArray bytes = s.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString fromUtf8(const std::string &s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Keys and values are converted in entry order; the first failure returns false with its message
// and leaves out untouched, since out is only assigned at the end.
bool toMap(const QList<std::pair<QVariant, QVariant>> &entries, vell::Value &out, QString *error)
{
    vell::Value::Map map;
    map.reserve(static_cast<std::size_t>(entries.size()));
    for (const auto &[key, value] : entries) {
        vell::MapEntry entry;
        if (!BoxValueConverter::toValue(key, entry.key, error) || !BoxValueConverter::toValue(value, entry.value, error))
            return false;
        map.push_back(std::move(entry));
    }
    out = vell::Value::map(std::move(map));
    return true;
}

}  // namespace

bool BoxValueConverter::toValue(const QVariant &v, vell::Value &out, QString *error)
{
    const int type = v.typeId();
    // An invalid variant and an explicit nullptr are both stored as null.
    if (!v.isValid() || type == QMetaType::Nullptr) {
        out = vell::Value::null();
        return true;
    }
    if (type == QMetaType::Bool) {
        out = vell::Value::boolean(v.toBool());
        return true;
    }
    if (isIntegerType(type)) {
        // Only the unsigned 64-bit types can exceed qint64: 9223372036854775807 passes,
        // 9223372036854775808 is refused.
        if (type == QMetaType::ULongLong || type == QMetaType::ULong) {
            if (v.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
                if (error) *error = QStringLiteral("The integer %1 is too large for a box.").arg(v.toULongLong());
                return false;
            }
        }
        out = vell::Value::integer(v.toLongLong());
        return true;
    }
    if (type == QMetaType::Double || type == QMetaType::Float) {
        out = vell::Value::real(v.toDouble());
        return true;
    }
    if (type == QMetaType::QString) {
        out = vell::Value::text(utf8(v.toString()));
        return true;
    }
    if (type == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        out = vell::Value::bytes(std::vector<std::uint8_t>(b.begin(), b.end()));
        return true;
    }
    if (type == QMetaType::QStringList) {
        std::vector<std::string> list;
        for (const QString &s : v.toStringList()) list.push_back(utf8(s));
        out = vell::Value::textList(std::move(list));
        return true;
    }
    if (type == QMetaType::QVariantList) {
        vell::Value::List list;
        // One bad element fails the whole list, and error keeps that element's message.
        for (const QVariant &e : v.toList()) {
            vell::Value element;
            if (!toValue(e, element, error)) return false;
            list.push_back(std::move(element));
        }
        out = vell::Value::list(std::move(list));
        return true;
    }
    // Maps are recognised through BoxMap before the date test and written in the order entries()
    // returns them.
    if (BoxMap::isMap(v)) return toMap(BoxMap::fromVariant(v).entries(), out, error);
    if (type == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // Only a UTC time sets the zone flag; local and offset times store their milliseconds with
        // the flag false.
        out = vell::Value::dateTimeWithZone(dt.toMSecsSinceEpoch(), dt.timeSpec() == Qt::UTC);
        return true;
    }
    if (error) *error = QStringLiteral("A box cannot hold a value of type %1.").arg(QString::fromLatin1(v.typeName()));
    return false;
}

// Typed lists of integers, doubles and booleans come back as a plain QVariantList, and mixed lists
// and maps recurse through this function for each element.
QVariant BoxValueConverter::fromValue(const vell::Value &v)
{
    using T = vell::Value::Type;
    switch (v.type()) {
    case T::Null: return {};
    case T::Integer: return QVariant::fromValue<qint64>(v.asInteger());
    case T::Double: return v.asDouble();
    case T::Boolean: return v.asBoolean();
    case T::Text: return fromUtf8(v.asText());
    case T::BigInteger: return fromUtf8(v.asText());  // decimal text; may exceed qint64
    case T::ByteList: {
        const auto &b = v.asBytes();
        return QByteArray(reinterpret_cast<const char *>(b.data()), static_cast<qsizetype>(b.size()));
    }
    case T::IntegerList: {
        QVariantList list;
        for (auto i : v.asIntegerList()) list.append(QVariant::fromValue<qint64>(i));
        return list;
    }
    case T::DoubleList: {
        QVariantList list;
        for (double d : v.asDoubleList()) list.append(d);
        return list;
    }
    case T::BooleanList: {
        QVariantList list;
        for (bool b : v.asBooleanList()) list.append(b);
        return list;
    }
    case T::TextList: {
        QStringList list;
        for (const auto &s : v.asTextList()) list.append(fromUtf8(s));
        return list;
    }
    case T::MixedList: {
        QVariantList list;
        for (const auto &e : v.asList()) list.append(fromValue(e));
        return list;
    }
    case T::Map: {
        BoxMap map;
        for (const auto &e : v.asMap()) map.appendEntry(fromValue(e.key), fromValue(e.value));
        return QVariant::fromValue(map);
    }
    // A date-time stored without a zone is read back as local time.
    case T::DateTime: return QDateTime::fromMSecsSinceEpoch(v.asDateTime().msSinceEpoch);
    case T::DateTimeWithZone:
        return v.asDateTime().utc ? QDateTime::fromMSecsSinceEpoch(v.asDateTime().msSinceEpoch, QTimeZone::utc())
                                  : QDateTime::fromMSecsSinceEpoch(v.asDateTime().msSinceEpoch);
    case T::ReferenceList: return {};  // references to stored objects are not used by this program
    }
    return {};
}

// Only an exact QString or an integral type can be a key; any other type, even one convertible to
// text, is refused.
bool BoxValueConverter::toKey(const QVariant &v, vell::Key &out, QString *error)
{
    if (v.typeId() == QMetaType::QString) {
        vell::Key key = vell::Key::text(utf8(v.toString()));
        std::string message;
        // The codec decides whether the text is acceptable, and its message becomes the error.
        if (!vell::FrameCodec::checkKey(key, &message)) {
            if (error) *error = QString::fromStdString(message);
            return false;
        }
        out = std::move(key);
        return true;
    }
    if (isIntegerType(v.typeId())) {
        // Unsigned types are never negative; signed ones are tested through toLongLong. For
        // example, -1 and 4294967296 are refused and 4294967295 passes.
        const bool negative = v.typeId() != QMetaType::ULongLong && v.typeId() != QMetaType::ULong && v.toLongLong() < 0;
        if (negative || v.toULongLong() > std::numeric_limits<std::uint32_t>::max()) {
            if (error) *error = QStringLiteral("An integer box key must lie between 0 and 4294967295.");
            return false;
        }
        out = vell::Key::integer(static_cast<std::uint32_t>(v.toULongLong()));
        return true;
    }
    if (error) *error = QStringLiteral("A box key must be a text or an integer.");
    return false;
}

QVariant BoxValueConverter::fromKey(const vell::Key &k)
{
    // Integer keys come back as qint64, so the whole unsigned 32-bit range stays positive.
    if (k.isInteger()) return QVariant::fromValue<qint64>(k.asInteger());
    return fromUtf8(k.asText());
}
