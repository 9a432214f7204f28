// PagedListEngine alone, with a fake fetch whose replies the test hands back one by one and in any
// order: stale replies, one request at a time, later-page failures and retry, de-duplication,
// "more may follow", the browse/search switch and cancelled first pages.
#include "catalogue/categorymodel.h"
#include "catalogue/pagedlistengine.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroSignal>

namespace {

using Engine = PagedListEngine<CategoryModel>;
using Mode = Engine::Mode;

// One request the engine sent: what it asked for, and the reply the test hands back later. A
// cancelled request completes at once with serverException, as Crud does.
class SentRequest : public QObject {
    Q_OBJECT
public:
    // The mode and request are kept so tests can check what the engine asked for, such as the
    // cursor in `request.lastId` or the search `query`.
    Mode mode = Mode::Browse;
    PageRequest request;
    CrudResult result;
    bool completed = false;

    // Only the first call counts. A request can be completed by the canceller connection, by
    // `answer` and by the harness destructor, and any later call is ignored. For example, a
    // cancelled request keeps its serverException even when `answer` is later called on it.
    void complete(CrudResult reply)
    {
        if (completed)
            return;
        completed = true;
        result = std::move(reply);
        // Resumes the `fetch` coroutine waiting on this signal, which then hands `result` back to
        // the engine.
        emit done();
    }
signals:
    void done();
};

// Builds records with ids from `first` to `last`, both ends included, each with a category
// "c-<id>". `records(1, 0)` gives an empty array, which the empty-page case relies on.
QJsonArray records(qint64 first, qint64 last)
{
    QJsonArray items;
    for (qint64 id = first; id <= last; ++id)
        items.append(QJsonObject{{"id", id}, {"category", QStringLiteral("c-%1").arg(id)}});
    return items;
}

// Records with only an id, in any order and with repeats allowed, for the de-duplication cases.
QJsonArray recordsWithIds(const QList<qint64> &ids)
{
    QJsonArray items;
    for (qint64 id : ids)
        items.append(QJsonObject{{"id", id}});
    return items;
}

// `hasMore` and `nextLastID` are inserted only when given. Without them the engine falls back on
// its own rules for more pages and for the cursor.
CrudResult page(const QJsonArray &items, std::optional<bool> hasMore = {}, std::optional<qint64> next = {})
{
    QJsonObject reply{{"status", "success"}, {"data", items}};
    if (hasMore)
        reply.insert("hasMore", *hasMore);
    if (next)
        reply.insert("nextLastID", *next);
    return reply;
}

// Reads the fake replies: a failed request keeps its status; `hasMore` and `nextLastID` when sent.
PageReadResult readFakeReply(Mode, const CrudResult &result)
{
    // Only a head read as a PageReply gets its items and `hasMore` filled in here. Any other
    // outcome is passed back exactly as `readBookPageHead` returned it.
    PageReadResult read = readBookPageHead(result);
    if (auto *reply = std::get_if<PageReply>(&read)) {
        reply->items = result.object().value("data").toArray();
        const QJsonValue more = result.object().value("hasMore");
        // A missing or non-bool `hasMore` leaves the field as the head reader set it.
        if (more.isBool())
            reply->hasMore = more.toBool();
    }
    return read;
}

// A record without an id shows as -1, so it stands out in comparisons.
QList<qint64> idsOf(const QList<CategoryModel> &list)
{
    QList<qint64> ids;
    for (const CategoryModel &record : list)
        ids.append(record.id.value_or(-1));
    return ids;
}

// The engine under test beside the requests it sent.
class Harness {
public:
    // The default page size of 3 makes `records(1, 3)` a full page and anything shorter a short
    // one. The fetch lambda captures `this`, so the harness must stay where it was built. The key
    // lambda hands the engine each record's id for de-duplication.
    explicit Harness(Engine::Policy policy = Engine::Policy{.pageSize = 3})
        : engine(
              policy, [this](Mode mode, PageRequest request) { return fetch(mode, std::move(request)); },
              &readFakeReply, [](const CategoryModel &record) { return record.id; })
    {
    }
    // Requests still pending at teardown are completed with serverException so their coroutines
    // can finish. Those already completed are left alone by the guard in `complete`.
    ~Harness()
    {
        // Requests nobody answered end as a broken-off request would.
        for (const std::shared_ptr<SentRequest> &sent : sent)
            sent->complete(StatusRequest::serverException);
    }

    // Answers the `index`-th request sent and lets the engine apply it.
    void answer(int index, CrudResult reply, QCoro::Task<bool> &task)
    {
        // Completes the request first, then waits on the load task. `applied` then holds the
        // task's result: true only when the engine applied the page.
        sent.at(index)->complete(std::move(reply));
        applied = QCoro::waitFor(task);
    }

