// The online book list's state against a scripted catalogue server: page
// sizes, cursors, chips, modes, failures and stale replies.
#include "catalogue/catalogueendpoint.h"
#include "catalogue/booklistmodel.h"
#include "catalogue/booksviewstate.h"
#include "cataloguereplies.h"
#include "catalogue/statusrequest.h"

#include <QSignalSpy>
#include <QtTest>

using namespace CatalogueReplies;

// Each test drives a BooksViewState against a TestHttpServer that answers from a queue of scripted
// replies. Held replies stay unanswered until released, which lets tests control reply order and
// probe in-flight states.
class BooksViewStateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;

    // A state opened on subcategory 7 of width `width`, its first request answered by `first`.
    std::unique_ptr<BooksViewState> open(const ScriptedReply &first, qreal width = 599,
                                         QVariantMap args = {{"id", 7}})
    {
        // The reply is queued before the state exists, so it is ready whenever the first request
        // is sent.
        server->enqueueReply("POST", "/api/viewbooks", first);
        // The Crud is shared and points at the scripted server's base URL.
        auto state = std::make_unique<BooksViewState>(std::make_shared<Crud>(CatalogueEndpoint{server->baseUrl()}));
        // start takes the route arguments and the window width. The defaults give subcategory 7
        // and width 599, hence pages of 10.
        state->start(args, width);
        return state;
    }

    static bool idle(const BooksViewState &s) { return !s.isLoading(); }

