#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// A read-only list model for QML views of catalogue records. Each role is named after a JSON key
// of the record (an empty field reads as undefined); the role "record" gives the whole map.
// sync() turns a grown list into row inserts, so a view keeps its scroll position while pages
// are appended; any other change resets the model.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    RecordListModel(QStringList keys, QObject *parent = nullptr);

    int count() const { return m_rows.size(); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    Q_INVOKABLE QVariantMap get(int row) const;

    void sync(const QList<QVariantMap> &rows);

signals:
    void countChanged();

private:
    QStringList m_keys;
    QList<QVariantMap> m_rows;
};
