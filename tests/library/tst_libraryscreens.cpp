// The personal-library screens headless, over real box files in a temporary
// documents folder: My Library's two tabs with one search bar, the local
// category screens, the books of a subcategory, opening and deleting through
// the cards, the paging rows and the keyboard.
#include "catalogue/catalogueendpoint.h"
#include "library/downloadmanager.h"
#include "catalogue/debouncer.h"
#include "library/libraryrecords.h"
#include "manualtimesource.h"
#include "screenharness.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "texts/applocalizations.h"
#include "ui/appservices.h"
#include "ui/router.h"

#include <QFile>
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

Q_IMPORT_QML_PLUGIN(QalmorPlugin)

using namespace ScreenHarness;

// All test functions share one library: `initTestCase` opens the store, services and engine once,
// and `init` empties the three library boxes before each test. Fields are destroyed in reverse
// order of declaration, and the engine, as a QObject child, would only be deleted in ~QObject
// after them, so `cleanupTestCase` deletes it first.
class LibraryScreensTest : public QObject {
    Q_OBJECT

    QTemporaryDir documents;
    // The library in `documents` and the program's objects over it, handed to the engine.
    BoxStore store;
    // Created in `initTestCase` only after `store` has opened its boxes, since the services are
    // built over that store.
    std::unique_ptr<AppServices> services;
    // Parented to this object but deleted by hand in `cleanupTestCase`. Otherwise it would outlive
    // `services`, which is destroyed with the members before ~QObject removes children.
    QQmlEngine *engine = nullptr;

    Box *box(const QString &name) { return store.box(name); }
    // Set in `initTestCase` as the debouncers' default time source, so `type` and the tests can
    // move the search delay forward by hand instead of waiting in real time.
    ManualTimeSource clock;

    // Every screen opens as the active window, by default 800 by 700, with `routeArgs` passed to
    // the screen as its route arguments; key clicks go to the active window, so the keyboard tests
    // depend on this activation.
    Screen open(const QString &file, const QVariantMap &routeArgs = {}, QSize size = {800, 700})
    {
        return ScreenHarness::open(engine, file, routeArgs, size, /*activate=*/true);
    }

    // Waits until My Library's pages have come to rest on `page`.
    static void waitForPage(const Screen &screen, const QString &page)
    {
        // The pages container and the wanted page are looked up by object name; a failed check
        // only returns from this helper, and the calling test is already marked failed.
        QQuickItem *pages = screen.find("mylibraryPages");
        QQuickItem *shown = screen.find(page);
        QVERIFY(pages && shown);
        // The page is at rest when its left edge in scene coordinates is within one pixel of the
        // container's. QTRY keeps polling while a slide animation is running; mid-slide the two
        // edges differ by up to a page width.
        QTRY_VERIFY(qAbs(shown->mapToScene({0, 0}).x() - pages->mapToScene({0, 0}).x()) < 1);
    }

    Router *router() const
    {
        // Looks up the singleton registered as `Router` in module Qalmor 1.0 through this engine.
        // Signal spies and `resetToHome` therefore act on the same instance the screens push
        // routes onto.
        return engine->singletonInstance<Router *>(qmlTypeId("Qalmor", 1, 0, "Router"));
    }

