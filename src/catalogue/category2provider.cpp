/*
 * Drives the subcategory list of the chosen category. It builds the list's request source, tracks
 * which category each list was loaded for, and routes the screen's operations to the paged engine.
 * Every operation first stores the screen's category in m_screenCateId, which the list's own
 * reload and more steps pass back in. The request builder reads m_browseCateId or m_searchCateId
 * when a page is asked for, so those must be set before loadFirst runs. The Q_INVOKABLE methods
 * start their coroutines without awaiting them.
 */
#include "catalogue/category2provider.h"
#include "platform/engineservices.h"

#include "catalogue/catalogueforms.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QPointer>

namespace {
// Listed in the same order as the role names handed to categorySource below.
enum SubcategoryRole { Name, HasName, BookCount, Record };

QVariant roleOf(const Category2Model &record, int role)
{
    switch (role) {
    case Name:
        return record.cate2_name.value_or(QString());
    case HasName:
        return record.cate2_name.has_value();
    case BookCount:
        return record.files_count.value_or(0);
    case Record:
        return record.toVariantMap();
    }
    return {};
}
} // namespace

ListSource<Category2Model> Category2Provider::source(Crud *crud)
{
    // The category of each list is read when its page is asked for.
    return categorySource<Category2Model>(
        crud,
        [this](bool search, const PageRequest &request) -> CategoryRequest {
            if (search)
                return {CatalogueForms::searchCategory2Path,
                        CatalogueForms::searchCategory2Form(m_searchCateId, request.query, request.lastId)};
            return {CatalogueForms::categories2Path, CatalogueForms::categories2Form(m_browseCateId, request.lastId)};
        },
        [](const Category2Model &record) -> std::optional<qint64> { return record.cate2_id.value_or(0); },
        {"name", "hasName", "bookCount", "record"}, &roleOf);
}

// m_list holds the new list as a PagedListModel, and the downcast recovers the OnlineList type it
// was created as.
Category2Provider::Category2Provider(Crud *crud, TimeSource *, QObject *parent)
    : CategoryListProvider(new List(source(crud)), parent)
    , m_categories(static_cast<List *>(m_list))
{
    // Reloads and paging that the list starts itself go through the provider's methods with the
    // last screen's category, so they follow the same category rules.
    m_categories->setReloadStep([this] { return refreshAsync(m_screenCateId); });
    m_categories->setMoreStep([this] { return loadMoreAsync(m_screenCateId); });
}

Category2Provider *Category2Provider::create(QQmlEngine *engine, QJSEngine *)
{
    // The program's one object, handed to the engine by whoever built it.
    Category2Provider *one = EngineServices::find<Category2Provider>(engine);
    // CppOwnership keeps the QML engine from deleting the shared object when it garbage-collects.
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

QCoro::Task<> Category2Provider::loadInitialAsync(QString cateId)
{
    m_screenCateId = cateId;
    m_browseCateId = cateId;
    // Both ids are set before loadFirst, because the request builder reads m_browseCateId when the
    // first page is requested.
    co_await m_categories->engine().loadFirst(List::Mode::Browse);
}

QCoro::Task<> Category2Provider::refreshAsync(QString cateId)
{
    // If the provider is destroyed during the await, no signal is emitted.
    QPointer<Category2Provider> self(this);
    if (inSearchMode())
        co_await searchAsync(cateId);
    else
        co_await loadInitialAsync(cateId);
    if (self)
        emit refreshFinished();
}

QCoro::Task<> Category2Provider::loadMoreAsync(QString cateId)
{
    m_screenCateId = cateId;
    // A list never mixes two categories: paging the search list under another category starts
    // that category's search, and the browse list pages only for the category it was loaded for.
    if (inSearchMode() && cateId != m_searchCateId)
        co_await searchAsync(cateId);
    else if (inSearchMode() || cateId == m_browseCateId)
        co_await m_categories->engine().loadMore();
}

QCoro::Task<> Category2Provider::searchAsync(QString cateId)
{
    m_screenCateId = cateId;
    // With no query set, only the screen's category is noted and no request goes out.
    if (!inSearchMode())
        co_return;
    m_searchCateId = cateId;
    co_await m_categories->engine().loadFirst(List::Mode::Search);
}

void Category2Provider::onQueryChanged(const QString &text, const QString &cateId)
{
    m_screenCateId = cateId;
    // A query of only whitespace counts as none, so "  " shows the browse list.
    const bool searching = !text.trimmed().isEmpty();
    // show must come first: searchAsync does nothing unless inSearchMode is already true.
    m_categories->engine().show(searching ? List::Mode::Search : List::Mode::Browse, text);
    if (searching)
        search(cateId);
}

void Category2Provider::loadInitial(const QString &cateId) { auto task = loadInitialAsync(cateId); }
void Category2Provider::refresh(const QString &cateId) { auto task = refreshAsync(cateId); }
void Category2Provider::loadMore(const QString &cateId) { auto task = loadMoreAsync(cateId); }
void Category2Provider::search(const QString &cateId) { auto task = searchAsync(cateId); }
