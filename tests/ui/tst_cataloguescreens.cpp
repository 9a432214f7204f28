// The catalogue screens and the search tab, headless, against a scripted
// catalogue server on 127.0.0.1: taps that open the next screen, the book
// list's page sizes, chips and paging, the search tab's delayed search, a
// download seen from two screens, and the delete confirmation.
#include "catalogue/catalogueendpoint.h"
#include "platform/boxstore.h"
#include "platform/box.h"
#include "cataloguereplies.h"
#include "catalogue/debouncer.h"
#include "library/downloadmanager.h"
#include "manualtimesource.h"
#include "screenharness.h"
#include "ui/appservices.h"
#include "ui/router.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Drives the application's QML screens in one engine that is built once per run, over a box store
// in a temporary folder and an AppServices object whose router, downloads and crud members the
// tests read. Each test gets its own scripted HTTP server in init, and that server's base URL
// becomes the crud endpoint. The router is also reset to home there. The tests open screens
// through ScreenHarness, find items by object name, and tap or key them. They then check the
// requests the server recorded, the router's pushed signal, the records in the boxes and the
// download manager's progress. The order of setup and teardown matters: the boxes must be open
// before AppServices is built over the store, and the engine must be deleted before those objects
// go.
Q_IMPORT_QML_PLUGIN(QalmorPlugin)

using namespace CatalogueReplies;

using namespace ScreenHarness;

// One fixture for the whole run: every member outlives a single test except server, which init and
// cleanup replace.
class ScreensUiTest : public QObject
{
    Q_OBJECT

    QTemporaryDir documents;
    // Recreated for each test, so no scripted replies or recorded requests carry over; one test
    // resets it early to take the catalogue offline.
    std::unique_ptr<TestHttpServer> server;
    // The library in `documents` and the program's objects over it, handed to the engine.
    BoxStore store;
    // A pointer so that construction can wait until initTestCase has opened the boxes it is built
    // over.
    std::unique_ptr<AppServices> services;
    // Parented to the fixture, yet deleted by hand in cleanupTestCase: a QObject's children are
    // deleted only after the derived members are destroyed, which would leave the engine outliving
    // services and store.
    QQmlEngine *engine = nullptr;

    // Search results of one book whose file comes in slowly (20 kB every 40 ms); its URL.
    QString serveSlowBook(int id, int size)
    {
        // The file path is built from the id, so each book gets its own file; the search reply
        // lists only this one book.
        const QString path = QStringLiteral("/files/%1.pdf").arg(id);
        const QString url = server->url(path).toString();
        server->setReply("POST", "/api/searchbooks", bookPage(QJsonArray{book(id, url)}));
        // With 20 000-byte chunks every 40 ms, 4 000 000 bytes take 200 chunks, about 8 s, and 300
        // 000 bytes take 15 chunks, about 0.6 s.
        ScriptedReply pdf = ScriptedReply::generated(size);
        pdf.chunkSize = 20'000;
        pdf.chunkIntervalMs = 40;
        server->setReply("GET", path, pdf);
        // The returned URL is the one the book card carries, and the download manager reports
        // progress under it.
        return url;
    }

    // Defaults to an 800×700 window; tests that depend on width pass their own size.
    Screen open(const QString &file, const QVariantMap &routeArgs, QSize size = {800, 700})
    {
        return ScreenHarness::open(engine, file, routeArgs, size);
    }

    // Defaults to a 600×400 window; the delete test clicks at (5, 395), inside that window's
    // bottom-left corner.
    Screen openQml(const QByteArray &qml, QSize size = {600, 400})
    {
        return ScreenHarness::openQml(engine, qml, size);
    }

    // The router that the screens push to: the engine's singleton. (Qt 6.4
    // builds a singleton with a default constructor itself instead of asking
    // its create(), so it is not router().)
    Router *router() const
    {
        // The lookup by module, version and name only works after importApplicationModule has
        // registered the types; initTestCase checks that it yields the services' router.
        return engine->singletonInstance<Router *>(qmlTypeId("Qalmor", 1, 0, "Router"));
    }

    int countOf(const Screen &screen, const QString &list) const
    {
        QQuickItem *item = screen.findInScreen(list);
        // Returns -1 when the list item is absent, so a hidden list can be told apart from a shown
        // but empty one.
        return item ? item->property("count").toInt() : -1;
    }

    static QVariantMap routeArgsOf(const QList<QVariant> &pushed)
    {
        // The pushed signal carries the page URL first and a map second; the route arguments sit
        // under that map's routeArgs key.
        return pushed.at(1).toMap().value("routeArgs").toMap();
    }

