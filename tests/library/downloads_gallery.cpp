// Screenshots of the download states for a look by eye: a book list whose cards show a running,
// a waiting-to-retry, a paused and a queued download, and the downloads panel over it (with a
// failed one). Not a test; run it under a real display server:
//   xvfb-run -a -s "-screen 0 1400x900x24" build/tests/library/downloads_gallery OUTDIR ar light 1400x900
#include "catalogue/catalogueendpoint.h"
#include "library/downloadmanager.h"
#include "platform/boxstore.h"
#include "cataloguereplies.h"
#include "manualtimesource.h"
#include "ui/localeprovider.h"
#include "ui/router.h"
#include "ui/themeprovidervell.h"
#include "screenharness.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(QalmorPlugin)

namespace {

QJsonObject book(qint64 id, const QString &title, const QString &author, const QString &death, const QString &url)
{
    return {{"id", id}, {"category_id", 11}, {"category1_id", 5}, {"title", title}, {"author", author},
            {"death_date", death}, {"created_at", "2024-03-1" + QString::number(id % 10) + "T08:00:00Z"},
            {"pdf_url", url}};
}

bool waitFor(const std::function<bool()> &condition, int ms = 8000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QTest::qWait(50);
    return condition();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const std::optional<ScreenHarness::GalleryArguments> arguments =
        ScreenHarness::galleryArguments(argc, argv, "downloads_gallery");
    if (!arguments)
        return 2;
    QQuickStyle::setStyle("Material");

    QTemporaryDir documents;
    TestHttpServer server;
    BoxStore store;
    store.initialise(documents.path() + "/boxes");
    for (const char *name : {"settings", "mybooks", "favorites", "mycategory", "mycategory2"})
        store.openBox(name);
    AppServices services(store, CatalogueEndpoint{server.baseUrl()});
    DownloadManager *downloads = &services.downloads;
    downloads->setDocumentsFolder(documents.path());
    // The pauses between tries stand still, so that the card shows one number.
    ManualTimeSource clock;
    downloads->setTimeSource(&clock);
    downloads->setMaxConcurrent(2);

    const QStringList titles{"صحيح البخاري", "رياض الصالحين", "فقه السنة", "في ظلال القرآن", "الرحيق المختوم"};
    const QStringList authors{"محمد بن إسماعيل البخاري", "يحيى بن شرف النووي", "سيد سابق", "سيد قطب",
                              "صفي الرحمن المباركفوري"};
    const QStringList deaths{"256", "676", "1420", "معاصر", "0"};
    QJsonArray books;
    QStringList urls;
    for (int i = 0; i < titles.size(); ++i) {
        urls << server.url(QString("/files/%1.pdf").arg(i + 1)).toString();
        books.append(book(i + 1, titles[i], authors[i], deaths[i], urls.last()));
    }
    server.setReply("POST", "/api/viewbooks", CatalogueReplies::bookPage(books));
    ScriptedReply slow = ScriptedReply::generated(40'000'000);
    slow.chunkSize = 40'000;
    slow.chunkIntervalMs = 100;
    slow.header("ETag", "\"e1\"");
    server.setReply("GET", "/files/1.pdf", slow);
    server.setReply("GET", "/files/3.pdf", slow);
    server.setReply("GET", "/files/2.pdf", ScriptedReply::withStatus(503, "busy"));
    server.setReply("GET", "/files/missing.pdf", ScriptedReply::withStatus(404, "gone"));

    services.theme.setMode(arguments->theme);
    services.locale.setLocale(arguments->language);
    QQmlApplicationEngine engine;
    QQuickWindow *window = ScreenHarness::loadApplicationRoot(engine, services);
    if (!window)
        return 1;
    window->resize(arguments->size);
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QTest::qWait(3500);  // the splash fades out
    const auto shot = [&](const QString &name) {
        QTest::qWait(700);
        const QString file = arguments->outDir + "/" + name + "_" + arguments->language + "_" + arguments->theme
            + "_" + arguments->sizeName() + ".png";
        window->grabWindow().save(file);
        std::printf("%s\n", qPrintable(file));
    };

    Router *router = engine.singletonInstance<Router *>(qmlTypeId("Qalmor", 1, 0, "Router"));
    router->push("/books", {{"id", 11}, {"title", "صحيح الحديث"}, {"category", "الحديث الشريف"},
                            {"category2", "صحيح الحديث"}, {"count", 5}});
    waitFor([&] { return ScreenHarness::findVisible(window->contentItem(), "downloadButton") != nullptr; });
    auto start = [&](int i) {
        downloads->downloadAndSave(QVariantMap{{"author", authors[i]}, {"category", "الحديث الشريف"},
                                               {"category2", "صحيح الحديث"}, {"deathDate", deaths[i]},
                                               {"id", QString::number(i + 1)}, {"title", titles[i]}, {"url", urls[i]}});
    };
    // A failed one, for the panel.
    downloads->downloadAndSave(QVariantMap{{"id", "99"}, {"title", "كتاب مفقود"}, {"url", server.url("/files/missing.pdf").toString()},
                                           {"category", "الحديث الشريف"}, {"category2", "صحيح الحديث"}});
    waitFor([&] { return downloads->entries().size() == 1 && downloads->entries()[0].state == DownloadManager::State::Failed; });
    // The third book runs a while, then is paused.
    start(2);
    waitFor([&] { return downloads->progress().value(urls[2]).toDouble() > 0.02; });
    downloads->pause(urls[2]);
    // The first runs; the second is refused for now and waits 1, 2, then 4 s.
    start(0);
    start(1);
    for (int pause : {1, 2}) {
        waitFor([&] { return downloads->retrySeconds().value(urls[1]).toInt() == pause; });
        clock.advance(pause * 1000);
    }
    waitFor([&] { return downloads->retrySeconds().value(urls[1]).toInt() == 4; });
    // The fourth takes the second place; the fifth waits its turn.
    ScriptedReply held = slow;
    held.held = true;
    server.setReply("GET", "/files/4.pdf", held);
    start(3);
    start(4);
    waitFor([&] { return downloads->progress().value(urls[0]).toDouble() > 0.05; });
    shot("download_states");

    // Opened as Control+J does (a window under a bare X server may not be the active one, which
    // keyboard shortcuts need).
    QMetaObject::invokeMethod(window, "openDownloadsPanel");
    waitFor([&] { return ScreenHarness::findVisible(window->contentItem(), "downloadsList") != nullptr; });
    shot("downloads_panel");
    return 0;
}
