#pragma once

#include "catalogue/crud.h"
#include "catalogue/pagedlist.h"
#include "catalogue/statusrequest.h"
#include "platform/logging.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// The signal half of the paging engine (a class template cannot declare signals).
class PagedListNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
    // Row-level news of the list shown, for the list model (sent after the change; the model
    // counts the rows it has published, so a view sees the rows arrive in order):
    // `mode`'s list was emptied, or the list shown became another one.
    void listReset(int mode);
    // `count` records were appended to `mode`'s list at `first`.
    void appended(int mode, int first, int count);
};

// A reply read by its list: the status a failed reply shows, or the usable page.
using PageReadResult = std::variant<StatusRequest::Value, PageReply>;

// Reads a category or subcategory page: usable when the reply's `status` is the text "success" and
// its `data` is a list. A failed request keeps its own status unless `anyFailureIsFailure`.
PageReadResult readCategoryPage(const CrudResult &result, bool anyFailureIsFailure);

// The common part of a book page: a failed request keeps its status, a reply whose `status` is not
// "success" is a failure; otherwise a page with the server's integral `nextLastID`, if any. The
// caller reads the records and the rest of its list's reply.
PageReadResult readBookPageHead(const CrudResult &result);

// The one paging engine behind every online list of the catalogue: a browse list and a search
// list, each with its cursor and generation, the switch between them and the load state. A list
// says only how its request is built (`Fetch`) and how a reply is read (`ReadReply`); see
// docs/architecture.md for the life of a request.
//
// Each list has at most one request that counts. A first page (a reload, a newer query) or a
// reset moves the list's generation on and cancels the request in flight, so a newer query goes
// out at once and never waits behind a slow or stalled one; a reply whose list has moved on since
// its request went out (a cancelled one included) is dropped without touching the list or the
// status.
template <typename Record>
class PagedListEngine : public PagedListNotifier {
public:
    enum class Mode { Browse, Search };

    using ReadResult = PageReadResult;
    using Fetch = std::function<QCoro::Task<CrudResult>(Mode, PageRequest)>;
    using ReadReply = std::function<ReadResult(Mode, const CrudResult &)>;

    struct Policy {
        int pageSize = 12;
        bool dedupe = true;               // records with an id already listed are skipped
        bool cursorFollowsRecords = true; // without a cursor in the reply, the last record's id
        bool searchPagesSetStatus = true; // a later search page that loads sets the status to success
        bool oneListAtATime = false;      // a first page of either list drops the other's replies
    };

    PagedListEngine(Policy policy, Fetch fetch, ReadReply read, typename PagedList<Record>::IdOf idOf,
                    QObject *parent = nullptr)
        : PagedListNotifier(parent)
        , m_policy(policy)
        , m_fetch(std::move(fetch))
        , m_read(std::move(read))
        , m_idOf(std::move(idOf))
    {
    }

    const Policy &policy() const { return m_policy; }
    void setPageSize(int size) { m_policy.pageSize = size; }

    StatusRequest::Value status() const { return m_status; }
    void setStatus(StatusRequest::Value status)
    {
        m_status = status;
        emit changed();
    }

    Mode mode() const { return m_mode; }
    bool inSearchMode() const { return m_mode == Mode::Search; }
    QString query() const { return m_query; }

    const PagedList<Record> &list(Mode mode) const { return mode == Mode::Search ? m_search : m_browse; }
    const PagedList<Record> &visible() const { return list(m_mode); }
    const QList<Record> &records() const { return visible().items; }
    bool isLoading() const { return visible().loading; }
    bool hasMore() const { return visible().hasMore; }
    // The visible list's last later page failed: the list keeps what it shows and can ask again.
    bool laterPageFailed() const { return visible().pageFailed; }

    // Makes `mode`'s list the one shown, with `query` as the search text; asks nothing.
    void show(Mode mode, const QString &query)
    {
        const bool switched = mode != m_mode;
        m_mode = mode;
        m_query = query;
        if (switched)
            emit listReset(int(mode));
        emit changed();
    }

    // Empties a list and cancels its request in flight.
    void reset(Mode mode)
    {
        abandon(mode);
        emit changed();
    }

    // Empties a list, cancels its request in flight and marks it as complete with `status` (a
    // blank query: nothing to show and nothing to ask for).
    void settle(Mode mode, StatusRequest::Value status)
    {
        abandon(mode);
        mutableList(mode).hasMore = false;
        m_status = status;
        emit changed();
    }

