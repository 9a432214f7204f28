// Screenshots of the recovery rows for a look by eye: the category list whose later page failed
// (its retry row) and the offline view with its Retry button, in one language and theme, at one
// window size. Not a test; run it under a real display server:
//   xvfb-run -a build/tests/ui/recovery_gallery OUTDIR ar|en|ur dark|light [WIDTHxHEIGHT]
#include "catalogue/catalogueendpoint.h"
#include "catalogue/crud.h"
#include "cataloguereplies.h"
#include "library/downloadmanager.h"
#include "platform/boxstore.h"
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

// Pulls in the statically linked QalmorPlugin so that the engine loaded below can resolve the
// application's QML module.
Q_IMPORT_QML_PLUGIN(QalmorPlugin)

namespace {

// Polls every 50 ms until the condition holds or `ms` runs out. It checks once more after the
// loop, so a condition that turns true just as the deadline expires still counts. The gallery
// ignores the result, so a timeout still ends in a screenshot of whatever is shown.
bool waitFor(const std::function<bool()> &condition, int ms = 8000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QTest::qWait(50);
    return condition();
}

using ScreenHarness::findVisible;

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const std::optional<ScreenHarness::GalleryArguments> arguments =
        ScreenHarness::galleryArguments(argc, argv, "recovery_gallery");
    // Exit code 2 is for bad arguments, kept apart from 1, which the later steps return when the
    // screen cannot be loaded or found.
    if (!arguments)
        return 2;
    const QString &outDir = arguments->outDir;
    const QString &language = arguments->language;
    const QString &theme = arguments->theme;
    QQuickStyle::setStyle("Material");

    // The boxes and the downloads folder live in this temporary directory, so every run starts
    // from an empty library.
    QTemporaryDir documents;
    TestHttpServer server;
    BoxStore store;
    store.initialise(documents.path() + "/boxes");
    for (const char *name : {"settings", "mybooks", "favorites", "mycategory", "mycategory2"})
        store.openBox(name);
    AppServices services(store, CatalogueEndpoint{server.baseUrl()});
    services.downloads.setDocumentsFolder(documents.path());

    // Each name becomes one category. Index i gives id i+1, cate_count 3+i and pdf_count 40+7i;
    // for example, index 2 gives id 3, 5 subcategories and 54 PDFs.
    const QStringList names{"الفقه", "الحديث الشريف", "التفسير وعلوم القرآن", "العقيدة", "التاريخ والسير",
                            "اللغة العربية", "الأدب", "أصول الفقه", "السيرة النبوية", "الفتاوى",
                            "علوم الحديث", "المعاجم"};
    QJsonArray categories;
    for (int i = 0; i < names.size(); ++i)
        categories.append(QJsonObject{{"id", i + 1}, {"category", names[i]}, {"cate_count", 3 + i},
                                      {"pdf_count", 40 + 7 * i}});
    // The queued page answers only the first categories request. After that, the fixed 503 answers
    // every later request, so reaching the end of the list yields the failed-page row.
    server.enqueueReply("POST", "/api/categories", CatalogueReplies::bookPage(categories));
    server.setReply("POST", "/api/categories", ScriptedReply::withStatus(503)); // later pages fail

    // The theme and the language are set before the engine loads, so the first frame already uses
    // them.
    services.theme.setMode(theme);
    services.locale.setLocale(language);

    QQmlApplicationEngine engine;
    QQuickWindow *window = ScreenHarness::loadApplicationRoot(engine, services);
    if (!window)
        return 1;
    window->resize(arguments->size);
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QTest::qWait(3500); // the splash fades out

    // Waits 600 ms for transitions to settle, then saves name_language_theme_size.png and prints
    // its path so a calling script can collect the files.
    const auto shot = [&](const QString &name) {
        QTest::qWait(600);
        const QString file = outDir + "/" + name + "_" + language + "_" + theme + "_" + arguments->sizeName() + ".png";
        window->grabWindow().save(file);
        std::printf("%s\n", qPrintable(file));
    };

    QQuickItem *shell = findVisible(window->contentItem(), "adaptiveShell");
    if (!shell)
        return 1;
    // Switches the adaptive shell to tab index 1, the one that shows the category list;
    // categoryCard_0 appearing means the first page has arrived.
    QMetaObject::invokeMethod(shell, "go", Q_ARG(QVariant, 1));
    waitFor([&] { return findVisible(window->contentItem(), "categoryCard_0") != nullptr; });
    QQuickItem *list = findVisible(window->contentItem(), "categoryList");
    // The first scroll to the end asks for the next page, which fails. The second scroll runs
    // after the failure row appears, so that row, which lengthens the list, is in view for the
    // shot.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    waitFor([&] { return findVisible(window->contentItem(), "pageFailedRow") != nullptr; });
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    shot("retryrow");

    // The subcategories of a category while offline.
    services.crud.setEndpoint({server.baseUrl(), QStringLiteral("catalogue.test")});
    services.crud.setHostResolver([](QString host) -> QCoro::Task<QHostInfo> {
        QHostInfo info;
        info.setHostName(host);
        info.setError(QHostInfo::HostNotFound);
        co_return info;
    });
    Router *router = engine.singletonInstance<Router *>(qmlTypeId("Qalmor", 1, 0, "Router"));
    // Opens the subcategories of the first category, id "1", through the same Router singleton the
    // QML uses.
    router->push("/Category2Page", {{"id", "1"}, {"category", names[0]}});
    waitFor([&] { return findVisible(window->contentItem(), "retryButton") != nullptr; });
    QTest::qWait(1500);
    shot("offline");
    // Returns without entering the event loop; the screenshots are already written.
    return 0;
}
