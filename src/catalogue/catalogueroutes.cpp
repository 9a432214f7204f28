/*
 * Builds the route arguments for a tapped catalogue card from the record map its delegate holds,
 * copying only the fields the record carries. A category's id goes out as decimal text; a
 * subcategory's id and book count go out as the integers BookTexts::toInteger returns, and a value
 * it cannot read as a number is left out.
 */
#include "catalogue/catalogueroutes.h"

#include "catalogue/booktexts.h"


namespace {
// A key the map lacks gives an invalid QVariant, and a JSON null gives a null one; both count as
// absent.
bool present(const QVariant &v)
{
    return v.isValid() && !v.isNull();
}
} // namespace

QVariantMap CatalogueRoutes::category2Args(const QVariantMap &category)
{
    QVariantMap args;
    if (const auto id = BookTexts::toInteger(category.value(QStringLiteral("id"))))
        args.insert(QStringLiteral("id"), QString::number(*id));
    const QVariant name = category.value(QStringLiteral("category"));
    if (present(name))
        args.insert(QStringLiteral("category"), name.toString());
    return args;
}

QVariantMap CatalogueRoutes::booksArgs(const QVariantMap &subcategory, const QString &category)
{
    QVariantMap args;
    const QVariant name = subcategory.value(QStringLiteral("cate2_name"));
    if (present(name)) {
        args.insert(QStringLiteral("title"), name.toString());
        args.insert(QStringLiteral("category2"), name.toString());
    }
    if (const auto id = BookTexts::toInteger(subcategory.value(QStringLiteral("cate2_id"))))
        args.insert(QStringLiteral("id"), *id);
    // The parent category's name is always inserted, even when it is empty.
    args.insert(QStringLiteral("category"), category);
    if (const auto count = BookTexts::toInteger(subcategory.value(QStringLiteral("files_count"))))
        args.insert(QStringLiteral("count"), *count);
    return args;
}
