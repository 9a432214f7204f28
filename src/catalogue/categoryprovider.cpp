#include "categoryprovider.h"

#include "catalogueapi.h"
#include "pagereply.h"

#include <QJSEngine>
#include <QPointer>

namespace {
const QStringList kRoles{"id", "category", "cate_count", "pdf_count", "created_at", "updated_at"};
}

CategoryProvider::CategoryProvider(Crud *crud, TimeSource *time, QObject *parent)
    : QObject(parent)
    , m_crud(crud)
    , m_time(time)
    , m_model(new RecordListModel(kRoles, this))
{
}

CategoryProvider *CategoryProvider::instance()
{
    static CategoryProvider *provider = new CategoryProvider(Crud::instance());
    return provider;
}

CategoryProvider *CategoryProvider::create(QQmlEngine *, QJSEngine *)
{
    CategoryProvider *provider = instance();
    QJSEngine::setObjectOwnership(provider, QJSEngine::CppOwnership);
    return provider;
}

bool CategoryProvider::inSearchMode() const { return !m_query.trimmed().isEmpty(); }
bool CategoryProvider::isLoadingVisible() const { return inSearchMode() ? m_searchList.loading : m_browse.loading; }
bool CategoryProvider::hasMoreVisible() const { return inSearchMode() ? m_searchList.hasMore : m_browse.hasMore; }

QList<CategoryModel> CategoryProvider::categories() const
{
    return inSearchMode() ? m_searchList.items : m_browse.items;
}

bool CategoryProvider::_hasFreshCache() const
{
    return m_lastFetch && m_time->nowMs() - *m_lastFetch < cacheLifetimeMs && !m_browse.items.isEmpty();
}

void CategoryProvider::notify()
{
    QList<QVariantMap> rows;
    for (const CategoryModel &record : categories())
        rows.append(record.toVariantMap());
    m_model->sync(rows);
    emit changed();
}

QCoro::Task<CrudResult> CategoryProvider::_postCategories(qint64 lastId)
{
    co_return co_await m_crud->postData(Crud::apiUrl(CatalogueApi::categoriesPath),
                                        CatalogueApi::categoriesForm(lastId));
}

QCoro::Task<CrudResult> CategoryProvider::_postCategoriesSearch(qint64 lastId, QString query)
{
    co_return co_await m_crud->postData(Crud::apiUrl(CatalogueApi::searchCategoryPath),
                                        CatalogueApi::searchCategoryForm(query, lastId));
}

QCoro::Task<> CategoryProvider::loadInitialAsync(bool forceRefresh)
{
    if (!forceRefresh && _hasFreshCache() && !inSearchMode())
        co_return;
    m_statusRequest = StatusRequest::loading;
    m_browse.reset();
    m_browse.loading = true;
    notify();

    const quint64 generation = m_browse.generation;
    QPointer<CategoryProvider> self(this);
    const CrudResult result = co_await _postCategories(0);
    if (!self || generation != m_browse.generation)
        co_return;  // a newer first-page load owns the list now

    QJsonArray data;
    if (result.isFailure()) {
        m_statusRequest = result.failure();
    } else if (usableListPage(result, &data)) {
        m_browse.appendPage(data);
        m_browse.hasMore = data.size() >= pageSize;
        m_lastFetch = m_time->nowMs();
        m_statusRequest = StatusRequest::success;
    } else {
        m_statusRequest = StatusRequest::failure;
    }
    m_browse.loading = false;
    notify();
}

QCoro::Task<> CategoryProvider::refreshAsync()
{
    QPointer<CategoryProvider> self(this);
    if (inSearchMode())
        co_await searchAsync();
    else
        co_await loadInitialAsync(true);
    if (self)
        emit refreshFinished();
}

QCoro::Task<> CategoryProvider::loadMoreAsync()
{
    if (inSearchMode()) {
        co_await _search(true);
        co_return;
    }
    if (m_browse.loading || !m_browse.hasMore)
        co_return;
    m_browse.loading = true;
    notify();

    const quint64 generation = m_browse.generation;
    QPointer<CategoryProvider> self(this);
    const CrudResult result = co_await _postCategories(m_browse.lastId);
    if (!self || generation != m_browse.generation)
        co_return;  // the list was reloaded from its first page meanwhile

    QJsonArray data;
    if (!usableListPage(result, &data) || data.isEmpty()) {
        m_browse.hasMore = false;  // the list and its status stay as they were
    } else {
        m_browse.appendPage(data);
        m_browse.hasMore = data.size() >= pageSize;
    }
    m_browse.loading = false;
    notify();
}

QCoro::Task<> CategoryProvider::searchAsync()
{
    co_await _search(false, true);
}

QCoro::Task<> CategoryProvider::_search(bool silent, bool reset)
{
    if (!inSearchMode())
        co_return;
    if (reset) {
        m_searchList.reset();
        notify();
    }
    if (!m_searchList.hasMore)
        co_return;
    if (m_searchList.loading) {
        if (reset) {
            // An older query's page is in flight: this query goes out when it returns.
            m_searchPending = true;
            m_pendingSilent = silent;
            if (!silent)
                m_statusRequest = StatusRequest::loading;
            notify();
        }
        co_return;
    }
    m_searchList.loading = true;
    if (!silent)
        m_statusRequest = StatusRequest::loading;
    notify();

    const quint64 generation = m_searchList.generation;
    QPointer<CategoryProvider> self(this);
    const CrudResult result = co_await _postCategoriesSearch(m_searchList.lastId, m_query);
    if (!self)
        co_return;
    m_searchList.loading = false;

    QJsonArray data;
    const bool usable = usableListPage(result, &data);
    if (generation != m_searchList.generation) {
        // The search list was reset after this request went out: its reply belongs to another query.
        const bool pending = m_searchPending;
        m_searchPending = false;
        if (pending && inSearchMode()) {
            co_await _search(m_pendingSilent);
            co_return;
        }
        if (m_statusRequest == StatusRequest::loading && !m_browse.loading)
            m_statusRequest = usable ? StatusRequest::success : StatusRequest::failure;
        notify();
        co_return;
    }
    if (!usable) {
        m_searchList.hasMore = false;
        m_statusRequest = StatusRequest::failure;
    } else {
        m_searchList.appendPage(data);
        m_searchList.hasMore = data.size() >= pageSize;
        m_statusRequest = StatusRequest::success;
    }
    notify();
}

void CategoryProvider::onQueryChanged(const QString &text)
{
    if (m_debounce)
        m_time->cancel(m_debounce);
    m_debounce = m_time->startSingleShot(debounceMs, this, [this, text] {
        m_debounce = 0;
        m_query = text;
        if (!text.trimmed().isEmpty())
            search();
        else
            notify();
    });
}

void CategoryProvider::loadInitial(bool forceRefresh) { auto task = loadInitialAsync(forceRefresh); }
void CategoryProvider::refresh() { auto task = refreshAsync(); }
void CategoryProvider::loadMore() { auto task = loadMoreAsync(); }
void CategoryProvider::search() { auto task = searchAsync(); }
