/*
 * Keeps a box map's entries as an ordered list of key/value pairs. Lookups by text scan the list
 * and match only entries whose key is a QString, so entries with other key types are kept and
 * compared but cannot be found, replaced or removed through the text methods. forQml and
 * toVariantMap turn the map, and maps inside lists, into QVariantMaps for QML.
 */
#include "platform/boxmap.h"

namespace {

bool isTextKey(const QVariant &key, const QString &text)
{
    // A key of another type with the same text, such as the integer 5 against "5", does not match.
    return key.typeId() == QMetaType::QString && key.toString() == text;
}

// Turns BoxMaps (also inside lists) into QVariantMaps for QML.
QVariant forQml(const QVariant &v)
{
    // Only BoxMaps met directly or inside QVariantLists are converted; a QVariantMap value is
    // returned as it is, with any BoxMap inside it left unconverted.
    if (v.metaType() == QMetaType::fromType<BoxMap>()) return v.value<BoxMap>().toVariantMap();
    if (v.typeId() == QMetaType::QVariantList) {
        QVariantList list = v.toList();
        for (QVariant &e : list) e = forQml(e);
        return list;
    }
    return v;
}

}  // namespace

BoxMap::BoxMap(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    for (const auto &[key, value] : entries) insert(key, value);
}

BoxMap BoxMap::fromVariant(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<BoxMap>()) return v.value<BoxMap>();
    BoxMap map;
    // A QVariantMap yields its entries in its sorted key order; any other type yields an empty
    // map.
    if (v.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it) map.m_entries.append({QVariant(it.key()), it.value()});
    }
    return map;
}

bool BoxMap::isMap(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<BoxMap>() || v.typeId() == QMetaType::QVariantMap;
}

qsizetype BoxMap::indexOf(const QString &key) const
{
    // The first match wins, so a duplicate key added by appendEntry stays hidden behind the
    // earlier one.
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (isTextKey(m_entries[i].first, key)) return i;
    return -1;
}

QVariant BoxMap::value(const QString &key, const QVariant &defaultValue) const
{
    const qsizetype i = indexOf(key);
    return i < 0 ? defaultValue : m_entries[i].second;
}

bool BoxMap::contains(const QString &key) const
{
    return indexOf(key) >= 0;
}

void BoxMap::insert(const QString &key, const QVariant &value)
{
    const qsizetype i = indexOf(key);
    if (i >= 0)
        m_entries[i].second = value;
    else
        m_entries.append({QVariant(key), value});
}

bool BoxMap::remove(const QString &key)
{
    const qsizetype i = indexOf(key);
    if (i < 0) return false;
    m_entries.removeAt(i);
    return true;
}

int BoxMap::size() const
{
    return static_cast<int>(m_entries.size());
}

QList<std::pair<QVariant, QVariant>> BoxMap::entries() const
{
    return m_entries;
}

QVariantMap BoxMap::toVariantMap() const
{
    QVariantMap out;
    // Keys become text through toString, so keys 1 and "1" both land on "1" and the later entry's
    // value is the one kept.
    for (const auto &[key, value] : m_entries) out.insert(key.toString(), forQml(value));
    return out;
}

bool BoxMap::operator==(const BoxMap &other) const
{
    // Order counts: the same entries in another order compare unequal.
    return m_entries == other.m_entries;
}

void BoxMap::appendEntry(const QVariant &key, const QVariant &value)
{
    m_entries.append({key, value});
}
