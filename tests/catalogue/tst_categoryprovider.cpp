// CategoryProvider against a scripted server on 127.0.0.1, with a manual clock for the cache and
// the debounce: paging, de-duplication, cache lifetime, failures, search and stale replies.
#include "catalogue/catalogueendpoint.h"
#include "cataloguereplies.h"
#include "catalogue/categoryprovider.h"
#include "catalogue/searchbardebounce.h"
#include "manualtimesource.h"

#include <QSignalSpy>
#include <QTest>

using namespace CatalogueReplies;

namespace {

const QString kBrowse = QStringLiteral("/api/categories");
const QString kSearch = QStringLiteral("/api/searchCategory");

QList<qint64> ids(const QList<CategoryModel> &records)
{
    QList<qint64> out;
    for (const CategoryModel &r : records)
        out.append(r.id.value_or(kNoId));
    return out;
}

HostResolver offline()
{
    return [](QString host) -> QCoro::Task<QHostInfo> {
        QHostInfo info;
        info.setHostName(host);
        info.setError(QHostInfo::HostNotFound);
        co_return info;
    };
}

} // namespace

class CategoryProviderTest : public QObject {
    Q_OBJECT
private:
    TestHttpServer m_server;
    Crud m_crud;
    ManualTimeSource m_clock;

    QString lastId(const QString &path, int index = -1)
    {
        const QList<RecordedRequest> requests = m_server.requests(path);
        if (requests.isEmpty())
            return QStringLiteral("<none>");
        return requests[index < 0 ? requests.size() - 1 : index].formValue("lastID");
    }

    // The search field has waited for the pause in typing already: the list takes the query at once.
    void typeQuery(CategoryProvider &p, const QString &text) { p.onQueryChanged(text); }

private slots:
    void init()
    {
        m_crud.setEndpoint({m_server.baseUrl(), QStringLiteral("localhost")});
        m_crud.setHostResolver({});
        m_server.clearReplies();
        m_server.clearRequests();
    }

