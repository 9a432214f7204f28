/*
 * Builds scripted catalogue replies as compact JSON with status "success" and a `data` array. It
 * also holds the helpers tests use to make and check those replies. Category pages name each item
 * "<prefix>-<id>" and omit the id key for `kNoId`. Book pages carry a fixed book shape, and extra
 * top-level fields can ride along. A QTest toString overload prints statuses as text in failed
 * comparisons.
 */
#pragma once

// Builders for the catalogue server's replies, shared by the catalogue and screen tests.
#include "catalogue/statusrequest.h"
#include "testhttpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace CatalogueReplies {

// Category and subcategory pages.
constexpr qint64 kNoId = -1;  // an item without an id key

// {"status":"success","data":[{idKey: id, nameKey: "<name>-<id>"}, ...]}
inline ScriptedReply categoryPage(const QList<qint64> &ids, const QString &idKey = "id",
                          const QString &nameKey = "category", const QString &prefix = "c")
{
    QJsonArray data;
    for (qint64 id : ids) {
        // For example, prefix "c" and id 5 give "c-5". A kNoId item still gets its name but no id
        // key.
        QJsonObject item{{nameKey, QStringLiteral("%1-%2").arg(prefix).arg(id)}};
        if (id != kNoId)
            item.insert(idKey, id);
        data.append(item);
    }
    return ScriptedReply::json(
        QJsonDocument(QJsonObject{{"status", "success"}, {"data", data}}).toJson(QJsonDocument::Compact));
}

// Inclusive on both ends. When first > last the list is empty.
inline QList<qint64> range(qint64 first, qint64 last)
{
    QList<qint64> ids;
    for (qint64 id = first; id <= last; ++id)
        ids.append(id);
    return ids;
}

inline ScriptedReply held(ScriptedReply reply)
{
    // Only marks the reply as held; the server decides what that means.
    reply.held = true;
    return reply;
}

// Book pages.
inline QJsonObject book(qint64 id, const QString &url = {})
{
    // Every book shares category 7 and subcategory 3. The default PDF URL points at port 1 on
    // loopback.
    return QJsonObject{
        {"id", id},
        {"category_id", 7},
        {"category1_id", 3},
        {"title", QStringLiteral("Book %1").arg(id)},
        {"author", QStringLiteral("Author %1").arg(id)},
        {"death_date", "1420"},
        {"created_at", "2024-01-02T10:00:00Z"},
        {"pdf_url", url.isEmpty() ? QStringLiteral("http://127.0.0.1:1/books/%1.pdf").arg(id) : url},
    };
}

// Books with ids first, first+1, ... (count of them).
inline QJsonArray books(qint64 first, int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(book(first + i));
    return list;
}

inline ScriptedReply bookPage(const QJsonArray &data, QJsonObject extra = {})
{
    // Inserted after `extra`, so any "status" or "data" already in `extra` is overwritten.
    extra.insert("status", "success");
    extra.insert("data", data);
    return ScriptedReply::json(QJsonDocument(extra).toJson(QJsonDocument::Compact));
}

inline QStringList fieldNames(const RecordedRequest &request)
{
    QStringList names;
    // Names in the order the fields were sent, duplicates kept.
    for (const auto &field : request.formFields)
        names << field.first;
    return names;
}

} // namespace CatalogueReplies

// Readable QCOMPARE failures for statuses.
namespace StatusRequest {
inline char *toString(Value value)
{
    // QTest takes ownership of the returned copy and frees it with delete[], which matches
    // qstrdup.
    return qstrdup(qPrintable(text(value)));
}
} // namespace StatusRequest
