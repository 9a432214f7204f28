#pragma once

#include "catalogue/crud.h"
#include "catalogue/pagedlist.h"
#include "catalogue/statusrequest.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <variant>

// The signal half of the paging engine (a class template cannot declare signals).
class PagedListNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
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
// list, each with its cursor and generation, the switch between them, the load state, and the
// query that waits while a search page is in flight. A list says only how its request is built
// (`Fetch`) and how a reply is read (`ReadReply`); see docs/architecture.md for the life of a
// request.
//
// Stale replies: every first-page load resets its list, which moves the list's generation on; a
// reply whose list has moved on since its request went out is dropped. A first page of the browse
// list is sent at once, superseding the one in flight. A first page of the search list either
// does the same (`Overlap::Supersede`) or, while a search page is in flight, waits for it
// (`Overlap::WaitForReply`): the waiting query is sent when the reply in flight returns.
template <typename Record>
class PagedListEngine : public PagedListNotifier {
public:
    enum class Mode { Browse, Search };
    enum class Overlap { Supersede, WaitForReply };

    using ReadResult = PageReadResult;
    using Fetch = std::function<QCoro::Task<CrudResult>(Mode, PageRequest)>;
    using ReadReply = std::function<ReadResult(Mode, const CrudResult &)>;

    struct Policy {
        int pageSize = 12;
        Overlap searchOverlap = Overlap::WaitForReply;
        bool dedupe = true;               // records with an id already listed are skipped
        bool cursorFollowsRecords = true; // without a cursor in the reply, the last record's id
        bool searchPagesSetStatus = true; // a later search page's outcome shows in the status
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

    // Makes `mode`'s list the one shown, with `query` as the search text; asks nothing.
    void show(Mode mode, const QString &query)
    {
        m_mode = mode;
        m_query = query;
        emit changed();
    }

    // Empties a list; a reply still in flight for it will be dropped.
    void reset(Mode mode)
    {
        mutableList(mode).reset();
        if (mode == Mode::Search)
            m_waiting.reset();
        emit changed();
    }

    // Loads the first page of `mode`'s list (the search list with the current query). `silent`
    // keeps the status as it is while the page loads. Completes with true when this page was
    // applied to its list.
    QCoro::Task<bool> loadFirst(Mode mode, bool silent = false)
    {
        PagedList<Record> &list = mutableList(mode);
        list.reset();
        if (m_policy.oneListAtATime) {
            PagedList<Record> &other = mutableList(mode == Mode::Search ? Mode::Browse : Mode::Search);
            other.reset();
            other.loading = false;
        }
        if (mode == Mode::Search && m_policy.searchOverlap == Overlap::WaitForReply && list.loading) {
            // A search page is in flight: this query goes out when it returns.
            m_waiting = Waiting{silent};
            if (!silent)
                m_status = StatusRequest::loading;
            emit changed();
            co_return false;
        }
        co_return co_await send(mode, /*first=*/true, silent);
    }

    // Loads the next page of the visible list, one request at a time.
    QCoro::Task<bool> loadMore()
    {
        const PagedList<Record> &list = visible();
        if (list.loading || !list.hasMore)
            co_return false;
        co_return co_await send(m_mode, /*first=*/false, /*silent=*/true);
    }

private:
    struct Waiting {
        bool silent = false;
    };

    PagedList<Record> &mutableList(Mode mode) { return mode == Mode::Search ? m_search : m_browse; }

    QCoro::Task<bool> send(Mode mode, bool first, bool silent)
    {
        PagedList<Record> &list = mutableList(mode);
        list.loading = true;
        if (!silent)
            m_status = StatusRequest::loading;
        emit changed();

        const quint64 generation = list.generation;
        QPointer<PagedListNotifier> self(this);
        const CrudResult result = co_await m_fetch(mode, list.nextRequest(m_query));
        if (!self)
            co_return false; // the list's owner is gone
        if (generation != list.generation)
            co_return co_await dropStale(mode, result);

        list.loading = false;
        const ReadResult read = m_read(mode, result);
        const bool setsStatus = first || (mode == Mode::Search && m_policy.searchPagesSetStatus);
        bool shown = false;
        if (const auto *failed = std::get_if<StatusRequest::Value>(&read)) {
            // A later page that fails ends the list; the records and the status stay as they were,
            // unless a search page's outcome is to show.
            if (!first || (mode == Mode::Search && m_policy.searchPagesSetStatus))
                list.hasMore = false;
            if (setsStatus)
                m_status = *failed;
        } else {
            const PageReply &page = std::get<PageReply>(read);
            list.appendPage(page, m_idOf, m_policy.dedupe, m_policy.cursorFollowsRecords);
            list.hasMore = page.hasMore.value_or(page.items.size() >= m_policy.pageSize);
            if (setsStatus)
                m_status = StatusRequest::success;
            shown = true;
        }
        emit changed();
        co_return shown;
    }

    // The reply of a list that was reset after its request went out.
    QCoro::Task<bool> dropStale(Mode mode, const CrudResult &result)
    {
        PagedList<Record> &list = mutableList(mode);
        if (mode != Mode::Search || m_policy.searchOverlap != Overlap::WaitForReply)
            co_return false; // the newer first page has its own request in flight
        list.loading = false;
        const std::optional<Waiting> waiting = std::exchange(m_waiting, std::nullopt);
        if (waiting && m_mode == Mode::Search)
            co_return co_await send(Mode::Search, /*first=*/true, waiting->silent);
        if (m_status == StatusRequest::loading && !m_browse.loading) {
            const bool usable = std::holds_alternative<PageReply>(m_read(mode, result));
            m_status = usable ? StatusRequest::success : StatusRequest::failure;
        }
        emit changed();
        co_return false;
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
    std::optional<Waiting> m_waiting;
};