private slots:
    void init()
    {
        // A new server per test; replacing the pointer destroys the previous one, together with
        // its queue and held replies.
        server = std::make_unique<TestHttpServer>();
    }

    // Page-size boundaries: under 600 gives 10, 600 to 1199 gives 15, and 1200 or more gives 20.
    void pageSizeFollowsWindowWidthAtStart_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("limit");
        QTest::newRow("599") << 599.0 << "10";
        QTest::newRow("600") << 600.0 << "15";
        QTest::newRow("1199") << 1199.0 << "15";
        QTest::newRow("1200") << 1200.0 << "20";
    }

    void pageSizeFollowsWindowWidthAtStart()
    {
        QFETCH(qreal, width);
        QFETCH(QString, limit);
        auto state = open(bookPage(books(1, 3)), width);
        QVERIFY(server->waitForRequests(1));
        const RecordedRequest r = server->lastRequest();
        // The field list is compared with its order, so adding or reordering a field fails this
        // test.
        QCOMPARE(fieldNames(r), (QStringList{"category_id", "limit", "lastID", "filter", "modern"}));
        QCOMPARE(r.formValue("category_id"), QString("7"));
        QCOMPARE(r.formValue("limit"), limit);
        // A first page sends cursor 0 with the default sort: filter id and modern 0.
        QCOMPARE(r.formValue("lastID"), QString("0"));
        QCOMPARE(r.formValue("filter"), QString("id"));
        QCOMPARE(r.formValue("modern"), QString("0"));
        QTRY_COMPARE(state->statusRequest(), StatusRequest::success);
        QCOMPARE(state->books()->rowCount(), 3);
        // A three-row reply leaves no further page to fetch.
        QVERIFY(!state->hasMore());
    }

    void routeIdForms_data()
    {
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<bool>("requests");
        // An integer and numeric text both end up as category_id 12.
        QTest::newRow("integer") << QVariant(12) << true;
        QTest::newRow("text number") << QVariant("12") << true;
        QTest::newRow("text") << QVariant("abc") << false;
        QTest::newRow("absent") << QVariant() << false;
    }

    void routeIdForms()
    {
        QFETCH(QVariant, id);
        QFETCH(bool, requests);
        QVariantMap args;
        // The absent row inserts no id key at all, unlike an invalid value.
        if (id.isValid())
            args.insert("id", id);
        auto state = open(bookPage(books(1, 1)), 800, args);
        if (requests) {
            QVERIFY(server->waitForRequests(1));
            QCOMPARE(server->lastRequest().formValue("category_id"), QString("12"));
        } else {
            // Checked without waiting: a bad route fails at start, before any reply could arrive.
            QCOMPARE(state->statusRequest(), StatusRequest::failure);
            // Nothing ever goes out: not on scrolling, refreshing, searching or chips.
            state->loadMore();
            state->refresh();
            state->searchChanged("x");
            state->chipSelected("معاصر", "Newest");
            // Long enough for any wrongly queued request to reach the server before the count is
            // taken.
            QTest::qWait(50);
            QCOMPARE(server->requestCount(), 0);
        }
    }

    void chipsSelectServerSortAndCursor_data()
    {
        // Each row maps a chip to the filter and modern fields sent, and to whether later pages
        // carry cursor_value.
        QTest::addColumn<QVariant>("chip");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("modern");
        QTest::addColumn<bool>("sendsCursor");
        QTest::newRow("year of death") << QVariant("سنة الوفاة") << "death_date" << "0" << true;
        QTest::newRow("contemporary") << QVariant("معاصر") << "id" << "1" << false;
        // In the newest row the chip equals the second argument passed to chipSelected.
        QTest::newRow("newest") << QVariant("Newest") << "created_at" << "0" << true;
        // An invalid chip deselects and restores the default sort.
        QTest::newRow("deselected") << QVariant() << "id" << "0" << false;
    }

    void chipsSelectServerSortAndCursor()
    {
        QFETCH(QVariant, chip);
        QFETCH(QString, filter);
        QFETCH(QString, modern);
        QFETCH(bool, sendsCursor);
        auto state = open(bookPage(books(1, 10)));
        // Waits for the first page, so the chip's request is certainly the second one.
        QTRY_VERIFY(server->requestCount() == 1 && idle(*state));

        server->enqueueReply("POST", "/api/viewbooks",
                             bookPage(books(100, 10), {{"nextLastID", 109}, {"nextCursorValue", "1400"}}));
        state->chipSelected(chip, "Newest");
        QVERIFY(server->waitForRequests(2));
        RecordedRequest first = server->lastRequest();
        QCOMPARE(first.formValue("filter"), filter);
        QCOMPARE(first.formValue("modern"), modern);
        // A chip restarts from the first page: lastID 0 and no cursor value.
        QCOMPARE(first.formValue("lastID"), QString("0"));
        QVERIFY(!fieldNames(first).contains("cursor_value"));
        QTRY_VERIFY(idle(*state) && state->books()->rowCount() == 10);

        server->enqueueReply("POST", "/api/viewbooks", bookPage(books(200, 3)));
        state->loadMore();
        QVERIFY(server->waitForRequests(3));
        const RecordedRequest second = server->lastRequest();
        QCOMPARE(second.formValue("filter"), filter);
        QCOMPARE(second.formValue("modern"), modern);
        QCOMPARE(second.formValue("lastID"), QString("109"));
        // cursor_value is sent for the death-date and newest sorts, but not for the two rows whose
        // filter is id.
        QCOMPARE(fieldNames(second).contains("cursor_value"), sendsCursor);
        if (sendsCursor)
            QCOMPARE(second.formValue("cursor_value"), QString("1400"));
        // Three rows appended to the ten: 13.
        QTRY_COMPARE(state->books()->rowCount(), 13);

        // The chosen sort stays for a refresh.
        server->enqueueReply("POST", "/api/viewbooks", bookPage(books(1, 2)));
        state->refresh();
        QVERIFY(server->waitForRequests(4));
        QCOMPARE(server->lastRequest().formValue("filter"), filter);
        QCOMPARE(server->lastRequest().formValue("modern"), modern);
    }

    void reachingTheEndAsksForTheNextPageOnce()
    {
        // A full first page of ten books with nextLastID 10.
        auto state = open(bookPage(books(1, 10), {{"nextLastID", 10}}));
        QTRY_VERIFY(server->requestCount() == 1 && idle(*state));
        QVERIFY(state->hasMore());

        QTest::qWait(30); // nothing is asked before the view reaches the end
        QCOMPARE(server->requestCount(), 1);

        server->enqueueReply("POST", "/api/viewbooks", held(bookPage(books(5, 10))));
        // The view asks when it lays out its last row, as often as it likes.
        QVERIFY(state->books()->canFetchMore());
        state->books()->fetchMore();
        state->books()->fetchMore();
        // canFetchMore turns false once a page is requested. The view's repeated fetchMore and the
        // explicit loadMore therefore add no request.
        QVERIFY(!state->books()->canFetchMore()); // a page is on its way
        state->loadMore();
        QVERIFY(server->waitForRequests(2));
        QTest::qWait(50);
        // Still two after the wait: a single request served all three asks.
        QCOMPARE(server->requestCount(), 2);
        QCOMPARE(server->lastRequest().formValue("lastID"), QString("10"));
        // The progress row shows while a later page is in flight.
        QVERIFY(state->showProgressRow());
        server->releaseAllHeld();
        // Ids 5..10 were shown already; no nextLastID keeps the cursor at 10.
        QTRY_VERIFY(idle(*state));
        // Ids 11 to 14 are the new ones: 10 + 4 = 14 rows, and paging continues.
        QCOMPARE(state->books()->rowCount(), 14);
        QVERIFY(state->hasMore());

        server->enqueueReply("POST", "/api/viewbooks", ScriptedReply::withStatus(500));
        state->loadMore();
        QVERIFY(server->waitForRequests(3));
        // The failing request also asked from lastID 10.
        QCOMPARE(server->lastRequest().formValue("lastID"), QString("10"));
        // A failed later page only ends the paging, marked for a retry of the same page.
        QTRY_VERIFY(idle(*state));
        QVERIFY(!state->hasMore());
        QVERIFY(!state->showProgressRow());
        QVERIFY(state->laterPageFailed());
        // The status and rows stay as the first page left them.
        QCOMPARE(state->statusRequest(), StatusRequest::success);
        QCOMPARE(state->books()->rowCount(), 14);

        server->enqueueReply("POST", "/api/viewbooks", bookPage(books(20, 2)));
        state->retry();
        QVERIFY(server->waitForRequests(4));
        // retry resends the page that failed, from the same lastID.
        QCOMPARE(server->lastRequest().formValue("lastID"), QString("10"));
        // 14 + 2 = 16 rows.
        QTRY_COMPARE(state->books()->rowCount(), 16);
        QVERIFY(!state->laterPageFailed());
    }

    void firstPageOutcomes_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<StatusRequest::Value>("status");
        QTest::addColumn<int>("rows");
        // A null data list counts as a successful, empty page.
        QTest::newRow("data null") << ScriptedReply::json(R"({"status":"success","data":null})")
                                   << StatusRequest::success << 0;
        // A body whose status is not success is a failure even though HTTP reports 200.
        QTest::newRow("not success") << ScriptedReply::json(R"({"status":"error","data":[]})")
                                     << StatusRequest::failure << 0;
        // HTTP 500 and a 200 reply that is not JSON lead to two different statuses.
        QTest::newRow("http 500") << ScriptedReply::withStatus(500) << StatusRequest::serverfailure << 0;
        QTest::newRow("not json") << ScriptedReply::withStatus(200, "<html>")
                                  << StatusRequest::serverException << 0;
        // Non-object items are skipped; the one object becomes the only row.
        QTest::newRow("odd items") << ScriptedReply::json(R"({"status":"success","data":[1,"x",{"id":4}]})")
                                   << StatusRequest::success << 1;
    }

    void firstPageOutcomes()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(StatusRequest::Value, status);
        QFETCH(int, rows);
        auto state = open(reply);
        QVERIFY(server->waitForRequests(1));
        QTRY_VERIFY(idle(*state));
        QCOMPARE(state->statusRequest(), status);
        QCOMPARE(state->books()->rowCount(), rows);
    }

    void searchModeAndBack()
    {
        auto state = open(bookPage(books(1, 10)));
        QTRY_VERIFY(idle(*state) && server->requestCount() == 1);

        server->enqueueReply("POST", "/api/searchBooksInCategory", bookPage(books(50, 2)));
        // The query is trimmed before it is sent: " ab " becomes ab.
        state->searchChanged(" ab ");
        QVERIFY(server->waitForRequests(2));
        RecordedRequest r = server->lastRequest();
        QCOMPARE(r.path, QString("/api/searchBooksInCategory"));
        // Search sends its own set of fields, without filter or modern.
        QCOMPARE(fieldNames(r), (QStringList{"category_id", "q", "limit", "lastID"}));
        QCOMPARE(r.formValue("q"), QString("ab"));
        // limit follows the same width rule as browsing: 10 at width 599.
        QCOMPARE(r.formValue("limit"), QString("10"));
        QTRY_VERIFY(idle(*state));
        QCOMPARE(state->mode(), QString("search"));
        QCOMPARE(state->books()->rowCount(), 2);

        // A chip in search mode changes nothing that is sent.
        state->chipSelected("معاصر", "Newest");
        QTest::qWait(30);
        QCOMPARE(server->requestCount(), 2);
        // The chip does not set modern while searching, so nothing carries over when the search
        // ends.
        QCOMPARE(state->modern(), false);

        server->enqueueReply("POST", "/api/viewbooks", bookPage(books(1, 4)));
        // Clearing the search returns to browse mode with a fresh first page from viewbooks.
        state->searchCleared();
        QVERIFY(server->waitForRequests(3));
        QCOMPARE(server->lastRequest().path, QString("/api/viewbooks"));
        QCOMPARE(server->lastRequest().formValue("modern"), QString("0"));
        QTRY_VERIFY(idle(*state));
        QCOMPARE(state->mode(), QString("browse"));
        QCOMPARE(state->books()->rowCount(), 4);
    }

    void staleRepliesAreDropped()
    {
        // The first page is held so that the chip's request can overtake it.
        auto state = open(held(bookPage(books(1, 10))));
        QVERIFY(server->waitForRequests(1));
        // A chip tapped while the first page loads starts a newer first page.
        server->enqueueReply("POST", "/api/viewbooks", held(bookPage(books(500, 2))));
        state->chipSelected("سنة الوفاة", "Newest");
        QVERIFY(server->waitForRequests(2));
        // releaseHeld takes an index among the held replies; 1 is the chip's reply.
        server->releaseHeld(1); // the newer reply first
        QTRY_COMPARE(state->books()->rowCount(), 2);
        QVERIFY(idle(*state));
        server->releaseHeld(0); // then the older one
        // The older reply must be dropped, neither replacing nor extending the rows.
        QTest::qWait(100);
        QCOMPARE(state->books()->rowCount(), 2);
        // The first row's KeyRole is the id of the newer page's first book.
        QCOMPARE(state->books()->data(state->books()->index(0), BookListModel::KeyRole).toString(),
                 QString("500"));

    }

    void nextPageInFlightIsDroppedBySearch()
    {
        auto state = open(bookPage(books(1, 10)));
        QTRY_VERIFY(server->requestCount() == 1 && idle(*state));
        server->enqueueReply("POST", "/api/viewbooks", held(bookPage(books(11, 10))));
        // A second page is left in flight.
        state->loadMore();
        QVERIFY(server->waitForRequests(2));
        server->enqueueReply("POST", "/api/searchBooksInCategory", bookPage(books(60, 1)));
        // A search starts while that page is still in flight.
        state->searchChanged("q");
        QVERIFY(server->waitForRequests(3));
        QTRY_COMPARE(state->books()->rowCount(), 1);
        QVERIFY(idle(*state));
        // Releasing the old page must add no rows, change no mode and leave the state idle.
        server->releaseAllHeld();
        QTest::qWait(100);
        QCOMPARE(state->books()->rowCount(), 1);
        QCOMPARE(state->mode(), QString("search"));
        QVERIFY(idle(*state));
    }

    void replyAfterTheScreenClosedTouchesNothing()
    {
        // QPointer turns null when the model is destroyed, which shows the rows go away with the
        // state.
        QPointer<BookListModel> rows;
        {
            // The first reply is held so that it arrives only after the state is gone.
            auto state = open(held(bookPage(books(1, 10))));
            rows = state->books();
            QVERIFY(server->waitForRequests(1));
        }
        QVERIFY(rows.isNull());
        server->releaseAllHeld();
        QTest::qWait(100); // the reply arrives and finds nobody
        // No further request follows the orphaned reply.
        QCOMPARE(server->requestCount(), 1);
    }

    void downloadAndOpenArguments()
    {
        // Row 0 is a full book, row 1 has a file URL, and row 2 has an https URL but no id.
        QJsonArray data{book(1), book(2, "file:///etc/passwd"),
                        QJsonObject{{"pdf_url", "https://x.example/a.pdf"}}};
        auto state = open(bookPage(data), 599,
                          {{"id", 7}, {"category", "Fiqh"}, {"title", 5}});
        QTRY_COMPARE(state->books()->rowCount(), 3);
        QCOMPARE(state->title().toString(), QString("5"));

        const QVariantMap args = state->downloadArgs(0, "Category", "Untitled");
        QCOMPARE(args.value("category").toString(), QString("Fiqh"));
        QCOMPARE(args.value("category2").toString(), QString("Category")); // absent in the route
        QCOMPARE(args.value("id").toString(), QString("1"));
        QCOMPARE(args.value("title").toString(), QString("Book 1"));
        QCOMPARE(args.value("author").toString(), QString("Author 1"));
        QCOMPARE(args.value("deathDate").toString(), QString("1420"));
        QCOMPARE(args.value("url").toString(), QString("http://127.0.0.1:1/books/1.pdf"));
        // Exactly these seven keys, no more.
        QCOMPARE(args.size(), 7);

        // Only http(s) URLs are downloaded or opened; a book needs an id to be kept.
        QVERIFY(state->downloadArgs(1, "Category", "Untitled").isEmpty());
        QVERIFY(!state->openArgs(1).contains("url"));
        // openArgs still carries row 1's id, just without a URL.
        QCOMPARE(state->openArgs(1).value("id").toInt(), 2);
        // Row 2 has an https URL but no id, so it cannot be downloaded.
        QVERIFY(state->downloadArgs(2, "Category", "Untitled").isEmpty());
        QCOMPARE(state->openArgs(0).value("url").toString(), QString("http://127.0.0.1:1/books/1.pdf"));

        // "Download all" takes exactly the rows a download control would offer.
        const QVariantList all = state->downloadArgsOfAll("Category", "Untitled");
        // Only row 0 qualifies, and its entry equals the single-row arguments above.
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first().toMap(), args);
    }
};

QTEST_GUILESS_MAIN(BooksViewStateTest)
#include "tst_booksviewstate.moc"
