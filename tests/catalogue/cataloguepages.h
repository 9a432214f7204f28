#pragma once

// Reply bodies for the category list tests.
#include "statusrequest.h"
#include "testhttpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace CataloguePages {

constexpr qint64 kNoId = -1;  // an item without an id key

// {"status":"success","data":[{idKey: id, nameKey: "<name>-<id>"}, ...]}
inline ScriptedReply page(const QList<qint64> &ids, const QString &idKey = "id",
                          const QString &nameKey = "category", const QString &prefix = "c")
{
    QJsonArray data;
    for (qint64 id : ids) {
        QJsonObject item{{nameKey, QStringLiteral("%1-%2").arg(prefix).arg(id)}};
        if (id != kNoId)
            item.insert(idKey, id);
        data.append(item);
    }
    return ScriptedReply::json(
        QJsonDocument(QJsonObject{{"status", "success"}, {"data", data}}).toJson(QJsonDocument::Compact));
}

inline QList<qint64> range(qint64 first, qint64 last)
{
    QList<qint64> ids;
    for (qint64 id = first; id <= last; ++id)
        ids.append(id);
    return ids;
}

inline ScriptedReply held(ScriptedReply reply)
{
    reply.held = true;
    return reply;
}

} // namespace CataloguePages

// Readable QCOMPARE failures for statuses.
namespace StatusRequest {
inline char *toString(Value value)
{
    return qstrdup(qPrintable(text(value)));
}
} // namespace StatusRequest
