// Screenshots of the personal-library screens for a look by eye: My Library's
// two tabs, the subcategories of a saved category and the books of a
// subcategory, with a library of a few dozen books over several categories.
// Not a test; run it under a real display server:
//   xvfb-run -a build/tests/library/library_gallery OUTDIR ar dark
#include "catalogue/catalogueendpoint.h"
#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "platform/boxstore.h"
#include "ui/appservices.h"
#include "ui/router.h"
#include "screenharness.h"

#include <QFile>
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

using ScreenHarness::findVisible;

// Exits the whole run with status 1 when the item was not found, so no screenshot is taken of a
// screen the clicks never reached.
void click(QQuickWindow *window, QQuickItem *item)
{
    if (!item) {
        std::fprintf(stderr, "library_gallery: an item to click is missing\n");
        std::exit(1);
    }
    QTest::mouseClick(window, Qt::LeftButton, {}, ScreenHarness::centreOf(item));
}

// One subcategory of the seeded library: every title in it becomes its own saved book, and all of
// them share the one author and death value.
struct Shelf {
    QString category;
    QString category2;
    QStringList titles;
    QString author;
    QString death;
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const std::optional<ScreenHarness::GalleryArguments> arguments =
        ScreenHarness::galleryArguments(argc, argv, "library_gallery");
    // Status 2 is kept for bad arguments; 1 is used further down when the window cannot be loaded
    // or exposed.
    if (!arguments)
        return 2;
    const QString &outDir = arguments->outDir;
    const QString &language = arguments->language;
    const QString &theme = arguments->theme;
    QQuickStyle::setStyle("Material");

    QTemporaryDir documents;
    BoxStore store;
    // The store sits in the documents folder itself, so the seeded PDFs below are written beside
    // the box files.
    store.initialise(documents.path());
    for (const char *name : {"settings", "mybooks", "favorites", "mycategory", "mycategory2"})
        store.openBox(name);
    // A default endpoint is passed because these screens read only the local records, not a
    // catalogue server.
    AppServices services(store, CatalogueEndpoint{});
    services.downloads.setDocumentsFolder(documents.path());

    const QList<Shelf> shelves{
        {"الحديث الشريف", "صحيح الحديث", {"صحيح البخاري", "صحيح مسلم", "رياض الصالحين", "الأربعون النووية", "بلوغ المرام"}, "محمد بن إسماعيل البخاري", "256"},
        {"الحديث الشريف", "شروح الحديث", {"فتح الباري", "شرح النووي على مسلم", "سبل السلام"}, "ابن حجر العسقلاني", "852"},
        {"الفقه", "الفقه الحنبلي", {"المغني", "زاد المستقنع", "الروض المربع", "عمدة الفقه"}, "ابن قدامة المقدسي", "620"},
        {"الفقه", "الفقه المقارن", {"بداية المجتهد", "فقه السنة", "الفقه على المذاهب الأربعة"}, "ابن رشد", "595"},
        {"الفقه", "أصول الفقه", {"الرسالة", "الموافقات", "إرشاد الفحول"}, "محمد بن إدريس الشافعي", "204"},
        {"التفسير وعلوم القرآن", "كتب التفسير", {"تفسير ابن كثير", "تفسير الطبري", "في ظلال القرآن", "تفسير السعدي"}, "إسماعيل بن كثير", "774"},
        {"اللغة العربية", "النحو", {"ألفية ابن مالك", "الآجرومية", "شذور الذهب", "قطر الندى"}, "ابن مالك", "672"},
        {"التاريخ والسير", "السيرة النبوية", {"الرحيق المختوم", "السيرة النبوية لابن هشام", "زاد المعاد"}, "صفي الرحمن المباركفوري", "0"},
        {"Literature", "Poetry", {"Diwan al-Mutanabbi", "The Mu'allaqat", "Burda"}, "al-Mutanabbi", "965"},
    };
    LibraryRecords *records = &services.records;
    // Ids run on across all shelves: the 32 titles get ids 100 to 131, and each id also names the
    // book's file and its URL.
    int id = 100;
    for (const Shelf &shelf : shelves) {
        for (const QString &title : shelf.titles) {
            const QString path = documents.path() + "/" + QString::number(id) + ".pdf";
            QFile file(path);
            // The file holds only the eight-byte header "%PDF-1.4". If it cannot be opened, the
            // record is still saved with that path.
            if (file.open(QIODevice::WriteOnly))
                file.write("%PDF-1.4");
            records->saveDownloadedBook(BookDownload{shelf.author, shelf.category, shelf.category2, shelf.death,
                                                     QString::number(id), title, "http://127.0.0.1/" + QString::number(id)},
                                        path);
            // Every id divisible by 3 is toggled, which is 102, 105 … 129, ten books in all.
            if (id % 3 == 0)
                records->toggleFavorite(QString::number(id), false);
            ++id;
        }
    }

    // One book's file was removed outside the program: its card says so.
    QFile::remove(documents.path() + "/100.pdf");

    services.theme.setMode(theme);
    services.locale.setLocale(language);

    QQmlApplicationEngine engine;
    QQuickWindow *window = ScreenHarness::loadApplicationRoot(engine, services);
    if (!window)
        return 1;
    window->resize(arguments->size);
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QTest::qWait(3500);  // the splash fades out

    // Waits 700 ms for the screen to settle, then saves to OUTDIR/name_language_theme.png and
    // prints that path so the caller can collect the files.
    const auto shot = [&](const QString &name) {
        QTest::qWait(700);
        const QString file = outDir + "/" + name + "_" + language + "_" + theme + ".png";
        window->grabWindow().save(file);
        std::printf("%s\n", qPrintable(file));
    };

    // The chip is found by its objectName, which is "chip_" plus the translated text of
    // sortNewest. This lookup therefore depends on the language set above.
    click(window, findVisible(window->contentItem(), "chip_" + qtTrId("sortNewest")));
    shot("mylibrary_books");
    // There and back through another language: the screen must come back as it was.
    services.locale.setLocale(language == "en" ? "ar" : "en");
    QTest::qWait(700);
    services.locale.setLocale(language);
    shot("mylibrary_books_after_language_switch");
    click(window, findVisible(window->contentItem(), "categoryTab"));
    shot("mylibrary_categories");

    Router *router = engine.singletonInstance<Router *>(qmlTypeId("Qalmor", 1, 0, "Router"));
    // Only the category is passed; the screen lists the saved subcategories under it.
    router->push("/Category2PageLocal", {{"category", "الفقه"}});
    shot("category2local");
    router->push("/booksByCategory", {{"category", "الحديث الشريف"}, {"category2", "صحيح الحديث"}, {"title", "صحيح الحديث"}});
    shot("booksbycategory");
    // The button is searched for only inside booksByCategoryView, so a trailingButton elsewhere in
    // the window is not clicked.
    click(window, findVisible(findVisible(window->contentItem(), "booksByCategoryView"), "trailingButton"));
    shot("delete_confirmation");
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::qWait(400);
    // The first saved card's button is clicked. The shot's name expects the dialog for a book
    // whose file is gone, as 100.pdf was removed above.
    click(window, findVisible(findVisible(window->contentItem(), "savedBookCard_0"), "bookCardButton"));
    shot("missing_file_dialog");
    return 0;
}