    // Requests in the order the engine sent them; `answer` and the checks index into this list.
    QList<std::shared_ptr<SentRequest>> sent;
    // Declared after `sent`, so the engine is constructed with the list already in place and is
    // destroyed before it.
    Engine engine;
    bool applied = false;

private:
    // Records each request and then suspends until the test completes it. The reply is therefore
    // applied only when the test chooses, in any order.
    QCoro::Task<CrudResult> fetch(Mode mode, PageRequest request)
    {
        auto sentRequest = std::make_shared<SentRequest>();
        sentRequest->mode = mode;
        sentRequest->request = request;
        // A cancelled request completes at once with serverException. The request object is the
        // connection's context, so the connection ends when that object does.
        if (request.canceller)
            QObject::connect(request.canceller.get(), &CancelToken::cancelled, sentRequest.get(),
                             [raw = sentRequest.get()] { raw->complete(StatusRequest::serverException); });
        sent.append(sentRequest);
        // After this point the coroutine touches only its own `sentRequest`, not the harness. A
        // reply can therefore still arrive after the harness is gone.
        co_await qCoro(sentRequest.get(), &SentRequest::done);
        co_return sentRequest->result;
    }
};

} // namespace

class PagedListEngineTest : public QObject {
    Q_OBJECT
private slots:
    void firstPageFillsTheListAndSetsTheStatus()
    {
        Harness h;
        QCOMPARE(h.engine.status(), StatusRequest::none);
        auto task = h.engine.loadFirst(Mode::Browse);
        QCOMPARE(h.engine.status(), StatusRequest::loading);
        QVERIFY(h.engine.isLoading());
        QCOMPARE(h.sent.size(), 1);
        // A first page always starts from cursor 0.
        QCOMPARE(h.sent[0]->request.lastId, qint64(0));
        h.answer(0, page(records(1, 3)), task);
        QVERIFY(h.applied);
        QCOMPARE(h.engine.status(), StatusRequest::success);
        QCOMPARE(idsOf(h.engine.records()), (QList<qint64>{1, 2, 3}));
        QVERIFY(!h.engine.isLoading());
    }

    void aReplyToAListResetSinceIsDropped_data()
    {
        QTest::addColumn<bool>("laterPage");
        QTest::newRow("first page replaced by a newer one") << false;
        QTest::newRow("later page of a list reloaded since") << true;
    }
    // `stale` is the index of the request the new first page replaces. It is 0 when the first page
    // itself is still in flight, and 1 when the pending request is the `loadMore` after a loaded
    // first page.
    void aReplyToAListResetSinceIsDropped()
    {
        QFETCH(bool, laterPage);
        Harness h;
        int stale = 0;
        if (laterPage) {
            auto first = h.engine.loadFirst(Mode::Browse);
            h.answer(0, page(records(1, 3)), first);
            auto more = h.engine.loadMore();
            stale = 1;
        } else {
            auto first = h.engine.loadFirst(Mode::Browse);
        }
        auto newer = h.engine.loadFirst(Mode::Browse);
        // The newest request: index 1 in the first-page case, 2 in the later-page case.
        const int fresh = int(h.sent.size()) - 1;
        // The newer first page went out at once; the old request was cancelled, and its reply,
        // arriving first, touches nothing.
        QVERIFY(h.sent[stale]->completed);
        // Even in the later-page case, records 1–3 are gone, because a new first page starts the
        // list from nothing.
        QVERIFY(h.engine.records().isEmpty());
        QCOMPARE(h.engine.status(), StatusRequest::loading);
        QVERIFY(h.engine.isLoading());
        QCOMPARE(h.sent[fresh]->request.lastId, qint64(0));

        h.answer(fresh, page(records(7, 9)), newer);
        QVERIFY(h.applied);
        QCOMPARE(idsOf(h.engine.records()), (QList<qint64>{7, 8, 9}));
    }

    void oneRequestAtATime()
    {
        Harness h;
        auto first = h.engine.loadFirst(Mode::Browse);
        // Reaching the end while the first page loads asks for nothing.
        QVERIFY(!QCoro::waitFor(h.engine.loadMore()));
        QCOMPARE(h.sent.size(), 1);
        h.answer(0, page(records(1, 3)), first);

        auto more = h.engine.loadMore();
        QCOMPARE(h.sent.size(), 2);
        QVERIFY(!QCoro::waitFor(h.engine.loadMore()));
        QVERIFY(!QCoro::waitFor(h.engine.retry()));
        QCOMPARE(h.sent.size(), 2);
        // Two records against a page size of 3 make a short page, so `hasMore` turns false.
        h.answer(1, page(records(4, 5)), more);
        QCOMPARE(idsOf(h.engine.records()), (QList<qint64>{1, 2, 3, 4, 5}));
        // A short page is the end: nothing more is asked.
        QVERIFY(!QCoro::waitFor(h.engine.loadMore()));
        QCOMPARE(h.sent.size(), 2);
    }

