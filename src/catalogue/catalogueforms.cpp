/*
 * Builds the form fields of each catalogue request, with every value as text. Category requests
 * use categoryPageSize, the general book search uses searchBooksPageSize, and the book list uses
 * the limit the caller passes.
 */
#include "catalogue/catalogueforms.h"

namespace {
QString decimal(qint64 value) { return QString::number(value); }
}

FormFields CatalogueForms::categoriesForm(qint64 lastId)
{
    return {{"limit", decimal(categoryPageSize)}, {"lastID", decimal(lastId)}};
}

FormFields CatalogueForms::searchCategoryForm(const QString &query, qint64 lastId)
{
    return {{"q", query}, {"limit", decimal(categoryPageSize)}, {"lastID", decimal(lastId)}};
}

FormFields CatalogueForms::categories2Form(const QString &cateId, qint64 lastId)
{
    return {{"cate", cateId}, {"limit", decimal(categoryPageSize)}, {"lastID", decimal(lastId)}};
}

// The subcategory search names the parent category "id", while the subcategory list names it
// "cate".
FormFields CatalogueForms::searchCategory2Form(const QString &cateId, const QString &query, qint64 lastId)
{
    return {{"id", cateId}, {"q", query}, {"limit", decimal(categoryPageSize)}, {"lastID", decimal(lastId)}};
}

FormFields CatalogueForms::viewBooksForm(const QString &categoryId, int limit, qint64 lastId,
                                       const QString &filter, bool modern, const QString &cursorValue)
{
    FormFields fields{{"category_id", categoryId},
                      {"limit", decimal(limit)},
                      {"lastID", decimal(lastId)},
                      {"filter", filter},
                      {"modern", modern ? QStringLiteral("1") : QStringLiteral("0")}};
    // The cursor goes only with a non-id order: filter "death_date" with a cursor adds
    // cursor_value, filter "id" never does, and an empty cursor is left out.
    if (filter != u"id" && !cursorValue.isEmpty())
        fields.append({"cursor_value", cursorValue});
    return fields;
}

FormFields CatalogueForms::searchBooksInCategoryForm(const QString &categoryId, const QString &query,
                                                   int limit, qint64 lastId)
{
    return {{"category_id", categoryId}, {"q", query}, {"limit", decimal(limit)}, {"lastID", decimal(lastId)}};
}

FormFields CatalogueForms::searchBooksForm(const QString &query, qint64 lastId)
{
    return {{"search", query}, {"limit", decimal(searchBooksPageSize)}, {"lastID", decimal(lastId)}};
}
