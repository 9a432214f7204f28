#include "booksviewstate.h"

#include "catalogueapi.h"
#include "booklistmodel.h"
#include "viewbooksmodel.h"
#include "crud.h"
#include "statusrequest.h"

#include <QJsonValue>

namespace {
const QString kDeathYearChip = QStringLiteral("سنة الوفاة");
const QString kContemporaryChip = QStringLiteral("معاصر");

int status(StatusRequest::Value s)
{
    return int(s);
}
} // namespace

BooksViewState::BooksViewState(QObject *parent)
    : BooksViewState(std::make_shared<Crud>(), parent)
{
}

BooksViewState::BooksViewState(std::shared_ptr<Crud> crud, QObject *parent)
    : QObject(parent),
      m_crud(std::move(crud)),
      m_books(new BookListModel(YearMarkStyle::Attached, this)),
      m_statusRequest(status(StatusRequest::none))
{
}

BooksViewState::~BooksViewState() = default;

int BooksViewState::responsivePageSize(qreal windowWidth)
{
    if (windowWidth < 600)
        return 10;
    if (windowWidth < 1200)
        return 15;
    return 20;
}

QVariant BooksViewState::title() const
{
    const QVariant t = m_routeArgs.value(QStringLiteral("title"));
    if (!t.isValid() || t.isNull())
        return {};
    return t.toString();
}

std::optional<qint64> BooksViewState::extractCategoryId() const
{
    return BookTexts::toInteger(m_routeArgs.value(QStringLiteral("id")));
}

void BooksViewState::start(const QVariantMap &routeArgs, qreal windowWidth)
{
    startTask(routeArgs, windowWidth);
}

QCoro::Task<> BooksViewState::startTask(QVariantMap routeArgs, qreal windowWidth)
{
    m_routeArgs = routeArgs;
    m_pageSize = responsivePageSize(windowWidth);
    const auto id = extractCategoryId();
    if (!id) {
        m_statusRequest = status(StatusRequest::failure);
        emit changed();
        co_return;
    }
    if (!m_filter)
        m_filter = QStringLiteral("id");
    co_await loadFirstPageBrowse(*id);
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
    const quint64 generation = ++m_generation;
    m_mode = search ? QStringLiteral("search") : QStringLiteral("browse");
    m_statusRequest = status(StatusRequest::loading);
    m_isLoading = true;
    m_hasMore = true;
    m_cursorLastId = 0;
    m_cursorValue.reset();
    m_seenIds.clear();
    m_books->clear();
    emit changed();

    QPointer<BooksViewState> self(this);
    Outcome outcome;
    if (search)
        outcome = co_await apiSearch(id, 0, m_pageSize, query);
    else
        outcome = co_await apiBrowse(id, std::nullopt, m_filter.value_or(QStringLiteral("id")), 0,
                                     m_pageSize, m_modern);
    if (!self || generation != m_generation)
        co_return; // the screen closed, or a newer first page took over

    if (outcome.failure) {
        m_statusRequest = *outcome.failure;
    } else {
        m_statusRequest = status(StatusRequest::success);
        const QJsonObject &reply = outcome.reply;
        if (reply.value(QLatin1String("status")) == QLatin1String("success")) {
            // The cursor was reset above, so a reply without a cursor value leaves none.
            appendPage(reply, pageData(reply), search);
        } else {
            m_statusRequest = status(StatusRequest::failure);
        }
    }
    m_isLoading = false;
    emit changed();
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
    if (m_isLoading || !m_hasMore)
        co_return;
    const quint64 generation = m_generation;
    m_isLoading = true;
    emit changed();

    QPointer<BooksViewState> self(this);
    Outcome outcome;
    if (search)
        outcome = co_await apiSearch(id, m_cursorLastId, m_pageSize, m_query);
    else
        outcome = co_await apiBrowse(id, m_cursorValue, m_filter.value_or(QStringLiteral("id")),
                                     m_cursorLastId, m_pageSize, m_modern);
    if (!self || generation != m_generation)
        co_return;

    if (outcome.failure
        || outcome.reply.value(QLatin1String("status")) != QLatin1String("success")) {
        m_hasMore = false;
    } else {
        const QJsonObject &reply = outcome.reply;
        const QJsonArray data = pageData(reply);
        if (data.isEmpty()) {
            m_hasMore = false;
        } else {
            appendPage(reply, data, search);
        }
    }
    m_isLoading = false;
    emit changed();
}

void BooksViewState::appendPage(const QJsonObject &reply, const QJsonArray &data, bool search)
{
    appendUnique(data);
    m_hasMore = data.size() >= m_pageSize;
    const QJsonValue next = reply.value(QLatin1String("nextLastID"));
    if (next.isDouble())
        m_cursorLastId = next.toInteger(m_cursorLastId);
    if (!search) {
        const QJsonValue cursor = reply.value(QLatin1String("nextCursorValue"));
        if (cursor.isString())
            m_cursorValue = cursor.toString();
    }
}

