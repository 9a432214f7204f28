#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// A book of the online catalogue. Every field is optional (see CategoryModel).
struct ViewBooksModel {
    std::optional<qint64> id;
    std::optional<qint64> category_id;
    std::optional<qint64> category1_id;
    std::optional<QString> title;
    std::optional<QString> author;
    std::optional<QString> death_date;
    std::optional<QString> drive_file_id;
    std::optional<QString> created_at;
    std::optional<QString> pdf_url;

    static ViewBooksModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;        // empty fields written as null
    QVariantMap toVariantMap() const;  // set fields only, under their JSON keys

    bool operator==(const ViewBooksModel &) const = default;
};