    void pageSizeDecidesWhetherMoreFollow_data()
    {
        QTest::addColumn<int>("firstPageSize");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("12 records: more may follow") << 12 << true;
        QTest::newRow("11 records: the end") << 11 << false;
    }
    void pageSizeDecidesWhetherMoreFollow()
    {
        QFETCH(int, firstPageSize);
        QFETCH(bool, hasMore);
        CategoryProvider p(&m_crud, &m_clock);
        QCOMPARE(p.statusRequest(), StatusRequest::none);
        m_server.enqueueReply("POST", kBrowse, categoryPage(range(101, 100 + firstPageSize)));
        m_server.enqueueReply("POST", kBrowse, categoryPage(range(201, 205)));
        QCoro::waitFor(p.loadInitialAsync());
        QCOMPARE(p.statusRequest(), StatusRequest::success);
        QCOMPARE(p.categories().size(), firstPageSize);
        QCOMPARE(p.hasMoreVisible(), hasMore);
        QCOMPARE(lastId(kBrowse), QStringLiteral("0"));

        QSignalSpy inserted(p.categoriesModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(p.categoriesModel(), &QAbstractItemModel::modelReset);
        QCoro::waitFor(p.loadMoreAsync());
        if (hasMore) {
            QCOMPARE(m_server.requests(kBrowse).size(), 2);
            QCOMPARE(lastId(kBrowse), QString::number(100 + firstPageSize));  // id of the 12th record
            QCOMPARE(p.categories().size(), firstPageSize + 5);
            QCOMPARE(p.hasMoreVisible(), false);
            // The QML list grows in place, so a view keeps its position.
            QCOMPARE(inserted.size(), 1);
            QCOMPARE(reset.size(), 0);
            QCOMPARE(p.categoriesModel()->count(), firstPageSize + 5);
            QCOMPARE(p.categoriesModel()->get(firstPageSize).value("name").toString(), QStringLiteral("c-201"));
        } else {
            QCOMPARE(m_server.requests(kBrowse).size(), 1);
        }
    }

    void repeatedAndIdlessRecordsAreDeduplicated()
    {
        CategoryProvider p(&m_crud, &m_clock);
        // Two records without an id: the first counts as id 0, the second is dropped.
        m_server.enqueueReply("POST", kBrowse, categoryPage(QList<qint64>{kNoId, 1, kNoId, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        // A page that only repeats known records adds nothing and leaves the cursor alone.
        m_server.enqueueReply("POST", kBrowse, categoryPage(QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 2}));
        m_server.enqueueReply("POST", kBrowse, categoryPage(QList<qint64>{10, 11}));
        QCoro::waitFor(p.loadInitialAsync());
        QCOMPARE(ids(p.categories()), (QList<qint64>{kNoId, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QCoro::waitFor(p.loadMoreAsync());
        QCOMPARE(lastId(kBrowse), QStringLiteral("10"));
        QCOMPARE(p.categories().size(), 11);
        QVERIFY(p.hasMoreVisible());  // that page still held 12 items
        QCoro::waitFor(p.loadMoreAsync());
        QCOMPARE(lastId(kBrowse), QStringLiteral("10"));  // the same cursor again
        QCOMPARE(ids(p.categories()).last(), 11);
        QVERIFY(!p.hasMoreVisible());
    }

    void firstPageIsCachedForLessThan300Seconds()
    {
        CategoryProvider p(&m_crud, &m_clock);
        m_server.setReply("POST", kBrowse, categoryPage(range(1, 12)));
        QCoro::waitFor(p.loadInitialAsync());
        QCoro::waitFor(p.loadMoreAsync());  // a second page, kept by the cache
        QCOMPARE(m_server.requestCount(), 2);
        QCOMPARE(p.categories().size(), 12);  // the server repeated itself; nothing new

        m_clock.advance(CategoryProvider::cacheLifetimeMs - 1);
        QSignalSpy changed(&p, &CategoryProvider::changed);
        QCoro::waitFor(p.loadInitialAsync());
        QCOMPARE(m_server.requestCount(), 2);
        QCOMPARE(changed.size(), 0);  // nothing changes and nothing is notified

        m_clock.advance(1);  // exactly 300 s: stale
        QCoro::waitFor(p.loadInitialAsync());
        QCOMPARE(m_server.requestCount(), 3);
        QCOMPARE(lastId(kBrowse), QStringLiteral("0"));

        QCoro::waitFor(p.loadInitialAsync(true));  // forced
        QCOMPARE(m_server.requestCount(), 4);

        // An empty first page is never served from the cache.
        m_server.setReply("POST", kBrowse, categoryPage({}));
        QCoro::waitFor(p.loadInitialAsync(true));
        QCoro::waitFor(p.loadInitialAsync());
        QCOMPARE(m_server.requestCount(), 6);
    }

    void firstPageFailuresKeepTheirKindAndSkipTheCache()
    {
        const struct {
            const char *name;
            ScriptedReply reply;
            bool offline;
            StatusRequest::Value expected;
        } rows[] = {
            {"offline", categoryPage({1}), true, StatusRequest::offlinefailure},
            {"server error", ScriptedReply::json(R"({"status":"success","data":[]})", 500), false, StatusRequest::serverfailure},
            {"broken reply", ScriptedReply::json("[1]"), false, StatusRequest::serverException},
            {"status not success", ScriptedReply::json(R"({"status":"Success","data":[{"id":1}]})"), false, StatusRequest::failure},
            {"status missing", ScriptedReply::json(R"({"data":[{"id":1}]})"), false, StatusRequest::failure},
            {"data not a list", ScriptedReply::json(R"({"status":"success","data":{"id":1}})"), false, StatusRequest::failure},
        };
        for (const auto &row : rows) {
            CategoryProvider p(&m_crud, &m_clock);
            m_crud.setHostResolver(row.offline ? offline() : HostResolver{});
            m_server.setReply("POST", kBrowse, row.reply);
            QCoro::waitFor(p.loadInitialAsync());
            QVERIFY2(p.statusRequest() == row.expected, row.name);
            QVERIFY2(p.categories().isEmpty() && !p.isLoadingVisible(), row.name);
            // No fresh cache after a failure: the next load asks again and succeeds.
            m_crud.setHostResolver({});
            m_server.setReply("POST", kBrowse, categoryPage({1, 2}));
            QCoro::waitFor(p.loadInitialAsync());
            QVERIFY2(p.statusRequest() == StatusRequest::success && p.categories().size() == 2, row.name);
        }
    }

    void failedLaterPageKeepsListAndStatus()
    {
        CategoryProvider p(&m_crud, &m_clock);
        m_server.enqueueReply("POST", kBrowse, categoryPage(range(1, 12)));
        m_server.enqueueReply("POST", kBrowse, ScriptedReply::withStatus(500));
        QCoro::waitFor(p.loadInitialAsync());
        QCoro::waitFor(p.loadMoreAsync());
        QCOMPARE(p.statusRequest(), StatusRequest::success);
        QCOMPARE(p.categories().size(), 12);
        QVERIFY(!p.hasMoreVisible());
        QVERIFY(!p.isLoadingVisible());
        QVERIFY(p.laterPageFailed());
        // Paging goes on only by asking for the failed page again (see the retry test below).
        QCoro::waitFor(p.loadMoreAsync());
        QCOMPARE(m_server.requestCount(), 3);
        QCOMPARE(lastId(kBrowse), QStringLiteral("12"));
    }

    void queryClearedWithinTheDebounceNeverSearches()
    {
        // The one delay between a key and its search is the search field's.
        CategoryProvider p(&m_crud, &m_clock);
        SearchBarDebounce field(&m_clock);
        connect(&field, &SearchBarDebounce::reported, &p, &CategoryProvider::onQueryChanged);
        m_server.setReply("POST", kSearch, categoryPage({1}));
        field.textEdited(QStringLiteral("fiqh"));
        m_clock.advance(field.debounceMs() - 1);
        QVERIFY(!p.inSearchMode());  // the query changes only when the timer fires
        field.clear();
        m_clock.advance(field.debounceMs());
        QVERIFY(!p.inSearchMode());
        QTest::qWait(20);
        QCOMPARE(m_server.requests(kSearch).size(), 0);
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    void searchSendsTheQueryUntrimmedAndPages()
    {
        CategoryProvider p(&m_crud, &m_clock);
        m_server.enqueueReply("POST", kSearch, categoryPage(range(30, 41)));
        m_server.enqueueReply("POST", kSearch, ScriptedReply::withStatus(404));
        m_server.setReply("POST", kBrowse, categoryPage({1, 2}));
        QCoro::waitFor(p.loadInitialAsync());
        typeQuery(p, QStringLiteral("  fiqh "));
        QVERIFY(p.inSearchMode());
        QTRY_COMPARE(p.statusRequest(), StatusRequest::success);
        QCOMPARE(m_server.requests(kSearch).at(0).formValue("q"), QStringLiteral("  fiqh "));
        QCOMPARE(ids(p.categories()), range(30, 41));
        QVERIFY(p.hasMoreVisible());

        // A failed later search page keeps the records and the status, stops paging and is marked
        // for a retry.
        QCoro::waitFor(p.loadMoreAsync());
        QCOMPARE(lastId(kSearch), QStringLiteral("41"));
        QCOMPARE(p.statusRequest(), StatusRequest::success);
        QCOMPARE(p.categories().size(), 12);
        QVERIFY(!p.hasMoreVisible());
        QVERIFY(p.laterPageFailed());

        // Clearing the query shows the browse list again; the search list is kept.
        typeQuery(p, QStringLiteral("   "));
        QVERIFY(!p.inSearchMode());
        QCOMPARE(ids(p.categories()), (QList<qint64>{1, 2}));
        QCOMPARE(m_server.requests(kSearch).size(), 2);
    }

    // A later page that fails (server gone while scrolling) keeps the list and its status; a
    // retry, or reaching the end again, sends the same page again and pages on from there.
    void failedLaterPageIsRetriedWithTheSameCursor_data()
    {
        QTest::addColumn<bool>("byRetry");
        QTest::newRow("retry") << true;
        QTest::newRow("load more") << false;
    }

    void failedLaterPageIsRetriedWithTheSameCursor()
    {
        QFETCH(bool, byRetry);
        CategoryProvider p(&m_crud, &m_clock);
        m_server.enqueueReply("POST", kBrowse, categoryPage(range(1, 12)));
        m_server.enqueueReply("POST", kBrowse, ScriptedReply::withStatus(503));
        m_server.enqueueReply("POST", kBrowse, categoryPage(range(13, 24)));
        QCoro::waitFor(p.loadInitialAsync());
        QVERIFY(!p.laterPageFailed());
        QCoro::waitFor(p.retryAsync()); // nothing failed: nothing to retry
        QCOMPARE(m_server.requests(kBrowse).size(), 1);

        QCoro::waitFor(p.loadMoreAsync());
        QCOMPARE(p.statusRequest(), StatusRequest::success);
        QCOMPARE(p.categories().size(), 12);
        QVERIFY(p.laterPageFailed());
        QVERIFY(!p.hasMoreVisible());

        QCoro::waitFor(byRetry ? p.retryAsync() : p.loadMoreAsync());
        QCOMPARE(m_server.requests(kBrowse).size(), 3);
        QCOMPARE(lastId(kBrowse), QStringLiteral("12")); // the same page as the failed one
        QVERIFY(!p.laterPageFailed());
        QCOMPARE(ids(p.categories()), range(1, 24));
        QVERIFY(p.hasMoreVisible());

        // A reload forgets the failure.
        m_server.enqueueReply("POST", kBrowse, ScriptedReply::withStatus(503));
        QCoro::waitFor(p.loadMoreAsync());
        QVERIFY(p.laterPageFailed());
        m_server.enqueueReply("POST", kBrowse, categoryPage({1}));
        QCoro::waitFor(p.loadInitialAsync(true));
        QVERIFY(!p.laterPageFailed());
    }

    void offlineSearchPageIsFailureWhileOfflineBrowsePageIsOffline()
    {
        CategoryProvider p(&m_crud, &m_clock);
        m_crud.setHostResolver(offline());
        QCoro::waitFor(p.loadInitialAsync());
        QCOMPARE(p.statusRequest(), StatusRequest::offlinefailure);
        typeQuery(p, QStringLiteral("x"));
        QTRY_VERIFY(!p.isLoadingVisible());
        QCOMPARE(p.statusRequest(), StatusRequest::failure);
        QCOMPARE(m_server.requestCount(), 0);
    }

    void reloadInSearchModeRefreshesBrowseListUnderneath()
    {
        CategoryProvider p(&m_crud, &m_clock);
        m_server.setReply("POST", kBrowse, categoryPage(range(1, 12)));
        m_server.setReply("POST", kSearch, categoryPage({50}));
        QCoro::waitFor(p.loadInitialAsync());
        typeQuery(p, QStringLiteral("q"));
        QTRY_COMPARE(p.statusRequest(), StatusRequest::success);
        QCoro::waitFor(p.loadInitialAsync());  // fresh cache, but search mode: reload
        QCOMPARE(m_server.requests(kBrowse).size(), 2);
        QCOMPARE(ids(p.categories()), QList<qint64>{50});
    }

    void staleBrowseRepliesAreDropped()
    {
        CategoryProvider p(&m_crud, &m_clock);
        // Two overlapping first-page loads: the older reply arrives last and is dropped.
        m_server.enqueueReply("POST", kBrowse, held(categoryPage(range(1, 12), "id", "category", "old")));
        m_server.enqueueReply("POST", kBrowse, held(categoryPage(range(20, 22), "id", "category", "new")));
        p.loadInitial(true);
        QTRY_COMPARE(m_server.heldCount(), 1);
        p.loadInitial(true);
        QTRY_COMPARE(m_server.heldCount(), 2);
        m_server.releaseHeld(1);
        QTRY_COMPARE(p.statusRequest(), StatusRequest::success);
        QCOMPARE(ids(p.categories()), range(20, 22));
        m_server.releaseHeld(0);
        QTest::qWait(50);
        QCOMPARE(ids(p.categories()), range(20, 22));
        QVERIFY(!p.hasMoreVisible());

        // A later page in flight when the list is reloaded does not land in the new list.
        m_server.enqueueReply("POST", kBrowse, categoryPage(range(1, 12)));
        QCoro::waitFor(p.loadInitialAsync(true));
        m_server.enqueueReply("POST", kBrowse, held(categoryPage(range(13, 24))));
        m_server.enqueueReply("POST", kBrowse, categoryPage(range(100, 101)));
        p.loadMore();
        QTRY_COMPARE(m_server.heldCount(), 1);
        QCoro::waitFor(p.loadInitialAsync(true));
        m_server.releaseAllHeld();
        QTest::qWait(50);
        QCOMPARE(ids(p.categories()), (QList<qint64>{100, 101}));
        QVERIFY(!p.isLoadingVisible());
    }

    // A newer query never waits behind the request in flight, stalled or not: that request is
    // closed and its reply, should it still come, is dropped.
    void newerQueryCancelsTheSearchInFlight()
    {
        CategoryProvider p(&m_crud, &m_clock);
        m_server.setHandler("POST", kSearch, [](const RecordedRequest &r) {
            const bool first = r.formValue("q") == "old";
            const ScriptedReply page =
                categoryPage(first ? range(1, 12) : QList<qint64>{7, 8}, "id", "category", r.formValue("q"));
            return first ? held(page) : page;
        });
        typeQuery(p, QStringLiteral("old"));
        QTRY_COMPARE(m_server.connectedHeldCount(), 1);
        typeQuery(p, QStringLiteral("new"));
        QTRY_COMPARE(m_server.requests(kSearch).size(), 2);
        QCOMPARE(m_server.requests(kSearch).at(1).formValue("q"), QStringLiteral("new"));
        QCOMPARE(m_server.requests(kSearch).at(1).formValue("lastID"), QStringLiteral("0"));
        QTRY_COMPARE(p.statusRequest(), StatusRequest::success);
        QTRY_COMPARE(m_server.connectedHeldCount(), 0);
        QCOMPARE(ids(p.categories()), (QList<qint64>{7, 8}));
        QCOMPARE(p.categoriesModel()->get(0).value("name").toString(), QStringLiteral("new-7"));

        m_server.releaseAllHeld();
        QTest::qWait(50);
        QCOMPARE(ids(p.categories()), (QList<qint64>{7, 8}));
        QCOMPARE(p.statusRequest(), StatusRequest::success);
    }

    void searchClearedWhileInFlightLeavesTheBrowseListShownAndIdle()
    {
        CategoryProvider p(&m_crud, &m_clock);
        m_server.setReply("POST", kBrowse, categoryPage({1, 2, 3}));
        m_server.setReply("POST", kSearch, held(categoryPage({9})));
        QCoro::waitFor(p.loadInitialAsync());
        typeQuery(p, QStringLiteral("old"));
        QTRY_COMPARE(m_server.heldCount(), 1);
        typeQuery(p, QStringLiteral("new"));
        QTRY_COMPARE(m_server.heldCount(), 2);
        typeQuery(p, QString());
        QCOMPARE(ids(p.categories()), (QList<qint64>{1, 2, 3}));
        m_server.releaseAllHeld();
        QTRY_COMPARE(p.statusRequest(), StatusRequest::success);
        QTest::qWait(20);
        QCOMPARE(m_server.requests(kSearch).size(), 2);
        QCOMPARE(ids(p.categories()), (QList<qint64>{1, 2, 3}));
        QVERIFY(!p.isLoadingVisible());
    }
};

QTEST_GUILESS_MAIN(CategoryProviderTest)
#include "tst_categoryprovider.moc"
