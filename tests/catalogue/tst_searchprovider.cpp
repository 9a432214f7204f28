// Global search: the provider's paging against a scripted server, and the
// search tab's delayed search, load-more trigger and stars.
#include "catalogue/catalogueendpoint.h"
#include "catalogue/booklistmodel.h"
#include "cataloguereplies.h"
#include "catalogue/crud.h"
#include "manualtimesource.h"
#include "catalogue/searchbookstate.h"
#include "library/bookstatemodel.h"
#include "catalogue/searchprovider.h"
#include "catalogue/statusrequest.h"

#include <QtTest>

using namespace CatalogueReplies;

// Runs a SearchProvider against a scripted TestHttpServer, and the search-tab state classes
// against that provider.
class SearchProviderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<SearchProvider> provider;

    // Returns a row's KeyRole as a string. The tests compare it with the ids of the book pages
    // they sent.
    static QString key(const SearchProvider &p, int row)
    {
        return p.searchResults()->data(p.searchResults()->index(row), BookListModel::KeyRole).toString();
    }

private slots:
    // Runs before every test, so each test gets a new server with an empty reply queue and a
    // provider pointed at that server's URL.
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        provider = std::make_unique<SearchProvider>(std::make_shared<Crud>(CatalogueEndpoint{server->baseUrl()}));
    }

    // Each row gives the extra reply fields, the number of books on the first page, the expected
    // hasMore, and the lastID the next request should carry.
    void pagingByReplyOrFullPage_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<QString>("nextLastId");
        // Twenty books fill the page limit. Without an explicit hasMore that means more pages, and
        // the cursor becomes the last id, 20, because books(1, 20) numbers them 1 to 20.
        QTest::newRow("full page, no hasMore") << QJsonObject{} << 20 << true << "20";
        // A page shorter than the limit of 20 ends the results.
        QTest::newRow("short page") << QJsonObject{} << 19 << false << "";
        // An explicit hasMore false wins over a full page.
        QTest::newRow("hasMore false") << QJsonObject{{"hasMore", false}} << 20 << false << "";
        // The server's nextLastID is used as the cursor, and its hasMore keeps a three-book page
        // open.
        QTest::newRow("nextLastID wins") << QJsonObject{{"nextLastID", 77}, {"hasMore", true}} << 3
                                         << true << "77";
    }

    void pagingByReplyOrFullPage()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(int, count);
        QFETCH(bool, hasMore);
        QFETCH(QString, nextLastId);
        server->enqueueReply("POST", "/api/searchbooks", bookPage(books(1, count), extra));
        provider->startLoad("ab", true);
        QVERIFY(server->waitForRequests(1));
        const RecordedRequest first = server->lastRequest();
        // The form fields must appear in exactly this order.
        QCOMPARE(fieldNames(first), (QStringList{"search", "limit", "lastID"}));
        QCOMPARE(first.formValue("search"), QString("ab"));
        QCOMPARE(first.formValue("limit"), QString("20"));
        // The first page always asks from lastID 0.
        QCOMPARE(first.formValue("lastID"), QString("0"));
        QTRY_VERIFY(!provider->isLoading());
        QCOMPARE(provider->statusRequest(), StatusRequest::success);
        QCOMPARE(provider->searchResults()->rowCount(), count);
        QCOMPARE(provider->hasMore(), hasMore);

        server->enqueueReply("POST", "/api/searchbooks", bookPage(books(500, 1), {{"hasMore", false}}));
        provider->requestMore();
        // When there is no next page, requestMore sends nothing, and the server still counts only
        // one request.
        if (!hasMore) {
            QTest::qWait(50);
            QCOMPARE(server->requestCount(), 1);
            return;
        }
        // Loading a later page sets isLoadingMore at once but leaves the status at success, so the
        // list stays on screen.
        QVERIFY(provider->isLoadingMore());
        QCOMPARE(provider->statusRequest(), StatusRequest::success); // no loading view
        QVERIFY(server->waitForRequests(2));
        QCOMPARE(server->lastRequest().formValue("lastID"), nextLastId);
        QTRY_VERIFY(!provider->isLoading());
        QCOMPARE(provider->searchResults()->rowCount(), count + 1);
        QVERIFY(!provider->isLoadingMore());
    }

    // Server gone while scrolling: the results and the status stay, the failed page is marked, and
    // a retry asks for the same page again.
    void failedLaterPageKeepsTheResultsAndIsRetried()
    {
        // The queued replies answer in order: the first page, then a 502 for the second, then the
        // page served on retry.
        server->enqueueReply("POST", "/api/searchbooks", bookPage(books(1, 20)));
        server->enqueueReply("POST", "/api/searchbooks", ScriptedReply::withStatus(502));
        server->enqueueReply("POST", "/api/searchbooks", bookPage(books(21, 5)));
        provider->startLoad("ab", true);
        QTRY_COMPARE(provider->searchResults()->rowCount(), 20);
        provider->requestMore();
        QVERIFY(server->waitForRequests(2));
        // The failed page is flagged, the 20 rows stay, and hasMore turns false so that scrolling
        // does not keep re-sending the request.
        QTRY_VERIFY(provider->laterPageFailed());
        QCOMPARE(provider->statusRequest(), StatusRequest::success);
        QCOMPARE(provider->searchResults()->rowCount(), 20);
        QVERIFY(!provider->hasMore());

        // retry() asks again from the last good cursor, 20, and the five new rows are appended.
        provider->retry();
        QVERIFY(server->waitForRequests(3));
        QCOMPARE(server->lastRequest().formValue("lastID"), QString("20"));
        QTRY_COMPARE(provider->searchResults()->rowCount(), 25);
        QVERIFY(!provider->laterPageFailed());
        QCOMPARE(provider->statusRequest(), StatusRequest::success);
    }

    // A single object in "data" becomes one row. A string in "data" gives no rows but still
    // success. A status other than "success" is a failure, and an HTTP error is a server failure.
    void dataShapesAndFailures_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<StatusRequest::Value>("status");
        QTest::addColumn<int>("rows");
        QTest::newRow("one object") << ScriptedReply::json(R"({"status":"success","data":{"id":9}})")
                                    << StatusRequest::success << 1;
        QTest::newRow("text data") << ScriptedReply::json(R"({"status":"success","data":"x"})")
                                   << StatusRequest::success << 0;
        QTest::newRow("not success") << ScriptedReply::json(R"({"status":"fail"})")
                                     << StatusRequest::failure << 0;
        QTest::newRow("http 404") << ScriptedReply::withStatus(404) << StatusRequest::serverfailure << 0;
    }

    void dataShapesAndFailures()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(StatusRequest::Value, status);
        QFETCH(int, rows);
        server->enqueueReply("POST", "/api/searchbooks", reply);
        provider->startLoad("q", true);
        // startLoad sets the loading status synchronously, before any reply.
        QCOMPARE(provider->statusRequest(), StatusRequest::loading);
        QVERIFY(server->waitForRequests(1));
        QTRY_VERIFY(!provider->isLoading());
        QCOMPARE(provider->statusRequest(), status);
        QCOMPARE(provider->searchResults()->rowCount(), rows);
    }

    void blankQuerySendsNothing()
    {
        // A query of blanks counts as empty. It reports success with no rows and sends no request.
        provider->startLoad("   ", true);
        QCOMPARE(provider->statusRequest(), StatusRequest::success);
        QTest::qWait(50);
        QCOMPARE(server->requestCount(), 0);
    }

    // A newer query goes out at once: the request in flight is closed, and its reply, should it
    // still come, is dropped. This is what keeps the search tab alive behind a stalled request.
    void newQueryCancelsTheOneInFlightAndGoesOutAtOnce()
    {
        // The held reply keeps the first request open until releaseAllHeld is called.
        server->enqueueReply("POST", "/api/searchbooks", held(bookPage(books(1, 3))));
        server->enqueueReply("POST", "/api/searchbooks", bookPage(books(100, 2)));
        provider->startLoad("a", true);
        QVERIFY(server->waitForRequests(1));
        // Waiting for the held connection to open makes sure the second query replaces a request
        // that is really in flight.
        QTRY_COMPARE(server->connectedHeldCount(), 1);
        provider->startLoad("ab", true);
        QVERIFY(server->waitForRequests(2));
        QCOMPARE(server->lastRequest().formValue("search"), QString("ab"));
        QCOMPARE(server->lastRequest().formValue("lastID"), QString("0"));
        QTRY_COMPARE(provider->statusRequest(), StatusRequest::success);
        // The count falling to 0 shows that the provider closed the held connection.
        QTRY_COMPARE(server->connectedHeldCount(), 0);
        QCOMPARE(provider->searchResults()->rowCount(), 2);
        QCOMPARE(key(*provider, 0), QString("100"));
        // The stale reply is released late, and the list must still show the newer results.
        server->releaseAllHeld();
        QTest::qWait(50);
        QCOMPARE(provider->searchResults()->rowCount(), 2);
        QCOMPARE(key(*provider, 0), QString("100"));
    }

    // A search the server accepts and never answers ends at the time-out as a server failure;
    // the next search is sent and shown once the server answers again.
    void stalledSearchEndsAtTheTimeOut()
    {
        auto crud = std::make_shared<Crud>(CatalogueEndpoint{server->baseUrl()});
        // The 300 ms time-out lets the held request expire within the test.
        crud->setTimeout(std::chrono::milliseconds(300));
        provider = std::make_unique<SearchProvider>(crud);
        server->enqueueReply("POST", "/api/searchbooks", held(bookPage(books(1, 3))));
        server->enqueueReply("POST", "/api/searchbooks", bookPage(books(40, 2)));
        provider->startLoad("a", true);
        QTRY_COMPARE(provider->statusRequest(), StatusRequest::serverfailure);
        QVERIFY(!provider->isLoading());

        // After a time-out, the same query is sent again rather than skipped as a repeat.
        provider->startLoad("a", true);
        QVERIFY(server->waitForRequests(2));
        QTRY_COMPARE(provider->statusRequest(), StatusRequest::success);
        QCOMPARE(provider->searchResults()->rowCount(), 2);
        QCOMPARE(key(*provider, 0), QString("40"));
    }

    // A result with a huge title reaches the list cut to a length a card can lay out.
    void hugeTitlesAreCutBeforeTheList()
    {
        // A one-book page whose title is then replaced by 2,000,000 letters.
        QJsonArray page = books(1, 1);
        QJsonObject book = page.at(0).toObject();
        book.insert("title", QString(2'000'000, QChar(u'ب')));
        page[0] = book;
        server->enqueueReply("POST", "/api/searchbooks", bookPage(page));
        provider->startLoad("a", true);
        QTRY_COMPARE(provider->statusRequest(), StatusRequest::success);
        const QString title = provider->searchResults()
                                  ->data(provider->searchResults()->index(0), BookListModel::TitleRole)
                                  .toString();
        // The title reaches the list as exactly 500 UTF-16 units, ending in the ellipsis.
        QCOMPARE(title.size(), 500);
        QVERIFY(title.endsWith(QChar(0x2026)));
    }

    void clearingWhileInFlightCancelsTheRequest()
    {
        server->enqueueReply("POST", "/api/searchbooks", held(bookPage(books(1, 3))));
        provider->startLoad("a", true);
        QVERIFY(server->waitForRequests(1));
        QTRY_COMPARE(server->connectedHeldCount(), 1);
        // An empty query cancels the open request and ends at success with no rows, synchronously.
        provider->startLoad("", true);
        QVERIFY(!provider->isLoading());
        QCOMPARE(provider->statusRequest(), StatusRequest::success);
        QTRY_COMPARE(server->connectedHeldCount(), 0);
        server->releaseAllHeld();
        QTest::qWait(50);
        // Only the cancelled request ever reached the server.
        QCOMPARE(server->requestCount(), 1);
        QCOMPARE(provider->searchResults()->rowCount(), 0);
        QCOMPARE(provider->statusRequest(), StatusRequest::success);
    }

    // The tab waits for a pause in typing before it searches. Measured here, the search goes out
    // 350 ms after the last edit, and the earlier edit "a" is never sent.
    void searchTabDelaysTheSearchAndDropsItOnClear()
    {
        ManualTimeSource clock;
        SearchBookState tab(&clock);
        tab.setProvider(provider.get());
        server->setReply("POST", "/api/searchbooks", bookPage(books(1, 20)));

        tab.textEdited("a");
        clock.advance(200);
        tab.textEdited("ab");
        clock.advance(349);
        // The short real wait lets the event loop deliver any request that might have gone out
        // early.
        QTest::qWait(30);
        QCOMPARE(server->requestCount(), 0);
        clock.advance(1);
        QVERIFY(server->waitForRequests(1));
        QCOMPARE(server->lastRequest().formValue("search"), QString("ab"));
        QTRY_VERIFY(!provider->isLoading());

        // The view reaching the end: one next page, however often it asks.
        provider->searchResults()->fetchMore();
        provider->searchResults()->fetchMore();
        provider->searchResults()->fetchMore();
        QVERIFY(server->waitForRequests(2));
        QTRY_VERIFY(!provider->isLoading());
        QTest::qWait(30);
        QCOMPARE(server->requestCount(), 2);
        QCOMPARE(server->lastRequest().formValue("lastID"), QString("20"));

        // Clearing drops a search typed just before it.
        tab.textEdited("abc");
        clock.advance(100);
        tab.clear();
        clock.advance(1000);
        QTest::qWait(30);
        QCOMPARE(server->requestCount(), 2);
        QCOMPARE(provider->searchResults()->rowCount(), 0);
    }

    // Stars are keyed by book id, or by row number when a row has no id, and they last only for
    // one BookStateModel.
    void starsAreKeptPerVisitByIdOrRow()
    {
        server->enqueueReply("POST", "/api/searchbooks",
                             ScriptedReply::json(R"({"status":"success","data":[{"id":3},{"title":"no id"}]})"));
        provider->startLoad("x", true);
        QTRY_COMPARE(provider->searchResults()->rowCount(), 2);
        BookStateModel tab;
        tab.setSource(provider->searchResults());
        const auto starred = [&tab](int row) {
            return tab.data(tab.index(row, 0), BookStateModel::StarredRole).toBool();
        };
        QCOMPARE(tab.starKey(0), QString("id:3"));
        QCOMPARE(tab.starKey(1), QString("row:1"));
        tab.toggleStar(1);
        QVERIFY(starred(1));
        // The key "row:1" never matches the key "id:3", so starring row 1 leaves the row with id 3
        // unstarred.
        QVERIFY(!starred(0)); // a row number never stands for an id
        tab.toggleStar(1);
        QVERIFY(!starred(1));
        // Row 1 is starred again before a new model is made, so the next check shows that stars
        // are not carried over.
        tab.toggleStar(1);
        // A new BookStateModel over the same results starts with no stars.
        BookStateModel nextVisit;
        nextVisit.setSource(provider->searchResults());
        QVERIFY(!nextVisit.data(nextVisit.index(1, 0), BookStateModel::StarredRole).toBool());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(SearchProviderTest)
#include "tst_searchprovider.moc"
