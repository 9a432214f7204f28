#pragma once

#include "crud.h"

#include <QJsonArray>

// A category or subcategory page is usable when the reply's `status` is the text "success" and
// its `data` is a list.
inline bool usableListPage(const CrudResult &result, QJsonArray *data)
{
    if (result.isFailure())
        return false;
    const QJsonObject &reply = result.object();
    if (reply.value(QStringLiteral("status")) != QJsonValue(QStringLiteral("success"))
        || !reply.value(QStringLiteral("data")).isArray())
        return false;
    *data = reply.value(QStringLiteral("data")).toArray();
    return true;
}