    // Loads the first page of `mode`'s list (the search list with the current query). `silent`
    // keeps the status as it is while the page loads. Completes with true when this page was
    // applied to its list.
    QCoro::Task<bool> loadFirst(Mode mode, bool silent = false)
    {
        abandon(mode);
        if (m_policy.oneListAtATime)
            abandon(mode == Mode::Search ? Mode::Browse : Mode::Search);
        co_return co_await send(mode, /*first=*/true, silent);
    }

    // Loads the next page of the visible list, one request at a time. After a later page failed,
    // this asks for that page again (reaching the end of the list again retries).
    QCoro::Task<bool> loadMore()
    {
        const PagedList<Record> &list = visible();
        if (list.loading || !(list.hasMore || list.pageFailed))
            co_return false;
        co_return co_await send(m_mode, /*first=*/false, /*silent=*/true);
    }

    // Sends the later page that failed again, with the same cursor; nothing when none failed.
    QCoro::Task<bool> retry()
    {
        if (!visible().pageFailed)
            co_return false;
        co_return co_await loadMore();
    }

private:
    PagedList<Record> &mutableList(Mode mode) { return mode == Mode::Search ? m_search : m_browse; }
    std::shared_ptr<CancelToken> &inFlight(Mode mode)
    {
        return mode == Mode::Search ? m_searchInFlight : m_browseInFlight;
    }

    // Empties `mode`'s list and cancels its request in flight, whose reply will be dropped.
    void abandon(Mode mode)
    {
        PagedList<Record> &list = mutableList(mode);
        const bool hadRecords = !list.items.isEmpty();
        list.reset();
        list.loading = false;
        if (const std::shared_ptr<CancelToken> request = std::exchange(inFlight(mode), nullptr))
            request->cancel();
        if (hadRecords)
            emit listReset(int(mode));
    }

    QCoro::Task<bool> send(Mode mode, bool first, bool silent)
    {
        PagedList<Record> &list = mutableList(mode);
        list.loading = true;
        list.pageFailed = false;
        if (!silent)
            m_status = StatusRequest::loading;
        emit changed();

        const quint64 generation = list.generation;
        PageRequest request = list.nextRequest(m_query);
        request.canceller = std::make_shared<CancelToken>();
        inFlight(mode) = request.canceller;
        QPointer<PagedListNotifier> self(this);
        const CrudResult result = co_await m_fetch(mode, std::move(request));
        if (!self)
            co_return false; // the list's owner is gone
        if (generation != list.generation)
            co_return false; // the list moved on: a newer request, if any, has the list now

        inFlight(mode).reset();
        list.loading = false;
        const ReadResult read = m_read(mode, result);
        const bool setsStatus = first || (mode == Mode::Search && m_policy.searchPagesSetStatus);
        bool shown = false;
        if (const auto *failed = std::get_if<StatusRequest::Value>(&read)) {
            if (first) {
                if (mode == Mode::Search && m_policy.searchPagesSetStatus)
                    list.hasMore = false;
                m_status = *failed;
            } else {
                // A later page that fails stops paging; the records and the status stay as they
                // were, and the list remembers the failure so that the same page can be retried.
                list.hasMore = false;
                list.pageFailed = true;
                qCInfo(lcCatalogue) << "a later page could not be loaded:" << StatusRequest::text(*failed);
            }
        } else {
            const PageReply &page = std::get<PageReply>(read);
            const int first = int(list.items.size());
            const int added = list.appendPage(page, m_idOf, m_policy.dedupe, m_policy.cursorFollowsRecords);
            if (added > 0)
                emit appended(int(mode), first, added);
            list.hasMore = page.hasMore.value_or(page.items.size() >= m_policy.pageSize);
            if (setsStatus)
                m_status = StatusRequest::success;
            shown = true;
        }
        emit changed();
        co_return shown;
    }

    Policy m_policy;
    Fetch m_fetch;
    ReadReply m_read;
    typename PagedList<Record>::IdOf m_idOf;
    PagedList<Record> m_browse;
    PagedList<Record> m_search;
    Mode m_mode = Mode::Browse;
    QString m_query;
    StatusRequest::Value m_status = StatusRequest::none;
    std::shared_ptr<CancelToken> m_browseInFlight;
    std::shared_ptr<CancelToken> m_searchInFlight;
};
