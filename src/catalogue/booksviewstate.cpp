/*
 * Drives one subcategory's online book list. It builds a BookListModel whose fetch step posts a
 * browse or search form through the Crud request object, and whose read step takes the items and
 * the browse cursor from each reply. It keeps the route arguments, category id, query, sort filter
 * and contemporary flag that those forms read. Each QML action sets this state in a coroutine and
 * then asks the list's engine for a first page or the next one. Until start has stored a route
 * with a readable id, the loading actions return without a request. The list's changed signal is
 * forwarded as changed, which all properties but books notify on.
 */
#include "catalogue/booksviewstate.h"

#include "catalogue/catalogueforms.h"
#include "platform/engineservices.h"

#include <QJsonValue>
#include <QQmlEngine>

namespace {

// The request object stays alive for the whole request, also when the screen closes meanwhile.
QCoro::Task<CrudResult> postWith(std::shared_ptr<Crud> crud, QString path, FormFields fields,
                                 std::shared_ptr<CancelToken> canceller)
{
    co_return co_await crud->postData(crud->apiUrl(path), std::move(fields), std::move(canceller));
}
} // namespace

// Owns a Crud of its own until classBegin finds the QML engine's one.
BooksViewState::BooksViewState(QObject *parent)
    : BooksViewState(std::make_shared<Crud>(), parent)
{
}

// start replaces the page size 10 with one chosen from the window width; idOf counts a book
// without id as id 0.
BooksViewState::BooksViewState(std::shared_ptr<Crud> crud, QObject *parent)
    : QObject(parent)
    , m_crud(std::move(crud))
    , m_books(new BookListModel(
          YearMarkStyle::Attached,
          {.policy = {.pageSize = 10,
                      .dedupe = true,
                      .cursorFollowsRecords = false,
                      .searchPagesSetStatus = false,
                      .oneListAtATime = true},
           .fetch = [this](Engine::Mode mode, PageRequest request) { return fetch(mode, std::move(request)); },
           .read = &BooksViewState::readReply,
           .idOf = [](const ViewBooksModel &book) -> std::optional<qint64> { return book.id.value_or(0); }},
          this))
{
    // qtTrId runs at each call, so the fallbacks follow the language current when the arguments
    // are asked for.
    m_books->setDownloadArgs([this](const ViewBooksModel &book) {
        //: The names a book is filed under when the route gave none, and a book without a title.
        return argsFor(book, qtTrId("category"), qtTrId("untitled"));
    });
    m_books->setReloadStep([this] { return refreshTask(); });
    // Loads the next page in the mode already shown; without a route id nothing is requested.
    m_books->setMoreStep([this]() -> QCoro::Task<> {
        if (const auto id = extractCategoryId())
            co_await loadMore(*id, engine().inSearchMode());
    });
    connect(m_books, &PagedListModel::changed, this, &BooksViewState::changed);
}

BooksViewState::~BooksViewState() = default;

// The no-op deleter leaves the engine's Crud to the engine; when no engine or Crud is found, the
// constructor's Crud stays.
void BooksViewState::classBegin()
{
    // The engine's request object outlives the engine, so borrowing it is safe.
    if (Crud *crud = EngineServices::find<Crud>(qmlEngine(this)))
        m_crud = std::shared_ptr<Crud>(crud, [](Crud *) {});
}

// For example, 599 gives 10, 600 and 1199 give 15, and 1200 or wider gives 20.
int BooksViewState::responsivePageSize(qreal windowWidth)
{
    if (windowWidth < 600)
        return 10;
    if (windowWidth < 1200)
        return 15;
    return 20;
}

// A missing or null title gives an empty QVariant; anything else is turned to text, so 5 reads
// "5".
QVariant BooksViewState::title() const
{
    const QVariant t = m_routeArgs.value(QStringLiteral("title"));
    if (!t.isValid() || t.isNull())
        return {};
    return t.toString();
}

// Read through BookTexts::toInteger, so 12, 12.0 and " 12 " all give 12, and a missing or
// non-numeric id gives none.
std::optional<qint64> BooksViewState::extractCategoryId() const
{
    return BookTexts::toInteger(m_routeArgs.value(QStringLiteral("id")));
}

void BooksViewState::start(const QVariantMap &routeArgs, qreal windowWidth)
{
    // The task runs without being awaited; nothing waits for its end.
    startTask(routeArgs, windowWidth);
}

