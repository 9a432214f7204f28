#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

// A map value of a box that keeps its entries in file order. Entry keys are texts for
// everything this program writes, but a box file may hold any value as an entry key.
class BoxMap {
public:
    BoxMap() = default;
    BoxMap(std::initializer_list<std::pair<QString, QVariant>> entries);

    static BoxMap fromVariant(const QVariant &v);  // BoxMap or QVariantMap -> BoxMap; else empty
    static bool isMap(const QVariant &v);           // true for BoxMap and QVariantMap

    QVariant value(const QString &key, const QVariant &defaultValue = {}) const;
    bool contains(const QString &key) const;
    void insert(const QString &key, const QVariant &value);  // replaces in place, else appends
    bool remove(const QString &key);
    int size() const;
    QList<std::pair<QVariant, QVariant>> entries() const;
    QVariantMap toVariantMap() const;  // for QML; nested maps become QVariantMaps too

    bool operator==(const BoxMap &other) const;

    // Appends an entry with any key, as read from a file.
    void appendEntry(const QVariant &key, const QVariant &value);

private:
    qsizetype indexOf(const QString &key) const;
    QList<std::pair<QVariant, QVariant>> m_entries;
};

Q_DECLARE_METATYPE(BoxMap)