QJsonArray BooksViewState::pageData(const QJsonObject &reply)
{
    // A missing or null page is an empty one; so is anything that is not a list.
    return reply.value(QLatin1String("data")).toArray();
}

void BooksViewState::appendUnique(const QJsonArray &data)
{
    QList<ViewBooksModel> added;
    for (const QJsonValue &item : data) {
        if (!item.isObject())
            continue; // not a book
        const ViewBooksModel book = ViewBooksModel::fromJson(item.toObject());
        const qint64 id = book.id.value_or(0);
        if (m_seenIds.contains(id))
            continue;
        m_seenIds.insert(id);
        added.append(book);
    }
    m_books->append(added);
    emit changed();
}

QCoro::Task<BooksViewState::Outcome> BooksViewState::apiBrowse(
    qint64 categoryId, std::optional<QString> cursorValue, QString filter, qint64 lastId,
    int limit, bool modern)
{
    co_return co_await post(CatalogueApi::viewBooksPath,
                            CatalogueApi::viewBooksForm(QString::number(categoryId), limit, lastId,
                                                        filter, modern,
                                                        cursorValue.value_or(QString())));
}

QCoro::Task<BooksViewState::Outcome> BooksViewState::apiSearch(qint64 categoryId, qint64 lastId,
                                                               int limit, QString query)
{
    co_return co_await post(CatalogueApi::searchBooksInCategoryPath,
                            CatalogueApi::searchBooksInCategoryForm(QString::number(categoryId),
                                                                    query, limit, lastId));
}

QCoro::Task<BooksViewState::Outcome> BooksViewState::post(QString path, FormFields fields)
{
    // The request object stays alive for the whole request, also when the
    // screen closes meanwhile.
    std::shared_ptr<Crud> crud = m_crud;
    const CrudResult result = co_await crud->postData(Crud::apiUrl(path), std::move(fields));
    Outcome outcome;
    if (result.isFailure())
        outcome.failure = int(result.failure());
    else
        outcome.reply = result.object();
    co_return outcome;
}

void BooksViewState::scrolled(qreal distanceToEnd)
{
    if (m_isLoading || !m_hasMore || distanceToEnd > kLoadMoreDistance)
        return;
    const auto id = extractCategoryId();
    if (!id)
        return;
    if (m_mode == QLatin1String("search"))
        loadMoreSearch(*id);
    else
        loadMoreBrowse(*id);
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
    QPointer<BooksViewState> self(this);
    ++m_refreshCount;
    emit changed();
    if (m_mode == QLatin1String("search") && !m_query.isEmpty())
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
    const auto id = extractCategoryId();
    if (!id)
        co_return;
    if (m_mode == QLatin1String("search")) {
        emit changed();
        co_return;
    }
    const QString chip = label.isNull() ? QString() : label.toString();
    if (!label.isNull() && chip == kDeathYearChip) {
        m_filter = QStringLiteral("death_date");
        m_modern = false;
    } else if (!label.isNull() && chip == kContemporaryChip) {
        m_filter = QStringLiteral("id");
        m_modern = true;
    } else if (!label.isNull() && chip == newestLabel) {
        m_filter = QStringLiteral("created_at");
        m_modern = false;
    } else {
        m_filter = QStringLiteral("id");
        m_modern = false;
    }
    co_await loadFirstPageBrowse(*id);
}

void BooksViewState::searchCleared()
{
    onClear();
}

QCoro::Task<> BooksViewState::onClear()
{
    m_query.clear();
    const auto id = extractCategoryId();
    if (!id)
        co_return;
    co_await loadFirstPageBrowse(*id);
}

QVariantMap BooksViewState::downloadArgs(int row, const QString &categoryFallback,
                                         const QString &untitled) const
{
    const ViewBooksModel *book = m_books->at(row);
    if (!book || !book->id || !BookTexts::isOpenableUrl(book->pdf_url.value_or(QString())))
        return {};
    const auto routeText = [this, &categoryFallback](const char *key) {
        const QVariant v = m_routeArgs.value(QLatin1String(key));
        return (!v.isValid() || v.isNull()) ? categoryFallback : v.toString();
    };
    return BookTexts::downloadArgs(*book, routeText("category"), routeText("category2"), untitled);
}

QVariantMap BooksViewState::openArgs(int row) const
{
    const ViewBooksModel *book = m_books->at(row);
    if (!book)
        return {};
    QVariantMap args;
    const QString url = book->pdf_url.value_or(QString());
    if (BookTexts::isOpenableUrl(url))
        args.insert(QStringLiteral("url"), url);
    if (book->title)
        args.insert(QStringLiteral("title"), *book->title);
    if (book->id)
        args.insert(QStringLiteral("id"), *book->id);
    return args;
}
