/*
 * Builds the JSON bodies the screen tests script into the test HTTP server. Book objects are made
 * singly or in id runs and wrapped in a success envelope. A reply can be marked held. fieldNames
 * reads back, in order, the form-field names of a recorded request.
 */
#pragma once

// Small builders for the catalogue server's replies used by the screen tests.
#include "testhttpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Fixtures {

inline QJsonObject book(qint64 id, const QString &url = {})
{
    // An empty url yields a loopback pdf_url numbered by id, so each book's link differs.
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

inline ScriptedReply page(const QJsonArray &data, QJsonObject extra = {})
{
    // status and data are inserted last, so they overwrite same-named keys passed in extra.
    extra.insert("status", "success");
    extra.insert("data", data);
    return ScriptedReply::json(QJsonDocument(extra).toJson(QJsonDocument::Compact));
}

inline ScriptedReply held(ScriptedReply reply)
{
    reply.held = true;
    return reply;
}

inline QStringList fieldNames(const RecordedRequest &request)
{
    QStringList names;
    for (const auto &field : request.formFields)
        names << field.first;
    return names;
}

} // namespace Fixtures