    // Scrolls a list to its very end.
    static void scrollToEnd(QQuickItem *list)
    {
        // Calls ListView's positionViewAtEnd by name; the jump to the end is what makes the book
        // list ask for its next page.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
    }

private slots:
    void initTestCase()
    {
        // The style has to be chosen before any control is created, so it is set first.
        QQuickStyle::setStyle("Material");
        QVERIFY(documents.isValid());
        QString error;
        // Any error text from the store goes into the failure message.
        QVERIFY2(store.initialise(documents.path() + "/boxes", &error), qPrintable(error));
        // Every box the screens and services use is opened before AppServices is built.
        for (const char *name : {"settings", "mybooks", "favorites", "mycategory", "mycategory2"})
            QVERIFY2(store.openBox(name, &error), qPrintable(error));
        // Built with a default endpoint; init points crud at each test's server before any request
        // goes out.
        services = std::make_unique<AppServices>(store, CatalogueEndpoint{});
        // Downloads are saved into the temporary folder, which is removed at the end of the run.
        services->downloads.setDocumentsFolder(documents.path());
        engine = new QQmlEngine(this);
        // The services are handed to the engine before the module is imported, and the check below
        // confirms that the Router singleton is that same object and not a second one.
        services->attachTo(engine);
        importApplicationModule(engine);  // importing the module registers its types
        QCOMPARE(router(), &services->router); // one router for QML and C++
    }

    void cleanupTestCase()
    {
        // The engine goes before the objects it was handed.
        delete engine;
        // Nulled so that any later use fails plainly instead of reaching a freed engine.
        engine = nullptr;
    }

    void init()
    {
        server = std::make_unique<TestHttpServer>();
        // Every catalogue request in this test reaches the new server.
        services->crud.setEndpoint({server->baseUrl()});
        // Clears the screens pushed by earlier tests, so push counts start from nothing.
        router()->resetToHome();
    }

    void cleanup()
    {
        // The search test installs a ManualTimeSource that lives on its stack; it is unset here
        // before it goes out of scope.
        Debouncer::setDefaultTimeSource(nullptr);
        server.reset();
    }

    void categoryTapOpensItsSubcategories()
    {
        // One complete category and one that carries only an id, to see what a card falls back to.
        server->setReply("POST", "/api/categories",
                         bookPage(QJsonArray{QJsonObject{{"id", 5}, {"category", "Fiqh"}, {"cate_count", 2}, {"pdf_count", 9}},
                                         QJsonObject{{"id", 6}}}));
        QSignalSpy pushed(router(), &Router::pushed);
        Screen screen = open("catalogue/CategoryPage.qml", {});
        QVERIFY(screen.root);
        // Waiting for the second card means the whole reply is on screen.
        QTRY_VERIFY(screen.findInScreen("categoryCard_1"));
        QCOMPARE(server->requests("/api/categories").size(), 1);
        // The category page asks for 12 categories per page.
        QCOMPARE(server->lastRequest().formValue("limit"), QString("12"));

        QQuickItem *named = screen.findInScreen("categoryCard_0");
        QCOMPARE(named->property("title").toString(), QString("Fiqh"));
        QCOMPARE(named->property("count").toInt(), 2);
        tap(screen, named);
        QCOMPARE(pushed.count(), 1);
        QVERIFY(pushed.at(0).at(0).toUrl().toString().endsWith("catalogue/Category2Page.qml"));
        // The numeric id 5 from the server is pushed on as the text "5".
        QCOMPARE(routeArgsOf(pushed.at(0)),
                 (QVariantMap{{"id", "5"}, {"category", "Fiqh"}}));

        // A category without a name: the "Category" text, 0 subcategories, an empty title later.
        QQuickItem *unnamed = screen.findInScreen("categoryCard_1");
        QCOMPARE(unnamed->property("count").toInt(), 0);
        QVERIFY(unnamed->property("secondCount").isNull() || !unnamed->property("secondCount").isValid());
        tap(screen, unnamed);
        QCOMPARE(pushed.count(), 2);
        // A card without a name still pushes, with its id as text and an empty category.
        QCOMPARE(routeArgsOf(pushed.at(1)).value("id").toString(), QString("6"));
        QCOMPARE(routeArgsOf(pushed.at(1)).value("category").toString(), QString());
    }

    // Tab from card to card: the card left behind is unshaded in the very next frame and the
    // card reached is shaded in it, so that two cards never look chosen at once.
    void focusShadeMovesWithTheFocusAtOnce()
    {
        // A small list defined in place, with three cards in a known order and the same object
        // names as on the category page.
        QQmlComponent list(engine);
        list.setData("import QtQuick\nimport Qalmor\n"
                     "BookListView {\n"
                     "    model: [\"Fiqh\", \"Hadith\", \"Tafsir\"]\n"
                     "    delegate: CategoryCard { required property int index; required property string modelData\n"
                     "        objectName: \"categoryCard_\" + index; width: ListView.view.width; title: modelData }\n"
                     "}", QUrl());
        Screen screen = ScreenHarness::show(engine, list, {}, {800, 400}, true);
        QTRY_VERIFY(screen.findInScreen("categoryCard_2"));
        QQuickItem *left = screen.findInScreen("categoryCard_0");
        QQuickItem *reached = screen.findInScreen("categoryCard_1");
        QQuickItem *untouched = screen.findInScreen("categoryCard_2");
        // A blank spot of each card's surface, above its title.
        auto spotOf = [](QQuickItem *card) {
            // 0.6 of the card width and 6 px down lands on bare surface above the title, so the
            // pixel shows only the shade.
            return card->mapToScene(QPointF(card->width() * 0.6, 6)).toPoint();
        };
        left->forceActiveFocus(Qt::TabFocusReason);
        // Lets the first shade settle before sampling; after the Tab below there is no wait,
        // because the check is about the very next frame.
        QTest::qWait(300);
        // The card that never had focus gives the unshaded colour.
        const QColor plain = screen.pixel(spotOf(untouched));
        QVERIFY(screen.pixel(spotOf(left)) != plain);

        QTest::keyClick(screen.window.get(), Qt::Key_Tab);
        QVERIFY(reached->hasActiveFocus());
        // A single frame grabbed right after the key: a shade that faded out over several frames
        // would still show on the old card here.
        const QImage frame = screen.window->grabWindow();
        QCOMPARE(frame.pixelColor(spotOf(left)), plain);
        QVERIFY(frame.pixelColor(spotOf(reached)) != plain);
    }

