#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// A subcategory of the online catalogue. Every field is optional (see CategoryModel).
struct Category2Model {
    std::optional<qint64> cate2_id;
    std::optional<QString> cate2_name;
    std::optional<qint64> files_count;
    std::optional<qint64> cate2_cate1;
    std::optional<QString> created_at;

    static Category2Model fromJson(const QJsonObject &json);
    QJsonObject toJson() const;        // empty fields written as null
    QVariantMap toVariantMap() const;  // set fields only, under their JSON keys

    bool operator==(const Category2Model &) const = default;
};