    void laterPageFailureKeepsTheListAndRetrySendsTheSameCursor_data()
    {
        QTest::addColumn<int>("failure");
        QTest::newRow("server failure") << int(StatusRequest::serverfailure);
        QTest::newRow("offline") << int(StatusRequest::offlinefailure);
        QTest::newRow("status not success") << int(StatusRequest::failure);
    }
    void laterPageFailureKeepsTheListAndRetrySendsTheSameCursor()
    {
        QFETCH(int, failure);
        // A plain failure is a reply whose status is "error". The other cases are bare
        // StatusRequest values, as a transport failure would give.
        const auto failed = [failure]() -> CrudResult {
            if (failure == StatusRequest::failure)
                return QJsonObject{{"status", "error"}};
            return StatusRequest::Value(failure);
        };
        Harness h;
        auto first = h.engine.loadFirst(Mode::Browse);
        h.answer(0, page(records(1, 3)), first);
        auto more = h.engine.loadMore();
        // The cursor for the second page is 3, the id of the last record of the first page.
        QCOMPARE(h.sent[1]->request.lastId, qint64(3));
        h.answer(1, failed(), more);
        // A failed later page is not applied. The status from the first page stays, and so do
        // records 1–3. `hasMore` turns false, so reaching the end sends nothing until `retry`.
        QVERIFY(!h.applied);
        QCOMPARE(h.engine.status(), StatusRequest::success);
        QCOMPARE(idsOf(h.engine.records()), (QList<qint64>{1, 2, 3}));
        QVERIFY(h.engine.laterPageFailed());
        QVERIFY(!h.engine.hasMore());

        // `retry` sends the failed page again with the same cursor 3.
        auto retry = h.engine.retry();
        QCOMPARE(h.sent.size(), 3);
        QCOMPARE(h.sent[2]->request.lastId, qint64(3));
        QVERIFY(!h.engine.laterPageFailed());  // asking again clears the mark
        h.answer(2, page(records(4, 6)), retry);
        QVERIFY(h.applied);
        QCOMPARE(idsOf(h.engine.records()), (QList<qint64>{1, 2, 3, 4, 5, 6}));
        // A full page of three means more may follow.
        QVERIFY(h.engine.hasMore());
        // With nothing failed, retry() asks nothing.
        QVERIFY(!QCoro::waitFor(h.engine.retry()));
        QCOMPARE(h.sent.size(), 3);
    }

    void failedFirstPageShowsItsStatus()
    {
        Harness h;
        auto first = h.engine.loadFirst(Mode::Browse);
        // A failed first page sets the status itself. The later-page failure mark stays clear,
        // because it covers only pages after the first.
        h.answer(0, StatusRequest::offlinefailure, first);
        QCOMPARE(h.engine.status(), StatusRequest::offlinefailure);
        QVERIFY(h.engine.records().isEmpty());
        QVERIFY(!h.engine.laterPageFailed());
    }

