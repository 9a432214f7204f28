/*
 * Converts a category record between the server's JSON, JSON for writing back, and the map that
 * QML delegates read. fromJson fills each optional field through the JsonField helpers, and
 * toVariantMap keeps only the fields that are set.
 */
#include "catalogue/categorymodel.h"

#include "catalogue/jsonfield.h"

CategoryModel CategoryModel::fromJson(const QJsonObject &json)
{
    CategoryModel m;
    m.id = JsonField::integer(json, QStringLiteral("id"));
    m.category = JsonField::label(json, QStringLiteral("category"));
    m.cate_count = JsonField::integer(json, QStringLiteral("cate_count"));
    m.pdf_count = JsonField::integer(json, QStringLiteral("pdf_count"));
    m.created_at = JsonField::text(json, QStringLiteral("created_at"));
    m.updated_at = JsonField::text(json, QStringLiteral("updated_at"));
    return m;
}

QJsonObject CategoryModel::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), JsonField::toJson(id)},
        {QStringLiteral("category"), JsonField::toJson(category)},
        {QStringLiteral("files_count"), JsonField::toJson(cate_count)},
        {QStringLiteral("pdf_count"), JsonField::toJson(pdf_count)},
        {QStringLiteral("created_at"), JsonField::toJson(created_at)},
        {QStringLiteral("updated_at"), JsonField::toJson(updated_at)},
    };
}

QVariantMap CategoryModel::toVariantMap() const
{
    QVariantMap map;
    // These keys match fromJson's. CatalogueRoutes::category2Args reads "id" and "category" from
    // this map through the record role.
    JsonField::insertIfSet(map, QStringLiteral("id"), id);
    JsonField::insertIfSet(map, QStringLiteral("category"), category);
    JsonField::insertIfSet(map, QStringLiteral("cate_count"), cate_count);
    JsonField::insertIfSet(map, QStringLiteral("pdf_count"), pdf_count);
    JsonField::insertIfSet(map, QStringLiteral("created_at"), created_at);
    JsonField::insertIfSet(map, QStringLiteral("updated_at"), updated_at);
    return map;
}
