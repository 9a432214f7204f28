// Screenshots of the online catalogue screens for a look by eye: the category
// list, the book list with a running download, the search tab and the start-up
// failure window, in one language, theme and window size. Not a test; run it
// under a real display server:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/tests/ui/catalogue_gallery OUTDIR ar dark 1600x1000
#include "app/startupsequence.h"
#include "catalogue/catalogueendpoint.h"
#include "texts/applocalizations.h"
#include "library/downloadmanager.h"
#include "platform/boxstore.h"
#include "cataloguereplies.h"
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

// Drives the whole program's interface in a real window to save one picture per screen: a scripted
// local HTTP server plays the catalogue, a BoxStore in a temporary folder holds the library, and
// AppServices joins them for the QML root that ScreenHarness loads. main steps through the screens
// by calling the shell's go method and by pushing and popping Router pages, waits until named
// items are visible, then grabs the window to a PNG named by screen, language, theme and size and
// prints its path. Last, each start-up failure notice is loaded alone in its own engine and
// grabbed the same way.
Q_IMPORT_QML_PLUGIN(QalmorPlugin)

namespace {

// Builds one book in the catalogue's JSON shape; every book sits in category 11, and the last
// digit of id becomes the last digit of the day in created_at, so ids 1 to 5 get five different
// dates.
QJsonObject book(qint64 id, const QString &title, const QString &author, const QString &death,
                 const QString &url)
{
    return {{"id", id}, {"category_id", 11}, {"category1_id", 5}, {"title", title},
            {"author", author}, {"death_date", death}, {"created_at", "2024-03-1" + QString::number(id % 10) + "T08:00:00Z"},
            {"pdf_url", url}};
}

// Polls the condition every 50 ms while still processing events, up to ms milliseconds; the final
// check means a condition met just at the deadline still returns true. Callers here mostly ignore
// the result and take the picture anyway.
bool waitFor(const std::function<bool()> &condition, int ms = 8000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QTest::qWait(50);
    return condition();
}

using ScreenHarness::findVisible;

// Stops the whole run with status 1 when the item was not found, instead of clicking nowhere and
// saving pictures of the wrong screen.
void click(QQuickWindow *window, QQuickItem *item)
{
    if (!item) {
        std::fprintf(stderr, "catalogue_gallery: an item to click is missing\n");
        std::exit(1);
    }
    QTest::mouseClick(window, Qt::LeftButton, {}, ScreenHarness::centreOf(item));
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const std::optional<ScreenHarness::GalleryArguments> arguments =
        ScreenHarness::galleryArguments(argc, argv, "catalogue_gallery");
    // galleryArguments turns down a bad command line; status 2 sets that apart from a window that
    // failed to load or show, which returns 1.
    if (!arguments)
        return 2;
    const QString &outDir = arguments->outDir;
    const QString &language = arguments->language;
    const QString &theme = arguments->theme;
    const int width = arguments->size.width();
    const int height = arguments->size.height();
    const QString sizeName = arguments->sizeName();
    QQuickStyle::setStyle("Material");

    QTemporaryDir documents;
    TestHttpServer server;
    BoxStore store;
    // The store gets its folder before any box is opened, and all five boxes are open before
    // AppServices is built on the store.
    store.initialise(documents.path() + "/boxes");
    for (const char *name : {"settings", "mybooks", "favorites", "mycategory", "mycategory2"})
        store.openBox(name);
    AppServices services(store, CatalogueEndpoint{server.baseUrl()});
    services.downloads.setDocumentsFolder(documents.path());

    const QStringList names{"الفقه", "الحديث الشريف", "التفسير وعلوم القرآن", "العقيدة", "التاريخ والسير",
                            "اللغة العربية", "الأدب", "أصول الفقه"};
    QJsonArray categories;
    // Category i+1 gets cate_count 3+i and pdf_count 40+7i, so the third category shows 5 and 54.
    for (int i = 0; i < names.size(); ++i)
        categories.append(QJsonObject{{"id", i + 1}, {"category", names[i]}, {"cate_count", 3 + i},
                                      {"pdf_count", 40 + 7 * i}});
    server.setReply("POST", "/api/categories", CatalogueReplies::bookPage(categories));

    const QString slow = server.url("/files/bukhari.pdf").toString();
    const QJsonArray books{
        book(1, "صحيح البخاري", "محمد بن إسماعيل البخاري", "256", slow),
        book(2, "رياض الصالحين", "يحيى بن شرف النووي", "676", server.url("/files/2.pdf").toString()),
        book(3, "فقه السنة", "سيد سابق", "1420", server.url("/files/3.pdf").toString()),
        book(4, "في ظلال القرآن", "سيد قطب", "معاصر", server.url("/files/4.pdf").toString()),
        book(5, "الرحيق المختوم", "صفي الرحمن المباركفوري", "0", server.url("/files/5.pdf").toString()),
    };
    // Subcategory 12 holds 35 books, ten a page, for the picture of a list paged past its first page.
    server.setHandler("POST", "/api/viewbooks", [&server, books](const RecordedRequest &r) {
        // Every category but 12 gets the same five books in a single page.
        if (r.formValue("category_id") != "12")
            return CatalogueReplies::bookPage(books);
        // Category 12 pages by the lastID and limit form fields: lastID 0 with limit 10 gives ids
        // 1 to 10 and nextLastID 10, while lastID 30 gives ids 31 to 35 and no nextLastID, which
        // ends the list.
        const qint64 after = r.formValue("lastID").toLongLong();
        const qint64 limit = r.formValue("limit").toLongLong();
        QJsonArray page;
        // Paged books take ids from 101 upward, so none shares an id with the five fixed books.
        for (qint64 id = after + 1; id <= qMin<qint64>(after + limit, 35); ++id)
            page.append(book(100 + id, QStringLiteral("كتاب %1").arg(id), "مؤلف", "1420",
                             server.url(QStringLiteral("/files/p%1.pdf").arg(id)).toString()));
        QJsonObject extra;
        if (after + limit < 35)
            extra.insert("nextLastID", after + limit);
        return CatalogueReplies::bookPage(page, extra);
    });
    server.setReply("POST", "/api/searchbooks", CatalogueReplies::bookPage(books, {{"hasMore", true}}));
    // 6,000,000 bytes sent 40,000 at a time every 100 ms take 150 chunks, about 15 seconds, so the
    // download is still running when the books picture is taken.
    ScriptedReply pdf = ScriptedReply::generated(6'000'000);
    pdf.chunkSize = 40'000;
    pdf.chunkIntervalMs = 100;
    server.setReply("GET", "/files/bukhari.pdf", pdf);

    // Theme and locale are set before the QML root is loaded.
    services.theme.setMode(theme);
    services.locale.setLocale(language);

    QQmlApplicationEngine engine;
    QQuickWindow *window = ScreenHarness::loadApplicationRoot(engine, services);
    if (!window)
        return 1;
    window->resize(width, height);
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QTest::qWait(3500); // the splash fades out

    const auto shot = [&](const QString &name) {
        QTest::qWait(600);
        const QString file = outDir + "/" + name + "_" + language + "_" + theme + "_" + sizeName + ".png";
        window->grabWindow().save(file);
        std::printf("%s\n", qPrintable(file));
    };

    QQuickItem *shell = findVisible(window->contentItem(), "adaptiveShell");
    if (!shell)
        return 1;
    QMetaObject::invokeMethod(shell, "go", Q_ARG(QVariant, 1));
    // Tab 1 shows the categories; the fifth card appearing means the categories reply has been
    // laid out.
    waitFor([&] { return findVisible(window->contentItem(), "categoryCard_5") != nullptr; });
    shot("categories");

    // The Router singleton opens the book list of category 11 directly, without clicking through
    // the category cards.
    Router *router = engine.singletonInstance<Router *>(qmlTypeId("Qalmor", 1, 0, "Router"));
    router->push("/books", {{"id", 11}, {"title", "صحيح الحديث"}, {"category", "الحديث الشريف"},
                                        {"category2", "صحيح الحديث"}, {"count", 5}});
    waitFor([&] { return findVisible(window->contentItem(), "downloadButton") != nullptr; });
    QTest::qWait(500);
    click(window, findVisible(window->contentItem(), "downloadButton"));
    // Waits until the download has made progress, so the picture shows a bar past zero.
    waitFor([&] {
        QQuickItem *percent = findVisible(window->contentItem(), "percentLabel");
        return percent && percent->property("text").toString() != "0%";
    });
    // Clicks the chip whose object name ends in that label; waiting for percentLabel afterwards
    // checks that the running download is still shown after the chip changes the list.
    click(window, findVisible(window->contentItem(), QStringLiteral("chip_") + "سنة الوفاة"));
    waitFor([&] { return findVisible(window->contentItem(), "percentLabel") != nullptr; });
    QTest::qWait(1500);
    shot("books");

    // A list paged past its first page by scrolling alone (the list asks its model for more).
    router->push("/books", {{"id", 12}, {"title", "صفحات"}, {"category", "الحديث الشريف"},
                            {"category2", "صفحات"}});
    waitFor([&] { return findVisible(window->contentItem(), "bookList") != nullptr; });
    QTest::qWait(800);
    // Each scroll to the end lets the list ask for another page; 35 books at ten a page need three
    // more pages after the first, and six rounds of 400 ms leave room for all of them.
    for (int i = 0; i < 6; ++i) {
        if (QQuickItem *list = findVisible(window->contentItem(), "bookList"))
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTest::qWait(400);
    }
    shot("books_paged");
    // The first pop leaves the paged list and the second leaves the list of category 11.
    router->pop();
    QTest::qWait(300);

    router->pop();
    QTest::qWait(500);
    // Tab 2 is search; typing into its field key by key starts a search, which the scripted reply
    // answers with the five books.
    QMetaObject::invokeMethod(shell, "go", Q_ARG(QVariant, 2));
    waitFor([&] { return findVisible(window->contentItem(), "searchBook") != nullptr; });
    click(window, findVisible(findVisible(window->contentItem(), "searchBook"), "searchField"));
    for (char c : QByteArray("sahih"))
        QTest::keyClick(window, c);
    waitFor([&] { return findVisible(window->contentItem(), "resultList") &&
                         findVisible(window->contentItem(), "resultList")->property("count").toInt() > 0; });
    // The first result's star is clicked only if found, so the search picture can show a book
    // marked as a favourite.
    QQuickItem *star = findVisible(findVisible(window->contentItem(), "resultList"), "favoriteButton");
    if (star)
        click(window, star);
    shot("search");

    // The start-up failure window, as the program shows it, for a damaged library file and for
    // a library already open elsewhere.
    const QList<std::pair<QString, StartupSequence::Failure>> failures{
        {"failure_damaged", {"mybooks", "The box file has a frame the store cannot read at offset 128.", false}},
        {"failure_open", {"settings", "The box \"settings\" is locked: another instance of the program holds it.", true}},
    };
    for (const auto &[name, failure] : failures) {
        // notice turns a Failure into the title, message and detail the failure window shows.
        const StartupSequence::Notice notice = StartupSequence::notice(failure, documents.path());
        // Each notice gets its own engine that loads the failure window alone, without the
        // application root.
        QQmlApplicationEngine failureEngine;
        failureEngine.addImportPath("qrc:/");
        failureEngine.setInitialProperties({{"heading", notice.title}, {"message", notice.message},
                                            {"detail", notice.detail},
                                            {"detailLabel", AppLocalizations::text("technicalDetails")},
                                            {"closeText", AppLocalizations::text("close")},
                                            {"rightToLeft", AppLocalizations::isRightToLeft(language)}});
        failureEngine.load(QUrl(QStringLiteral("qrc:/Qalmor/qml/shell/StartupFailureWindow.qml")));
        if (failureEngine.rootObjects().isEmpty())
            return 1;
        auto *failureWindow = qobject_cast<QQuickWindow *>(failureEngine.rootObjects().constFirst());
        QTest::qWaitForWindowExposed(failureWindow);
        QTest::qWait(600);
        // These names carry no size, since the failure window is never resized to the size given
        // on the command line.
        const QString file = outDir + "/" + name + "_" + language + "_" + theme + ".png";
        failureWindow->grabWindow().save(file);
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}
