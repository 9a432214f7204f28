// The OPDS screens, headless, against recorded calibre feeds on the scripted server: the
// catalogue list in Settings (adding, refusing, never showing a password), and a catalogue in
// the Books tab (browsing into a feed, a book in another format, the reader, a download, a
// broken feed). Pictures of these screens in the whole program: tests/ui/opds_gallery.cpp.
#include "catalogue/opdscatalogues.h"
#include "library/downloadmanager.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "screenharness.h"
#include "testhttpserver.h"
#include "ui/router.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(QalmorPlugin)

using namespace ScreenHarness;

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(QALMOR_OPDS_FIXTURES "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ScriptedReply atom(const QByteArray &body)
{
    return ScriptedReply::withStatus(200, body, "application/atom+xml;profile=opds-catalog");
}

// Every text shown anywhere under `item`.
void collectTexts(QQuickItem *item, QStringList &texts)
{
    if (!item)
        return;
    const QVariant text = item->property("text");
    if (text.isValid())
        texts.append(text.toString());
    for (QQuickItem *child : item->childItems())
        collectTexts(child, texts);
}

} // namespace

class OpdsScreensTest : public QObject {
    Q_OBJECT

    QTemporaryDir documents;
    std::unique_ptr<TestHttpServer> server;
    // The library in `documents` and the program's objects over it, handed to the engine.
    BoxStore store;
    std::unique_ptr<AppServices> services;
    QQmlEngine *engine = nullptr;

    Router *router() const { return engine->singletonInstance<Router *>(qmlTypeId("Qalmor", 1, 0, "Router")); }

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle("Material");
        QVERIFY(documents.isValid());
        QString error;
        QVERIFY2(store.initialise(documents.path() + "/boxes", &error), qPrintable(error));
        for (const char *name : {"settings", "mybooks", "favorites", "mycategory", "mycategory2"})
            QVERIFY2(store.openBox(name, &error), qPrintable(error));
        // Passwords typed here never reach the desktop's secret store (no secret store).
        services = std::make_unique<AppServices>(store, CatalogueEndpoint{});
        services->downloads.setDocumentsFolder(documents.path());
        engine = new QQmlEngine(this);
        services->attachTo(engine);
        importApplicationModule(engine);

        server = std::make_unique<TestHttpServer>();
        server->setReply("GET", "/opds", atom(fixture("calibre-root.xml")));
        server->setHandler("GET", "/opds/navcatalog/4f7469746c65", [](const RecordedRequest &request) {
            return atom(fixture(request.target.contains("offset=2") ? "calibre-by-title-2.xml" : "calibre-by-title.xml"));
        });
        server->setReply("GET", "/broken", atom(fixture("calibre-root.xml").left(500)));
        ScriptedReply pdf = ScriptedReply::generated(40'000);
        server->setReply("GET", "/get/pdf/3/lib", pdf);
    }

    void cleanupTestCase()
    {
        server.reset();
        // The engine goes before the objects it was handed.
        delete engine;
        engine = nullptr;
    }

    void settingsListAddsRefusesAndHidesThePassword()
    {
        Screen screen = open(engine, "settings/Settings.qml", {}, {900, 760});
        QVERIFY(screen.root);
        QQuickItem *rows = screen.findInScreen("catalogueRows");
        QVERIFY(rows);
        QCOMPARE(rows->property("count").toInt(), 1);
        QVERIFY(screen.findInScreen("catalogueChoice0")->property("checked").toBool());

        auto addThroughDialog = [&](const QString &url, const QString &user, const QString &password) {
            tap(screen, screen.findInScreen("addCatalogueButton"));
            QQuickItem *overlay = screen.window->contentItem();
            QTRY_VERIFY(findVisible(overlay, "catalogueUrlField"));
            findVisible(overlay, "catalogueUrlField")->setProperty("text", url);
            findVisible(overlay, "catalogueNameField")->setProperty("text", QStringLiteral("Calibre"));
            findVisible(overlay, "catalogueUserField")->setProperty("text", user);
            findVisible(overlay, "cataloguePasswordField")->setProperty("text", password);
            tap(screen, findVisible(overlay, "catalogueAddConfirm"));
        };
        // Plain http to another machine with a password: refused, with the reason, nothing added.
        addThroughDialog(QStringLiteral("http://books.example/opds"), QStringLiteral("reader"), QStringLiteral("hunter2"));
        QTRY_VERIFY(findVisible(screen.window->contentItem(), "catalogueRefusal"));
        QVERIFY(!findVisible(screen.window->contentItem(), "catalogueRefusal")->property("text").toString().isEmpty());
        QCOMPARE(rows->property("count").toInt(), 1);
        QQuickItem *dialog = findVisible(screen.window->contentItem(), "catalogueUrlField");
        QCOMPARE(dialog->property("text").toString(), QStringLiteral("http://books.example/opds"));   // kept to mend
        QTest::keyClick(screen.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!findVisible(screen.window->contentItem(), "catalogueUrlField"));

        // The same over loopback is added; the list shows who signs in, never the password.
        addThroughDialog(server->url("/opds").toString(), QStringLiteral("reader"), QStringLiteral("hunter2"));
        QTRY_COMPARE(rows->property("count").toInt(), 2);
        QTRY_VERIFY(!findVisible(screen.window->contentItem(), "catalogueUrlField"));
        QCOMPARE(services->catalogues.catalogue(1)->credentials.password, QStringLiteral("hunter2"));
        QStringList texts;
        collectTexts(screen.window->contentItem(), texts);
        QVERIFY(texts.join('\n').contains(QLatin1String("reader")));
        QVERIFY(!texts.join('\n').contains(QLatin1String("hunter2")));
        // Not kept in the clear under any other key, and never in the address.
        QVERIFY(!services->catalogues.catalogue(1)->url.toString().contains(QLatin1String("hunter2")));

        services->catalogues.add(QStringLiteral("Shelf"), server->url("/opds/").toString(), {}, {});
        QTRY_COMPARE(rows->property("count").toInt(), 3);
        tap(screen, screen.findInScreen("catalogueChoice2"));
        QCOMPARE(services->catalogues.current(), 2);
        // The Books tab now shows that catalogue.
        QCOMPARE(services->router.tab(1).value("url").toUrl(), QUrl("qrc:/Qalmor/qml/catalogue/OpdsFeedPage.qml"));
        services->catalogues.setCurrent(0);
        QCOMPARE(services->router.tab(1).value("url").toUrl(), QUrl("qrc:/Qalmor/qml/catalogue/CategoryPage.qml"));
    }

