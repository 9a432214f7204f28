/*
 * Converts a subcategory record between the server's JSON, JSON for writing back, and the map that
 * QML delegates and routes read. fromJson fills each optional field through the JsonField helpers;
 * toJson and toVariantMap write the fields back under the same keys fromJson reads.
 */
#include "catalogue/category2model.h"

#include "catalogue/jsonfield.h"

Category2Model Category2Model::fromJson(const QJsonObject &json)
{
    Category2Model m;
    m.cate2_id = JsonField::integer(json, QStringLiteral("cate2_id"));
    m.cate2_name = JsonField::label(json, QStringLiteral("cate2_name"));
    m.created_at = JsonField::text(json, QStringLiteral("created_at"));
    m.files_count = JsonField::integer(json, QStringLiteral("files_count"));
    m.cate2_cate1 = JsonField::integer(json, QStringLiteral("cate2_cate1"));
    return m;
}

QJsonObject Category2Model::toJson() const
{
    // Unlike CategoryModel::toJson, every key here is the one fromJson reads, so no field is
    // written under another name.
    return QJsonObject{
        {QStringLiteral("cate2_id"), JsonField::toJson(cate2_id)},
        {QStringLiteral("cate2_name"), JsonField::toJson(cate2_name)},
        {QStringLiteral("files_count"), JsonField::toJson(files_count)},
        {QStringLiteral("created_at"), JsonField::toJson(created_at)},
        {QStringLiteral("cate2_cate1"), JsonField::toJson(cate2_cate1)},
    };
}

QVariantMap Category2Model::toVariantMap() const
{
    QVariantMap map;
    // These keys are the ones CatalogueRoutes::booksArgs reads from the record role: cate2_name,
    // cate2_id and files_count.
    JsonField::insertIfSet(map, QStringLiteral("cate2_id"), cate2_id);
    JsonField::insertIfSet(map, QStringLiteral("cate2_name"), cate2_name);
    JsonField::insertIfSet(map, QStringLiteral("files_count"), files_count);
    JsonField::insertIfSet(map, QStringLiteral("cate2_cate1"), cate2_cate1);
    JsonField::insertIfSet(map, QStringLiteral("created_at"), created_at);
    return map;
}
