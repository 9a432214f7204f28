#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// A category of the online catalogue, read from one item of a reply's `data` list.
// Every field is optional: a missing key, null or a value of another JSON type leaves it empty.
struct CategoryModel {
    std::optional<qint64> id;
    std::optional<QString> category;
    std::optional<qint64> cate_count;
    std::optional<qint64> pdf_count;
    std::optional<QString> created_at;
    std::optional<QString> updated_at;

    static CategoryModel fromJson(const QJsonObject &json);
    // Writes the subcategory count under `files_count` (the key the catalogue's writers use),
    // so fromJson(toJson()) does not keep `cate_count`. Empty fields are written as null.
    QJsonObject toJson() const;
    // For QML delegates: the set fields under their JSON keys (empty fields left out).
    QVariantMap toVariantMap() const;

    bool operator==(const CategoryModel &) const = default;
};