    void booksTabBrowsesAnOpdsCatalogue()
    {
        services->catalogues.add(QStringLiteral("Calibre"), server->url("/opds?library_id=lib").toString(), {}, {});
        const int row = services->catalogues.rowCount() - 1;
        Screen screen = open(engine, "catalogue/OpdsFeedPage.qml", {{"catalogue", row}}, {900, 760});
        QVERIFY(screen.root);
        QTRY_VERIFY(screen.findInScreen("opdsEntry3"));
        QCOMPARE(screen.findInScreen("opdsTitle")->property("text").toString(), QStringLiteral("calibre Library"));
        QVERIFY(screen.findInScreen("opdsSearchBar"));
        QVERIFY(!screen.findInScreen("opdsBackButton"));

        // A link opens its feed over this one; a later page comes in at the end.
        tap(screen, screen.findInScreen("opdsEntry1"));
        QTRY_COMPARE(screen.findInScreen("opdsTitle")->property("text").toString(), QStringLiteral("calibre Library :: By Title"));
        // Once the first feed has gone from sight, the entries found are the new feed's.
        QTRY_VERIFY(screen.findInScreen("opdsEntry1") && screen.findInScreen("opdsEntry1")->property("isBook").toBool());
        QTRY_VERIFY(screen.findInScreen("opdsEntry3"));
        QVERIFY(screen.findInScreen("opdsBackButton"));

        // A book in another format is shown with its format, not offered.
        QQuickItem *text = screen.findInScreen("opdsEntry1");
        QVERIFY(text->property("subtitle").toString().startsWith(QLatin1String("TXT")));
        QVERIFY(!findVisible(text, "downloadButton"));
        QSignalSpy pushed(router(), &Router::pushed);
        tap(screen, text);
        QCOMPARE(pushed.size(), 0);
        QTRY_VERIFY(findVisible(screen.window->contentItem(), "librarySnackText"));

        // A PDF opens in the online reader and downloads into My Library.
        tap(screen, screen.findInScreen("opdsEntry0"));
        QTRY_COMPARE(pushed.size(), 1);
        QCOMPARE(pushed.at(0).at(0).toUrl(), QUrl("qrc:/Qalmor/qml/reader/PdfViewerFromUrl.qml"));
        const QVariantMap readArgs = pushed.at(0).at(1).toMap().value("routeArgs").toMap();
        QCOMPARE(readArgs.value("url").toString(), server->url("/get/pdf/3/lib").toString());
        router()->resetToHome();
        tap(screen, findVisible(screen.findInScreen("opdsEntry0"), "downloadButton"));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(screen.findInScreen("opdsEntry0"), "savedMark"), 10000);
        const QString key = readArgs.value("id").toString();
        QVERIFY(store.box("mybooks")->containsKey(key));

        // Back returns to the first feed.
        tap(screen, screen.findInScreen("opdsBackButton"));
        QTRY_COMPARE(screen.findInScreen("opdsTitle")->property("text").toString(), QStringLiteral("calibre Library"));
        QTRY_VERIFY(screen.findInScreen("opdsEntry1") && !screen.findInScreen("opdsEntry1")->property("isBook").toBool());
    }

    void brokenFeedShowsTheServerError()
    {
        services->catalogues.add(QStringLiteral("Broken"), server->url("/broken").toString(), {}, {});
        Screen screen = open(engine, "catalogue/OpdsFeedPage.qml",
                             {{"catalogue", services->catalogues.rowCount() - 1}}, {900, 760});
        QVERIFY(screen.root);
        QTRY_VERIFY(screen.findInScreen("serverView"));
        QVERIFY(screen.findInScreen("retryButton"));
    }
};

QTEST_MAIN(OpdsScreensTest)
#include "tst_opdsscreens.moc"