QCoro::Task<> BooksViewState::startTask(QVariantMap routeArgs, qreal windowWidth)
{
    // The route and page size are stored before the id check, so title and hasCategoryId reflect
    // even a route without id.
    m_routeArgs = routeArgs;
    engine().setPageSize(responsivePageSize(windowWidth));
    const auto id = extractCategoryId();
    if (!id) {
        // Without an id the list shows failure and no request is sent.
        engine().setStatus(StatusRequest::failure);
        co_return;
    }
    // An unset filter becomes "id"; a filter from an earlier sort choice is kept.
    if (!m_filter)
        m_filter = QStringLiteral("id");
    co_await loadFirstPageBrowse(*id);
}

QString BooksViewState::mode() const
{
    return engine().inSearchMode() ? QStringLiteral("search") : QStringLiteral("browse");
}

QCoro::Task<> BooksViewState::loadFirstPageBrowse(qint64 id)
{
    return loadFirstPage(id, false, QString());
}

QCoro::Task<> BooksViewState::loadFirstPageSearch(qint64 id, QString query)
{
    return loadFirstPage(id, true, std::move(query));
}

QCoro::Task<> BooksViewState::loadFirstPage(qint64 id, bool search, QString query)
{
    // The id is stored before the load because fetch reads m_categoryId when the request is built.
    m_categoryId = id;
    const Engine::Mode mode = search ? Engine::Mode::Search : Engine::Mode::Browse;
    // show switches the engine to this mode and query before loadFirst requests page one.
    engine().show(mode, query);
    co_await engine().loadFirst(mode);
}

QCoro::Task<> BooksViewState::loadMoreBrowse(qint64 id)
{
    return loadMore(id, false);
}

QCoro::Task<> BooksViewState::loadMoreSearch(qint64 id)
{
    return loadMore(id, true);
}

QCoro::Task<> BooksViewState::loadMore(qint64 id, bool search)
{
    if (search != engine().inSearchMode())
        co_return; // the list shown is the other one
    m_categoryId = id;
    co_await engine().loadMore();
}

QCoro::Task<CrudResult> BooksViewState::fetch(Engine::Mode mode, PageRequest request) const
{
    // The category goes out as decimal text; the page size is the engine's current one, and
    // lastId, query and cursor come from the engine's request.
    const QString category = QString::number(m_categoryId);
    if (mode == Engine::Mode::Search)
        return postWith(m_crud, CatalogueForms::searchBooksInCategoryPath,
                        CatalogueForms::searchBooksInCategoryForm(category, request.query, pageSize(),
                                                                request.lastId),
                        request.canceller);
    // Browse sends the sort filter ("id" when none is set), the contemporary flag and the cursor
    // or ""; the form leaves the cursor out for the id order.
    return postWith(m_crud, CatalogueForms::viewBooksPath,
                    CatalogueForms::viewBooksForm(category, pageSize(), request.lastId,
                                                m_filter.value_or(QStringLiteral("id")), m_modern,
                                                request.cursorValue.value_or(QString())),
                    request.canceller);
}

PageReadResult BooksViewState::readReply(Engine::Mode mode, const CrudResult &result)
{
    // The shared head check runs first; any result that is not a page reply goes back unchanged.
    PageReadResult read = readBookPageHead(result);
    auto *page = std::get_if<PageReply>(&read);
    if (!page)
        return read;
    const QJsonObject &reply = result.object();
    // A missing or null page is an empty one; so is anything that is not a list.
    page->items = reply.value(QLatin1String("data")).toArray();
    // Search pages have no sort cursor.
    const QJsonValue cursor = reply.value(QLatin1String("nextCursorValue"));
    // Only a string cursor is kept, so a number or null leaves nextCursorValue unset.
    if (mode == Engine::Mode::Browse && cursor.isString())
        page->nextCursorValue = cursor.toString();
    return read;
}

void BooksViewState::loadMore()
{
    // Nothing happens while a page is loading, or at the end of a list whose last page did not
    // fail; a failed later page is asked for again.
    if (isLoading() || !(hasMore() || laterPageFailed()))
        return;
    const auto id = extractCategoryId();
    if (!id)
        return;
    if (engine().inSearchMode())
        loadMoreSearch(*id);
    else
        loadMoreBrowse(*id);
}

void BooksViewState::retry()
{
    if (laterPageFailed())
        loadMore();
}

void BooksViewState::refresh()
{
    refreshTask();
}

