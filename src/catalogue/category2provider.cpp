#include "category2provider.h"

#include "catalogueapi.h"
#include "pagereply.h"

#include <QJSEngine>
#include <QPointer>

namespace {
const QStringList kRoles{"cate2_id", "cate2_name", "files_count", "cate2_cate1", "created_at"};
}

Category2Provider::Category2Provider(Crud *crud, TimeSource *time, QObject *parent)
    : QObject(parent)
    , m_crud(crud)
    , m_time(time)
    , m_model(new RecordListModel(kRoles, this))
{
}

Category2Provider *Category2Provider::instance()
{
    static Category2Provider *provider = new Category2Provider(Crud::instance());
    return provider;
}

Category2Provider *Category2Provider::create(QQmlEngine *, QJSEngine *)
{
    Category2Provider *provider = instance();
    QJSEngine::setObjectOwnership(provider, QJSEngine::CppOwnership);
    return provider;
}

bool Category2Provider::inSearchMode() const { return !m_query.trimmed().isEmpty(); }
bool Category2Provider::isLoadingVisible() const { return inSearchMode() ? m_searchList.loading : m_browse.loading; }
bool Category2Provider::hasMoreVisible() const { return inSearchMode() ? m_searchList.hasMore : m_browse.hasMore; }

QList<Category2Model> Category2Provider::categories() const
{
    return inSearchMode() ? m_searchList.items : m_browse.items;
}

void Category2Provider::notify()
{
    QList<QVariantMap> rows;
    for (const Category2Model &record : categories())
        rows.append(record.toVariantMap());
    m_model->sync(rows);
    emit changed();
}

QCoro::Task<CrudResult> Category2Provider::_postCategories(QString cateId, qint64 lastId)
{
    co_return co_await m_crud->postData(Crud::apiUrl(CatalogueApi::categories2Path),
                                        CatalogueApi::categories2Form(cateId, lastId));
}

QCoro::Task<CrudResult> Category2Provider::_postCategoriesSearch(QString cateId, qint64 lastId, QString query)
{
    co_return co_await m_crud->postData(Crud::apiUrl(CatalogueApi::searchCategory2Path),
                                        CatalogueApi::searchCategory2Form(cateId, query, lastId));
}

QCoro::Task<> Category2Provider::loadInitialAsync(QString cateId)
{
    m_statusRequest = StatusRequest::loading;
    m_browse.reset();
    m_browse.loading = true;
    m_browseCateId = cateId;
    notify();

    const quint64 generation = m_browse.generation;
    QPointer<Category2Provider> self(this);
    const CrudResult result = co_await _postCategories(cateId, 0);
    if (!self || generation != m_browse.generation)
        co_return;  // another first-page load (maybe of another category) owns the list now

    QJsonArray data;
    if (result.isFailure()) {
        m_statusRequest = result.failure();
    } else if (usableListPage(result, &data)) {
        m_browse.appendPage(data);
        m_browse.hasMore = data.size() >= pageSize;
        m_statusRequest = StatusRequest::success;
    } else {
        m_statusRequest = StatusRequest::failure;
    }
    m_browse.loading = false;
    notify();
}

QCoro::Task<> Category2Provider::refreshAsync(QString cateId)
{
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
    if (inSearchMode()) {
        co_await _search(cateId, true);
        co_return;
    }
    if (m_browse.loading || !m_browse.hasMore || cateId != m_browseCateId)
        co_return;
    m_browse.loading = true;
    notify();

    const quint64 generation = m_browse.generation;
    QPointer<Category2Provider> self(this);
    const CrudResult result = co_await _postCategories(cateId, m_browse.lastId);
    if (!self || generation != m_browse.generation)
        co_return;

    QJsonArray data;
    if (!usableListPage(result, &data) || data.isEmpty()) {
        m_browse.hasMore = false;
    } else {
        m_browse.appendPage(data);
        m_browse.hasMore = data.size() >= pageSize;
    }
    m_browse.loading = false;
    notify();
}

QCoro::Task<> Category2Provider::searchAsync(QString cateId)
{
    co_await _search(cateId, false, true);
}

QCoro::Task<> Category2Provider::_search(QString cateId, bool silent, bool reset)
{
    if (!inSearchMode())
        co_return;
    if (!reset && cateId != m_searchCateId) {
        // The search list holds another category's results: start this category's search instead
        // of appending its next page to them.
        reset = true;
        silent = false;
    }
    if (reset) {
        m_searchList.reset();
        m_searchCateId = cateId;
        notify();
    }
    if (!m_searchList.hasMore)
        co_return;
    if (m_searchList.loading) {
        if (reset) {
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
    QPointer<Category2Provider> self(this);
    const CrudResult result = co_await _postCategoriesSearch(cateId, m_searchList.lastId, m_query);
    if (!self)
        co_return;
    m_searchList.loading = false;

    QJsonArray data;
    const bool usable = usableListPage(result, &data);
    if (generation != m_searchList.generation) {
        // The search list was reset (another query or category) after this request went out.
        const bool pending = m_searchPending;
        m_searchPending = false;
        if (pending && inSearchMode()) {
            co_await _search(m_searchCateId, m_pendingSilent);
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

void Category2Provider::onQueryChanged(const QString &text, const QString &cateId)
{
    if (m_debounce)
        m_time->cancel(m_debounce);
    m_debounce = m_time->startSingleShot(debounceMs, this, [this, text, cateId] {
        m_debounce = 0;
        m_query = text;
        if (!text.trimmed().isEmpty())
            search(cateId);
        else
            notify();
    });
}

void Category2Provider::loadInitial(const QString &cateId) { auto task = loadInitialAsync(cateId); }
void Category2Provider::refresh(const QString &cateId) { auto task = refreshAsync(cateId); }
void Category2Provider::loadMore(const QString &cateId) { auto task = loadMoreAsync(cateId); }
void Category2Provider::search(const QString &cateId) { auto task = searchAsync(cateId); }
