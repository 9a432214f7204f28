#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CancelToken;

// What one page request asks the catalogue server for.
struct PageRequest {
    QString query;                      // empty while browsing
    qint64 lastId = 0;                  // the cursor; 0 asks for the first page
    std::optional<QString> cursorValue; // the server's sort cursor, once it has sent one
    // Ends the request early when its list moves on (a newer first page, a reset); pass it on to
    // Crud::postData.
    std::shared_ptr<CancelToken> canceller;
};

// A usable reply, read: its records and what the server says about the next page.
struct PageReply {
    QJsonArray items;
    std::optional<qint64> nextLastId;       // the server's cursor, when it sent one
    std::optional<QString> nextCursorValue; // the server's sort cursor, when it sent one
    std::optional<bool> hasMore;            // the server's word; otherwise "a full page"
};

// One paged online list: its records, the ids seen, the cursor, whether more may follow, whether
// a request is in flight, whether its last later page failed (the cursor stays, so the same page
// can be asked again), and a generation that changes on every reset so that replies to
// requests sent before it are dropped.
template <typename Record>
struct PagedList {
    // The id a record is de-duplicated and paged by; none when the record has no usable id.
    using IdOf = std::function<std::optional<qint64>(const Record &)>;

    QList<Record> items;
    QSet<qint64> seenIds;
    qint64 lastId = 0;
    std::optional<QString> cursorValue;
    bool hasMore = true;
    bool loading = false;
    bool pageFailed = false;
    quint64 generation = 0;

    void reset()
    {
        items.clear();
        seenIds.clear();
        lastId = 0;
        cursorValue.reset();
        hasMore = true;
        pageFailed = false;
        ++generation;
    }

    PageRequest nextRequest(const QString &query) const { return {query, lastId, cursorValue}; }

    // Appends the page's records (items that are not JSON objects are skipped; with `dedupe`,
    // records whose id was seen before too) and moves the cursor: to the server's next id when it
    // sent one, else, with `cursorFollowsRecords`, to the id of the last record added. Returns the
    // number of records added.
    int appendPage(const PageReply &page, const IdOf &idOf, bool dedupe, bool cursorFollowsRecords)
    {
        const int before = int(items.size());
        for (const QJsonValue &item : page.items) {
            if (!item.isObject())
                continue;
            const Record record = Record::fromJson(item.toObject());
            const std::optional<qint64> id = idOf(record);
            if (dedupe) {
                const qint64 key = id.value_or(0);
                if (seenIds.contains(key))
                    continue;
                seenIds.insert(key);
            }
            items.append(record);
            if (cursorFollowsRecords && id)
                lastId = *id;
        }
        if (page.nextLastId)
            lastId = *page.nextLastId;
        if (page.nextCursorValue)
            cursorValue = page.nextCursorValue;
        return int(items.size()) - before;
    }
};
