/*
 * Narrows the saved-books list to one category and, when one is given, one subcategory. The route
 * arguments, the search query and the sort choice make up the filter state. search, chooseSort and
 * clear each reset the visible window, refilter and then emit filterChanged, in that order.
 * setRouteArgs updates the route fields and rereads the box. The three overrides give the base
 * model the membership test, the text the query is matched against, and the value of
 * missingSavedAt.
 */
#include "library/booksbycategorymodel.h"

#include "library/libraryrecords.h"
#include "platform/boxstore.h"
#include "platform/searchnormalizer.h"

#include <limits>

namespace {


// An absent label compares as the empty string, so a book without a category matches only an empty
// m_category.
QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

} // namespace

// This constructor has no store and no records and does not reread. The other constructor rereads
// at once.
BooksByCategoryModel::BooksByCategoryModel(QObject *parent)
    : SavedBooksModel(nullptr, nullptr, parent)
    , m_category(qtTrId("category"))
    , m_title(m_category)
{
}

BooksByCategoryModel::BooksByCategoryModel(BoxStore &store, LibraryRecords &records, QObject *parent)
    : SavedBooksModel(&store, &records, parent)
    , m_category(qtTrId("category"))
    , m_title(m_category)
{
    reread();
}

void BooksByCategoryModel::setRouteArgs(const QVariantMap &args)
{
    auto textArg = [&args](const char *key) -> std::optional<QString> {
        const QVariant value = args.value(QLatin1String(key));
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return value.toString();
    };
    m_category = textArg("category").value_or(qtTrId("category"));
    m_category2 = textArg("category2");
    // The title falls back to category2 and then to category. For example, {category: "Poetry",
    // category2: "Odes"} with no title gives "Odes".
    m_title = textArg("title").value_or(m_category2.value_or(m_category));
    emit routeChanged();
    reread();
}

void BooksByCategoryModel::search(const QString &query)
{
    m_query = query;
    resetWindow();
    refilter();
    emit filterChanged();
}

void BooksByCategoryModel::chooseSort(const QVariant &label)
{
    setSortLabel(label.isNull() ? QString() : label.toString());
    resetWindow();
    refilter();
    emit filterChanged();
}

void BooksByCategoryModel::clear()
{
    m_query.clear();
    setSortLabel(QString());
    resetWindow();
    refilter();
    emit filterChanged();
}

void BooksByCategoryModel::growOnScroll()
{
    // Growth stops within one step of INT_MAX, because m_visible + pageStep() would overflow int
    // beyond that.
    if (m_visible < std::numeric_limits<int>::max() - pageStep())
        setVisible(m_visible + pageStep());
}

bool BooksByCategoryModel::belongs(const SavedBook &book) const
{
    if (text(book.category) != m_category)
        return false;
    // Without a subcategory, any category2 matches. With one, category2 must be equal to it
    // exactly, and an absent category2 counts as empty.
    return !m_category2 || text(book.category2) == *m_category2;
}

QString BooksByCategoryModel::searchText(const SavedBook &book) const
{
    return SearchNormalizer::normalise(text(book.title));
}

qint64 BooksByCategoryModel::missingSavedAt() const
{
    return 0;  // the start of 1970
}
