/*
 * Tests the Router's route table and stack with no window or engine, building a fresh
 * Router(nullptr) for each check. normaliseArgs turns a route's incoming map into the map its
 * screen receives, filling defaults and converting values to text, or refuses the map with an
 * error. resolve wraps that result as a target holding a QML url and properties, sending refusals
 * to the error screen and unfinished routes to a placeholder. The stack starts at depth one on the
 * home route; push, pop, back, returnHome and showReader change it, and signals report each
 * change.
 */
#include "ui/router.h"

#include <QSignalSpy>
#include <QtTest>

// The argument maps that the seven routes hand their screens, and the router's stack.
class TestRouter : public QObject {
    Q_OBJECT

    static QVariantMap normalised(const QString &path, const QVariantMap &args)
    {
        // On refusal, out stays empty and the reason is logged, so a refused row fails as a
        // mismatch against its expected map.
        QVariantMap out;
        QString error;
        if (!Router::normaliseArgs(path, args, &out, &error))
            qWarning() << "route refused:" << error;
        return out;
    }

private slots:
    void argumentDefaults_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<QVariantMap>("expected");

        // For /pdf a missing title becomes "PDF" and a missing id becomes "".
        QTest::newRow("pdf with only url") << "/pdf" << QVariantMap{{"url", "http://h/b.pdf"}}
            << QVariantMap{{"url", "http://h/b.pdf"}, {"title", "PDF"}, {"id", ""}};
        // /pdf turns non-text values into text: 42 becomes "42" and qint64 7 becomes "7".
        QTest::newRow("pdf values as text") << "/pdf" << QVariantMap{{"url", "u"}, {"title", 42}, {"id", qint64(7)}}
            << QVariantMap{{"url", "u"}, {"title", "42"}, {"id", "7"}};
        // A null value counts as absent, so url gets "" and title gets "PDF".
        QTest::newRow("pdf null counts as absent") << "/pdf" << QVariantMap{{"title", QVariant()}, {"url", QVariant()}}
            << QVariantMap{{"url", ""}, {"title", "PDF"}, {"id", ""}};
        QTest::newRow("Category2Page numeric id") << "/Category2Page" << QVariantMap{{"id", 12}, {"category", "Fiqh"}}
            << QVariantMap{{"id", "12"}, {"category", "Fiqh"}};
        QTest::newRow("Category2Page without map") << "/Category2Page" << QVariantMap{}
            << QVariantMap{{"id", ""}, {"category", ""}};
        QTest::newRow("Category2PageLocal") << "/Category2PageLocal" << QVariantMap{}
            << QVariantMap{{"category", ""}};
        // Unlike /pdf, /pdf_local does not convert a non-text title: the 5 is replaced by the
        // default "PDF".
        QTest::newRow("pdf_local title must be text") << "/pdf_local"
            << QVariantMap{{"path", "/d/a.pdf"}, {"url", "http://h/a.pdf"}, {"title", 5}}
            << QVariantMap{{"path", "/d/a.pdf"}, {"url", "http://h/a.pdf"}, {"title", "PDF"}};
        // These two routes hand their map on unchanged, extra keys included.
        QTest::newRow("books passes its map on") << "/books" << QVariantMap{{"id", "abc"}, {"extra", true}}
            << QVariantMap{{"id", "abc"}, {"extra", true}};
        QTest::newRow("booksByCategory passes its map on") << "/booksByCategory" << QVariantMap{{"category", "History"}}
            << QVariantMap{{"category", "History"}};
    }

    void argumentDefaults()
    {
        QFETCH(QString, path);
        QFETCH(QVariantMap, args);
        QFETCH(QVariantMap, expected);
        QCOMPARE(normalised(path, args), expected);
    }

    void refusedRoutes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<QString>("reason");
        // reason only needs to appear inside the error; for /pdf_local the quoted key names the
        // field at fault.
        QTest::newRow("unknown path") << "/nowhere" << QVariantMap{} << "no routes for location: /nowhere";
        QTest::newRow("paths are case-sensitive") << "/category2page" << QVariantMap{} << "no routes for location: /category2page";
        // /pdf_local requires path, and its url must already be text, whereas /pdf would convert a
        // number.
        QTest::newRow("pdf_local without path") << "/pdf_local" << QVariantMap{{"url", "u"}} << "\"path\"";
        QTest::newRow("pdf_local with a non-text url") << "/pdf_local" << QVariantMap{{"path", "p"}, {"url", 3}} << "\"url\"";
    }

    void refusedRoutes()
    {
        QFETCH(QString, path);
        QFETCH(QVariantMap, args);
        QFETCH(QString, reason);
        QString error;
        // Passing nullptr as the output map is allowed when only the verdict and the error are
        // wanted.
        QVERIFY(!Router::normaliseArgs(path, args, nullptr, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // resolve on a refused route gives the error screen, carrying the same text normaliseArgs
        // reported.
        const QVariantMap target = Router(nullptr).resolve(path, args);
        QCOMPARE(target.value("url").toUrl(), QUrl("qrc:/Qalmor/qml/shell/RouteErrorScreen.qml"));
        QCOMPARE(target.value("properties").toMap().value("errorText").toString(), error);
    }

    void tableHasTheSevenPathsInOrder()
    {
        QStringList paths;
        for (const auto &route : Router::routes())
            paths << route.path;
        // The order is part of the contract: the whole list is compared, not just its members.
        QCOMPARE(paths, (QStringList{"/", "/books", "/booksByCategory", "/pdf", "/Category2Page",
                                     "/Category2PageLocal", "/pdf_local"}));
    }

    void placeholdersNameTheirScreen()
    {
        // Whichever routes still wait for their screen show a placeholder naming it.
        for (const Router::Route &route : Router::routes()) {
            if (!route.screen.placeholder)
                continue;
            // Both path and url are supplied, so a placeholder route that needs them is not
            // refused and sent to the error screen.
            const QVariantMap target = Router(nullptr).resolve(route.path, {{"path", "p"}, {"url", "u"}});
            QCOMPARE(target.value("url").toUrl(), QUrl("qrc:/Qalmor/qml/shell/PlaceholderScreen.qml"));
            const QVariantMap properties = target.value("properties").toMap();
            QCOMPARE(properties.value("screenName").toString(), route.screen.name);
            QCOMPARE(properties.value("routePath").toString(), route.path);
        }
        // The readers are real screens.
        const QVariantMap pdf = Router(nullptr).resolve("/pdf", {{"url", "u"}});
        QCOMPARE(pdf.value("url").toUrl(), QUrl("qrc:/Qalmor/qml/reader/PdfViewerFromUrl.qml"));
        QCOMPARE(pdf.value("properties").toMap().value("routeArgs").toMap().value("title").toString(), QStringLiteral("PDF"));
        const QVariantMap local = Router(nullptr).resolve("/pdf_local", {{"path", "/d/a.pdf"}, {"url", ""}});
        QCOMPARE(local.value("url").toUrl(), QUrl("qrc:/Qalmor/qml/reader/PdfViewerLocal.qml"));
        // A real screen gets its arguments and nothing else.
        const QVariantMap home = Router(nullptr).resolve("/").value("properties").toMap();
        // Exactly one key, routeArgs; placeholder-only properties such as screenName do not
        // appear.
        QCOMPARE(home.keys(), QStringList{"routeArgs"});
    }

    void pushAndPopKeepTheStack()
    {
        Router router(nullptr);
        QSignalSpy pushed(&router, &Router::pushed);
        QSignalSpy popped(&router, &Router::popped);
        // A new Router already holds the home route, so depth starts at 1.
        QCOMPARE(router.depth(), 1);
        router.push("/Category2Page", {{"id", 3}});
        // An unknown path is still pushed and counted in depth; it resolves to the error screen.
        router.push("/nowhere");
        QCOMPARE(router.depth(), 3);
        QCOMPARE(router.currentPath(), QStringLiteral("/nowhere"));
        QCOMPARE(pushed.size(), 2);
        // The second signal argument is the properties map, and its routeArgs carry the normalised
        // id: 3 becomes "3".
        QCOMPARE(pushed.at(0).at(1).toMap().value("routeArgs").toMap().value("id").toString(), QStringLiteral("3"));
        router.pop();
        router.pop();
        router.pop(); // the home screen stays
        QCOMPARE(router.depth(), 1);
        // Only two pops were real; the third, made at home, emitted nothing.
        QCOMPARE(popped.size(), 2);
        QCOMPARE(router.currentPath(), QStringLiteral("/"));
    }

    // Back pops one screen and is refused on the shell; returning home pops every pushed
    // screen in one step, so the view can drop them together.
    void backAndReturnHome()
    {
        Router router(nullptr);
        QSignalSpy popped(&router, &Router::popped);
        QSignalSpy home(&router, &Router::returnedHome);
        // With only the shell on the stack, back returns false and emits no popped.
        QVERIFY(!router.back());
        QCOMPARE(popped.size(), 0);
        router.push("/Category2Page");
        router.push("/books");
        QVERIFY(router.back());
        QCOMPARE(router.currentPath(), QStringLiteral("/Category2Page"));
        router.push("/pdf");
        // Two screens stand above home (Category2Page and /pdf); both go at once, depth returns to
        // 1, and returnedHome fires once.
        router.returnHome();
        QCOMPARE(router.depth(), 1);
        QCOMPARE(router.currentPath(), QStringLiteral("/"));
        QCOMPARE(home.size(), 1);
        QCOMPARE(popped.size(), 1);
        router.returnHome(); // already home: nothing to drop
        QCOMPARE(home.size(), 1);
        QVERIFY(!router.back());
    }

    // One reader per file: showing a file that a reader on the stack shows pops the screens
    // above that reader instead of opening a second one.
    void oneReaderPerFile()
    {
        Router router(nullptr);
        QSignalSpy pushed(&router, &Router::pushed);
        QSignalSpy poppedTo(&router, &Router::poppedTo);
        const QVariantMap a{{"path", "/books/a.pdf"}, {"url", ""}, {"title", "a"}};
        const QVariantMap b{{"path", "/books/b.pdf"}, {"url", ""}, {"title", "b"}};
        router.showReader("/pdf_local", a);
        // The first call pushes a's reader at depth 2; the repeat finds it in front and pushes
        // nothing.
        router.showReader("/pdf_local", a); // already in front
        QCOMPARE(router.depth(), 2);
        QCOMPARE(pushed.size(), 1);
        router.showReader("/pdf_local", b);
        router.push("/pdf", {{"url", "http://127.0.0.1/a.pdf"}});
        QCOMPARE(router.depth(), 4);
        // a's reader is at depth 2 under b's reader and the /pdf screen, so both of those are
        // dropped; poppedTo fires once with 2, the depth left standing.
        router.showReader("/pdf_local", a);
        QCOMPARE(router.depth(), 2);
        QCOMPARE(poppedTo.size(), 1);
        QCOMPARE(poppedTo.at(0).at(0).toInt(), 2);
        QCOMPARE(pushed.size(), 3);
        // A closed reader is opened again; another file, or a route without a file, is pushed.
        router.pop();
        router.showReader("/pdf_local", a);
        router.showReader("/pdf", {{"url", "http://127.0.0.1/a.pdf"}});
        router.showReader("/pdf", {{"url", "http://127.0.0.1/a.pdf"}});
        QCOMPARE(router.depth(), 3);
        QCOMPARE(pushed.size(), 5);
        QCOMPARE(poppedTo.size(), 1);
    }

    void tabsInOrder()
    {
        QStringList names;
        for (const auto &screen : Router::tabScreens())
            names << screen.name;
        // The tab index follows this order, so tab(1) is the category screen and tab(3) is
        // Settings.
        QCOMPARE(names, (QStringList{"Mylibrary", "CategoryPage", "SearchBook", "Settings"}));
        QCOMPARE(Router(nullptr).tab(3).value("url").toUrl(), QUrl("qrc:/Qalmor/qml/settings/Settings.qml"));
        // An index past the last tab gives an empty map.
        QVERIFY(Router(nullptr).tab(4).isEmpty());
    }
};

// Router needs no window or GUI objects here, so a core application is enough.
QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
