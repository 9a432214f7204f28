// The online screens, headless against a scripted catalogue server on 127.0.0.1, in the failures a
// user recovers from: a later page that fails and its retry row, the Retry button of the offline
// and server-error views, F5 / Control+R, the search tab's field and results after leaving it;
// and an idle screen that draws no frames.
#include "catalogue/catalogueendpoint.h"
#include "catalogue/categoryprovider.h"
#include "catalogue/crud.h"
#include "catalogue/debouncer.h"
#include "catalogue/searchprovider.h"
#include "cataloguereplies.h"
#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "manualtimesource.h"
#include "platform/boxstore.h"
#include "screenharness.h"
#include "ui/router.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(QalmorPlugin)

using namespace CatalogueReplies;

namespace {

// Found among the screen's own items (list delegates and footers included).
struct Screen : ScreenHarness::Screen {
    QQuickItem *find(const QString &name) const { return findInScreen(name); }
};

void tap(const Screen &screen, const QQuickItem *item)
{
    ScreenHarness::tap(screen, item);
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

// One online list screen as the tests drive it: its file, route, request path, list and the
// replies of a full first page, of a second page, and the lastID the second page is asked with.
struct ListCase {
    QString file;
    QVariantMap routeArgs;
    QString path;
    QString list;
    ScriptedReply firstPage;
    ScriptedReply secondPage;
    QString secondLastId;
    int firstCount;
    int secondCount;
};

} // namespace

Q_DECLARE_METATYPE(ListCase)

class CatalogueRecoveryTest : public QObject
{
    Q_OBJECT

    QTemporaryDir documents;
    std::unique_ptr<TestHttpServer> server;
    // The library in `documents` and the program's objects over it, handed to the engine.
    BoxStore store;
    std::unique_ptr<AppServices> services;
    QQmlEngine *engine = nullptr;

    Screen open(const QString &file, const QVariantMap &routeArgs, QSize size = {700, 600})
    {
        return {ScreenHarness::open(engine, file, routeArgs, size, /*activate=*/true)};
    }

    // Opens a list screen. The category list keeps a fresh first page for minutes, across
    // screens: it is loaded here first, from the reply queued for it.
    Screen openList(const QString &file, const QVariantMap &routeArgs)
    {
        if (file == QLatin1String("catalogue/CategoryPage.qml"))
            QCoro::waitFor(services->categories.loadInitialAsync(true));
        return open(file, routeArgs);
    }

    static int countOf(const Screen &screen, const QString &list)
    {
        QQuickItem *item = screen.find(list);
        return item ? item->property("count").toInt() : -1;
    }

    // Scrolls a list to its end by moving it, as a user does (a list already at its end is moved
    // up first, so that reaching the end is a scroll again).
    static void scrollToEnd(QQuickItem *list)
    {
        list->setProperty("contentY", list->property("contentY").toReal() - 40);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
    }

    // Frames drawn during `ms` of doing nothing.
    static int framesDuring(QQuickWindow *window, int ms)
    {
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        QTest::qWait(ms);
        return int(frames.count());
    }

    // Waits until a quarter second passes without a frame (a finished transition, a fade).
    static bool settle(QQuickWindow *window)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            if (framesDuring(window, 250) == 0)
                return true;
        }
        return false;
    }

    // Starts the search tab's query as its field would.
    static void search(const Screen &screen, const QString &query)
    {
        QMetaObject::invokeMethod(screen.root->property("provider").value<QObject *>(), "startLoad",
                                  Q_ARG(QString, query), Q_ARG(bool, true));
    }

    static QList<ListCase> listCases()
    {
        return {
            {"catalogue/CategoryPage.qml", {}, "/api/categories", "categoryList",
             categoryPage(range(1, 12)), categoryPage(range(13, 15)), "12", 12, 15},
            {"catalogue/Category2Page.qml", {{"id", "5"}, {"category", "Fiqh"}}, "/api/categories2",
             "subcategoryList", categoryPage(range(1, 12), "cate2_id", "cate2_name", "s"),
             categoryPage(range(13, 14), "cate2_id", "cate2_name", "s"), "12", 12, 14},
            {"catalogue/BooksView.qml", {{"id", 7}}, "/api/viewbooks", "bookList",
             bookPage(books(1, 15), {{"nextLastID", 15}}), bookPage(books(16, 3)), "15", 15, 18},
            {"search/SearchBook.qml", {}, "/api/searchbooks", "resultList", bookPage(books(1, 20)),
             bookPage(books(21, 4)), "20", 20, 24},
        };
    }

