#pragma once

#include "categorymodel.h"
#include "category2model.h"

#include <QJsonArray>
#include <QList>
#include <QSet>

// One paged online list of records, de-duplicated by id: the records, the ids seen, the cursor
// (id of the last record added), whether more may follow, whether a request is in flight, and a
// generation that changes on every reset so that replies to requests sent before it are dropped.
template <typename Record>
struct PagedList {
    QList<Record> items;
    QSet<qint64> seenIds;
    qint64 lastId = 0;
    bool hasMore = true;
    bool loading = false;
    quint64 generation = 0;

    void reset()
    {
        items.clear();
        seenIds.clear();
        lastId = 0;
        hasMore = true;
        ++generation;
    }

    // Appends the records of `data` whose id (0 when absent) is new; items that are not JSON
    // objects are skipped. The cursor moves only with added records.
    void appendPage(const QJsonArray &data)
    {
        for (const QJsonValue &item : data) {
            if (!item.isObject())
                continue;
            const Record record = Record::fromJson(item.toObject());
            const qint64 id = recordId(record);
            if (seenIds.contains(id))
                continue;
            seenIds.insert(id);
            items.append(record);
            lastId = id;
        }
    }

    static qint64 recordId(const CategoryModel &r) { return r.id.value_or(0); }
    static qint64 recordId(const Category2Model &r) { return r.cate2_id.value_or(0); }
};
