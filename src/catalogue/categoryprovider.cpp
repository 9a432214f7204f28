#include "catalogue/categoryprovider.h"

#include "catalogue/catalogueforms.h"

#include <QJSEngine>
#include <QPointer>

namespace {
// The roles of `categories`; see the class comment.
QList<RecordRole> categoryRoles()
{
    return {{"name", QString()},          {"hasName", false},     {"subcategoryCount", 0},
            {"bookCount", QVariant()},    {"record", QVariantMap()}};
}

QVariantMap rowOf(const CategoryModel &record)
{
    QVariantMap row{{QStringLiteral("hasName"), record.category.has_value()},
                    {QStringLiteral("record"), record.toVariantMap()}};
    if (record.category)
        row.insert(QStringLiteral("name"), *record.category);
    if (record.cate_count)
        row.insert(QStringLiteral("subcategoryCount"), *record.cate_count);
    if (record.pdf_count)
        row.insert(QStringLiteral("bookCount"), *record.pdf_count);
    return row;
}
} // namespace

CategoryProvider::CategoryProvider(Crud *crud, TimeSource *time, QObject *parent)
    : QObject(parent)
    , m_crud(crud)
    , m_time(time)
    , m_engine(
          Engine::Policy{pageSize},
          [this](Engine::Mode mode, PageRequest request) {
              if (mode == Engine::Mode::Search)
                  return m_crud->postData(m_crud->apiUrl(CatalogueForms::searchCategoryPath),
                                          CatalogueForms::searchCategoryForm(request.query, request.lastId),
                                          request.canceller);
              return m_crud->postData(m_crud->apiUrl(CatalogueForms::categoriesPath),
                                      CatalogueForms::categoriesForm(request.lastId), request.canceller);
          },
          [](Engine::Mode mode, const CrudResult &result) {
              return readCategoryPage(result, mode == Engine::Mode::Search);
          },
          [](const CategoryModel &record) -> std::optional<qint64> { return record.id.value_or(0); })
    , m_debounce(this, time)
    , m_model(new RecordListModel(categoryRoles(), this))
{
    connect(&m_engine, &PagedListNotifier::changed, this, &CategoryProvider::notify);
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

bool CategoryProvider::_hasFreshCache() const
{
    return m_lastFetch && m_time->nowMs() - *m_lastFetch < cacheLifetimeMs
        && !m_engine.list(Engine::Mode::Browse).items.isEmpty();
}

void CategoryProvider::notify()
{
    QList<QVariantMap> rows;
    for (const CategoryModel &record : categories())
        rows.append(rowOf(record));
    m_model->sync(rows);
    emit changed();
}

QCoro::Task<> CategoryProvider::loadInitialAsync(bool forceRefresh)
{
    if (!forceRefresh && _hasFreshCache() && !inSearchMode())
        co_return;
    QPointer<CategoryProvider> self(this);
    const bool shown = co_await m_engine.loadFirst(Engine::Mode::Browse);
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
    if (self)
        emit refreshFinished();
}

QCoro::Task<> CategoryProvider::loadMoreAsync()
{
    co_await m_engine.loadMore();
}

QCoro::Task<> CategoryProvider::retryAsync()
{
    co_await m_engine.retry();
}

QCoro::Task<> CategoryProvider::searchAsync()
{
    if (inSearchMode())
        co_await m_engine.loadFirst(Engine::Mode::Search);
}

void CategoryProvider::onQueryChanged(const QString &text)
{
    m_debounce.start(debounceMs, [this, text] {
        const bool searching = !text.trimmed().isEmpty();
        m_engine.show(searching ? Engine::Mode::Search : Engine::Mode::Browse, text);
        if (searching)
            search();
    });
}

void CategoryProvider::loadInitial(bool forceRefresh) { auto task = loadInitialAsync(forceRefresh); }
void CategoryProvider::refresh() { auto task = refreshAsync(); }
void CategoryProvider::loadMore() { auto task = loadMoreAsync(); }
void CategoryProvider::search() { auto task = searchAsync(); }
void CategoryProvider::retry() { auto task = retryAsync(); }