QCoro::Task<> BooksViewState::refreshTask()
{
    const auto id = extractCategoryId();
    if (!id)
        co_return;
    // The guard checks whether the screen was destroyed during the load before the counter is
    // touched again.
    QPointer<BooksViewState> self(this);
    // A counter instead of a flag keeps refreshing true until the last overlapping refresh ends:
    // two refreshes give 2, then 1, then 0.
    ++m_refreshCount;
    emit changed();
    // Search mode with an empty stored query reloads the browse list instead.
    if (engine().inSearchMode() && !m_query.isEmpty())
        co_await loadFirstPageSearch(*id, m_query);
    else
        co_await loadFirstPageBrowse(*id);
    if (!self)
        co_return;
    --m_refreshCount;
    emit changed();
}

void BooksViewState::searchChanged(const QString &text)
{
    onSearchChanged(text);
}

QCoro::Task<> BooksViewState::onSearchChanged(QString text)
{
    // The text is stored as typed, even when there is no id. Only the request gets it trimmed, and
    // whitespace alone reloads browse: "  " browses and " abc " searches "abc".
    m_query = text;
    const auto id = extractCategoryId();
    if (!id)
        co_return;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        co_await loadFirstPageSearch(*id, trimmed);
    else
        co_await loadFirstPageBrowse(*id);
}

void BooksViewState::chipSelected(const QVariant &label, const QString &newestLabel)
{
    onChipSelected(label, newestLabel);
}

QCoro::Task<> BooksViewState::onChipSelected(QVariant label, QString newestLabel)
{
    // A null label becomes an empty string, which fromLabel maps to Default.
    return onSortChosen(BookSort::fromLabel(label.isNull() ? QString() : label.toString(), newestLabel));
}

QStringList BooksViewState::chipLabels(const QString &newestLabel) const
{
    return BookSort::chipLabels(newestLabel);
}

void BooksViewState::chooseSort(BookSort::Value sort)
{
    onSortChosen(sort);
}

QCoro::Task<> BooksViewState::onSortChosen(BookSort::Value sort)
{
    const auto id = extractCategoryId();
    if (!id)
        co_return;
    // While searching, the choice is not stored; changed makes views read sort again, which still
    // holds the earlier order.
    if (engine().inSearchMode()) {
        emit changed();
        co_return;
    }
    // All three are set before the reload, since fetch reads filter and modern when the first page
    // is requested.
    m_sort = sort;
    m_filter = BookSort::serverFilter(sort);
    m_modern = BookSort::contemporaryOnly(sort);
    co_await loadFirstPageBrowse(*id);
}

void BooksViewState::searchCleared()
{
    onClear();
}

QCoro::Task<> BooksViewState::onClear()
{
    // The query is cleared before the id check, so it is emptied even when nothing reloads.
    m_query.clear();
    const auto id = extractCategoryId();
    if (!id)
        co_return;
    co_await loadFirstPageBrowse(*id);
}

QVariantMap BooksViewState::argsFor(const ViewBooksModel &book, const QString &categoryFallback,
                                    const QString &untitled) const
{
    // Each route name falls back on its own: a route with category but no category2 keeps its
    // category and gets the fallback only for category2.
    const auto routeText = [this, &categoryFallback](const char *key) {
        const QVariant v = m_routeArgs.value(QLatin1String(key));
        return (!v.isValid() || v.isNull()) ? categoryFallback : v.toString();
    };
    return BookTexts::downloadArgs(book, routeText("category"), routeText("category2"), untitled);
}

QVariantMap BooksViewState::downloadArgs(int row, const QString &categoryFallback,
                                         const QString &untitled) const
{
    const ViewBooksModel *book = m_books->at(row);
    // The list's own arguments serve only as the check that the row has an id and an http(s) URL;
    // the map is then rebuilt with the caller's fallbacks.
    if (!book || m_books->downloadArgs(row).isEmpty())
        return {};
    return argsFor(*book, categoryFallback, untitled);
}

QVariantList BooksViewState::downloadArgsOfAll(const QString &categoryFallback, const QString &untitled) const
{
    QVariantList all;
    // Only the loaded rows are walked; pages not yet fetched are left out.
    for (int row = 0; row < m_books->rowCount(); ++row) {
        const QVariantMap args = downloadArgs(row, categoryFallback, untitled);
        if (!args.isEmpty())
            all.append(args);
    }
    return all;
}

QVariantMap BooksViewState::openArgs(int row) const
{
    return m_books->openArgs(row);
}