    void deduplicationAndTheCursor_data()
    {
        QTest::addColumn<bool>("dedupe");
        QTest::addColumn<bool>("cursorFollowsRecords");
        QTest::addColumn<QList<qint64>>("secondPage");
        QTest::addColumn<std::optional<qint64>>("serverCursor");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::addColumn<qint64>("nextCursor");
        using Ids = QList<qint64>;
        // With de-duplication, the second page 3,4,2 adds only 4, and the cursor comes from the
        // last record kept, 4. Without it, all three are added and the cursor is the last one
        // received, 2.
        QTest::newRow("repeats dropped, cursor from the last record")
            << true << true << Ids{3, 4, 2} << std::optional<qint64>() << Ids{1, 2, 3, 4} << qint64(4);
        QTest::newRow("repeats kept")
            << false << true << Ids{3, 4, 2} << std::optional<qint64>() << Ids{1, 2, 3, 3, 4, 2} << qint64(2);
        // A `nextLastID` from the server (40) overrides the cursor taken from the records.
        QTest::newRow("the server's cursor wins")
            << true << true << Ids{4, 5, 6} << std::optional<qint64>(40) << Ids{1, 2, 3, 4, 5, 6} << qint64(40);
        // When the cursor does not follow the records and the server sends none, it stays at 0.
        QTest::newRow("cursor only from the server, none sent")
            << true << false << Ids{4, 5, 6} << std::optional<qint64>() << Ids{1, 2, 3, 4, 5, 6} << qint64(0);
        // A page made only of repeats adds nothing, and the cursor stays at 3 from the first page.
        QTest::newRow("a page of repeats leaves the cursor")
            << true << true << Ids{1, 2, 3} << std::optional<qint64>() << Ids{1, 2, 3} << qint64(3);
    }
    void deduplicationAndTheCursor()
    {
        QFETCH(bool, dedupe);
        QFETCH(bool, cursorFollowsRecords);
        QFETCH(QList<qint64>, secondPage);
        QFETCH(std::optional<qint64>, serverCursor);
        QFETCH(QList<qint64>, expected);
        QFETCH(qint64, nextCursor);
        Harness h(Engine::Policy{.pageSize = 3, .dedupe = dedupe, .cursorFollowsRecords = cursorFollowsRecords});
        auto first = h.engine.loadFirst(Mode::Browse);
        h.answer(0, page(recordsWithIds({1, 2, 3})), first);
        auto more = h.engine.loadMore();
        h.answer(1, page(recordsWithIds(secondPage), {}, serverCursor), more);
        QCOMPARE(idsOf(h.engine.records()), expected);
        // `visible().lastId` is the cursor the next `loadMore` sends, as checked at 520.
        QCOMPARE(h.engine.visible().lastId, nextCursor);
        // Each second page in the table has three items, a full page, so a third request always
        // goes out.
        auto third = h.engine.loadMore();
        QCOMPARE(h.sent.last()->request.lastId, nextCursor);
        // An empty page ends the third task before the harness is destroyed.
        h.answer(2, page({}), third);
    }

    void moreFollowsByTheServersWordElseByAFullPage_data()
    {
        QTest::addColumn<int>("pageLength");
        QTest::addColumn<std::optional<bool>>("serverSays");
        QTest::addColumn<bool>("hasMore");
        // The server's `hasMore` decides when it is sent. Otherwise only a full page of 3 means
        // more may follow. For example, a page of 1 still has more when the server says so.
        QTest::newRow("full page, no word") << 3 << std::optional<bool>() << true;
        QTest::newRow("short page, no word") << 2 << std::optional<bool>() << false;
        QTest::newRow("empty page, no word") << 0 << std::optional<bool>() << false;
        QTest::newRow("full page, server says no more") << 3 << std::optional<bool>(false) << false;
        QTest::newRow("short page, server says more") << 1 << std::optional<bool>(true) << true;
    }
    void moreFollowsByTheServersWordElseByAFullPage()
    {
        QFETCH(int, pageLength);
        QFETCH(std::optional<bool>, serverSays);
        QFETCH(bool, hasMore);
        Harness h;
        auto first = h.engine.loadFirst(Mode::Browse);
        h.answer(0, page(records(1, pageLength), serverSays), first);
        QCOMPARE(h.engine.hasMore(), hasMore);
        // A request goes out only when `hasMore` is true, so the count of sent requests shows the
        // rule.
        auto more = h.engine.loadMore();  // reaching the end asks only when more may follow
        QCOMPARE(h.sent.size() == 2, hasMore);
    }

    void browseAndSearchAreTwoLists()
    {
        Harness h;
        auto browse = h.engine.loadFirst(Mode::Browse);
        h.answer(0, page(records(1, 3)), browse);

        // The engine switches to the search list and keeps the query for the search requests that
        // follow. The browse list is left as it is.
        h.engine.show(Mode::Search, QStringLiteral("fiqh"));
        QVERIFY(h.engine.inSearchMode());
        QVERIFY(h.engine.records().isEmpty());  // the search list shows, still empty
        auto search = h.engine.loadFirst(Mode::Search);
        QCOMPARE(h.sent[1]->mode, Mode::Search);
        QCOMPARE(h.sent[1]->request.query, QStringLiteral("fiqh"));
        QCOMPARE(h.sent[1]->request.lastId, qint64(0));
        h.answer(1, page(records(50, 51)), search);
        QCOMPARE(idsOf(h.engine.records()), (QList<qint64>{50, 51}));

        // Back to browsing: the browse list is as it was, and its cursor pages on.
        h.engine.show(Mode::Browse, QString());
        QCOMPARE(idsOf(h.engine.records()), (QList<qint64>{1, 2, 3}));
        auto more = h.engine.loadMore();
        QCOMPARE(h.sent[2]->mode, Mode::Browse);
        QCOMPARE(h.sent[2]->request.lastId, qint64(3));
        h.answer(2, page(records(4, 4)), more);
        // The search list kept its records while browsing paged on.
        QCOMPARE(idsOf(h.engine.list(Mode::Search).items), (QList<qint64>{50, 51}));
    }

