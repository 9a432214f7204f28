#pragma once

#include "catalogue/crud.h"

#include <QString>

// The seven catalogue requests: their paths and their form fields, in the order the server
// expects them. Every number goes out as plain decimal text.
namespace CatalogueForms {

inline constexpr int categoryPageSize = 12;
inline constexpr int searchBooksPageSize = 20;

inline const QString categoriesPath = QStringLiteral("/api/categories");
inline const QString searchCategoryPath = QStringLiteral("/api/searchCategory");
inline const QString categories2Path = QStringLiteral("/api/categories2");
inline const QString searchCategory2Path = QStringLiteral("/api/searchCategory2");
inline const QString viewBooksPath = QStringLiteral("/api/viewbooks");
inline const QString searchBooksInCategoryPath = QStringLiteral("/api/searchBooksInCategory");
inline const QString searchBooksPath = QStringLiteral("/api/searchbooks");

FormFields categoriesForm(qint64 lastId);
FormFields searchCategoryForm(const QString &query, qint64 lastId);
FormFields categories2Form(const QString &cateId, qint64 lastId);
FormFields searchCategory2Form(const QString &cateId, const QString &query, qint64 lastId);
// `cursorValue` is sent only when `filter` is not "id" and the cursor is not empty.
FormFields viewBooksForm(const QString &categoryId, int limit, qint64 lastId, const QString &filter,
                         bool modern, const QString &cursorValue);
FormFields searchBooksInCategoryForm(const QString &categoryId, const QString &query, int limit,
                                     qint64 lastId);
FormFields searchBooksForm(const QString &query, qint64 lastId);

} // namespace CatalogueForms
