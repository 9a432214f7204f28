/*
 * Supplies the catalogue tab's category list. It builds the request source for browse and search
 * pages, records when a browse first page was last shown, and skips a browse reload while that
 * page is fresh. refreshAsync runs a search or a forced browse load depending on the mode, then
 * emits refreshFinished; the list's own reload step calls back into it. The Q_INVOKABLE wrappers
 * start their coroutines without awaiting them.
 */
#include "catalogue/categoryprovider.h"
#include "platform/engineservices.h"

#include "catalogue/catalogueforms.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QPointer>

namespace {
// Listed in the same order as the role names handed to categorySource below.
enum CategoryRole { Name, HasName, SubcategoryCount, BookCount, Record };

QVariant roleOf(const CategoryModel &record, int role)
{
    switch (role) {
    case Name:
        return record.category.value_or(QString());
    case HasName:
        return record.category.has_value();
    case SubcategoryCount:
        return record.cate_count.value_or(0);
    case BookCount:
        return record.pdf_count ? QVariant(*record.pdf_count) : QVariant();
    case Record:
        return record.toVariantMap();
    }
    return {};
}
} // namespace

ListSource<CategoryModel> CategoryProvider::source(Crud *crud)
{
    return categorySource<CategoryModel>(
        crud,
        [](bool search, const PageRequest &request) -> CategoryRequest {
            if (search)
                return {CatalogueForms::searchCategoryPath,
                        CatalogueForms::searchCategoryForm(request.query, request.lastId)};
            return {CatalogueForms::categoriesPath, CatalogueForms::categoriesForm(request.lastId)};
        },
        [](const CategoryModel &record) -> std::optional<qint64> { return record.id.value_or(0); },
        {"name", "hasName", "subcategoryCount", "bookCount", "record"}, &roleOf);
}

CategoryProvider::CategoryProvider(Crud *crud, TimeSource *time, QObject *parent)
    : CategoryListProvider(new List(source(crud)), parent)
    , m_time(time)
    , m_categories(static_cast<List *>(m_list))
{
    // Reloads started by the list go through refreshAsync, so they also emit refreshFinished.
    m_categories->setReloadStep([this] { return refreshAsync(); });
}

CategoryProvider *CategoryProvider::create(QQmlEngine *engine, QJSEngine *)
{
    // The program's one object, handed to the engine by whoever built it.
    CategoryProvider *one = EngineServices::find<CategoryProvider>(engine);
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

bool CategoryProvider::_hasFreshCache() const
{
    // Fresh means a browse first page was shown under 300 000 ms ago and the browse list still
    // holds items. Fetched at 1 000 000 and now 1 250 000, the page is fresh; at 1 300 000 it is
    // not. An empty list is never fresh.
    return m_lastFetch && m_time->nowMs() - *m_lastFetch < cacheLifetimeMs
        && !m_categories->engine().list(List::Mode::Browse).items.isEmpty();
}

QCoro::Task<> CategoryProvider::loadInitialAsync(bool forceRefresh)
{
    // In search mode the freshness check is bypassed and the browse first page is loaded anyway.
    if (!forceRefresh && _hasFreshCache() && !inSearchMode())
        co_return;
    QPointer<CategoryProvider> self(this);
    // m_lastFetch moves only when the page was shown, so a failed or dropped load does not make
    // the cache look fresh.
    const bool shown = co_await m_categories->engine().loadFirst(List::Mode::Browse);
    if (self && shown)
        m_lastFetch = m_time->nowMs();
}

QCoro::Task<> CategoryProvider::refreshAsync()
{
    QPointer<CategoryProvider> self(this);
    if (inSearchMode())
        co_await searchAsync();
    else
        co_await loadInitialAsync(true);
    // Emitted whether or not the load succeeded, so a pull-to-refresh ends either way.
    if (self)
        emit refreshFinished();
}

QCoro::Task<> CategoryProvider::loadMoreAsync()
{
    co_await m_categories->engine().loadMore();
}

QCoro::Task<> CategoryProvider::searchAsync()
{
    // With no query set, no request goes out.
    if (inSearchMode())
        co_await m_categories->engine().loadFirst(List::Mode::Search);
}

void CategoryProvider::onQueryChanged(const QString &text)
{
    // A query of only whitespace counts as none and shows the browse list.
    const bool searching = !text.trimmed().isEmpty();
    // show must come first: searchAsync does nothing unless inSearchMode is already true.
    m_categories->engine().show(searching ? List::Mode::Search : List::Mode::Browse, text);
    if (searching)
        search();
}

void CategoryProvider::loadInitial(bool forceRefresh) { auto task = loadInitialAsync(forceRefresh); }
void CategoryProvider::refresh() { auto task = refreshAsync(); }
void CategoryProvider::loadMore() { auto task = loadMoreAsync(); }
void CategoryProvider::search() { auto task = searchAsync(); }
