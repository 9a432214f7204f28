/*
 * Converts one catalogue book between a server JSON object, a JSON object written back, and a
 * QVariantMap for QML, going field by field through the JsonField helpers. fromJson reads each of
 * the nine keys into an optional field. toJson writes all nine keys back. toVariantMap passes each
 * field through insertIfSet, so the map uses the same keys as the JSON.
 */
#include "catalogue/viewbooksmodel.h"

#include "catalogue/jsonfield.h"

ViewBooksModel ViewBooksModel::fromJson(const QJsonObject &json)
{
    ViewBooksModel m;
    // The three ids are read with JsonField::integer. title, author and death_date are read with
    // JsonField::label, and the remaining strings with JsonField::text. Moving a key to another
    // helper changes how its value is read.
    m.id = JsonField::integer(json, QStringLiteral("id"));
    m.category_id = JsonField::integer(json, QStringLiteral("category_id"));
    m.category1_id = JsonField::integer(json, QStringLiteral("category1_id"));
    m.title = JsonField::label(json, QStringLiteral("title"));
    m.author = JsonField::label(json, QStringLiteral("author"));
    m.death_date = JsonField::label(json, QStringLiteral("death_date"));
    m.drive_file_id = JsonField::text(json, QStringLiteral("drive_file_id"));
    m.created_at = JsonField::text(json, QStringLiteral("created_at"));
    m.pdf_url = JsonField::text(json, QStringLiteral("pdf_url"));
    return m;
}

QJsonObject ViewBooksModel::toJson() const
{
    // All nine keys are listed in the initialiser, so the object has the same key set whichever
    // fields are set.
    return QJsonObject{
        {QStringLiteral("id"), JsonField::toJson(id)},
        {QStringLiteral("category_id"), JsonField::toJson(category_id)},
        {QStringLiteral("category1_id"), JsonField::toJson(category1_id)},
        {QStringLiteral("title"), JsonField::toJson(title)},
        {QStringLiteral("author"), JsonField::toJson(author)},
        {QStringLiteral("death_date"), JsonField::toJson(death_date)},
        {QStringLiteral("drive_file_id"), JsonField::toJson(drive_file_id)},
        {QStringLiteral("created_at"), JsonField::toJson(created_at)},
        {QStringLiteral("pdf_url"), JsonField::toJson(pdf_url)},
    };
}

QVariantMap ViewBooksModel::toVariantMap() const
{
    // The map starts empty, so any key that insertIfSet does not add is absent from the result
    // rather than present as a null.
    QVariantMap map;
    JsonField::insertIfSet(map, QStringLiteral("id"), id);
    JsonField::insertIfSet(map, QStringLiteral("category_id"), category_id);
    JsonField::insertIfSet(map, QStringLiteral("category1_id"), category1_id);
    JsonField::insertIfSet(map, QStringLiteral("title"), title);
    JsonField::insertIfSet(map, QStringLiteral("author"), author);
    JsonField::insertIfSet(map, QStringLiteral("death_date"), death_date);
    JsonField::insertIfSet(map, QStringLiteral("drive_file_id"), drive_file_id);
    JsonField::insertIfSet(map, QStringLiteral("created_at"), created_at);
    JsonField::insertIfSet(map, QStringLiteral("pdf_url"), pdf_url);
    return map;
}