    void oneListAtATimeDropsTheOthersReply_data()
    {
        QTest::addColumn<bool>("oneListAtATime");
        QTest::newRow("lists independent") << false;
        QTest::newRow("one list at a time") << true;
    }
    void oneListAtATimeDropsTheOthersReply()
    {
        QFETCH(bool, oneListAtATime);
        Harness h(Engine::Policy{.pageSize = 3, .oneListAtATime = oneListAtATime});
        auto browse = h.engine.loadFirst(Mode::Browse);
        h.engine.show(Mode::Search, QStringLiteral("q"));
        auto search = h.engine.loadFirst(Mode::Search);
        // With the policy on, the search first page cancels the browse request still in flight.
        // The `answer` call on it then changes nothing, because it is already complete, and browse
        // stays empty.
        QCOMPARE(h.sent[0]->completed, oneListAtATime);  // cancelled by the other list's first page
        h.answer(0, page(records(1, 3)), browse);
        QCOMPARE(h.engine.list(Mode::Browse).items.size(), oneListAtATime ? 0 : 3);
        h.answer(1, page(records(8, 8)), search);
        QCOMPARE(idsOf(h.engine.records()), (QList<qint64>{8}));
    }

    void laterSearchPagesSetTheStatusWhereThePolicySaysSo_data()
    {
        QTest::addColumn<bool>("searchPagesSetStatus");
        QTest::newRow("search pages set the status") << true;
        QTest::newRow("only first pages do") << false;
    }
    void laterSearchPagesSetTheStatusWhereThePolicySaysSo()
    {
        QFETCH(bool, searchPagesSetStatus);
        // The policy decides whether a later search page writes success over the status.
        Harness h(Engine::Policy{.pageSize = 3, .searchPagesSetStatus = searchPagesSetStatus});
        h.engine.show(Mode::Search, QStringLiteral("q"));
        auto first = h.engine.loadFirst(Mode::Search);
        h.answer(0, page(records(1, 3)), first);
        // Another part of the code changed the status between pages.
        h.engine.setStatus(StatusRequest::failure);  // something else set it meanwhile
        auto more = h.engine.loadMore();
        h.answer(1, page(records(4, 6)), more);
        QCOMPARE(h.engine.status(), searchPagesSetStatus ? StatusRequest::success : StatusRequest::failure);
    }

    void cancellingAnInFlightFirstPage()
    {
        Harness h;
        QSignalSpy changed(&h.engine, &PagedListNotifier::changed);
        auto first = h.engine.loadFirst(Mode::Browse);
        // Resetting the list cancels its in-flight first page. Its task then ends false, and the
        // list is as new, with `hasMore` true again.
        h.engine.reset(Mode::Browse);
        // The request was cancelled and its reply dropped: nothing loads, nothing shows.
        QVERIFY(h.sent[0]->completed);
        QVERIFY(!QCoro::waitFor(first));
        QVERIFY(!h.engine.isLoading());
        QVERIFY(h.engine.records().isEmpty());
        QVERIFY(h.engine.hasMore());
        QVERIFY(changed.size() >= 2);

        // The list loads again as new.
        auto again = h.engine.loadFirst(Mode::Browse);
        // A reload after the reset starts again from cursor 0.
        QCOMPARE(h.sent[1]->request.lastId, qint64(0));
        h.answer(1, page(records(1, 2)), again);
        QCOMPARE(idsOf(h.engine.records()), (QList<qint64>{1, 2}));
        QCOMPARE(h.engine.status(), StatusRequest::success);
    }

    void theOwnerMayGoWhileARequestIsInFlight()
    {
        // Checks that the engine can be destroyed while a request is in flight. The local
        // shared_ptr keeps the request alive, and it is completed only after the harness and its
        // engine are gone.
        auto h = std::make_unique<Harness>();
        auto first = h->engine.loadFirst(Mode::Browse);
        std::shared_ptr<SentRequest> sent = h->sent[0];
        h->sent.clear();  // the harness's destructor would answer it
        h.reset();
        sent->complete(page(records(1, 3)));
        QVERIFY(!QCoro::waitFor(first));
    }
};

// Runs the tests with a QCoreApplication and no GUI. `QCoro::waitFor` and the signal spies rely on
// its event loop.
QTEST_GUILESS_MAIN(PagedListEngineTest)
#include "tst_pagedlistengine.moc"
