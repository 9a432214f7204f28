/*
 * Installs a label resolver on the download manager: a coroutine that replaces a book's category
 * and subcategory id labels with the catalogue's names.
 */
#include "app/categorynameresolver.h"

#include "catalogue/categorynamelookup.h"
#include "library/downloadmanager.h"

#include <QPointer>

namespace {

QCoro::Task<BookDownload> withCatalogueNames(QPointer<CategoryNameLookup> lookup, BookDownload book)
{
    // The QPointer becomes null if the lookup object is destroyed, and the book is then returned
    // with its ids as labels.
    if (!lookup)
        co_return book;
    const CategoryNameLookup::Names names = co_await lookup->names(book.categoryId, book.category2Id);
    // Only a label whose id is set is replaced; a book without a subcategory keeps its second
    // label untouched.
    if (!book.categoryId.isEmpty())
        book.category = names.category;
    if (!book.category2Id.isEmpty())
        book.category2 = names.category2;
    co_return book;
}

} // namespace

void installCategoryNameResolver(DownloadManager &manager, CategoryNameLookup &lookup)
{
    QPointer<CategoryNameLookup> guarded(&lookup);
    manager.setLabelResolver([guarded](BookDownload book) { return withCatalogueNames(guarded, std::move(book)); });
}