    void tap(const Screen &screen, const QString &name)
    {
        // A missing item fails with its object name in the message instead of clicking at a bogus
        // point.
        QQuickItem *item = screen.find(name);
        QVERIFY2(item, qPrintable(name));
        // Clicks the item's centre through the window, so the click goes through normal hit
        // testing and an item covering the target would receive it instead.
        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(item));
    }

    // Types into the screen's search field and lets the bar's delay pass.
    void type(const Screen &screen, const QString &text)
    {
        QQuickItem *field = screen.find("searchField");
        QVERIFY(field);
        // Focus goes to the field first; otherwise the key clicks would go to whatever item holds
        // the focus.
        field->forceActiveFocus();
        for (const QChar c : text)
            QTest::keyClick(screen.window.get(), c.toLatin1());
        // Moves the manual clock by 300, past the search bar's delay, so the debounced query
        // reaches the filter before the next check.
        clock.advance(300);
    }

    // Scrolls as far as a drag can: the list's bottom margin included.
    static void scrollToTheVeryEnd(QQuickItem *list)
    {
        // The farthest contentY is the content height plus the bottom margin, minus the view
        // height, plus originY. Example: contentHeight 2000, bottomMargin 80, height 600, originY
        // 0 gives 1480. positionViewAtEnd alone stops 80 short, at 1400.
        const qreal end = list->property("contentHeight").toReal() + list->property("bottomMargin").toReal()
            - list->height() + list->property("originY").toReal();
        // Writing contentY directly skips flicking and its bounds, so the margin can be reached at
        // once.
        list->setProperty("contentY", end);
    }

    // The delete confirmation a card has open (a popup, outside the card's items).
    static bool confirmationOpen(QQuickItem *card)
    {
        // The dialog is a property of the card because a popup is not among the card's child
        // items, so `find` would not reach it; a null card or missing dialog counts as not open.
        QObject *dialog = card ? card->property("confirmDialog").value<QObject *>() : nullptr;
        // `opened` turns true only once the popup's opening transition has finished. Callers wrap
        // this in QTRY to wait for it.
        return dialog && dialog->property("opened").toBool();
    }
    static bool confirmationGone(QQuickItem *card)
    {
        // Gone covers three cases: no card, a dialog that no longer exists, or a dialog no longer
        // visible. `visible` is false only after the closing transition, so the check does not
        // pass early.
        QObject *dialog = card ? card->property("confirmDialog").value<QObject *>() : nullptr;
        return !dialog || !dialog->property("visible").toBool();
    }

    static QStringList titles(const Screen &screen, const QString &list, const char *property = "title")
    {
        QStringList out;
        QQuickItem *view = screen.find(list);
        // A missing list yields one "<no list>" entry, so a comparison fails with readable output
        // instead of an empty list.
        if (!view)
            return {QStringLiteral("<no list>")};
        // Lays the view out now, so delegates exist and are up to date for model changes made just
        // before the call.
        QMetaObject::invokeMethod(view, "forceLayout");  // model changes reach the delegates
        const int count = view->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem *delegate = nullptr;
            // `itemAtIndex` returns null for a delegate the view has not created, for example one
            // far outside the visible area. Such rows show up as "<not built>" instead of being
            // skipped.
            QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, delegate), Q_ARG(int, i));
            // The property read defaults to `title`; the subcategory test reads `count` through
            // the same path.
            out << (delegate ? delegate->property(property).toString() : QStringLiteral("<not built>"));
        }
        return out;
    }

    QString writeFile(const QString &name)
    {
        const QString path = documents.path() + "/" + name;
        QFile f(path);
        // Writes only a PDF header line. If the file cannot be opened, the path is still returned,
        // and the book then behaves like one whose file is missing.
        if (f.open(QIODevice::WriteOnly))
            f.write("%PDF-1.4");
        return path;
    }

    void download(const QString &id, const QString &title, const QString &category, const QString &category2,
                  bool withFile = true, const QString &author = QStringLiteral("Author"))
    {
        // Without a file, the record points at a "missing-" path that is never written, which is
        // how the tests make a book whose file is gone.
        const QString path = withFile ? writeFile(id + ".pdf") : documents.path() + "/missing-" + id + ".pdf";
        // Saves through the same records call the program uses after a download, so the category
        // and subcategory boxes are updated as well. The URL comes from the id, and "download
        // again" expects exactly that URL.
        QVERIFY(services->records.saveDownloadedBook(
            BookDownload{author, category, category2, "0", id, title, "http://127.0.0.1/" + id}, path));
    }

    void clearBoxes()
    {
        // Empties only the three library boxes. `settings` and `favorites`, opened in
        // `initTestCase`, keep what earlier tests left in them.
        for (const char *name : {"mybooks", "mycategory", "mycategory2"}) {
            for (const QVariant &key : box(name)->keys())
                box(name)->remove(key);
        }
    }

