#include "searchprovider.h"

#include "booklistmodel.h"
#include "catalogueapi.h"
#include "viewbooksmodel.h"
#include "crud.h"
#include "statusrequest.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QPointer>

SearchProvider::SearchProvider(std::shared_ptr<Crud> crud, QObject *parent)
    : QObject(parent),
      m_crud(std::move(crud)),
      m_results(new BookListModel(YearMarkStyle::Spaced, this)),
      m_statusRequest(int(StatusRequest::none))
{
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

QCoro::Task<> SearchProvider::load(QString query, bool reset)
{
    m_query = query;
    if (reset) {
        ++m_generation;
        m_results->clear();
        m_lastId = 0;
        m_hasMore = false;
        m_isLoadingMore = false;
    }
    if (query.trimmed().isEmpty()) {
        m_statusRequest = int(StatusRequest::success);
        emit changed();
        co_return;
    }
    if (m_isLoading)
        co_return; // the running request sees that it went stale and sends this query
    co_await runRequests();
}

QCoro::Task<> SearchProvider::loadMore()
{
    if (m_isLoading || !m_hasMore || m_query.trimmed().isEmpty())
        co_return;
    co_await load(m_query, false);
}

QCoro::Task<> SearchProvider::runRequests()
{
    QPointer<SearchProvider> self(this);
    m_isLoading = true;
    for (;;) {
        const quint64 generation = m_generation;
        if (m_results->rowCount() == 0) {
            m_statusRequest = int(StatusRequest::loading);
            m_isLoadingMore = false;
        } else {
            m_isLoadingMore = true;
        }
        emit changed();

        const Outcome outcome = co_await getSearch(m_lastId, m_query);
        if (!self)
            co_return;
        if (generation != m_generation) {
            // The query changed while this request ran: drop its reply and,
            // unless the field was cleared, ask for the newest query.
            if (m_query.trimmed().isEmpty())
                break;
            continue;
        }
        if (outcome.failure) {
            m_statusRequest = *outcome.failure;
        } else {
            m_statusRequest = int(StatusRequest::success);
            applyReply(outcome.reply);
        }
        break;
    }
    m_isLoading = false;
    m_isLoadingMore = false;
    emit changed();
}

void SearchProvider::applyReply(const QJsonObject &reply)
{
    if (reply.value(QLatin1String("status")) != QLatin1String("success")) {
        // A first page has nothing to keep: load() emptied the list already.
        m_statusRequest = int(StatusRequest::failure);
        return;
    }
    const QJsonValue data = reply.value(QLatin1String("data"));
    QList<ViewBooksModel> page;
    if (data.isArray()) {
        for (const QJsonValue &item : data.toArray()) {
            if (item.isObject())
                page.append(ViewBooksModel::fromJson(item.toObject()));
        }
    } else if (data.isObject()) {
        page.append(ViewBooksModel::fromJson(data.toObject()));
    }
    m_results->append(page);

    const QJsonValue next = reply.value(QLatin1String("nextLastID"));
    if (next.isDouble() && next.toDouble() == double(next.toInteger())) {
        m_lastId = next.toInteger();
    } else if (!m_results->books().isEmpty() && m_results->books().constLast().id) {
        m_lastId = *m_results->books().constLast().id;
    }
    const QJsonValue more = reply.value(QLatin1String("hasMore"));
    m_hasMore = more.isBool() ? more.toBool() : page.size() >= kPageSize;
}

QCoro::Task<SearchProvider::Outcome> SearchProvider::getSearch(qint64 lastId, QString query)
{
    std::shared_ptr<Crud> crud = m_crud;
    const CrudResult result = co_await crud->postData(
        Crud::apiUrl(CatalogueApi::searchBooksPath), CatalogueApi::searchBooksForm(query, lastId));
    Outcome outcome;
    if (result.isFailure())
        outcome.failure = int(result.failure());
    else
        outcome.reply = result.object();
    co_return outcome;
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
