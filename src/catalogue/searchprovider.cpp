/*
 * Runs the catalogue-wide book search through one BookListModel whose engine posts each page to
 * the search endpoint with the query and last id as cursor. load() and loadMore() are also the
 * model's reload and more steps, so views and callers take the same path. Replies become a page
 * head plus items and an optional hasMore flag.
 */
#include "catalogue/searchprovider.h"
#include "platform/engineservices.h"

#include "catalogue/catalogueforms.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QJsonArray>
#include <QPointer>

namespace {
// The request object stays alive for the whole request.
QCoro::Task<CrudResult> postSearch(std::shared_ptr<Crud> crud, PageRequest request)
{
    // The shared Crud is copied into the coroutine frame too, so it stays alive until the post
    // completes.
    co_return co_await crud->postData(crud->apiUrl(CatalogueForms::searchBooksPath),
                                      CatalogueForms::searchBooksForm(request.query, request.lastId),
                                      request.canceller);
}
} // namespace

SearchProvider::SearchProvider(std::shared_ptr<Crud> crud, QObject *parent)
    : QObject(parent)
    , m_crud(std::move(crud))
    , m_results(new BookListModel(
          YearMarkStyle::Spaced,
          // Every result is kept, also those without an id: the search tab keys them by row.
          {.policy = {.pageSize = kPageSize,
                      .dedupe = false,
                      .cursorFollowsRecords = true,
                      .searchPagesSetStatus = true,
                      .oneListAtATime = false},
           .fetch = [this](Engine::Mode, PageRequest request) { return postSearch(m_crud, std::move(request)); },
           .read = &SearchProvider::readReply,
           .idOf = [](const ViewBooksModel &book) { return book.id; }},
          this))
{
    // The engine starts on an empty search, so the list is in search mode before any query
    // arrives.
    engine().show(Engine::Mode::Search, QString());
    //: The title a book without one is filed under.
    m_results->setDownloadArgs([](const ViewBooksModel &book) { return argsFor(book, qtTrId("untitled")); });
    // A reload reshows the current query and asks for its first page even when the query is
    // unchanged.
    m_results->setReloadStep([this] { return load(query(), true); });
    m_results->setMoreStep([this] { return loadMore(); });
    connect(m_results, &PagedListModel::changed, this, &SearchProvider::changed);
}

SearchProvider::~SearchProvider() = default;

SearchProvider *SearchProvider::create(QQmlEngine *engine, QJSEngine *)
{
    // The program's one object, handed to the engine by whoever built it.
    SearchProvider *one = EngineServices::find<SearchProvider>(engine);
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

// More is offered only for a nonblank query while the engine has pages left and none is loading.
// For example, the query "  " gives false even if the engine has more.
bool SearchProvider::hasMore() const
{
    // A blank query has nothing more to show.
    return !query().trimmed().isEmpty() && engine().hasMore() && engine().status() != StatusRequest::loading;
}

QCoro::Task<> SearchProvider::load(QString query, bool reset)
{
    const bool blank = query.trimmed().isEmpty();
    // An equal query without reset keeps the shown list and its cursor; otherwise the query is
    // shown anew.
    if (reset || query != engine().query())
        engine().show(Engine::Mode::Search, query);
    // A blank query sends no request; the search is simply settled as a success.
    if (blank) {
        engine().settle(Engine::Mode::Search, StatusRequest::success);
        co_return;
    }
    if (reset)
        co_await engine().loadFirst(Engine::Mode::Search);
    else
        co_await engine().loadMore();
}

QCoro::Task<> SearchProvider::loadMore()
{
    // Nothing is sent while a page loads, or when there is neither more to load nor a failed later
    // page to ask for again.
    if (isLoading() || !(hasMore() || laterPageFailed()))
        co_return;
    co_await engine().loadMore();
}

PageReadResult SearchProvider::readReply(Engine::Mode, const CrudResult &result)
{
    PageReadResult read = readBookPageHead(result);
    auto *page = std::get_if<PageReply>(&read);
    if (!page)
        return read;
    const QJsonObject &reply = result.object();
    const QJsonValue data = reply.value(QLatin1String("data"));
    // A single book object becomes a one-item page; any other data leaves the items as the head
    // set them.
    if (data.isArray())
        page->items = data.toArray();
    else if (data.isObject())
        page->items.append(data);
    const QJsonValue more = reply.value(QLatin1String("hasMore"));
    if (more.isBool())
        page->hasMore = more.toBool();
    return read;
}

QVariantMap SearchProvider::argsFor(const ViewBooksModel &book, const QString &untitled)
{
    const auto number = [](const std::optional<qint64> &v) {
        return v ? QString::number(*v) : QString();
    };
    QVariantMap args =
        BookTexts::downloadArgs(book, number(book.category1_id), number(book.category_id), untitled);
    // The ids go along so that the download manager can file the book under the names.
    args.insert(QStringLiteral("categoryId"), number(book.category1_id));
    args.insert(QStringLiteral("category2Id"), number(book.category_id));
    return args;
}

QVariantMap SearchProvider::downloadArgs(int row, const QString &untitled) const
{
    const ViewBooksModel *book = m_results->at(row);
    // A row counts only when the model gives it nonempty download arguments. Those are then built
    // again with the given untitled text.
    if (!book || m_results->downloadArgs(row).isEmpty())
        return {};
    return argsFor(*book, untitled);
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
    QVariantMap args = m_results->openArgs(row);
    if (!args.contains(QStringLiteral("url")))
        return {};
    return args;
}
