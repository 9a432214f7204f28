#pragma once

#include "library/librarylistmodel.h"

#include <QList>

// A list model over short-lived snapshots of box records. A rebuild hands over
// the rows to show; the model tells its views only what changed where it can
// (rows changed in place, one row gone, rows added or dropped at the end), so
// that a favourite toggled or a book deleted keeps the list's scroll position
// and focus. Anything else resets the model.
//
// Row needs `key` (unique among the rows) and operator==.
template <typename Row>
class SnapshotListModel : public LibraryListModel {
public:
    using LibraryListModel::LibraryListModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    const QList<Row> &rows() const { return m_rows; }
    const Row *rowAt(int row) const
    {
        return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr;
    }

protected:
    void showRows(QList<Row> next)
    {
        const qsizetype oldSize = m_rows.size();
        const qsizetype newSize = next.size();
        const qsizetype common = sameKeysPrefix(next);

        if (common == oldSize && common == newSize) {
            changeInPlace(next, newSize);
            return;
        }
        if (common == qMin(oldSize, newSize)) {
            // Rows added or dropped at the end only.
            changeInPlace(next, common);
            if (newSize > oldSize) {
                beginInsertRows({}, int(oldSize), int(newSize - 1));
                m_rows = std::move(next);
                endInsertRows();
            } else {
                beginRemoveRows({}, int(newSize), int(oldSize - 1));
                m_rows = std::move(next);
                endRemoveRows();
            }
            return;
        }
        if (newSize == oldSize - 1 && sameAfterRemovingOne(next, common)) {
            beginRemoveRows({}, int(common), int(common));
            m_rows.removeAt(common);
            endRemoveRows();
            changeInPlace(next, newSize);
            return;
        }
        beginResetModel();
        m_rows = std::move(next);
        endResetModel();
    }

private:
    qsizetype sameKeysPrefix(const QList<Row> &next) const
    {
        const qsizetype n = qMin(m_rows.size(), next.size());
        qsizetype i = 0;
        while (i < n && m_rows.at(i).key == next.at(i).key)
            ++i;
        return i;
    }

    // next == m_rows without the row at `at`, by keys.
    bool sameAfterRemovingOne(const QList<Row> &next, qsizetype at) const
    {
        for (qsizetype i = at; i < next.size(); ++i) {
            if (m_rows.at(i + 1).key != next.at(i).key)
                return false;
        }
        return true;
    }

    // The first `n` rows have the same keys: take the new values, telling the
    // views about the rows that differ.
    void changeInPlace(const QList<Row> &next, qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i) {
            if (m_rows.at(i) == next.at(i))
                continue;
            m_rows[i] = next.at(i);
            const QModelIndex changed = index(int(i));
            emit dataChanged(changed, changed);
        }
    }

    QList<Row> m_rows;
};