    void subcategoryTapOpensItsBooks()
    {
        server->setReply("POST", "/api/categories2",
                         bookPage(QJsonArray{QJsonObject{{"cate2_id", 11}, {"cate2_name", "Hanafi"}, {"files_count", 4}}}));
        QSignalSpy pushed(router(), &Router::pushed);
        Screen screen = open("catalogue/Category2Page.qml", {{"id", "5"}, {"category", "Fiqh"}});
        QVERIFY(screen.root);
        QTRY_VERIFY(screen.findInScreen("subcategoryCard_0"));
        QCOMPARE(server->lastRequest().path, QString("/api/categories2"));
        // The parent category id from the route reaches the server as the cate field.
        QCOMPARE(server->lastRequest().formValue("cate"), QString("5"));

        tap(screen, screen.findInScreen("subcategoryCard_0"));
        QCOMPARE(pushed.count(), 1);
        QVERIFY(pushed.at(0).at(0).toUrl().toString().endsWith("catalogue/BooksView.qml"));
        const QVariantMap args = routeArgsOf(pushed.at(0));
        QCOMPARE(args.value("title").toString(), QString("Hanafi"));
        QCOMPARE(args.value("category2").toString(), QString("Hanafi"));
        QCOMPARE(args.value("category").toString(), QString("Fiqh"));
        QCOMPARE(args.value("count").toInt(), 4);
        QCOMPARE(args.value("id").toLongLong(), 11);
        // This id stays a number, while the category page's id was text; BooksView sends it on as
        // category_id.
        QVERIFY(args.value("id").typeId() != QMetaType::QString); // an integer, not text
    }

    void bookListPageSizeFollowsWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("limit");
        // 599 sits just below the 600 boundary and 600 sits on it; 1200 is a further boundary.
        // Each row gives the limit it expects.
        QTest::newRow("599") << 599 << "10";
        QTest::newRow("600") << 600 << "15";
        QTest::newRow("1200") << 1200 << "20";
    }

    void bookListPageSizeFollowsWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, limit);
        server->setReply("POST", "/api/viewbooks", bookPage(books(1, 2)));
        // The route passes the id 7, which must arrive as category_id "7".
        Screen screen = open("catalogue/BooksView.qml", {{"id", 7}, {"title", "Hanafi"}}, {width, 600});
        QVERIFY(screen.root);
        QVERIFY(server->waitForRequests(1));
        QCOMPARE(server->lastRequest().formValue("limit"), limit);
        QCOMPARE(server->lastRequest().formValue("category_id"), QString("7"));
        // Resizing later keeps the page size.
        screen.window->resize(width < 1200 ? 1300 : 500, 600);
        // A fresh reply, so the refresh is recorded as a second request whose limit must still
        // match the first.
        server->setReply("POST", "/api/viewbooks", bookPage(books(1, 1)));
        // Calls refresh on the screen's booksState object, without any gesture.
        QMetaObject::invokeMethod(screen.root->property("booksState").value<QObject *>(), "refresh");
        QVERIFY(server->waitForRequests(2));
        QCOMPARE(server->lastRequest().formValue("limit"), limit);
    }

    void chipsSendTheirSortFields_data()
    {
        QTest::addColumn<int>("chip");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("modern");
        QTest::addColumn<bool>("cursorOnNextPage");
        // cursorOnNextPage says whether the server's nextCursorValue is sent back with the next
        // page; with the contemporary chip only lastID goes.
        QTest::newRow("year of death") << 0 << "death_date" << "0" << true;
        QTest::newRow("contemporary") << 1 << "id" << "1" << false;
        QTest::newRow("newest") << 2 << "created_at" << "0" << true;
    }

    void chipsSendTheirSortFields()
    {
        QFETCH(int, chip);
        QFETCH(QString, filter);
        QFETCH(QString, modern);
        QFETCH(bool, cursorOnNextPage);
        server->setReply("POST", "/api/viewbooks",
                         bookPage(books(1, 10), {{"nextLastID", 10}, {"nextCursorValue", "1390"}}));
        Screen screen = open("catalogue/BooksView.qml", {{"id", 7}}, {599, 500});
        QVERIFY(server->waitForRequests(1));
        QQuickItem *bar = screen.findInScreen("booksSearchBar");
        // Chip labels come from the bar's chips list, and each button is named chip_ followed by
        // its label.
        const QString label = bar->property("chips").toStringList().at(chip);
        QQuickItem *chipButton = screen.findInScreen("chip_" + label);
        QVERIFY(chipButton);
        QTRY_COMPARE(countOf(screen, "bookList"), 10);

        tap(screen, chipButton);
        QVERIFY(server->waitForRequests(2));
        RecordedRequest first = server->lastRequest();
        QCOMPARE(first.formValue("filter"), filter);
        QCOMPARE(first.formValue("modern"), modern);
        // Picking a chip starts over from the first page: lastID 0 and no cursor field at all.
        QCOMPARE(first.formValue("lastID"), QString("0"));
        QVERIFY(!fieldNames(first).contains("cursor_value"));
        QVERIFY(chipButton->property("selected").toBool());

        QTRY_COMPARE(countOf(screen, "bookList"), 10);
        QQuickItem *list = screen.findInScreen("bookList");
        scrollToEnd(list);
        QVERIFY(server->waitForRequests(3));
        const RecordedRequest next = server->lastRequest();
        QCOMPARE(next.formValue("filter"), filter);
        QCOMPARE(next.formValue("modern"), modern);
        // The next page keeps the chosen sort and carries the lastID of 10 from the reply.
        QCOMPARE(next.formValue("lastID"), QString("10"));
        QCOMPARE(next.formValue("cursor_value"), cursorOnNextPage ? QString("1390") : QString());

        // Tapping the selected chip again goes back to the plain order.
        const int before = server->requestCount();
        tap(screen, chipButton);
        QVERIFY(server->waitForRequests(before + 1));
        QCOMPARE(server->lastRequest().formValue("filter"), QString("id"));
        QCOMPARE(server->lastRequest().formValue("modern"), QString("0"));
        QVERIFY(!chipButton->property("selected").toBool());
    }

    void scrollingNearTheEndAsksForTheNextPageOnce()
    {
        // Queued replies answer in order: the first page at once, and the second held until
        // releaseAllHeld, so that request stays in flight.
        server->enqueueReply("POST", "/api/viewbooks", bookPage(books(1, 10), {{"nextLastID", 10}}));
        server->enqueueReply("POST", "/api/viewbooks", held(bookPage(books(11, 10), {{"nextLastID", 20}})));
        Screen screen = open("catalogue/BooksView.qml", {{"id", 7}}, {599, 500});
        QTRY_COMPARE(countOf(screen, "bookList"), 10);
        QQuickItem *list = screen.findInScreen("bookList");
        // Gives the list time to send a request, if it were going to.
        QTest::qWait(100);
        QCOMPARE(server->requestCount(), 1); // the top of the list asks for nothing

        scrollToEnd(list);
        QVERIFY(server->waitForRequests(2));
        QCOMPARE(server->lastRequest().formValue("lastID"), QString("10"));
        // More scrolling while the page is on its way sends nothing more.
        list->setProperty("contentY", list->property("contentY").toReal() - 30);
        scrollToEnd(list);
        QTest::qWait(100);
        QCOMPARE(server->requestCount(), 2);
        // The progress row stays on screen while the page is pending.
        QVERIFY(screen.findInScreen("progressRow"));

        server->releaseAllHeld();
        // Once released, the ten held books follow the first ten, making 20.
        QTRY_COMPARE(list->property("count").toInt(), 20);
    }

    void pullingTheBookListPastItsTopReloadsIt()
    {
        server->setReply("POST", "/api/viewbooks", bookPage(books(1, 3)));
        Screen screen = open("catalogue/BooksView.qml", {{"id", 7}}, {700, 600});
        QTRY_COMPARE(countOf(screen, "bookList"), 3);
        QVERIFY(server->waitForRequests(1));
        QQuickItem *list = screen.findInScreen("bookList");
        // Starts 40 px below the list's top, at its horizontal centre.
        QPoint at = list->mapToScene(QPointF(list->width() / 2, 40)).toPoint();
        QQuickWindow *window = screen.window.get();
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        // Twenty moves of 12 px, 16 ms apart, drag 240 px down from the top of the list.
        for (int i = 0; i < 20; ++i) {
            at.ry() += 12;
            QTest::mouseMove(window, at, 16);
        }
        QVERIFY(screen.findInScreen("pullIndicator")); // the ring follows the pull
        QTest::mouseRelease(window, Qt::LeftButton, {}, at, 16);
        QVERIFY(server->waitForRequests(2));
        // A pull reloads from the start, with lastID 0.
        QCOMPARE(server->lastRequest().formValue("lastID"), QString("0"));
        // The refreshing flag has to clear again once the reply has landed.
        QTRY_VERIFY(!screen.root->property("booksState").value<QObject *>()->property("refreshing").toBool());
    }

    void searchTabSearchesOnce350msAfterTheLastKey()
    {
        // Time for the Debouncer now moves only when advance() is called, so the delay is measured
        // exactly and not by wall time.
        ManualTimeSource clock;
        Debouncer::setDefaultTimeSource(&clock);
        server->setReply("POST", "/api/searchbooks", bookPage(books(1, 3)));
        Screen screen = open("search/SearchBook.qml", {});
        QQuickItem *field = screen.findInScreen("searchField");
        QVERIFY(field);
        tap(screen, field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(screen.window.get(), Qt::Key_A);
        // A goes at 0 ms and B at 200 ms; B restarts the delay, so the search is due at 550 ms. At
        // 549 ms nothing has gone, and 1 ms more sends it.
        clock.advance(200);
        QTest::keyClick(screen.window.get(), Qt::Key_B);
        clock.advance(349);
        // Real waits let the event loop deliver whatever is due; they do not move the manual
        // clock.
        QTest::qWait(50);
        QCOMPARE(server->requestCount(), 0);
        clock.advance(1);
        QVERIFY(server->waitForRequests(1));
        // Both keys end up in one query, asked for from lastID 0 with a limit of 20.
        QCOMPARE(server->lastRequest().formValue("search"), QString("ab"));
        QCOMPARE(server->lastRequest().formValue("lastID"), QString("0"));
        QCOMPARE(server->lastRequest().formValue("limit"), QString("20"));
        // A further second sends nothing more: one pause, one search.
        clock.advance(1000);
        QTest::qWait(50);
        QCOMPARE(server->requestCount(), 1);
        QTRY_COMPARE(countOf(screen, "resultList"), 3);

        // The clear button empties the results at once and drops a search typed just before.
        QTest::keyClick(screen.window.get(), Qt::Key_C);
        // After C and 100 ms, the search for "abc" is still pending when clear is tapped.
        clock.advance(100);
        QQuickItem *clear = screen.findInScreen("clearButton");
        QVERIFY(clear && clear->isVisible());
        tap(screen, clear);
        // Had the pending search survived the clear, it would have been sent within this second.
        clock.advance(1000);
        QTest::qWait(50);
        QCOMPARE(server->requestCount(), 1);
        // The count is -1 while the list is hidden and 0 while it is shown empty; either one
        // passes.
        QVERIFY(countOf(screen, "resultList") <= 0); // the list is hidden while empty
    }

    void onlyHttpBookUrlsAreOpenedOrDownloaded()
    {
        // One file: URL and one http URL; the http one is never fetched here, since only the
        // scheme is under test.
        server->setReply("POST", "/api/searchbooks",
                         bookPage(QJsonArray{book(1, "file:///etc/passwd"), book(2, "http://127.0.0.1:1/2.pdf")}));
        QSignalSpy pushed(router(), &Router::pushed);
        Screen search = open("search/SearchBook.qml", {});
        // Calls the provider's startLoad directly, skipping the search field and its delay.
        QMetaObject::invokeMethod(search.root->property("provider").value<QObject *>(), "startLoad",
                                  Q_ARG(QString, "x"), Q_ARG(bool, true));
        QTRY_COMPARE(countOf(search, "resultList"), 2);
        QQuickItem *list = search.findInScreen("resultList");
        auto cardAt = [&](int row) {
            QQuickItem *found = nullptr;
            // itemAtIndex gives null for rows that are not created yet, hence the retry below.
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, row));
            return found;
        };
        QTRY_VERIFY(cardAt(0) && cardAt(1));

        // A file: URL is no PDF link: a message, no reader, no download.
        tap(search, findVisible(cardAt(0), "bookCardButton"));
        QTRY_VERIFY(search.find("snackText"));
        QCOMPARE(search.find("snackText")->property("text").toString(), QString("لا يوجد رابط PDF صالح"));
        QCOMPARE(pushed.count(), 0);
        QQuickItem *download = findVisible(cardAt(0), "downloadButton");
        // The download button of the file: card is disabled; tapping it anyway must add no
        // progress entry.
        QVERIFY(download && !download->isEnabled());
        tap(search, download);
        QVERIFY(services->downloads.progress().isEmpty());

        tap(search, findVisible(cardAt(1), "bookCardButton"));
        QCOMPARE(pushed.count(), 1);
        QCOMPARE(routeArgsOf(pushed.at(0)).value("url").toString(), QString("http://127.0.0.1:1/2.pdf"));
        // The http card opens a reader with its URL and its id as text.
        QCOMPARE(routeArgsOf(pushed.at(0)).value("id").toString(), QString("2"));
    }

    // A book already saved opens its copy on disk in the local reader, from the book list and
    // from the search tab, with the server gone; once its file is gone the online reader
    // fetches it again.
    void savedBookOpensItsCopyWithoutTheServer()
    {
        const QString url = server->url("/files/5.pdf").toString();
        server->setReply("POST", "/api/viewbooks", bookPage(QJsonArray{book(5, url)}));
        server->setReply("POST", "/api/searchbooks", bookPage(QJsonArray{book(5, url)}));
        // A bare PDF header is enough, since only the routing is checked.
        QFile file(documents.filePath("saved five.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        file.close();
        Box *mybooks = store.box("mybooks");
        // A mybooks record keyed by the book id with a path on disk marks the book as saved for
        // both screens.
        QVERIFY(mybooks->put(QStringLiteral("5"),
                             QVariantMap{{"title", "Five"}, {"url", url}, {"category", "Fiqh"},
                                         {"category2", "Hanafi"}, {"path", file.fileName()},
                                         {"savedAt", "2024-01-01T00:00:00.000"}}));

        Screen bookList = open("catalogue/BooksView.qml", {{"id", 7}, {"category", "Fiqh"}, {"category2", "Hanafi"}});
        Screen search = open("search/SearchBook.qml", {});
        QMetaObject::invokeMethod(search.root->property("provider").value<QObject *>(), "startLoad",
                                  Q_ARG(QString, "Five"), Q_ARG(bool, true));
        // Both screens must show their cards before the server goes, because no catalogue reply
        // can arrive after that.
        QTRY_VERIFY(bookList.findInScreen("bookCardButton"));
        QTRY_VERIFY(search.findInScreen("bookCardButton"));
        server.reset(); // the catalogue server is down from here on

        QSignalSpy pushed(router(), &Router::pushed);
        tap(bookList, bookList.findInScreen("bookCardButton"));
        tap(search, search.findInScreen("bookCardButton"));
        QCOMPARE(pushed.count(), 2);
        for (const QList<QVariant> &push : pushed) {
            QVERIFY2(push.at(0).toUrl().toString().endsWith("reader/PdfViewerLocal.qml"), qPrintable(push.at(0).toString()));
            QCOMPARE(routeArgsOf(push).value("path").toString(), file.fileName());
            QCOMPARE(routeArgsOf(push).value("url").toString(), url);
            QCOMPARE(routeArgsOf(push).value("title").toString(), QStringLiteral("Five"));
        }

        // With the file gone but the record kept, the card falls back to the online reader.
        QVERIFY(file.remove());
        router()->resetToHome();
        tap(bookList, bookList.findInScreen("bookCardButton"));
        QCOMPARE(pushed.count(), 3);
        QVERIFY(pushed.at(2).at(0).toUrl().toString().endsWith("reader/PdfViewerFromUrl.qml"));
        QCOMPARE(routeArgsOf(pushed.at(2)).value("url").toString(), url);
        QVERIFY(mybooks->containsKey(QStringLiteral("5"))); // the record is kept
        // The record is removed so that later tests start with no book 5 in mybooks.
        QVERIFY(mybooks->remove(QStringLiteral("5")));
    }

    // "Download all" and the retry buttons of a failed list and of a failed later page: reached
    // by Tab each shows the accent ring, as every other control does (their own focus tint is
    // too faint to find).
    void buttonsShowKeyboardFocus_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("button");
        QTest::newRow("download all") << QByteArray("DownloadAllBar { }") << "downloadAllButton";
        // A failed list that shows its retry, and a page row that is both loading and failed.
        QTest::newRow("retry a list")
            << QByteArray("HandlingDataView { width: 600; height: 400; showRetry: true; "
                          "statusRequest: StatusRequest.Serverfailure }")
            << "retryButton";
        QTest::newRow("retry a page") << QByteArray("PageStatusRow { width: 600; loading: true; failed: true }")
                                      << "pageRetryButton";
    }
    void buttonsShowKeyboardFocus()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, button);
        // This local engine shadows the member, so the harness calls below build in a separate,
        // freshly imported engine.
        QQmlEngine engine;
        ScreenHarness::importApplicationModule(&engine);
        Screen screen = ScreenHarness::openQml(&engine, "import QtQuick\nimport Qalmor\n" + qml);
        QVERIFY(screen.root);
        QTRY_VERIFY(screen.findInScreen(button));
        QQuickItem *control = screen.findInScreen(button);
        // No ring is shown before the focus arrives, so a ring found afterwards comes from the Tab
        // focus.
        QVERIFY(!ScreenHarness::findVisible(control, "focusRing"));
        control->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem *ring = ScreenHarness::findVisible(control, "focusRing");
        QVERIFY(ring);
        // The ring's border must have exactly this colour; the delete test expects its red
        // button's ring to differ from it.
        QCOMPARE(ring->property("border").value<QObject *>()->property("color").value<QColor>(), QColor(0x0A, 0x85, 0x10));
    }

    // Try again pressed by key and failing again: the new Try again button has the focus, shown,
    // whether the answer comes at once or after the old box has faded out.
    void retryByKeyKeepsTheFocusOnRetry_data()
    {
        QTest::addColumn<int>("answerAfterMs");
        QTest::newRow("at once") << 0;
        // 500 ms lets the old box finish fading before the failure comes back.
        QTest::newRow("after the fade") << 500;
    }
    void retryByKeyKeepsTheFocusOnRetry()
    {
        QFETCH(int, answerAfterMs);
        QQmlComponent view(engine);
        view.setData("import QtQuick\nimport Qalmor\n"
                     "HandlingDataView { showRetry: true; statusRequest: StatusRequest.Serverfailure\n"
                     "    onRetry: statusRequest = StatusRequest.Loading }", QUrl());
        Screen screen = ScreenHarness::show(engine, view, {}, {600, 400}, true);
        QVERIFY(screen.root);
        // The failure value is read back from the view and not assumed.
        const int failure = screen.root->property("statusRequest").toInt();
        QTRY_VERIFY(screen.find("retryButton"));
        screen.find("retryButton")->forceActiveFocus(Qt::TabFocusReason);
        // Space activates the focused button, as it would from the keyboard.
        QTest::keyClick(screen.window.get(), Qt::Key_Space);
        QTRY_VERIFY(screen.root->property("statusRequest").toInt() != failure);
        QTest::qWait(answerAfterMs);
        // Failing again brings back the failure box with its retry button.
        screen.root->setProperty("statusRequest", failure);
        // The focus must sit on a retry button and be shown as keyboard focus, not only held.
        QTRY_VERIFY(screen.window->activeFocusItem()
                    && screen.window->activeFocusItem()->objectName() == QLatin1String("retryButton")
                    && screen.window->activeFocusItem()->property("visualFocus").toBool());
        QQuickItem *focused = screen.window->activeFocusItem();
        QVERIFY(focused->isVisible());
        QVERIFY(findVisible(focused, "focusRing"));
    }

    void downloadOnTheBookListShowsOnTheSearchTab()
    {
        // At 20 000 bytes every 40 ms, 4 000 000 bytes take about 8 s, so the download is still
        // running while progress is sampled and then cancelled.
        const QString url = serveSlowBook(1, 4'000'000);
        server->setReply("POST", "/api/viewbooks", bookPage(QJsonArray{book(1, url)}));

        Screen bookList = open("catalogue/BooksView.qml", {{"id", 7}, {"category", "Fiqh"}, {"category2", "Hanafi"}});
        Screen search = open("search/SearchBook.qml", {});
        QMetaObject::invokeMethod(search.root->property("provider").value<QObject *>(), "startLoad",
                                  Q_ARG(QString, "Book"), Q_ARG(bool, true));
        QTRY_VERIFY(bookList.findInScreen("downloadButton"));
        QTRY_VERIFY(search.findInScreen("downloadButton"));

        // Started on the book list; the search card sees it too because progress is read from the
        // one manager under the book's URL.
        tap(bookList, bookList.findInScreen("downloadButton"));
        QTRY_VERIFY(search.findInScreen("downloadProgress"));
        QVERIFY(bookList.findInScreen("downloadProgress"));
        // Both cards read the one manager: once bytes arrive, the same percentage on both.
        QTRY_VERIFY(search.findInScreen("percentLabel")->property("text").toString() != "0%");
        const QString shown = search.findInScreen("percentLabel")->property("text").toString();
        // One or two digits with no leading zero, from 1% to 99%: started but not finished.
        QVERIFY2(QRegularExpression("^[1-9][0-9]?%$").match(shown).hasMatch(), qPrintable(shown));
        const double fraction = services->downloads.progress().value(url).toDouble();
        QVERIFY(fraction > 0 && fraction < 1);

        // Cancelling from the search tab stops it everywhere; nothing is saved.
        tap(search, search.findInScreen("cancelDownloadButton"));
        QTRY_VERIFY(bookList.findInScreen("downloadButton"));
        QTRY_VERIFY(search.findInScreen("downloadButton"));
        QVERIFY(!services->downloads.isDownloading(url));
        // A cancelled download leaves no mybooks record under the book's id.
        QVERIFY(!store.box("mybooks")->containsKey(QStringLiteral("1")));
    }

    // Starting a download keeps the star and the card's texts where they were, and a double
    // click on the download button starts it without cancelling it: the cancel cross is not
    // where the download button was.
    void downloadControlKeepsTheCardStillAndSurvivesADoubleClick()
    {
        const QString url = serveSlowBook(1, 4'000'000);

        Screen search = open("search/SearchBook.qml", {});
        QMetaObject::invokeMethod(search.root->property("provider").value<QObject *>(), "startLoad",
                                  Q_ARG(QString, "Book"), Q_ARG(bool, true));
        QTRY_VERIFY(search.find("downloadButton"));
        QQuickItem *star = search.find("favoriteButton");
        QQuickItem *trailing = search.find("trailingButton");
        QVERIFY(star && trailing);
        // The star's place and the trailing slot's width are taken before the download starts and
        // compared afterwards.
        const QPointF starAt = star->mapToScene(QPointF(0, 0));
        const qreal slotWidth = trailing->width();
        QQuickItem *download = search.find("downloadButton");
        const QPoint pressed = centreOf(download);

        QSignalSpy pushed(router(), &Router::pushed);
        // The first click starts the download. The second lands where the download button was and
        // must hit neither the cancel cross nor the card.
        QTest::mouseDClick(search.window.get(), Qt::LeftButton, {}, pressed);
        QTRY_VERIFY(search.find("downloadProgress"));
        QTest::qWait(100);
        QVERIFY(services->downloads.isDownloading(url));
        QCOMPARE(pushed.count(), 0); // nor does the second click open the book
        QCOMPARE(star->mapToScene(QPointF(0, 0)), starAt);
        QCOMPARE(trailing->width(), slotWidth);
        QQuickItem *cancel = search.find("cancelDownloadButton");
        QVERIFY(cancel);
        // The cancel cross does not cover the pressed point, so the second click could not cancel.
        QVERIFY(!cancel->contains(cancel->mapFromScene(pressed)));

        tap(search, cancel);
        QTRY_VERIFY(search.find("downloadButton"));
        QVERIFY(!services->downloads.isDownloading(url));
        QCOMPARE(star->mapToScene(QPointF(0, 0)), starAt);
    }

    // A download started by key keeps the keyboard focus in sight: on the pause button while the
    // book comes in, then on the card once only the done mark is left.
    void downloadByKeyKeepsTheFocusOnTheCard()
    {
        // 300 000 bytes arrive in 15 chunks, about 0.6 s, well inside the 10 s wait for the saved
        // mark.
        const QString url = serveSlowBook(2, 300'000);

        Screen search = ScreenHarness::open(engine, "search/SearchBook.qml", {}, {800, 700}, true);
        QMetaObject::invokeMethod(search.root->property("provider").value<QObject *>(), "startLoad",
                                  Q_ARG(QString, "Book"), Q_ARG(bool, true));
        QTRY_VERIFY(search.find("downloadButton"));
        search.find("downloadButton")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(search.window.get(), Qt::Key_Space);

        QTRY_VERIFY(search.find("downloadProgress"));
        QQuickItem *focused = search.window->activeFocusItem();
        QVERIFY(focused);
        // While the book comes in, the focus has moved from the download button to the pause
        // button.
        QCOMPARE(focused->objectName(), QStringLiteral("pauseDownloadButton"));
        QVERIFY(focused->property("visualFocus").toBool());

        QTRY_VERIFY_WITH_TIMEOUT(search.find("savedMark"), 10000);
        focused = search.window->activeFocusItem();
        QVERIFY(focused);
        // Once only the saved mark is left, the focus falls back to the card's main button.
        QCOMPARE(focused->objectName(), QStringLiteral("bookCardButton"));
        QVERIFY(focused->property("visualFocus").toBool());
        QVERIFY(findVisible(focused, "focusRing"));

        Box *mybooks = store.box("mybooks");
        // The stored path is read before the record is removed, so the file can be deleted too; an
        // empty path skips that step.
        const QString file = mybooks->get(QStringLiteral("2")).toMap().value("path").toString();
        QVERIFY(mybooks->remove(QStringLiteral("2")));
        if (!file.isEmpty())
            QFile::remove(file);
    }

    void deleteConfirmationDeletesOnlyOnDelete()
    {
        Box *mybooks = store.box("mybooks");
        QFile file(documents.filePath("kept.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        file.close();
        // Record 42 points at a real file, so deletion can be checked both in the box and on disk.
        QVERIFY(mybooks->put(QStringLiteral("42"),
                             QVariantMap{{"title", "Kept"}, {"url", "http://127.0.0.1:1/k.pdf"},
                                         {"category", "Fiqh"}, {"category2", "Hanafi"},
                                         {"path", file.fileName()}, {"author", ""},
                                         {"deathDate", ""}, {"savedAt", "2024-01-01T00:00:00.000"}}));
        // The card's action deletes record 42 through LibraryRecords; directAction is false, so
        // tapping the trailing button opens a confirmation first.
        Screen screen = openQml(R"(
            import QtQuick
            import Qalmor
            Item {
                BookCard {
                    objectName: "card"
                    width: 420
                    title: "Kept"
                    subtitle: "PDF"
                    directAction: false
                    showFavorite: true
                    actionIcon: "deleteOutline"
                    actionName: "delete"
                    onAction: LibraryRecords.deleteBook("42")
                }
            })");
        QQuickItem *card = screen.findInScreen("card");
        QVERIFY(card);
        // A QPointer turns null if the dialog is destroyed when it closes, and closed() counts
        // that as closed.
        QPointer<QObject> dialog;
        auto openDialog = [&] {
            tap(screen, screen.findInScreen("trailingButton"));
            // The dialog is read from the card's confirmDialog property once it exists.
            QTRY_VERIFY(card->property("confirmDialog").value<QObject *>());
            dialog = card->property("confirmDialog").value<QObject *>();
            QTRY_VERIFY(dialog->property("opened").toBool());
        };
        auto closed = [&] { return dialog.isNull() || !dialog->property("visible").toBool(); };

        openDialog();
        // It names the book it is about.
        QVERIFY(screen.find("deleteBookTitle"));
        QCOMPARE(screen.find("deleteBookTitle")->property("text").toString(), QStringLiteral("Kept"));
        // The red button shows keyboard focus with a ring of its own colour.
        screen.find("deleteButton")->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem *ring = ScreenHarness::findVisible(screen.find("deleteButton"), "focusRing");
        QVERIFY(ring);
        // This ring's colour must differ from the value the other focus rings use.
        QVERIFY(ring->property("border").value<QObject *>()->property("color").value<QColor>() != QColor(0x0A, 0x85, 0x10));
        tap(screen, screen.find("cancelButton"));
        QTRY_VERIFY(closed());
        QVERIFY(mybooks->containsKey(QStringLiteral("42")));

        openDialog();
        // (5, 395) is the bottom-left corner of the 600×400 window, away from the dialog.
        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, QPoint(5, 395)); // outside it
        QTRY_VERIFY(closed());
        QVERIFY(mybooks->containsKey(QStringLiteral("42")));

        openDialog();
        QTest::keyClick(screen.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(closed());
        QVERIFY(mybooks->containsKey(QStringLiteral("42")));

        openDialog();
        tap(screen, screen.find("deleteButton"));
        // Only the delete button removes the record, and with it the file.
        QTRY_VERIFY(!mybooks->containsKey(QStringLiteral("42")));
        QVERIFY(!QFile::exists(file.fileName()));
    }
};

QTEST_MAIN(ScreensUiTest)
#include "tst_cataloguescreens.moc"