private slots:
    void initTestCase()
    {
        // The renderer the tests run under everywhere; frames are counted on it.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle("Material");
        QVERIFY(documents.isValid());
        QString error;
        QVERIFY2(store.initialise(documents.path() + "/boxes", &error), qPrintable(error));
        for (const char *name : {"settings", "mybooks", "favorites", "mycategory", "mycategory2"})
            QVERIFY2(store.openBox(name, &error), qPrintable(error));
        services = std::make_unique<AppServices>(store, CatalogueEndpoint{});
        services->downloads.setDocumentsFolder(documents.path());
        engine = new QQmlEngine(this);
        services->attachTo(engine);
        ScreenHarness::importApplicationModule(engine);
    }

    void cleanupTestCase()
    {
        // The engine goes before the objects it was handed.
        delete engine;
        engine = nullptr;
    }

    void init()
    {
        server = std::make_unique<TestHttpServer>();
        services->crud.setEndpoint({server->baseUrl()});
        services->router.resetToHome();
        // The search results outlive the tab: each test starts from an empty search.
        QCoro::waitFor(services->search.load(QString(), true));
    }

    void cleanup()
    {
        services->crud.setHostResolver({});
        services->crud.setEndpoint({server->baseUrl()});
        Debouncer::setDefaultTimeSource(nullptr);
        server.reset();
    }

    // Server gone while scrolling: the list keeps its rows and says in its last row that the page
    // could not be loaded; Retry sends the same page again, and reaching the end again does too.
    void failedLaterPageShowsRetryRowAndRetries_data()
    {
        QTest::addColumn<ListCase>("list");
        for (const ListCase &row : listCases())
            QTest::newRow(qPrintable(row.list)) << row;
    }

    void failedLaterPageShowsRetryRowAndRetries()
    {
        QFETCH(ListCase, list);
        server->enqueueReply("POST", list.path, list.firstPage);
        server->enqueueReply("POST", list.path, held(ScriptedReply::withStatus(503)));
        server->enqueueReply("POST", list.path, list.secondPage);
        Screen screen = openList(list.file, list.routeArgs);
        QVERIFY(screen.root);
        if (list.file.startsWith("search/"))
            search(screen, "ab");
        QTRY_COMPARE(countOf(screen, list.list), list.firstCount);
        QVERIFY(!screen.find("pageFailedRow"));

        // At the end of the list, with the page on its way, the server goes away.
        QQuickItem *view = screen.find(list.list);
        scrollToEnd(view);
        QVERIFY(server->waitForRequests(2));
        QTRY_VERIFY(screen.find("progressRow"));
        QMetaObject::invokeMethod(view, "positionViewAtEnd");
        server->releaseAllHeld();
        QTRY_VERIFY(screen.find("pageFailedRow"));
        QCOMPARE(countOf(screen, list.list), list.firstCount); // the rows stay, the list is shown
        QVERIFY(screen.find("pageFailedMessage")->property("text").toString().size() > 0);
        QVERIFY(!screen.find("progressRow"));
        QTest::qWait(100);
        QCOMPARE(server->requestCount(), 2); // no retry on its own

        tap(screen, screen.find("pageRetryButton"));
        QVERIFY(server->waitForRequests(3));
        QCOMPARE(server->lastRequest().formValue("lastID"), list.secondLastId);
        QTRY_COMPARE(countOf(screen, list.list), list.secondCount);
        QVERIFY(!screen.find("pageFailedRow"));
    }

    void reachingTheEndAgainRetries()
    {
        const ListCase list = listCases().at(2); // the book list
        server->enqueueReply("POST", list.path, list.firstPage);
        server->enqueueReply("POST", list.path, ScriptedReply::withStatus(503));
        server->enqueueReply("POST", list.path, list.secondPage);
        Screen screen = open(list.file, list.routeArgs);
        QTRY_COMPARE(countOf(screen, list.list), list.firstCount);
        QQuickItem *view = screen.find(list.list);
        scrollToEnd(view);
        QTRY_VERIFY(screen.find("pageFailedRow"));
        QCOMPARE(server->requestCount(), 2);

        view->setProperty("contentY", view->property("originY").toReal()); // to the top...
        QTest::qWait(50);
        QCOMPARE(server->requestCount(), 2);
        scrollToEnd(view); // ...and to the end again
        QVERIFY(server->waitForRequests(3));
        QCOMPARE(server->lastRequest().formValue("lastID"), list.secondLastId);
        QTRY_COMPARE(countOf(screen, list.list), list.secondCount);
    }

    // The offline and server-error views offer a Retry button that loads the screen again.
    void offlineAndServerViewsRetry_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariantMap>("routeArgs");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("list");
        QTest::addColumn<ScriptedReply>("page");
        QTest::newRow("categories offline") << "catalogue/CategoryPage.qml" << QVariantMap{}
                                            << "/api/categories" << true << "offlineView"
                                            << "categoryList" << categoryPage({1, 2});
        QTest::newRow("subcategories offline")
            << "catalogue/Category2Page.qml" << QVariantMap{{"id", "5"}} << "/api/categories2" << true
            << "offlineView" << "subcategoryList" << categoryPage({1, 2}, "cate2_id", "cate2_name");
        QTest::newRow("subcategories server error")
            << "catalogue/Category2Page.qml" << QVariantMap{{"id", "5"}} << "/api/categories2" << false
            << "serverView" << "subcategoryList" << categoryPage({1, 2}, "cate2_id", "cate2_name");
        QTest::newRow("books server error") << "catalogue/BooksView.qml" << QVariantMap{{"id", 7}}
                                            << "/api/viewbooks" << false << "serverView" << "bookList"
                                            << bookPage(books(1, 2));
    }

    void offlineAndServerViewsRetry()
    {
        QFETCH(QString, file);
        QFETCH(QVariantMap, routeArgs);
        QFETCH(QString, path);
        QFETCH(bool, offline);
        QFETCH(QString, view);
        QFETCH(QString, list);
        QFETCH(ScriptedReply, page);
        // The categories are shown from an earlier load, then reloaded (F5) while the server
        // cannot be reached; the other lists fail on their first load.
        const bool reloads = file == QLatin1String("catalogue/CategoryPage.qml");
        server->setReply("POST", path, page);
        if (!reloads && !offline)
            server->enqueueReply("POST", path, ScriptedReply::withStatus(503));
        if (!reloads && offline) {
            services->crud.setEndpoint({server->baseUrl(), "catalogue.test"});
            services->crud.setHostResolver(::offline());
        }
        Screen screen = openList(file, routeArgs);
        if (reloads) {
            QTRY_COMPARE(countOf(screen, list), 2);
            services->crud.setEndpoint({server->baseUrl(), "catalogue.test"});
            services->crud.setHostResolver(::offline());
            QTest::keyClick(screen.window.get(), Qt::Key_F5);
        }
        QTRY_VERIFY(screen.find(view));
        QTRY_VERIFY(screen.find("retryButton"));
        const int before = server->requestCount();

        services->crud.setHostResolver({});
        services->crud.setEndpoint({server->baseUrl()});
        tap(screen, screen.find("retryButton"));
        QVERIFY(server->waitForRequests(before + 1));
        QCOMPARE(server->lastRequest().path, path);
        QCOMPARE(server->lastRequest().formValue("lastID"), QString("0"));
        QTRY_COMPARE(countOf(screen, list), 2);
        QTRY_VERIFY(!screen.find(view));
    }

    // F5 and Control+R reload the screen shown from its first page.
    void f5AndCtrlRReload_data()
    {
        QTest::addColumn<ListCase>("list");
        for (const ListCase &row : listCases())
            QTest::newRow(qPrintable(row.list)) << row;
    }

    void f5AndCtrlRReload()
    {
        QFETCH(ListCase, list);
        server->setReply("POST", list.path, list.firstPage);
        Screen screen = openList(list.file, list.routeArgs);
        if (list.file.startsWith("search/")) {
            // The search tab reloads the query its field shows.
            QQuickItem *field = screen.find("searchField");
            tap(screen, field);
            QTRY_VERIFY(field->hasActiveFocus());
            QTest::keyClick(screen.window.get(), Qt::Key_A);
            QTest::keyClick(screen.window.get(), Qt::Key_B);
        }
        QTRY_COMPARE(countOf(screen, list.list), list.firstCount);
        const int before = server->requestCount();
        QVERIFY(before >= 1);

        QTest::keyClick(screen.window.get(), Qt::Key_F5);
        QVERIFY(server->waitForRequests(before + 1));
        QCOMPARE(server->lastRequest().path, list.path);
        QCOMPARE(server->lastRequest().formValue("lastID"), QString("0"));
        QTRY_COMPARE(countOf(screen, list.list), list.firstCount);

        QTest::keyClick(screen.window.get(), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(server->waitForRequests(before + 2));
        QCOMPARE(server->lastRequest().formValue("lastID"), QString("0"));
    }

    // The search tab left and opened again shows its field and its results in agreement.
    void searchTabKeepsFieldAndResultsTogether()
    {
        ManualTimeSource clock;
        Debouncer::setDefaultTimeSource(&clock);
        server->setReply("POST", "/api/searchbooks", bookPage(books(1, 3)));
        {
            Screen screen = open("search/SearchBook.qml", {});
            QQuickItem *field = screen.find("searchField");
            tap(screen, field);
            QTRY_VERIFY(field->hasActiveFocus());
            QTest::keyClick(screen.window.get(), Qt::Key_A);
            QTest::keyClick(screen.window.get(), Qt::Key_B);
            clock.advance(350);
            QTRY_COMPARE(countOf(screen, "resultList"), 3);
        }
        {
            Screen again = open("search/SearchBook.qml", {});
            QCOMPARE(again.find("searchField")->property("text").toString(), QString("ab"));
            QTRY_COMPARE(countOf(again, "resultList"), 3);
            QCOMPARE(server->requestCount(), 1); // kept, not asked again

            tap(again, again.find("clearButton"));
            QTRY_VERIFY(countOf(again, "resultList") <= 0);
        }
        Screen cleared = open("search/SearchBook.qml", {});
        QCOMPARE(cleared.find("searchField")->property("text").toString(), QString());
        QVERIFY(countOf(cleared, "resultList") <= 0);
    }

    // An idle screen draws nothing: no frame in a second once it has settled, also with a
    // "more to come" row waiting below the view.
    void idleScreenDrawsNoFrames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariantMap>("routeArgs");
        QTest::addColumn<QString>("path");
        QTest::addColumn<ScriptedReply>("page");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("savedBooks");
        QTest::newRow("category list with more pages")
            << "catalogue/CategoryPage.qml" << QVariantMap{} << "/api/categories"
            << categoryPage(range(1, 12)) << "categoryList" << 0;
        QTest::newRow("category list, all loaded") << "catalogue/CategoryPage.qml" << QVariantMap{}
                                                   << "/api/categories" << categoryPage({1, 2})
                                                   << "categoryList" << 0;
        QTest::newRow("subcategory list with more pages")
            << "catalogue/Category2Page.qml" << QVariantMap{{"id", "5"}} << "/api/categories2"
            << categoryPage(range(1, 12), "cate2_id", "cate2_name") << "subcategoryList" << 0;
        QTest::newRow("book list with more pages")
            << "catalogue/BooksView.qml" << QVariantMap{{"id", 7}} << "/api/viewbooks"
            << bookPage(books(1, 15), {{"nextLastID", 15}}) << "bookList" << 0;
        QTest::newRow("search with results") << "search/SearchBook.qml" << QVariantMap{}
                                             << "/api/searchbooks" << bookPage(books(1, 20))
                                             << "resultList" << 0;
        QTest::newRow("my library") << "library/Mylibrary.qml" << QVariantMap{} << QString()
                                    << ScriptedReply() << QString() << 0;
        QTest::newRow("my library with more pages") << "library/Mylibrary.qml" << QVariantMap{}
                                                    << QString() << ScriptedReply() << QString() << 25;
        QTest::newRow("settings") << "settings/Settings.qml" << QVariantMap{} << QString()
                                  << ScriptedReply() << QString() << 0;
    }

    void idleScreenDrawsNoFrames()
    {
        QFETCH(QString, file);
        QFETCH(QVariantMap, routeArgs);
        QFETCH(QString, path);
        QFETCH(ScriptedReply, page);
        QFETCH(QString, list);
        QFETCH(int, savedBooks);
        for (int i = 0; i < savedBooks; ++i) {
            const QString id = QString::number(500 + i);
            QFile pdf(documents.filePath(id + ".pdf"));
            QVERIFY(pdf.open(QIODevice::WriteOnly));
            pdf.write("%PDF-1.4\n");
            pdf.close();
            QVERIFY(services->records.saveDownloadedBook(
                BookDownload{"Author", "C", "S", "0", id, "Book " + id, "http://127.0.0.1:1/" + id},
                pdf.fileName()));
        }
        const auto forget = qScopeGuard([&] {
            for (const char *name : {"mybooks", "mycategory", "mycategory2"}) {
                Box *box = store.box(name);
                for (const QVariant &key : box->keys())
                    box->remove(key);
            }
        });
        if (!path.isEmpty())
            server->setReply("POST", path, page);
        Screen screen = openList(file, routeArgs);
        QVERIFY(screen.root);
        if (file.startsWith("search/"))
            search(screen, "ab");
        if (!list.isEmpty())
            QTRY_VERIFY(countOf(screen, list) > 0);
        if (savedBooks > 0)
            QTRY_COMPARE(countOf(screen, "myBooksList"), 10); // a page of them, more to come
        QVERIFY2(settle(screen.window.get()), "the screen never stopped drawing");
        QCOMPARE(framesDuring(screen.window.get(), 1000), 0);
    }

    // A reader left on its first page draws nothing, whichever tab was shown before it was
    // pushed: the screen it covers, and its own waiting view, must stop every animation.
    void idleReaderDrawsNoFramesAfterEveryTab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("online");
        const char *tabs[] = {"my library", "books", "search", "settings"};
        for (int tab = 0; tab < 4; ++tab) {
            for (bool online : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 reader after %2").arg(online ? "online" : "local", tabs[tab])))
                    << tab << online;
        }
    }

    void idleReaderDrawsNoFramesAfterEveryTab()
    {
        QFETCH(int, tab);
        QFETCH(bool, online);
        const QString path = documents.filePath(QStringLiteral("idle-book.pdf"));
        {
            QPdfWriter writer(path);
            QPainter painter(&writer);
            for (int i = 0; i < 12; ++i) {
                if (i > 0)
                    writer.newPage();
                painter.drawText(painter.viewport(), Qt::AlignCenter, QStringLiteral("Page %1").arg(i + 1));
            }
        }
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        ScriptedReply book;
        book.body = pdf.readAll();
        book.headers = {{"Content-Type", "application/pdf"}};
        server->setReply("GET", "/idle-book.pdf", book);
        server->setReply("POST", "/api/categories", categoryPage(range(1, 12)));
        server->setReply("POST", "/api/searchbooks", bookPage(books(1, 20)));

        QQmlApplicationEngine application;
        QQuickWindow *window = ScreenHarness::loadApplicationRoot(application, *services);
        QVERIFY(window);
        auto find = [&](const QString &name) -> QQuickItem * {
            std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
                if (item->objectName() == name)
                    return item;
                for (QQuickItem *child : item->childItems()) {
                    if (QQuickItem *found = walk(child))
                        return found;
                }
                return nullptr;
            };
            return walk(window->contentItem());
        };
        QTRY_VERIFY_WITH_TIMEOUT(!find("splashGate")->property("showSplash").toBool(), 10000);
        // The tab as a user reaches it: by its key, the search with its cursor in the field.
        QTest::keyClick(window, Qt::Key(Qt::Key_1 + tab), Qt::ControlModifier);
        QTRY_COMPARE(find("adaptiveShell")->property("index").toInt(), tab);
        if (tab == 2)
            QTRY_VERIFY(window->activeFocusItem() && window->activeFocusItem()->objectName() == "searchField");
        QTest::qWait(300);

        if (online)
            services->router.push("/pdf", {{"url", server->url("/idle-book.pdf").toString()}, {"title", "Idle"}, {"id", "9"}});
        else
            services->router.push("/pdf_local", {{"path", path}, {"url", QString()}, {"title", "Idle"}});
        QTRY_VERIFY_WITH_TIMEOUT(find("pageImage_0") && find("pageImage_0")->property("status").toInt() == 1, 10000);
        // The pages rendered ahead arrive for a while after page 1 is shown: wait until a whole
        // second passes without a frame, then nothing may draw for the next two.
        QElapsedTimer clock;
        clock.start();
        while (framesDuring(window, 1000) != 0)
            QVERIFY2(clock.elapsed() < 15000, "the reader never stopped drawing");
        QCOMPARE(framesDuring(window, 2000), 0);
    }

    // The "more to come" ring turns while it can be seen, and stops once its window is hidden.
    void progressRowTurnsOnlyWhileSeen()
    {
        server->enqueueReply("POST", "/api/viewbooks", bookPage(books(1, 15), {{"nextLastID", 15}}));
        server->enqueueReply("POST", "/api/viewbooks", held(bookPage(books(16, 10))));
        Screen screen = open("catalogue/BooksView.qml", {{"id", 7}});
        QTRY_COMPARE(countOf(screen, "bookList"), 15);
        QVERIFY(settle(screen.window.get()));

        scrollToEnd(screen.find("bookList"));
        QVERIFY(server->waitForRequests(2));
        QTRY_VERIFY(screen.find("progressRow"));
        QVERIFY(framesDuring(screen.window.get(), 300) > 3); // turning on screen

        screen.window->hide();
        QTest::qWait(50);
        QSignalSpy frames(screen.window.get(), &QQuickWindow::frameSwapped);
        QObject *ring = screen.find("progressRow");
        QTest::qWait(300);
        QCOMPARE(frames.count(), 0);
        QVERIFY(!ring->property("windowShown").toBool());
        server->releaseAllHeld();
    }
};

QTEST_MAIN(CatalogueRecoveryTest)
#include "tst_catalogue_recovery.moc"
