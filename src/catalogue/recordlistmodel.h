#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// One role of a record list: its name in QML and the value it reads when a row has none.
struct RecordRole {
    QByteArray name;
    QVariant fallback;
};

// A read-only list model for QML views of catalogue records. Its roles are fixed by its owner
// (each provider documents its own); a row is a map from role name to value, and a role the row
// leaves out reads as the role's fallback. sync() turns a grown list into row inserts, so a view
// keeps its scroll position while pages are appended; any other change resets the model.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    RecordListModel(QList<RecordRole> roles, QObject *parent = nullptr);

    int count() const { return m_rows.size(); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Every role of a row, fallbacks included.
    Q_INVOKABLE QVariantMap get(int row) const;

    void sync(const QList<QVariantMap> &rows);

signals:
    void countChanged();

private:
    QList<RecordRole> m_roles;
    QList<QVariantMap> m_rows;
};
