#include "catalogue/recordlistmodel.h"

namespace {
constexpr int kRecordRole = Qt::UserRole;
}

RecordListModel::RecordListModel(QStringList keys, QObject *parent)
    : QAbstractListModel(parent)
    , m_keys(std::move(keys))
{
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QVariantMap &row = m_rows[index.row()];
    if (role == kRecordRole)
        return row;
    const int key = role - kRecordRole - 1;
    if (key >= 0 && key < m_keys.size())
        return row.value(m_keys[key]);
    return {};
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    QHash<int, QByteArray> roles{{kRecordRole, "record"}};
    for (int i = 0; i < m_keys.size(); ++i)
        roles.insert(kRecordRole + 1 + i, m_keys[i].toUtf8());
    return roles;
}

QVariantMap RecordListModel::get(int row) const
{
    return m_rows.value(row);
}

void RecordListModel::sync(const QList<QVariantMap> &rows)
{
    const int old = m_rows.size();
    if (rows.size() >= old && std::equal(m_rows.cbegin(), m_rows.cend(), rows.cbegin())) {
        if (rows.size() == old)
            return;
        beginInsertRows({}, old, rows.size() - 1);
        m_rows = rows;
        endInsertRows();
    } else {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    if (m_rows.size() != old)
        emit countChanged();
}
