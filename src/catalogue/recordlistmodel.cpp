/*
 * Serves a list of variant maps to QML under role numbers counted up from Qt::UserRole + 1 in the
 * owner's order. data() and get() look the role's name up in the row and fall back to the role's
 * default when it is absent. sync() is the only way rows change.
 */
#include "catalogue/recordlistmodel.h"

namespace {
constexpr int kFirstRole = Qt::UserRole + 1;
}

RecordListModel::RecordListModel(QList<RecordRole> roles, QObject *parent)
    : QAbstractListModel(parent)
    , m_roles(std::move(roles))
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
    const int at = role - kFirstRole;
    if (at < 0 || at >= m_roles.size())
        return {};
    const RecordRole &wanted = m_roles[at];
    return m_rows[index.row()].value(QString::fromUtf8(wanted.name), wanted.fallback);
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    QHash<int, QByteArray> roles;
    for (int i = 0; i < m_roles.size(); ++i)
        roles.insert(kFirstRole + i, m_roles[i].name);
    return roles;
}

QVariantMap RecordListModel::get(int row) const
{
    QVariantMap all;
    if (row < 0 || row >= m_rows.size())
        return all;
    for (const RecordRole &role : m_roles) {
        const QString name = QString::fromUtf8(role.name);
        all.insert(name, m_rows[row].value(name, role.fallback));
    }
    return all;
}

void RecordListModel::sync(const QList<QVariantMap> &rows)
{
    const int old = m_rows.size();
    // An unchanged prefix becomes an insert of the added tail. For example, 20 rows held and 40
    // given whose first 20 match insert rows 20 to 39. Fewer rows, or a difference in any held
    // row, resets the model.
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
