#include "catalogue/searchprovider.h"

#include "catalogue/catalogueforms.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QPointer>

namespace {
// The request object stays alive for the whole request.
QCoro::Task<CrudResult> postSearch(std::shared_ptr<Crud> crud, PageRequest request)
{
    co_return co_await crud->postData(crud->apiUrl(CatalogueForms::searchBooksPath),
                                      CatalogueForms::searchBooksForm(request.query, request.lastId),
                                      request.canceller);
}
} // namespace

SearchProvider::SearchProvider(std::shared_ptr<Crud> crud, QObject *parent)
    : QObject(parent)
    , m_crud(std::move(crud))
    , m_results(new BookListModel(YearMarkStyle::Spaced, this))
    , m_engine(
          // Every result is kept, also those without an id: the search tab keys them by row.
          Engine::Policy{.pageSize = kPageSize,
                         .dedupe = false,
                         .cursorFollowsRecords = true,
                         .searchPagesSetStatus = true,
                         .oneListAtATime = false},
          [this](Engine::Mode, PageRequest request) { return postSearch(m_crud, std::move(request)); },
          &SearchProvider::readReply,
          [](const ViewBooksModel &book) { return book.id; })
{
    m_engine.show(Engine::Mode::Search, QString());
    connect(&m_engine, &PagedListNotifier::changed, this, [this] {
        syncResults();
        emit changed();
    });
}

SearchProvider::~SearchProvider() = default;

SearchProvider *SearchProvider::instance()
{
    // The shared request object lives for the whole run; it is not ours to delete.
    static SearchProvider *provider =
        new SearchProvider(std::shared_ptr<Crud>(Crud::instance(), [](Crud *) {}));
    return provider;
}

SearchProvider *SearchProvider::create(QQmlEngine *, QJSEngine *)
{
    SearchProvider *p = instance();
    QJSEngine::setObjectOwnership(p, QJSEngine::CppOwnership);
    return p;
}

bool SearchProvider::hasMore() const
{
    // A blank query has nothing more to show.
    return !query().trimmed().isEmpty() && m_engine.hasMore() && m_engine.status() != StatusRequest::loading;
}

QCoro::Task<> SearchProvider::load(QString query, bool reset)
{
    const bool blank = query.trimmed().isEmpty();
    if (reset || query != m_engine.query())
        m_engine.show(Engine::Mode::Search, query);
    if (blank) {
        m_engine.reset(Engine::Mode::Search);
        m_engine.setStatus(StatusRequest::success);
        co_return;
    }
    if (reset)
        co_await m_engine.loadFirst(Engine::Mode::Search);
    else
        co_await m_engine.loadMore();
}

QCoro::Task<> SearchProvider::loadMore()
{
    if (isLoading() || !(hasMore() || laterPageFailed()))
        co_return;
    co_await m_engine.loadMore();
}

PageReadResult SearchProvider::readReply(Engine::Mode, const CrudResult &result)
{
    PageReadResult read = readBookPageHead(result);
    auto *page = std::get_if<PageReply>(&read);
    if (!page)
        return read;
    const QJsonObject &reply = result.object();
    const QJsonValue data = reply.value(QLatin1String("data"));
    if (data.isArray())
        page->items = data.toArray();
    else if (data.isObject())
        page->items.append(data);
    const QJsonValue more = reply.value(QLatin1String("hasMore"));
    if (more.isBool())
        page->hasMore = more.toBool();
    return read;
}

void SearchProvider::syncResults()
{
    const QList<ViewBooksModel> &records = m_engine.records();
    if (records.size() < m_results->books().size())
        m_results->clear();
    if (records.size() > m_results->books().size())
        m_results->append(records.mid(m_results->books().size()));
}

QVariantMap SearchProvider::downloadArgs(int row, const QString &untitled) const
{
    const ViewBooksModel *book = m_results->at(row);
    if (!book || !book->id || !BookTexts::isOpenableUrl(book->pdf_url.value_or(QString())))
        return {};
    const auto number = [](const std::optional<qint64> &v) {
        return v ? QString::number(*v) : QString();
    };
    QVariantMap args =
        BookTexts::downloadArgs(*book, number(book->category1_id), number(book->category_id), untitled);
    // The ids go along so that the download manager can file the book under the names.
    args.insert(QStringLiteral("categoryId"), number(book->category1_id));
    args.insert(QStringLiteral("category2Id"), number(book->category_id));
    return args;
}

QVariantList SearchProvider::downloadArgsOfAll(const QString &untitled) const
{
    QVariantList all;
    for (int row = 0; row < m_results->rowCount(); ++row) {
        const QVariantMap args = downloadArgs(row, untitled);
        if (!args.isEmpty())
            all.append(args);
    }
    return all;
}

QVariantMap SearchProvider::openArgs(int row) const
{
    const ViewBooksModel *book = m_results->at(row);
    if (!book || !BookTexts::isOpenableUrl(book->pdf_url.value_or(QString())))
        return {};
    QVariantMap args{{QStringLiteral("url"), *book->pdf_url}};
    if (book->title)
        args.insert(QStringLiteral("title"), *book->title);
    if (book->id)
        args.insert(QStringLiteral("id"), *book->id);
    return args;
}