private slots:
    void initTestCase()
    {
        // The style is chosen before any screen is created, since Qt Quick Controls take the style
        // when they are first loaded.
        QQuickStyle::setStyle("Material");
        QVERIFY(documents.isValid());
        QString error;
        // The error text from a failed initialise or open is printed with the failure.
        QVERIFY2(store.initialise(documents.path(), &error), qPrintable(error));
        // Opens the five boxes the services and screens read; `clearBoxes` and `box` assume the
        // three library boxes among them are open.
        for (const char *name : {"settings", "mybooks", "favorites", "mycategory", "mycategory2"})
            QVERIFY2(store.openBox(name, &error), qPrintable(error));
        services = std::make_unique<AppServices>(store, CatalogueEndpoint{});
        // Downloads go to the temporary folder, so a queued download such as the one in
        // `missingFileDownloadsAgain` writes nowhere else.
        services->downloads.setDocumentsFolder(documents.path());
        engine = new QQmlEngine(this);
        services->attachTo(engine);
        ScreenHarness::importApplicationModule(engine);
        // From here on, search delays run on the manual clock and not on real time.
        Debouncer::setDefaultTimeSource(&clock);
        // Every save a minute after the one before, so that "Newest" has an order to show.
        services->records.setClock([minutes = qint64(0)]() mutable {
            return 1'700'000'000'000'000 + 60'000'000 * ++minutes;
        });
    }

    void cleanupTestCase()
    {
        // The engine goes before the objects it was handed.
        delete engine;
        // Nulled so nothing can reach the deleted engine through the member afterwards.
        engine = nullptr;
    }

    void init()
    {
        // Each test starts in English, whatever language the one before it left.
        QVERIFY(services->locale.setLocale(QStringLiteral("en")));
        QVERIFY(AppLocalizations::load("en"));
        engine->retranslate();
        // Every test starts with an empty library and the router at home, so signal spies count
        // only the test's own pushes.
        clearBoxes();
        router()->resetToHome();
    }

    // Arabic, then English, then Arabic again, as the language setting does it: the text changes
    // and the layout mirrors. Both tabs stay inside their bar.
    void tabsStayInTheirBarThroughLanguageChanges()
    {
        Screen screen = open("library/Mylibrary.qml");
        QQuickItem *bar = screen.find("mylibraryTabs");
        QVERIFY(bar);
        // Each switch changes the language and the mirroring attached properties, then
        // retranslates. Mirroring is written through QQmlProperty with the root's context because
        // attached properties cannot be reached as plain QObject properties.
        const auto setLanguage = [&](const char *language, bool rightToLeft) {
            QVERIFY(AppLocalizations::load(language));
            QQmlProperty(screen.root, "LayoutMirroring.enabled", qmlContext(screen.root)).write(rightToLeft);
            QQmlProperty(screen.root, "LayoutMirroring.childrenInherit", qmlContext(screen.root)).write(true);
            engine->retranslate();
        };
        setLanguage("ar", true);
        setLanguage("en", false);
        setLanguage("ar", true);
        for (const char *name : {"booksTab", "categoryTab"}) {
            QQuickItem *tab = screen.find(name);
            QVERIFY2(tab, name);
            // Maps the tab's own rect into bar coordinates and requires it to lie inside the bar.
            // QTRY waits for the tab row to settle after the last change of width and direction.
            QTRY_VERIFY2(QRectF(0, 0, bar->width(), bar->height())
                             .contains(tab->mapRectToItem(bar, QRectF(0, 0, tab->width(), tab->height()))),
                         name);
        }
        // After the final switch to Arabic, the label must equal the current translation of the
        // `books` id.
        QCOMPARE(screen.find("booksTab")->property("label").toString(), qtTrId("books"));
    }

    void myLibraryKeepsQueryAndSortAcrossTabs()
    {
        download("1", "Zad", "Law", "Fiqh");
        download("2", "Alfiyya", "Grammar", "Syntax");
        download("3", "Bulugh", "Law", "Hadith");
        Screen screen = open("library/Mylibrary.qml");
        QVERIFY(screen.root);
        // The shared `filter` object records which tab is current; 0 is the books tab.
        QCOMPARE(screen.child("filter")->property("tabIndex").toInt(), 0);
        // With no sort chosen, books appear in save order. The clock makes that order Zad, then
        // Alfiyya, then Bulugh.
        QCOMPARE(titles(screen, "myBooksList"), (QStringList{"Zad:Author", "Alfiyya:Author", "Bulugh:Author"}));
        QCOMPARE(screen.find("searchField")->property("placeholderText").toString(), QString("Search in books…"));

        type(screen, "law");
        // "law" matches no title, only the category of Zad and Bulugh, so the search covers
        // categories too.
        QCOMPARE(titles(screen, "myBooksList"), (QStringList{"Zad:Author", "Bulugh:Author"}));  // by category
        tap(screen, "chip_Newest");
        // Newest puts Bulugh first because the clock gave it the latest save time.
        QCOMPARE(titles(screen, "myBooksList"), (QStringList{"Bulugh:Author", "Zad:Author"}));

        tap(screen, "categoryTab");
        waitForPage(screen, "localCategoryPage");
        QCOMPARE(screen.find("searchField")->property("placeholderText").toString(), QString("Search In Category…"));
        QVERIFY(screen.find("chip_Most Books"));
        // The query filters here too; "Newest" is no sort of this tab.
        QCOMPARE(titles(screen, "localCategoryList"), QStringList{"Law"});
        screen.find("searchField")->forceActiveFocus();
        // Select-all and Backspace empty the field; the clock is then advanced by hand, because
        // `type` only adds text.
        QTest::keyClick(screen.window.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(screen.window.get(), Qt::Key_Backspace);
        clock.advance(300);
        // The list reflects the sort picked on the category tab, so the switch back to books
        // checks that the choice is kept.
        QCOMPARE(titles(screen, "localCategoryList"), (QStringList{"Grammar", "Law"}));
        tap(screen, "chip_Alphabetically");
        tap(screen, "booksTab");
        waitForPage(screen, "myBooksPage");
        // The alphabetical sort chosen on the category tab now orders the books.
        QCOMPARE(titles(screen, "myBooksList"), (QStringList{"Alfiyya:Author", "Bulugh:Author", "Zad:Author"}));

        // Clearing drops the query and the sort on both tabs.
        type(screen, "a");
        tap(screen, "clearButton");
        // The clear button empties both the query and the sort on the shared filter, so the list
        // returns to save order.
        QCOMPARE(screen.child("filter")->property("query").toString(), QString());
        QCOMPARE(screen.child("filter")->property("sortChoice").toString(), QString());
        QCOMPARE(titles(screen, "myBooksList"), (QStringList{"Zad:Author", "Alfiyya:Author", "Bulugh:Author"}));
    }

    void emptyLibraryTextsInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("ar") << "ar";
        QTest::newRow("en") << "en";
        // Each row loads its language before the screen is created, and `init` restores English
        // for the next row.
        QTest::newRow("ur") << "ur";
    }

    void emptyLibraryTextsInEveryLanguage()
    {
        QFETCH(QString, language);
        QVERIFY(AppLocalizations::load(language));
        engine->retranslate();
        Screen screen = open("library/Mylibrary.qml");
        // Nothing saved yet: it says how books get here, not that a search found nothing.
        QQuickItem *empty = screen.find("myBooksEmpty");
        QVERIFY(empty);
        // Texts are compared with `AppLocalizations::text` for the loaded language. The check
        // below ensures they are not empty, so two empty strings cannot match.
        QCOMPARE(empty->property("title").toString(), AppLocalizations::text("libraryEmpty"));
        QCOMPARE(empty->property("subtitle").toString(), AppLocalizations::text("howToAddBooks"));
        QVERIFY(!AppLocalizations::text("libraryEmpty").isEmpty());
        QVERIFY(!AppLocalizations::text("howToAddBooks").isEmpty());
        // A search is what says "No results".
        screen.find("myBooksPage")->setProperty("query", "zz");
        QCOMPARE(empty->property("title").toString(), AppLocalizations::text("noResults"));
        QCOMPARE(empty->property("subtitle").toString(), AppLocalizations::text("noResultsHint"));
        tap(screen, "categoryTab");
        waitForPage(screen, "localCategoryPage");
        QVERIFY(screen.find("noSavedCategories"));
        // The empty-categories text is compared with one fixed Arabic string in every language
        // row.
        QCOMPARE(screen.find("noSavedCategories")->property("text").toString(), QString("لا توجد كتب محفوظة بعد"));

        // A category that the query does not match: "No results".
        download("1", "T", "Law", "Fiqh");
        // A download made while the screen is open must remove the empty state without reopening
        // the screen.
        QVERIFY(!screen.find("noSavedCategories"));
        type(screen, "zzz");
        // QTRY because the query from `type` reaches the list only after the filter updates.
        QTRY_VERIFY(screen.find("localCategoriesNoResults"));
    }

    void myBooksPagesAsTheListEnds()
    {
        for (int i = 0; i < 25; ++i)
            download(QString::number(100 + i), QString("Book %1").arg(i), "C", "S");
        Screen screen = open("library/Mylibrary.qml", {}, {800, 600});
        QQuickItem *list = screen.find("myBooksList");
        QVERIFY(list);
        // Only the first ten of the 25 books load at first, and a progress row shows that more
        // remain.
        QCOMPARE(list->property("count").toInt(), 10);
        QVERIFY(screen.find("progressRow"));
        // Each round goes to the end, scrolls into the bottom margin and sends `movementEnded`,
        // loading ten more: 10, 20, then the last 5 give 25.
        for (int expected : {20, 25}) {
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            scrollToTheVeryEnd(list);
            QMetaObject::invokeMethod(list, "movementEnded");
            QTRY_COMPARE(list->property("count").toInt(), expected);
        }
        // Once all 25 are loaded, the progress row is gone.
        QVERIFY(!screen.find("progressRow"));
    }

    // By keyboard alone: Down goes card to card with the focus ring in sight, and reaching the
    // last card shown brings the next ten, as a scroll to the end does.
    void myBooksByKeyboard()
    {
        for (int i = 0; i < 25; ++i)
            download(QString::number(100 + i), QString("Book %1").arg(i), "C", "S");
        Screen screen = open("library/Mylibrary.qml", {}, {800, 600});
        QQuickItem *list = screen.find("myBooksList");
        QVERIFY(list);
        QCOMPARE(list->property("count").toInt(), 10);
        // Focus starts on the first card's visible button, the item that receives Down.
        QQuickItem *first = ScreenHarness::findVisible(screen.find("savedBookCard_0"), "bookCardButton");
        QVERIFY(first);
        first->forceActiveFocus(Qt::TabFocusReason);
        // Gives the name of the card whose button has focus, or an empty string when focus is on
        // anything else.
        auto focusedCard = [&] {
            QQuickItem *focused = screen.window->activeFocusItem();
            return focused && focused->objectName() == QLatin1String("bookCardButton")
                ? focused->parentItem()->objectName() : QString();
        };
        for (int row = 1; row <= 9; ++row) {
            QTest::keyClick(screen.window.get(), Qt::Key_Down);
            QCOMPARE(focusedCard(), QStringLiteral("savedBookCard_%1").arg(row));
            QQuickItem *ring = ScreenHarness::findVisible(screen.window->activeFocusItem(), "focusRing");
            QVERIFY2(ring, "the focused card shows its ring");
        }
        // Reaching card 9, the tenth card, loads the next ten without any scrolling.
        QTRY_COMPARE(list->property("count").toInt(), 20); // the tenth card brought ten more
        QTest::keyClick(screen.window.get(), Qt::Key_Down);
        // Down then continues onto a newly loaded card, and Up goes back.
        QCOMPARE(focusedCard(), QStringLiteral("savedBookCard_10"));
        QTest::keyClick(screen.window.get(), Qt::Key_Up);
        QCOMPARE(focusedCard(), QStringLiteral("savedBookCard_9"));
    }

    // Tab from the current tab of the Books / Category row lands on the first card of that tab:
    // no stop in between that shows nothing and does nothing.
    void tabGoesFromTheTabRowToTheFirstCard_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("firstCard");
        QTest::newRow("books") << "booksTab" << "myBooksPage" << "savedBookCard_0";
        QTest::newRow("categories") << "categoryTab" << "localCategoryPage" << "localCategoryCard_0";
    }
    void tabGoesFromTheTabRowToTheFirstCard()
    {
        QFETCH(QString, tab);
        QFETCH(QString, page);
        QFETCH(QString, firstCard);
        download("1", "Zad", "Law", "Fiqh");
        download("2", "Umm", "Law", "Fiqh");
        Screen screen = open("library/Mylibrary.qml", {}, {800, 600});
        tap(screen, tab);
        waitForPage(screen, page);
        // Waits until the first card exists, since a page with no card would leave Tab nothing to
        // land on.
        QTRY_VERIFY(screen.find(firstCard));
        screen.find(tab)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(screen.window.get(), Qt::Key_Tab);
        QQuickItem *focused = screen.window->activeFocusItem();
        QVERIFY(focused);
        QQuickItem *card = screen.find(firstCard);
        // Focus may be on the card or on an item inside it; the failure message names the item and
        // its class.
        QVERIFY2(focused == card || focused->parentItem() == card,
                 qPrintable(QStringLiteral("the focus is on %1 (%2)")
                                .arg(focused->objectName(), QString::fromLatin1(focused->metaObject()->className()))));
        QVERIFY(ScreenHarness::findVisible(focused, "focusRing"));
        // Shift+Tab goes back to the tab.
        QTest::keyClick(screen.window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
        // Shift+Tab must return exactly to the tab item.
        QCOMPARE(screen.window->activeFocusItem(), screen.find(tab));
    }

    // A window that changes size (full screen and back) keeps the page of the current tab in
    // sight, left to right and right to left.
    void pageStaysInSightWhenTheWindowResizes_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void pageStaysInSightWhenTheWindowResizes()
    {
        QFETCH(bool, rightToLeft);
        download("1", "Zad", "Law", "Fiqh");
        Screen screen = open("library/Mylibrary.qml", {}, {800, 600});
        // The mirroring set here must reach the page, which the last check confirms.
        QQmlProperty(screen.root, "LayoutMirroring.enabled", qmlContext(screen.root)).write(rightToLeft);
        QQmlProperty(screen.root, "LayoutMirroring.childrenInherit", qmlContext(screen.root)).write(true);
        QTRY_VERIFY(screen.find("savedBookCard_0"));
        waitForPage(screen, "myBooksPage");
        for (const QSize size : {QSize(800, 650), QSize(1000, 650), QSize(800, 600)}) {
            // Both the window and the root are resized, since resizing the window alone does not
            // resize the root item. The short wait lets the new size be laid out before the page
            // position is checked.
            screen.window->resize(size);
            screen.root->setSize(size);
            QTest::qWait(50);
            waitForPage(screen, "myBooksPage");
            QVERIFY(screen.find("savedBookCard_0"));
        }
        // The page itself still follows the interface's direction.
        QQuickItem *page = screen.find("myBooksPage");
        QCOMPARE(QQmlProperty(page, "LayoutMirroring.enabled", qmlContext(page)).read().toBool(), rightToLeft);
    }

    void categoryTapsOpenTheNextScreens()
    {
        download("1", "Zad", "Law", "Fiqh");
        download("2", "Bulugh", "Law", "Hadith");
        download("3", "Umm", "Law", "Fiqh");
        QSignalSpy pushed(router(), &Router::pushed);
        Screen library = open("library/Mylibrary.qml");
        tap(library, "categoryTab");
        waitForPage(library, "localCategoryPage");
        // The Law card counts its subcategories, Fiqh and Hadith, not its three books.
        QCOMPARE(library.find("localCategoryCard_0")->property("count").toInt(), 2);
        tap(library, "localCategoryCard_0");
        QCOMPARE(pushed.count(), 1);
        // Each push signal carries the screen URL first and a map holding `routeArgs` second.
        QVERIFY(pushed.at(0).at(0).toUrl().toString().endsWith("library/Category2PageLocal.qml"));
        const QVariantMap categoryArgs = pushed.at(0).at(1).toMap().value("routeArgs").toMap();
        QCOMPARE(categoryArgs, (QVariantMap{{"category", "Law"}}));

        Screen subcategories = open("library/Category2PageLocal.qml", categoryArgs);
        QCOMPARE(titles(subcategories, "subcategoryLocalList"), (QStringList{"Fiqh", "Hadith"}));
        // By default subcategories are listed by book count, most first: Fiqh with 2, then Hadith
        // with 1.
        QCOMPARE(titles(subcategories, "subcategoryLocalList", "count"), (QStringList{"2", "1"}));
        tap(subcategories, "chip_Least");
        QCOMPARE(titles(subcategories, "subcategoryLocalList"), (QStringList{"Hadith", "Fiqh"}));
        // After the Least sort, card 1 is Fiqh, so the pushed arguments name Fiqh.
        tap(subcategories, "subcategoryLocalCard_1");
        QCOMPARE(pushed.count(), 2);
        QCOMPARE(pushed.at(1).at(1).toMap().value("routeArgs").toMap(),
                 (QVariantMap{{"category", "Law"}, {"category2", "Fiqh"}, {"title", "Fiqh"}}));

        Screen books = open("library/BooksByCategoryView.qml", {{"category", "Law"}, {"category2", "Fiqh"}, {"title", "Fiqh"}});
        // Only the two Law/Fiqh books, in save order.
        QCOMPARE(titles(books, "booksByCategoryList"), (QStringList{"Zad:Author", "Umm:Author"}));
        QCOMPARE(books.find("fancyAppBarTitle")->property("text").toString(), QString("Fiqh"));
        // Without category2: every book of the category, titled by the category.
        Screen all = open("library/BooksByCategoryView.qml", {{"category", "Law"}});
        // Without `category2`, all three Law books appear and the bar shows the category.
        QCOMPARE(titles(all, "booksByCategoryList").size(), 3);
        QCOMPARE(all.find("fancyAppBarTitle")->property("text").toString(), QString("Law"));
    }

    void booksOfASubcategoryEmptyStates()
    {
        Screen empty = open("library/BooksByCategoryView.qml", {{"category", "Law"}, {"category2", "Fiqh"}});
        QVERIFY(empty.find("noBooksInCategory"));
        // An empty subcategory shows no search bar, so `find` returns null.
        QVERIFY(!empty.find("searchField"));  // no search bar over an empty subcategory
        QCOMPARE(empty.find("noBooksInCategory")->property("title").toString(), QString("No books in this category"));

        download("1", "Zad", "Law", "Fiqh");
        // The list replaces the empty state while the screen stays open.
        QTRY_VERIFY(empty.find("booksByCategoryList"));  // a download while the screen is open
        tap(empty, "chip_Favorite");
        // The Favorite chip shows no results here, since `clearBoxes` does not touch favorites and
        // this book was never marked.
        QVERIFY(empty.find("booksByCategoryNoResults"));
        QCOMPARE(empty.find("booksByCategoryNoResults")->property("title").toString(), QString("No results"));
    }

    void subcategoryListPagesByScroll()
    {
        for (int i = 0; i < 25; ++i)
            download(QString::number(100 + i), QString("Book %1").arg(i), "C", "S");
        Screen screen = open("library/BooksByCategoryView.qml", {{"category", "C"}}, {800, 600});
        QQuickItem *list = screen.find("booksByCategoryList");
        QCOMPARE(list->property("count").toInt(), 10);
        QVERIFY(screen.find("progressRow"));
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        // Unlike My Books, positionViewAtEnd alone loads more here; it is repeated until all 25
        // rows are loaded.
        QTRY_VERIFY(list->property("count").toInt() > 10);
        for (int i = 0; i < 3; ++i)
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_COMPARE(list->property("count").toInt(), 25);
        QVERIFY(!screen.find("progressRow"));
    }

    void deleteAsksAndKeepsCountsTrue()
    {
        download("1", "Zad", "Law", "Fiqh");
        download("2", "Umm", "Law", "Usul", false);
        Screen screen = open("library/Mylibrary.qml");
        QQuickItem *first = screen.find("savedBookCard_0");
        QVERIFY(first);
        // Cancel deletes nothing.
        tap(screen, "trailingButton");
        // The trailing button only opens the confirmation; the box still has the book after
        // Cancel.
        QTRY_VERIFY(confirmationOpen(first));
        tap(screen, "cancelButton");
        QTRY_VERIFY(confirmationGone(first));
        QVERIFY(box("mybooks")->containsKey("1"));

        tap(screen, "trailingButton");
        QTRY_VERIFY(confirmationOpen(first));
        // A QPointer, so the later check still works if the dialog object is destroyed once it
        // closes.
        QPointer<QObject> dialog = first->property("confirmDialog").value<QObject *>();
        tap(screen, "deleteButton");
        QTRY_VERIFY(screen.find("librarySnackText"));
        QTRY_VERIFY(!dialog || !dialog->property("visible").toBool());
        QCOMPARE(screen.find("librarySnackText")->property("text").toString(), QString("Book deleted"));
        QVERIFY(!box("mybooks")->containsKey("1"));
        QVERIFY(!QFile::exists(documents.path() + "/1.pdf"));
        // Subcategory records use the key "category|||category2"; removing the last Fiqh book
        // removes that record.
        QVERIFY(!box("mycategory2")->containsKey("Law|||Fiqh"));
        // Law now counts one subcategory, Usul, which belongs to the book left.
        QCOMPARE(BoxMap::fromVariant(box("mycategory")->get("Law")).value("count").toLongLong(), 1);

        // The book without its file goes the same way, and with it the category.
        QMetaObject::invokeMethod(screen.find("myBooksList"), "forceLayout");
        QQuickItem *second = screen.find("savedBookCard_0");
        QCOMPARE(second->property("title").toString(), QString("Umm:Author"));
        // Clicks the trailing button inside this card directly; `tap` would click the first item
        // of that name `find` returns.
        QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(findVisible(second, "trailingButton")));
        QTRY_VERIFY(confirmationOpen(second));
        dialog = second->property("confirmDialog").value<QObject *>();
        tap(screen, "deleteButton");
        QTRY_VERIFY(screen.find("myBooksEmpty"));
        QTRY_VERIFY(!dialog || !dialog->property("visible").toBool());
        // Deleting the last Law book leaves no category records.
        QCOMPARE(box("mycategory")->count(), 0);
        tap(screen, "categoryTab");
        waitForPage(screen, "localCategoryPage");
        QVERIFY(screen.find("noSavedCategories"));
    }

    void openChecksTheFile()
    {
        download("1", "Zad", "Law", "Fiqh");
        download("2", "Umm", "Law", "Usul", false);
        QSignalSpy pushed(router(), &Router::pushed);
        Screen screen = open("library/BooksByCategoryView.qml", {{"category", "Law"}});
        tap(screen, "savedBookCard_0");
        QCOMPARE(pushed.count(), 1);
        // A book whose file exists opens the local PDF route.
        QCOMPARE(router()->currentPath(), QString("/pdf_local"));
        // The route gets the bare title, while the card shows it as "title:Author".
        QCOMPARE(pushed.at(0).at(1).toMap().value("routeArgs").toMap(),
                 (QVariantMap{{"path", documents.path() + "/1.pdf"}, {"title", "Zad"}, {"url", "http://127.0.0.1/1"}}));

        // A book whose file has gone says so on its card; a tap asks before anything is removed.
        QQuickItem *gone = screen.find("savedBookCard_1");
        QCOMPARE(gone->property("subtitle").toString(), AppLocalizations::text("bookFileMissing"));
        QCOMPARE(screen.find("savedBookCard_0")->property("subtitle").toString().startsWith("Saved"), true);
        tap(screen, "savedBookCard_1");
        // Tapping a book whose file is missing pushes nothing and opens the missing-file dialog.
        QCOMPARE(pushed.count(), 1);
        auto missingDialog = [&] { return gone->property("missingDialog").value<QObject *>(); };
        QTRY_VERIFY(missingDialog() && missingDialog()->property("opened").toBool());
        QCOMPARE(screen.find("missingFileTitle")->property("text").toString(), QString("Umm:Author"));
        QVERIFY(screen.find("downloadAgainButton")->isVisible());
        QVERIFY(box("mybooks")->containsKey("2"));
        tap(screen, "keepRecordButton");  // Cancel keeps the record
        // The dialog property goes null once the dialog closes; the record must remain.
        QTRY_VERIFY(!missingDialog());
        QVERIFY(box("mybooks")->containsKey("2"));

        tap(screen, "savedBookCard_1");
        QTRY_VERIFY(screen.find("removeRecordButton"));
        tap(screen, "removeRecordButton");
        QTRY_VERIFY(screen.find("librarySnackText"));
        QCOMPARE(screen.find("librarySnackText")->property("text").toString(), QString("Book deleted"));
        QVERIFY(!box("mybooks")->containsKey("2"));
        QVERIFY(!box("mycategory2")->containsKey("Law|||Usul"));
        // Removing the record also removes its subcategory, and the list keeps only Zad.
        QCOMPARE(titles(screen, "booksByCategoryList"), QStringList{"Zad:Author"});
    }

    // "Download again" queues the book under its own record; the record stays meanwhile.
    void missingFileDownloadsAgain()
    {
        download("3", "Gone", "Law", "Fiqh", false);
        Screen screen = open("library/BooksByCategoryView.qml", {{"category", "Law"}});
        QSignalSpy added(&services->downloads, &DownloadManager::entryAdded);
        tap(screen, "savedBookCard_0");
        QTRY_VERIFY(screen.find("downloadAgainButton") && screen.find("downloadAgainButton")->isVisible());
        tap(screen, "downloadAgainButton");
        // The queued entry is identified by the record's own URL.
        QTRY_COMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toString(), QString("http://127.0.0.1/3"));
        QVERIFY(box("mybooks")->containsKey("3"));
        // Cancelling and dismissing removes the entry, so later tests do not see a queued
        // download.
        services->downloads.cancel("http://127.0.0.1/3");
        services->downloads.dismiss("http://127.0.0.1/3");
    }

    void readerCopiesListOnlyInMyBooks()
    {
        download("1", "Zad", "Law", "Fiqh");
        // Put straight into the box with no category fields and no author, as a copy saved from
        // the reader.
        box("mybooks")->put("77", QVariant::fromValue(BoxMap{{"title", "Reader copy"}, {"url", "http://127.0.0.1/r"},
                                                             {"path", writeFile("r.pdf")},
                                                             {"savedAt", "2024-01-01T10:00:00.000"}}));
        Screen library = open("library/Mylibrary.qml");
        // The copy appears under its bare title, but no category screen lists it.
        QCOMPARE(titles(library, "myBooksList"), (QStringList{"Zad:Author", "Reader copy"}));
        tap(library, "categoryTab");
        waitForPage(library, "localCategoryPage");
        QCOMPARE(titles(library, "localCategoryList"), QStringList{"Law"});
        Screen books = open("library/BooksByCategoryView.qml", {{"category", "Law"}});
        QCOMPARE(titles(books, "booksByCategoryList"), QStringList{"Zad:Author"});
    }

    void keyboard()
    {
        download("1", "Zad", "Law", "Fiqh");
        download("2", "Umm", "Law", "Fiqh");
        QSignalSpy pushed(router(), &Router::pushed);
        Screen screen = open("library/BooksByCategoryView.qml", {{"category", "Law"}});
        // Control + F: the search field.
        QTest::keyClick(screen.window.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(screen.find("searchField")->hasActiveFocus());
        // Enter on a focused card opens it; Delete asks first.
        QQuickItem *card = screen.find("savedBookCard_1");
        QQuickItem *cardButton = findVisible(card, "bookCardButton");
        cardButton->forceActiveFocus(Qt::TabFocusReason);
        // Return on the focused card button opens the book, so exactly one push is recorded.
        QTest::keyClick(screen.window.get(), Qt::Key_Return);
        QCOMPARE(pushed.count(), 1);
        QCOMPARE(pushed.at(0).at(1).toMap().value("routeArgs").toMap().value("title").toString(), QString("Umm"));
        cardButton->forceActiveFocus(Qt::TabFocusReason);
        // Delete opens the same confirmation as the trailing button, and Escape closes it without
        // deleting.
        QTest::keyClick(screen.window.get(), Qt::Key_Delete);
        QTRY_VERIFY(confirmationOpen(card));
        QTest::keyClick(screen.window.get(), Qt::Key_Escape);
        QTRY_VERIFY(confirmationGone(card));
        QVERIFY(box("mybooks")->containsKey("2"));

        Screen subcategories = open("library/Category2PageLocal.qml", {{"category", "Law"}});
        QTest::keyClick(subcategories.window.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(subcategories.find("searchField")->hasActiveFocus());
        // Return on a focused subcategory card pushes that subcategory's book list.
        subcategories.find("subcategoryLocalCard_0")->forceActiveFocus();
        QTest::keyClick(subcategories.window.get(), Qt::Key_Return);
        QCOMPARE(pushed.count(), 2);
        QCOMPARE(pushed.at(1).at(1).toMap().value("routeArgs").toMap().value("category2").toString(), QString("Fiqh"));
    }
};

// A GUI application object is created, since these tests show windows, unlike the restore test's
// guiless main.
QTEST_MAIN(LibraryScreensTest)
#include "tst_libraryscreens.moc"
