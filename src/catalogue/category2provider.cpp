#include "catalogue/category2provider.h"

#include "catalogue/catalogueforms.h"

#include <QJSEngine>
#include <QPointer>

namespace {
// The roles of `categories`; see the class comment.
QList<RecordRole> subcategoryRoles()
{
    return {{"name", QString()}, {"hasName", false}, {"bookCount", 0}, {"record", QVariantMap()}};
}

QVariantMap rowOf(const Category2Model &record)
{
    QVariantMap row{{QStringLiteral("hasName"), record.cate2_name.has_value()},
                    {QStringLiteral("record"), record.toVariantMap()}};
    if (record.cate2_name)
        row.insert(QStringLiteral("name"), *record.cate2_name);
    if (record.files_count)
        row.insert(QStringLiteral("bookCount"), *record.files_count);
    return row;
}
} // namespace

Category2Provider::Category2Provider(Crud *crud, TimeSource *time, QObject *parent)
    : QObject(parent)
    , m_crud(crud)
    , m_engine(
          Engine::Policy{pageSize},
          [this](Engine::Mode mode, PageRequest request) {
              if (mode == Engine::Mode::Search)
                  return m_crud->postData(
                      m_crud->apiUrl(CatalogueForms::searchCategory2Path),
                      CatalogueForms::searchCategory2Form(m_searchCateId, request.query, request.lastId),
                      request.canceller);
              return m_crud->postData(m_crud->apiUrl(CatalogueForms::categories2Path),
                                      CatalogueForms::categories2Form(m_browseCateId, request.lastId),
                                      request.canceller);
          },
          [](Engine::Mode mode, const CrudResult &result) {
              return readCategoryPage(result, mode == Engine::Mode::Search);
          },
          [](const Category2Model &record) -> std::optional<qint64> { return record.cate2_id.value_or(0); })
    , m_debounce(this, time)
    , m_model(new RecordListModel(subcategoryRoles(), this))
{
    connect(&m_engine, &PagedListNotifier::changed, this, &Category2Provider::notify);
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

void Category2Provider::notify()
{
    QList<QVariantMap> rows;
    for (const Category2Model &record : categories())
        rows.append(rowOf(record));
    m_model->sync(rows);
    emit changed();
}

QCoro::Task<> Category2Provider::loadInitialAsync(QString cateId)
{
    m_browseCateId = cateId;
    co_await m_engine.loadFirst(Engine::Mode::Browse);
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
    // A list never mixes two categories: paging the search list under another category starts
    // that category's search, and the browse list pages only for the category it was loaded for.
    if (inSearchMode() && cateId != m_searchCateId)
        co_await searchAsync(cateId);
    else if (inSearchMode() || cateId == m_browseCateId)
        co_await m_engine.loadMore();
}

QCoro::Task<> Category2Provider::retryAsync()
{
    co_await m_engine.retry();
}

QCoro::Task<> Category2Provider::searchAsync(QString cateId)
{
    if (!inSearchMode())
        co_return;
    m_searchCateId = cateId;
    co_await m_engine.loadFirst(Engine::Mode::Search);
}

void Category2Provider::onQueryChanged(const QString &text, const QString &cateId)
{
    m_debounce.start(debounceMs, [this, text, cateId] {
        const bool searching = !text.trimmed().isEmpty();
        m_engine.show(searching ? Engine::Mode::Search : Engine::Mode::Browse, text);
        if (searching)
            search(cateId);
    });
}

void Category2Provider::loadInitial(const QString &cateId) { auto task = loadInitialAsync(cateId); }
void Category2Provider::refresh(const QString &cateId) { auto task = refreshAsync(cateId); }
void Category2Provider::loadMore(const QString &cateId) { auto task = loadMoreAsync(cateId); }
void Category2Provider::search(const QString &cateId) { auto task = searchAsync(cateId); }
void Category2Provider::retry() { auto task = retryAsync(); }
