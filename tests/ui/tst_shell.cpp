/*
 * Drives the application's root window headless through its real QML, over a BoxStore library kept
 * in a fresh temporary directory for each test. Each test starts with `init`, which opens the
 * store and its `settings` box. A test may then seed boxes before `startRoot` builds AppServices
 * over the store and loads the root window. The helpers find items by objectName with a recursive
 * walk of the visual tree, read the shell's state (tab index, app bar title, rail labels), and
 * drive the router, keys, mouse and drop-downs. `cleanup` and `restartRoot` tear down in a fixed
 * order: engine, then services, then store. `restartRoot` then opens the store again, so a test
 * can check what outlives a run in the boxes on disk.
 */
#include "texts/applocalizations.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "ui/localeprovider.h"
#include "ui/router.h"
#include "ui/themeprovidervell.h"
#include "ui/wafeqfont.h"
#include "screenharness.h"

#include <QAccessible>
#include <QFontInfo>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Links the statically built QML module's plugin into the test binary, so the engine can resolve
// the module that the root and the inline snippets below import.
Q_IMPORT_QML_PLUGIN(QalmorPlugin)

// The application root driven headless through its real QML, on a real `settings` box.
class TestShell : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // The library in `dir`, and the program's objects over it for the root of this run.
    BoxStore store;
    // Built only in `startRoot`, over the already opened store. It is reset after the engine in
    // both teardown paths, because the root window is loaded against these services.
    std::unique_ptr<AppServices> services;
    // Reset before `services` in both teardown paths, so the QML root goes away while the objects
    // it was loaded against still exist.
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Only valid while `engine` lives; every path that resets the engine sets this back to null.
    QQuickWindow *window = nullptr;

    // Only finds the box after `openStore` has opened it on the current store; `init` and
    // `restartRoot` both arrange that.
    Box *settingsBox() const { return store.box(QStringLiteral("settings")); }

    void openStore()
    {
        // A failing QVERIFY returns only from this helper. The calling test goes on running, and
        // its own later checks then fail against the unopened store.
        QVERIFY(store.initialise(dir->path()));
        QVERIFY(store.openBox(QStringLiteral("settings")));
    }

    // Builds the root as main() does: the holders read the box, then the QML root loads.
    void startRoot()
    {
        // The services read the `settings` box as they are built, so anything a test puts there
        // before this call is what the root starts with.
        services = std::make_unique<AppServices>(store, CatalogueEndpoint{});
        engine = std::make_unique<QQmlApplicationEngine>();
        // Returns null when the root cannot be loaded, which the next check reports.
        window = ScreenHarness::loadApplicationRoot(*engine, *services);
        QVERIFY(window);
        // Key clicks and `activeFocusItem()` depend on the window being active, so every test
        // waits for activation before it sends input.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    // Ends the root and the holders as the end of a run would, and reopens the store.
    void restartRoot()
    {
        // Reverse of construction order: the QML root, then the services built over the store,
        // then the store's open boxes.
        engine.reset();
        window = nullptr;
        services.reset();
        // Closing and reopening makes the store read its files again, so a restart sees exactly
        // what was written to disk.
        store.closeAll();
        openStore();
        startRoot();
    }

    // Depth-first, pre-order search over visual children (`childItems`), returning the first
    // match. Objects that are only QObject children, such as the tooltip found with `findChild`
    // further down, are never reached.
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findIn(child, name))
                return found;
        }
        return nullptr;
    }

    // Searches from the window's content item. When nothing matches, it prints a warning naming
    // the item before returning null, so a failure in a caller that dereferences the result still
    // shows which name was missing.
    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = findIn(window->contentItem(), name);
        if (!found)
            qWarning() << "no item named" << name;
        return found;
    }

    QQuickItem *shell() const { return item(QStringLiteral("adaptiveShell")); }
    // The shell exposes its current tab as the `index` property: 0 My Library, 1 Books, 2 Search,
    // 3 Settings, matching the English titles checked in `shortcuts`.
    int tabIndex() const { return shell()->property("index").toInt(); }
    QString appBarTitle() const { return item(QStringLiteral("appBarTitle"))->property("text").toString(); }

    // Reads the four destinations 0 to 3 in order, taking the text of the `railLabel` item inside
    // each one.
    QStringList railLabels() const
    {
        QStringList labels;
        for (int i = 0; i < 4; ++i)
            labels << findIn(item(QStringLiteral("railDestination%1").arg(i)), QStringLiteral("railLabel"))
                          ->property("text").toString();
        return labels;
    }

    // The rail sits at the start side: left in English, right in Arabic and Kurdish.
    bool railOnTheRight() const
    {
        QQuickItem *rail = item(QStringLiteral("navigationRail"));
        // Compares the scene x of the rail's top-left corner with half the window width. For
        // example, in an 800-wide window a rail at x 720 gives 720 > 400, so it counts as on the
        // right; at x 0 it counts as on the left.
        return rail->mapToScene(QPointF(0, 0)).x() > window->width() / 2;
    }

    // Returns an empty string when no accessible interface exists for the item. Interfaces are
    // only produced because `initTestCase` turns accessibility on.
    static QString accessibleName(QQuickItem *control)
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        return iface ? iface->text(QAccessible::Name) : QString();
    }

    QQuickItem *stack() const { return item(QStringLiteral("routerStack")); }
    // Null when the stack is empty or its current item is not a QQuickItem; callers below guard
    // for that inside QTRY loops.
    QQuickItem *currentScreen() const { return qvariant_cast<QQuickItem *>(stack()->property("currentItem")); }

    // Pushes a screen of the personal library (no server needed) and waits until it is shown.
    void pushLocalScreen(const QString &path)
    {
        // Both categories are passed so that either local screen finds what it needs in the route
        // arguments.
        services->router.push(path, {{QStringLiteral("category"), QStringLiteral("Law")},
                                        {QStringLiteral("category2"), QStringLiteral("Fiqh")}});
        // First waits for the screen carrying these arguments, then for the stack's transition to
        // finish, so later key and focus events land on a settled screen rather than one still
        // animating in.
        QTRY_VERIFY(currentScreen() && currentScreen()->property("routeArgs").toMap().value("category") == "Law");
        QTRY_VERIFY(!stack()->property("busy").toBool());
    }

    // `count` saved books, filed under Law / Fiqh.
    void saveBooks(int count)
    {
        // Keys run "1" to "count" with titles "Book 1" and so on; for count 3 that gives keys 1, 2
        // and 3. The category record below is written once, with count 1, whatever `count` is.
        Box *books = store.openBox(QStringLiteral("mybooks"));
        QVERIFY(books);
        for (int i = 1; i <= count; ++i)
            QVERIFY(books->put(QString::number(i),
                               QVariantMap{{QStringLiteral("title"), QStringLiteral("Book %1").arg(i)},
                                           {QStringLiteral("category"), QStringLiteral("Law")},
                                           {QStringLiteral("category2"), QStringLiteral("Fiqh")}}));
        Box *categories = store.openBox(QStringLiteral("mycategory"));
        QVERIFY(categories);
        QVERIFY(categories->put(QStringLiteral("Law"), QVariantMap{{QStringLiteral("category"), QStringLiteral("Law")},
                                                                   {QStringLiteral("count"), 1}}));
    }

    // The focus ring shown inside `control` (a card holds the rings of its buttons too).
    static QQuickItem *shownRing(QQuickItem *control)
    {
        // Returns the first visible item named `focusRing` in pre-order below `control`.
        // `isVisible` is the effective visibility, so a ring under a hidden parent is skipped.
        if (control->objectName() == QLatin1String("focusRing") && control->isVisible())
            return control;
        for (QQuickItem *child : control->childItems()) {
            if (QQuickItem *found = shownRing(child))
                return found;
        }
        return nullptr;
    }

    // Null when no item holds active focus, which is why callers test it before reading its name.
    QQuickItem *focused() const { return window->activeFocusItem(); }

    void waitForSplashToGo()
    {
        QQuickItem *gate = item(QStringLiteral("splashGate"));
        // Allows up to ten seconds, longer than the default QTRY timeout, for the splash to
        // finish.
        QTRY_VERIFY_WITH_TIMEOUT(!gate->property("showSplash").toBool(), 10000);
    }

    // Chooses an option of a settings drop-down the way a click on a menu entry does.
    void choose(const QString &dropDown, const QString &value)
    {
        // Looks up the index of the option whose `value` entry matches. For example, if the
        // options are system, light and dark, choosing "dark" emits `activated(2)`.
        QQuickItem *box = item(dropDown);
        const QVariantList options = box->property("options").toList();
        for (int i = 0; i < options.size(); ++i) {
            if (options.at(i).toMap().value(QStringLiteral("value")).toString() == value) {
                // Emitting the drop-down's `activated` signal makes its QML handler apply and
                // store the choice, just as a menu click would.
                QVERIFY(QMetaObject::invokeMethod(box, "activated", Q_ARG(int, i)));
                return;
            }
        }
        // Reached only when no option carries the value; the message names the value that was
        // asked for.
        QFAIL(qPrintable(QStringLiteral("no option ") + value));
    }

private slots:
    void initTestCase()
    {
        // Set before any engine exists, because the style is fixed once the first Quick Controls
        // type is loaded.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // Registered before any window is built, so every font lookup, including
        // `wafeqIsAnArabicFont`, goes through the alias.
        WafeqFont::registerAlias();
        // Without this, `queryAccessibleInterface` in `accessibleName` would find nothing to
        // return.
        QAccessible::setActive(true);
    }

    void init()
    {
        // Replacing the pointer destroys the previous test's directory, which QTemporaryDir
        // removes by default; `cleanup` has already closed the store's files by then.
        dir = std::make_unique<QTemporaryDir>();
        openStore();
    }

    void cleanup()
    {
        // Same teardown order as `restartRoot`. It also covers tests that never called
        // `startRoot`, since resetting an empty pointer does nothing.
        engine.reset();
        window = nullptr;
        services.reset();
        store.closeAll();
    }

    // A library file found damaged at start-up: its good records stay, the damaged tail is set
    // aside, and the user is told once, in the current language, where it was kept.
    void damagedLibraryFileIsToldOnce()
    {
        // Writes one good record and closes the store, so the file on disk ends with a complete
        // record before the tail is added.
        Box *books = store.openBox(QStringLiteral("mybooks"));
        QVERIFY(books);
        QVERIFY(books->put(QStringLiteral("1"), QStringLiteral("kept")));
        store.closeAll();
        QFile file(dir->filePath(QStringLiteral("mybooks.vell")));
        QVERIFY(file.open(QIODevice::Append));
        // The length 13 is the three escaped bytes plus the ten characters after them. Passing it
        // explicitly writes exactly those bytes, with no terminator.
        file.write(QByteArray("\x7f\x01\x02torn frame", 13)); // a write cut short by a crash
        file.close();

        // Reopening the store is what detects the damaged tail and records a recovery.
        openStore();
        books = store.openBox(QStringLiteral("mybooks"));
        QVERIFY(books);
        // The record written before the damage must still read back.
        QCOMPARE(books->get(QStringLiteral("1")).toString(), QStringLiteral("kept"));
        // One damaged file gives exactly one recovery entry, and its `keptAside` path must point
        // to a file that exists.
        QCOMPARE(store.recoveries().size(), 1);
        const QString keptAside = store.recoveries().constFirst().keptAside;
        QVERIFY(QFile::exists(keptAside));

        startRoot();
        QQuickItem *notice = nullptr;
        // The assignment runs again on every poll, so `notice` holds the latest lookup whenever
        // the condition passes.
        QTRY_VERIFY((notice = findIn(window->contentItem(), "libraryRecoveredText"))
                    && notice->isVisible());
        const QString text = notice->property("text").toString();
        // Direction marks are stripped before searching, since the Arabic notice may wrap the path
        // in them. The path is compared in native separators, as it is shown to the user.
        QVERIFY2(ScreenHarness::withoutDirectionMarks(text).contains(QDir::toNativeSeparators(keptAside)),
                 qPrintable(text));
        QVERIFY2(text.contains(u"«mybooks.vell»"_qs), qPrintable(text)); // Arabic by default

        // The next start finds the file whole and says nothing.
        restartRoot();
        // After the restart, the file that was trimmed at the previous start opens with nothing
        // left to recover.
        QVERIFY(store.openBox(QStringLiteral("mybooks")));
        QVERIFY(store.recoveries().isEmpty());
    }

    void windowTitleAndMinimumSize()
    {
        startRoot();
        QCOMPARE(window->title(), u"مكتبة قلمور"_qs);
        // The window must refuse to shrink below 800 by 600.
        QCOMPARE(window->minimumSize(), QSize(800, 600));
        // At the minimum size the rail stays and no other navigation appears.
        window->resize(800, 600);
        // The resize reaches the window asynchronously, hence the retrying comparison.
        QTRY_COMPARE(window->width(), 800);
        QVERIFY(item(QStringLiteral("navigationRail"))->isVisible());
        QVERIFY(item(QStringLiteral("navigationRail"))->width() > 0);
    }

    void wafeqIsAnArabicFont()
    {
        const QFontInfo info(QFont(QStringLiteral("Wafeq")));
        // `family()` is the family actually resolved for "Wafeq"; it must be one of the
        // substitutes the alias maps to. The family name is printed on failure.
        QVERIFY2(WafeqFont::substitutes().contains(info.family()), qPrintable(info.family()));
    }

    // Columns: the tab to start on, the key, its modifiers, and the tab expected afterwards. For
    // example, Ctrl+F from tab 1 ends on 2, while every unmodified key and Alt+2 leave the tab as
    // it was.
    void shortcuts_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("expected");
        // Kept as int because the data columns are declared as int; the test casts back to
        // Qt::KeyboardModifiers.
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Ctrl+1") << 2 << int(Qt::Key_1) << ctrl << 0;
        QTest::newRow("Ctrl+2") << 0 << int(Qt::Key_2) << ctrl << 1;
        QTest::newRow("Ctrl+3") << 0 << int(Qt::Key_3) << ctrl << 2;
        QTest::newRow("Ctrl+4") << 0 << int(Qt::Key_4) << ctrl << 3;
        QTest::newRow("Ctrl+F") << 1 << int(Qt::Key_F) << ctrl << 2;
        QTest::newRow("Ctrl+F on Search") << 2 << int(Qt::Key_F) << ctrl << 2;
        QTest::newRow("Ctrl+comma") << 0 << int(Qt::Key_Comma) << ctrl << 3;
        // Starts on tab 2 so that a bare "1" would be seen if it wrongly moved to tab 0.
        QTest::newRow("1 alone") << 2 << int(Qt::Key_1) << 0 << 2;
        QTest::newRow("2 alone") << 0 << int(Qt::Key_2) << 0 << 0;
        QTest::newRow("3 alone") << 0 << int(Qt::Key_3) << 0 << 0;
        QTest::newRow("4 alone") << 0 << int(Qt::Key_4) << 0 << 0;
        QTest::newRow("F alone") << 0 << int(Qt::Key_F) << 0 << 0;
        QTest::newRow("comma alone") << 0 << int(Qt::Key_Comma) << 0 << 0;
        QTest::newRow("Alt+2") << 0 << int(Qt::Key_2) << int(Qt::AltModifier) << 0;
    }

    void shortcuts()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, expected);
        // English is stored before the root starts, so the titles compared below are the English
        // list.
        QVERIFY(settingsBox()->put(QStringLiteral("locale"), QStringLiteral("en")));
        startRoot();
        // `go` is a QML function, so its argument travels as a QVariant.
        QVERIFY(QMetaObject::invokeMethod(shell(), "go", Q_ARG(QVariant, from)));
        QCOMPARE(tabIndex(), from);
        QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(tabIndex(), expected);
        const QStringList english{"My Library", "Books", "Search", "Settings"};
        // The title is looked up by the expected index, so index and title must agree.
        QCOMPARE(appBarTitle(), english.at(expected));
        // Exactly one destination, the expected one, may report itself as selected.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(item(QStringLiteral("railDestination%1").arg(i))->property("selected").toBool(), i == expected);
        // The tab's screen is the one shown.
        const QString expectedScreen = Router::tabScreens().at(expected).name;
        // The tab page's `item` property holds the screen that is currently shown.
        QQuickItem *page = qvariant_cast<QQuickItem *>(item(QStringLiteral("tabPage"))->property("item"));
        QVERIFY(page);
        // Placeholder screens are identified by their `screenName` property. Real screens are
        // identified by objectName through `realScreenNames`, where an unlisted name gives an
        // empty string and fails the comparison.
        if (Router::tabScreens().at(expected).placeholder)
            QCOMPARE(page->property("screenName").toString(), expectedScreen);
        else
            QCOMPARE(page->objectName(), realScreenNames().value(expectedScreen));
    }

    // The object names of the tab screens that are no longer placeholders.
    static QHash<QString, QString> realScreenNames()
    {
        // Maps the router's tab-screen names to the objectNames the real QML screens carry.
        return {{QStringLiteral("Mylibrary"), QStringLiteral("mylibrary")},
                {QStringLiteral("CategoryPage"), QStringLiteral("categoryPage")},
                {QStringLiteral("SearchBook"), QStringLiteral("searchBook")},
                {QStringLiteral("Settings"), QStringLiteral("settingsScreen")}};
    }

    void appBarButtonsAndRailSwitchTabs()
    {
        startRoot();
        waitForSplashToGo();
        // Clicks at the control's centre, converted to scene coordinates, as a real mouse press
        // would.
        auto click = [&](const QString &name) {
            QQuickItem *control = item(name);
            QTest::mouseClick(window, Qt::LeftButton, {}, control->mapToScene(QPointF(control->width() / 2, control->height() / 2)).toPoint());
        };
        // The splash has gone by now, so clicks reach the shell rather than the splash layer.
        click(QStringLiteral("appBarSearchButton"));
        QCOMPARE(tabIndex(), 2);
        click(QStringLiteral("appBarSettingsButton"));
        QCOMPARE(tabIndex(), 3);
        click(QStringLiteral("railDestination1"));
        QCOMPARE(tabIndex(), 1);
        // No locale is stored in this test, so the title is in Arabic, the default.
        QCOMPARE(appBarTitle(), u"الكتب"_qs);
    }

    void languageChangeRelabelsAndTurnsDirection()
    {
        startRoot();
        QVERIFY(QMetaObject::invokeMethod(shell(), "go", Q_ARG(QVariant, 3)));
        // Default language: Arabic labels, with the rail on the right.
        QCOMPARE(railLabels(), (QStringList{u"مكتبتي"_qs, u"الكتب"_qs, u"بحث"_qs, u"الإعدادات"_qs}));
        QVERIFY(railOnTheRight());

        choose(QStringLiteral("languageDropDown"), QStringLiteral("en"));
        QCOMPARE(railLabels(), (QStringList{"My Library", "Books", "Search", "Settings"}));
        QCOMPARE(appBarTitle(), QStringLiteral("Settings"));
        QCOMPARE(item(QStringLiteral("languageLabel"))->property("text").toString(), QStringLiteral("Language"));
        QCOMPARE(item(QStringLiteral("themeDropDown"))->property("displayText").toString(), QStringLiteral("System"));
        // The change of direction can re-lay the window out after the switch, so the position is
        // polled.
        QTRY_VERIFY(!railOnTheRight());
        QCOMPARE(tabIndex(), 3);
        QCOMPARE(settingsBox()->get(QStringLiteral("locale")).toString(), QStringLiteral("en"));

        // Switching again, from English to the `ur` option, must relabel the rail and put it back
        // on the right.
        choose(QStringLiteral("languageDropDown"), QStringLiteral("ur"));
        QCOMPARE(railLabels(), (QStringList{u"کتێبخانەی من"_qs, u"پەرتووکەکان"_qs, u"گه\u200Cران"_qs, u"ڕێکخستن"_qs}));
        QCOMPARE(appBarTitle(), u"ڕێکخستن"_qs);
        QTRY_VERIFY(railOnTheRight());
        QCOMPARE(item(QStringLiteral("languageDropDown"))->property("displayText").toString(), u"کوردی (سۆرانی)"_qs);
    }

    void themeChoiceIsStoredAndSurvivesARestart()
    {
        startRoot();
        // The background colour before any theme is chosen; choosing "light" later returns to the
        // same colour.
        QCOMPARE(window->color(), QColor(0xF6, 0xF7, 0xFB));
        QVERIFY(QMetaObject::invokeMethod(shell(), "go", Q_ARG(QVariant, 3)));
        choose(QStringLiteral("themeDropDown"), QStringLiteral("dark"));
        QCOMPARE(settingsBox()->get(QStringLiteral("theme_mode")).toString(), QStringLiteral("dark"));
        // The change animates over 200 ms.
        QTRY_COMPARE(window->color(), QColor(0x0E, 0x0F, 0x13));

        // Only the box keeps the choice across the restart; the holder reads it back as it is
        // built.
        restartRoot();
        QCOMPARE(services->theme.mode(), QStringLiteral("dark"));
        QCOMPARE(window->color(), QColor(0x0E, 0x0F, 0x13));
        QVERIFY(QMetaObject::invokeMethod(shell(), "go", Q_ARG(QVariant, 3)));
        QCOMPARE(item(QStringLiteral("themeDropDown"))->property("displayText").toString(), u"داكن"_qs);

        choose(QStringLiteral("themeDropDown"), QStringLiteral("light"));
        QTRY_COMPARE(window->color(), QColor(0xF6, 0xF7, 0xFB));
    }

    void externalThemeWriteRethemes()
    {
        startRoot();
        // Written straight to the box, not through the drop-down; the theme still follows, so the
        // holder reacts to changes in the box itself.
        QVERIFY(settingsBox()->put(QStringLiteral("theme_mode"), QStringLiteral("dark")));
        QTRY_COMPARE(window->color(), QColor(0x0E, 0x0F, 0x13));
    }

    void storedUrStartsInKurdish()
    {
        QVERIFY(settingsBox()->put(QStringLiteral("locale"), QStringLiteral("ur")));
        startRoot();
        QCOMPARE(railLabels().first(), u"کتێبخانەی من"_qs);
        QCOMPARE(appBarTitle(), u"کتێبخانەی من"_qs);
        QVERIFY(railOnTheRight());
    }

    void storedValuesOutsideTheChoicesFallBack()
    {
        // Both stored values lie outside the offered choices.
        QVERIFY(settingsBox()->put(QStringLiteral("locale"), QStringLiteral("fr")));
        QVERIFY(settingsBox()->put(QStringLiteral("theme_mode"), QStringLiteral("sepia")));
        startRoot();
        QCOMPARE(appBarTitle(), u"مكتبتي"_qs);
        QVERIFY(railOnTheRight());
        QVERIFY(QMetaObject::invokeMethod(shell(), "go", Q_ARG(QVariant, 3)));
        QCOMPARE(item(QStringLiteral("themeDropDown"))->property("displayText").toString(), u"نظام"_qs);
        // The drop-downs show the fallbacks: the system theme and Arabic.
        QCOMPARE(item(QStringLiteral("languageDropDown"))->property("displayText").toString(), u"العربية"_qs);
        // Nothing is rewritten.
        QCOMPARE(settingsBox()->get(QStringLiteral("locale")).toString(), QStringLiteral("fr"));
    }

    void routesPushOverTheShell()
    {
        startRoot();
        QQuickItem *stack = item(QStringLiteral("routerStack"));
        auto current = [&] { return qvariant_cast<QQuickItem *>(stack->property("currentItem")); };

        // An unknown path still pushes a screen: an error screen whose text names the path.
        services->router.push(QStringLiteral("/nowhere"), {{QStringLiteral("a"), 1}});
        QTRY_COMPARE(current()->objectName(), QStringLiteral("routeErrorScreen"));
        QVERIFY(current()->property("errorText").toString().contains(QStringLiteral("/nowhere")));

        // Popping the error screen first means the PDF screen sits directly over the shell, giving
        // depth 2.
        services->router.pop();
        services->router.push(QStringLiteral("/pdf"), {{QStringLiteral("url"), QStringLiteral("http://h/a.pdf")}});
        QTRY_COMPARE(current()->objectName(), QStringLiteral("pdfViewerFromUrl"));
        // No title was passed, so the route arguments carry the "PDF" default.
        QCOMPARE(current()->property("routeArgs").toMap().value(QStringLiteral("title")).toString(), QStringLiteral("PDF"));
        QCOMPARE(stack->property("depth").toInt(), 2);

        // The pushed screen's app bar has a back button that returns to the shell.
        QQuickItem *back = findIn(current(), QStringLiteral("readerBackButton"));
        // The back button must exist and be shown on the pushed screen.
        QVERIFY(back && back->isVisible());
        // Emits the button's `clicked` signal, as a click would.
        QVERIFY(QMetaObject::invokeMethod(back, "clicked"));
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        // After going back, the router's depth and the view stack's depth agree.
        QCOMPARE(services->router.depth(), 1);
        QVERIFY(shell());
    }

    // Over the shell, Control+F belongs to the pushed screen: it focuses that screen's search
    // field and leaves the shell's tab as it was.
    void controlFFocusesThePushedScreensSearchField()
    {
        startRoot();
        waitForSplashToGo();
        QQuickItem *stack = item(QStringLiteral("routerStack"));
        auto current = [&] { return qvariant_cast<QQuickItem *>(stack->property("currentItem")); };
        // Both local screens are pushed in turn, each from the bare shell, since every pass pops
        // back to depth 1.
        for (const QString &path : {QStringLiteral("/Category2PageLocal"), QStringLiteral("/booksByCategory")}) {
            // A saved book, so that the books screen shows its search bar.
            QVERIFY(store.openBox(QStringLiteral("mybooks"))->put(
                QStringLiteral("1"), QVariantMap{{QStringLiteral("title"), QStringLiteral("T")},
                                                 {QStringLiteral("category"), QStringLiteral("Law")},
                                                 {QStringLiteral("category2"), QStringLiteral("Fiqh")}}));
            // The `put` reuses key "1" on each pass, so there is always exactly one saved book.
            services->router.push(path, {{QStringLiteral("category"), QStringLiteral("Law")}});
            QTRY_VERIFY(current() && current()->property("routeArgs").toMap().value("category") == "Law");
            QTRY_VERIFY(!stack->property("busy").toBool());
            QQuickItem *field = findIn(current(), QStringLiteral("searchField"));
            QVERIFY(field);
            // Control+F goes to the window, not to the field, so the key handling itself must move
            // the focus.
            QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
            QTRY_VERIFY(field->hasActiveFocus());
            // The shell stays on its first tab; Control+F did not switch to Search.
            QCOMPARE(tabIndex(), 0);
            services->router.pop();
            QTRY_COMPARE(stack->property("depth").toInt(), 1);
        }
    }

    void emptyStateWrapsAndFollowsTheTheme()
    {
        startRoot();
        // A component on the running engine, so the inline QML can import the application's own
        // module.
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Qalmor\nEmptyState { width: 300; height: 300; title: \"No results\"; "
                          "subtitle: \"Try another word or change the filters. Try another word or change the filters.\"; "
                          "icon: \"searchOff\" }", QUrl(QStringLiteral("qrc:/test/EmptyStateTest.qml")));
        // The unique_ptr owns the created item and deletes it when this function returns, before
        // `cleanup` resets the engine.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *empty = qobject_cast<QQuickItem *>(object.get());
        // Parenting into the window gives the item a scene, so its texts get laid out and report a
        // line count.
        empty->setParentItem(window->contentItem());
        QQuickItem *title = findIn(empty, QStringLiteral("emptyStateTitle"));
        QQuickItem *subtitle = findIn(empty, QStringLiteral("emptyStateSubtitle"));
        // Wrapping within the 300-pixel width must give the long subtitle more than one line.
        QTRY_VERIFY(subtitle->property("lineCount").toInt() > 1);
        QVERIFY(subtitle->width() <= 300);
        QCOMPARE(subtitle->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));

        // Compared at once, with no retry, so the text colours must follow the box write without
        // waiting on an animation.
        QVERIFY(settingsBox()->put(QStringLiteral("theme_mode"), QStringLiteral("light")));
        QCOMPARE(title->property("color").value<QColor>(), QColor(0x11, 0x18, 0x27));
        QCOMPARE(subtitle->property("color").value<QColor>(), QColor(0x6B, 0x72, 0x80));
        QVERIFY(settingsBox()->put(QStringLiteral("theme_mode"), QStringLiteral("dark")));
        QCOMPARE(title->property("color").value<QColor>(), QColor(Qt::white));
        // White text whose alpha is 0xB3, out of 255.
        QCOMPARE(subtitle->property("color").value<QColor>(), QColor(255, 255, 255, 0xB3));
    }

    void controlsHaveNamesFromTheCatalogue()
    {
        startRoot();
        QVERIFY(QMetaObject::invokeMethod(shell(), "go", Q_ARG(QVariant, 3)));
        const QList<std::pair<QString, QString>> controls{
            {QStringLiteral("railDestination0"), QStringLiteral("myLibrary")},
            {QStringLiteral("railDestination1"), QStringLiteral("books")},
            {QStringLiteral("railDestination2"), QStringLiteral("search")},
            {QStringLiteral("railDestination3"), QStringLiteral("settings")},
            {QStringLiteral("appBarSearchButton"), QStringLiteral("search")},
            {QStringLiteral("appBarSettingsButton"), QStringLiteral("settings")},
            {QStringLiteral("themeDropDown"), QStringLiteral("themeRow")},
            {QStringLiteral("languageDropDown"), QStringLiteral("language")},
        };
        // Every control's accessible name must equal the catalogue text for its key in the current
        // language. The search and settings keys are each used twice, for a rail destination and
        // for an app bar button.
        for (const auto &[name, key] : controls)
            QCOMPARE(accessibleName(item(name)), AppLocalizations::text(key));
    }

    // Escape, Alt+Left, the Back key and the mouse's back button go back from a pushed screen;
    // on the shell they do nothing.
    void backKeysAndMouseButtonGoBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Alt+Left") << "Alt+Left";
        QTest::newRow("Back key") << "Back";
        QTest::newRow("mouse back button") << "mouse";
    }

    void backKeysAndMouseButtonGoBack()
    {
        QFETCH(QString, how);
        startRoot();
        waitForSplashToGo();
        // Sends one back gesture of the chosen kind. The mouse back button is clicked at the
        // window's centre.
        auto goBack = [&] {
            if (how == QLatin1String("Escape"))
                QTest::keyClick(window, Qt::Key_Escape);
            else if (how == QLatin1String("Alt+Left"))
                QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
            else if (how == QLatin1String("Back"))
                QTest::keyClick(window, Qt::Key_Back);
            else
                QTest::mouseClick(window, Qt::BackButton, {}, QPoint(window->width() / 2, window->height() / 2));
        };
        // Settings is chosen first so the check below shows that the gesture on the bare shell
        // also leaves the tab alone.
        QVERIFY(QMetaObject::invokeMethod(shell(), "go", Q_ARG(QVariant, 3)));
        // On the shell the stack holds only the home page, so a back gesture must neither pop it
        // nor change the tab.
        goBack(); // on the shell: nothing to go back to
        QCOMPARE(services->router.depth(), 1);
        QCOMPARE(tabIndex(), 3);

        // Two local screens over the shell give depth 3, so two gestures are needed to get back.
        pushLocalScreen(QStringLiteral("/Category2PageLocal"));
        pushLocalScreen(QStringLiteral("/booksByCategory"));
        goBack();
        // The router's depth changes at once; the view's depth and current screen are polled,
        // because the pop animates.
        QCOMPARE(services->router.depth(), 2);
        QTRY_COMPARE(stack()->property("depth").toInt(), 2);
        QTRY_COMPARE(currentScreen()->objectName(), QStringLiteral("category2PageLocal"));
        goBack();
        QTRY_COMPARE(stack()->property("depth").toInt(), 1);
        QCOMPARE(services->router.depth(), 1);
        QCOMPARE(tabIndex(), 3);
    }

    // Opening the search puts the cursor in its field every time: Control+F, Control+3 and the
    // app bar's magnifier, from another tab, from the search tab itself with the focus elsewhere,
    // and from a screen pushed over the shell; what is typed next lands in the field.
    void openingTheSearchFocusesItsField_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("from");
        // Three ways of opening the search, each from My Library (0) and from Search itself (2),
        // give six rows.
        for (const char *how : {"Ctrl+F", "Ctrl+3", "magnifier"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 from My Library").arg(how))) << how << 0;
            QTest::newRow(qPrintable(QStringLiteral("%1 on Search").arg(how))) << how << 2;
        }
        // A `from` of -1 marks the row that starts from a screen pushed over the shell.
        QTest::newRow("Ctrl+3 over a pushed screen") << "Ctrl+3" << -1;
    }
    void openingTheSearchFocusesItsField()
    {
        QFETCH(QString, how);
        QFETCH(int, from);
        startRoot();
        waitForSplashToGo();
        // From a tab: go there and move the focus onto the rail, so opening the search has to move
        // the focus itself.
        if (from >= 0) {
            QVERIFY(QMetaObject::invokeMethod(shell(), "go", Q_ARG(QVariant, from)));
            // Tab focus is used on purpose, since only this kind of focus shows the focus ring.
            item(QStringLiteral("railDestination0"))->forceActiveFocus(Qt::TabFocusReason); // focus elsewhere
        } else {
            pushLocalScreen(QStringLiteral("/Category2PageLocal"));
        }
        if (how == QLatin1String("Ctrl+F")) {
            QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        } else if (how == QLatin1String("Ctrl+3")) {
            QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
        } else {
            QQuickItem *magnifier = item(QStringLiteral("appBarSearchButton"));
            QTest::mouseClick(window, Qt::LeftButton, {}, magnifier->mapToScene(QPointF(magnifier->width() / 2, magnifier->height() / 2)).toPoint());
        }
        // The tab ends on Search even when the search was opened over a pushed screen.
        QTRY_COMPARE(tabIndex(), 2);
        QTRY_VERIFY(focused());
        QCOMPARE(focused()->objectName(), QStringLiteral("searchField"));
        // A QByteArray built from a string literal stops at the terminator, so this clicks only
        // 'a' and 'b'.
        for (char c : QByteArray("ab"))
            QTest::keyClick(window, c);
        QCOMPARE(focused()->property("text").toString(), QStringLiteral("ab"));
    }

    // Control+J opens the downloads panel on the shell and over a pushed screen, and closes it.
    void downloadsPanelOpensOverEveryScreen()
    {
        startRoot();
        waitForSplashToGo();
        // The panel counts as shown while its close button exists and is visible.
        auto panelShown = [this] {
            QQuickItem *close = findIn(window->contentItem(), QStringLiteral("closeDownloadsPanel"));
            return close && close->isVisible();
        };
        QTest::keyClick(window, Qt::Key_J, Qt::ControlModifier);
        QTRY_VERIFY(panelShown());
        // A second Control+J closes the panel it just opened.
        QTest::keyClick(window, Qt::Key_J, Qt::ControlModifier);
        QTRY_VERIFY(!panelShown());

        pushLocalScreen(QStringLiteral("/Category2PageLocal"));
        QTest::keyClick(window, Qt::Key_J, Qt::ControlModifier);
        QTRY_VERIFY(panelShown());
    }

    // Back from a pushed screen, the focus is on the card the user left.
    void focusComesBackToTheCardLeft()
    {
        // Three saved books under Law give the categories view one card to focus.
        saveBooks(3);
        startRoot();
        waitForSplashToGo();
        QQuickItem *categoryTab = item(QStringLiteral("categoryTab"));
        // Clicks My Library's categories tab, then waits for the first category card to appear.
        QTest::mouseClick(window, Qt::LeftButton, {}, categoryTab->mapToScene(QPointF(categoryTab->width() / 2, categoryTab->height() / 2)).toPoint());
        QTRY_VERIFY(findIn(window->contentItem(), QStringLiteral("localCategoryCard_0")));
        QQuickItem *card = item(QStringLiteral("localCategoryCard_0"));
        // Tab focus, as keyboard navigation gives it, before Return opens the card's screen.
        card->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(stack()->property("depth").toInt(), 2);
        QTRY_VERIFY(!stack()->property("busy").toBool());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(stack()->property("depth").toInt(), 1);
        QTRY_VERIFY(!stack()->property("busy").toBool());
        // Compares item pointers, so the card object that had the focus before the push must still
        // exist and get the focus back.
        QTRY_COMPARE(focused(), card);
    }

    // My Library's own field: Control+Shift+F or "/"; Control+F stays the catalogue search.
    void myLibraryFieldByKeyboard()
    {
        startRoot();
        waitForSplashToGo();
        QCOMPARE(tabIndex(), 0);
        // The field is searched for inside My Library's own search bar, not anywhere in the
        // window.
        QQuickItem *field = findIn(item(QStringLiteral("mylibrarySearchBar")), QStringLiteral("searchField"));
        QVERIFY(field);
        // Control+Shift+F must focus this field; plain Control+F is checked at the end to go to
        // the Search tab instead.
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(field->hasActiveFocus());
        for (char c : QByteArray("a/b")) // "/" typed into the field stays text
            QTest::keyClick(window, c);
        QCOMPARE(field->property("text").toString(), QStringLiteral("a/b"));
        // Moves the focus off the field so that the next "/" is taken as a shortcut rather than as
        // text.
        item(QStringLiteral("railDestination0"))->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(!field->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Slash);
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(tabIndex(), 0);
        // Control+F still opens the catalogue search tab while My Library has its own field.
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(tabIndex(), 2);
    }

    // Escape in a search field with text empties the field (and its list) first; the next
    // Escape goes back.
    void escapeClearsTheSearchFieldFirst()
    {
        saveBooks(3);
        startRoot();
        waitForSplashToGo();
        pushLocalScreen(QStringLiteral("/booksByCategory"));
        QQuickItem *field = findIn(currentScreen(), QStringLiteral("searchField"));
        QVERIFY(field);
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(field->hasActiveFocus());
        // Typing "Book 2" narrows the three saved titles to one.
        for (char c : QByteArray("Book 2"))
            QTest::keyClick(window, c);
        QCOMPARE(field->property("text").toString(), QStringLiteral("Book 2"));
        QQuickItem *list = findIn(currentScreen(), QStringLiteral("booksByCategoryList"));
        QVERIFY(list);
        // The list count is polled, since the filter may apply after the key clicks.
        QTRY_COMPARE(list->property("count").toInt(), 1);

        // The first Escape clears the text at once, while the router keeps the pushed screen at
        // depth 2.
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(services->router.depth(), 2);
        QTRY_COMPARE(list->property("count").toInt(), 3);

        // With the field now empty, Escape goes back to the shell.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(stack()->property("depth").toInt(), 1);
        QCOMPARE(services->router.depth(), 1);
    }

    // A tab shortcut over a pushed screen first returns to the shell, then switches: Back can
    // never land on a tab the user did not see.
    void tabShortcutOverAPushedScreenReturnsToTheShell()
    {
        startRoot();
        waitForSplashToGo();
        QCOMPARE(tabIndex(), 0);
        pushLocalScreen(QStringLiteral("/Category2PageLocal"));
        pushLocalScreen(QStringLiteral("/booksByCategory"));
        // Control+2 over two pushed screens pops the router to depth 1 in the same key press,
        // before the tab switches.
        QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(services->router.depth(), 1);
        QTRY_COMPARE(stack()->property("depth").toInt(), 1);
        // The screen at the bottom of the stack carries no objectName; the shell is inside it.
        QCOMPARE(currentScreen()->objectName(), QString()); // the home page holding the shell
        QVERIFY(shell()->isVisible());
        QCOMPARE(tabIndex(), 1);
        QCOMPARE(item(QStringLiteral("tabPage"))->property("item").value<QQuickItem *>()->objectName(),
                 QStringLiteral("categoryPage"));
        QTest::keyClick(window, Qt::Key_Escape); // nothing left to go back to
        QCOMPARE(tabIndex(), 1);
        QCOMPARE(services->router.depth(), 1);
    }

    // Tab walks the rail, the app bar, the search field, the chips and the cards; the focused
    // card is always inside the list's view, and focus is always shown by the accent ring.
    void tabReachesEveryPartAndKeepsTheFocusedCardInView()
    {
        // Twelve books give a list longer than the view, so walking to card 7 forces the list to
        // scroll.
        saveBooks(12);
        startRoot();
        waitForSplashToGo();
        QQuickItem *list = item(QStringLiteral("myBooksList"));
        QVERIFY(list);
        QTRY_VERIFY(list->property("count").toInt() >= 8);
        QSet<QString> reached;
        int deepestCard = -1;
        // At most 80 presses; the loop stops as soon as a card with index 7 or higher has held the
        // focus.
        for (int i = 0; i < 80 && deepestCard < 7; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QQuickItem *now = focused();
            QVERIFY(now);
            const QString name = now->objectName();
            // Chips are counted under one name, so any chip reached satisfies the "chip" check
            // below.
            reached << (name.startsWith(QLatin1String("chip_")) ? QStringLiteral("chip") : name);
            QQuickItem *ring = shownRing(now);
            // Each of these names, and every chip, must show a visible focus ring drawn in the
            // accent colour while it holds the focus.
            static const QStringList ringed{"railDestination0", "railDestination1", "railDestination2",
                                            "railDestination3", "appBarSearchButton", "appBarSettingsButton",
                                            "booksTab", "categoryTab", "bookCardButton", "favoriteButton",
                                            "trailingButton"};
            if (ringed.contains(name) || name.startsWith(QLatin1String("chip_"))) {
                QVERIFY2(ring && ring->isVisible(), qPrintable(name + " shows no focus ring"));
                // The ring's colour is read through its `border` group property.
                QCOMPARE(ring->property("border").value<QObject *>()->property("color").value<QColor>(),
                         QColor(0x0A, 0x85, 0x10));
            }
            if (name == QLatin1String("bookCardButton")) {
                const QString card = now->parentItem()->objectName();
                // The card's index is the part of its objectName after the first underscore; for
                // example "x_7" gives 7.
                deepestCard = std::max(deepestCard, card.section(u'_', 1).toInt());
                // The focused button's rectangle in the list's coordinates must lie between 0 and
                // the list's height, so it is fully in view.
                const QRectF inList = now->mapRectToItem(list, QRectF(0, 0, now->width(), now->height()));
                QVERIFY2(inList.top() >= 0 && inList.bottom() <= list->height(),
                         qPrintable(card + " is out of view"));
            }
        }
        // The rail is one Tab stop (the selected destination); Down walks to the others, in
        // sight of the ring too.
        item(QStringLiteral("railDestination0"))->forceActiveFocus(Qt::TabFocusReason);
        // Three presses of Down from destination 0 reach destination 3.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(focused(), item(QStringLiteral("railDestination3")));
        QVERIFY(shownRing(focused()));
        reached << focused()->objectName();
        for (const QString &part : {QStringLiteral("railDestination0"), QStringLiteral("railDestination3"),
                                    QStringLiteral("appBarSearchButton"), QStringLiteral("searchField"),
                                    QStringLiteral("chip"), QStringLiteral("bookCardButton"),
                                    QStringLiteral("favoriteButton")})
            QVERIFY2(reached.contains(part), qPrintable(part + " was never reached"));
        // At least the eighth card, index 7, must have held the focus.
        QVERIFY(deepestCard >= 7);
        // A `contentY` above zero shows the list scrolled to keep the focused card in view.
        QVERIFY(list->property("contentY").toReal() > 0); // the list scrolled to follow
    }

    // Tab reaches the first item of a tab soon: the rail, the chips and My Library's two tabs
    // are one Tab stop each, walked with the arrows.
    void fewTabsToTheFirstItem()
    {
        saveBooks(3);
        startRoot();
        waitForSplashToGo();
        QTRY_VERIFY(item(QStringLiteral("myBooksList"))->property("count").toInt() == 3);
        // Presses Tab up to 20 times and returns the 1-based count of the press that satisfied
        // `arrived`, or -1, after printing the path it took.
        auto tabsUntil = [&](const std::function<bool(QQuickItem *)> &arrived) {
            QStringList path;
            for (int i = 1; i <= 20; ++i) {
                QTest::keyClick(window, Qt::Key_Tab);
                QQuickItem *now = focused();
                path << (now ? now->objectName() : QStringLiteral("<none>"));
                if (now && arrived(now))
                    return i;
            }
            qWarning() << "Tab went through" << path;
            return -1;
        };
        // Counted from the focus the window has after the splash has gone.
        const int toFirstBook = tabsUntil([](QQuickItem *now) { return now->objectName() == QLatin1String("bookCardButton"); });
        // App bar (3), rail, field, chips, tabs: the first book by the 9th Tab at most (14 when
        // every destination, chip and tab was a stop of its own).
        QVERIFY2(toFirstBook > 0 && toFirstBook <= 9, qPrintable(QString::number(toFirstBook)));

        // My Library's tabs: Right goes to the categories (Left in Arabic), with the focus.
        QQuickItem *booksTab = item(QStringLiteral("booksTab"));
        // In a mirrored layout the next tab lies to the left, so the key for "onward" is chosen
        // from the tab bar's `mirrored` property.
        const Qt::Key onward = booksTab->property("mirrored").toBool() ? Qt::Key_Left : Qt::Key_Right;
        booksTab->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, onward);
        QTRY_VERIFY(item(QStringLiteral("categoryTab"))->hasActiveFocus());
        QVERIFY(item(QStringLiteral("categoryTab"))->property("checked").toBool());
        // The chips: the arrow towards the next chip walks to it without choosing it.
        QQuickItem *field = findIn(item(QStringLiteral("mylibrarySearchBar")), QStringLiteral("searchField"));
        field->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(focused() && focused()->objectName().startsWith(QLatin1String("chip_")));
        const QString first = focused()->objectName();
        QTest::keyClick(window, onward);
        QVERIFY(focused() && focused()->objectName().startsWith(QLatin1String("chip_")));
        QVERIFY(focused()->objectName() != first);
        // Moving between chips with the arrows must not select the chip reached.
        QVERIFY(!focused()->property("selected").toBool());

        // Books: the fourth Tab is already inside the tab's screen (past the app bar and rail).
        QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
        QTRY_COMPARE(tabIndex(), 1);
        // Starting from the shell itself, the Tabs are counted until the focus is anywhere inside
        // the tab page.
        shell()->forceActiveFocus();
        QQuickItem *page = item(QStringLiteral("tabPage"));
        // Walks up the focused item's parents; the check passes when one of them is the tab page.
        const int toBooksScreen = tabsUntil([page](QQuickItem *now) {
            for (QQuickItem *up = now; up; up = up->parentItem())
                if (up == page)
                    return true;
            return false;
        });
        QVERIFY2(toBooksScreen > 0 && toBooksScreen <= 5, qPrintable(QString::number(toBooksScreen)));
    }

    // Enter and Space press the focused control.
    void enterAndSpaceActivateTheFocusedControl()
    {
        startRoot();
        waitForSplashToGo();
        // The rail is one Tab stop: Tab to the selected destination, then Up or Down to the one.
        auto tabTo = [&](const QString &name) {
            // First Tabs, at most 30 times, to the rail's selected destination, which is the
            // rail's one Tab stop.
            const QString selected = QStringLiteral("railDestination%1").arg(tabIndex());
            for (int i = 0; i < 30 && (!focused() || focused()->objectName() != selected); ++i)
                QTest::keyClick(window, Qt::Key_Tab);
            // The target's index is the last character of its name. Down is pressed when it is
            // above the current tab, otherwise Up; for example, from tab 2 to destination 3, one
            // Down.
            const int target = name.right(1).toInt();
            for (int i = 0; i < 4 && focused() && focused()->objectName() != name; ++i)
                QTest::keyClick(window, target > tabIndex() ? Qt::Key_Down : Qt::Key_Up);
            QVERIFY2(focused() && focused()->objectName() == name, qPrintable(name));
        };
        tabTo(QStringLiteral("railDestination2"));
        // Return, keypad Enter and Space must each activate the focused destination.
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(tabIndex(), 2);
        tabTo(QStringLiteral("railDestination3"));
        // Keypad Enter arrives as Key_Enter with the keypad modifier, unlike the main Return key.
        QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(tabIndex(), 3);
        tabTo(QStringLiteral("railDestination1"));
        // Space is the third way, tried here from tab 3 to tab 1.
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(tabIndex(), 1);

        // In a dialog too, which lies outside the screens' own key handling; a text field there
        // keeps Enter for itself.
        QQmlComponent component(engine.get());
        // A modal Dialog whose button counts its clicks in `presses`.
        component.setData("import QtQuick\nimport QtQuick.Controls\n"
                          "Dialog { property int presses: 0; modal: true\n"
                          "  Column { TextField { objectName: 'dialogField' }\n"
                          "           Button { objectName: 'dialogButton'; text: 'OK'; onClicked: presses++ } } }",
                          QUrl());
        // The dialog is given the window's content item as its parent when it is created, so it
        // opens in the test window.
        std::unique_ptr<QObject> dialog(component.createWithInitialProperties(
            {{QStringLiteral("parent"), QVariant::fromValue(window->contentItem())}}));
        QVERIFY2(dialog, qPrintable(component.errorString()));
        // `opened` is polled next, since the dialog may animate in.
        QMetaObject::invokeMethod(dialog.get(), "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *field = dialog->findChild<QQuickItem *>(QStringLiteral("dialogField"));
        auto *button = dialog->findChild<QQuickItem *>(QStringLiteral("dialogButton"));
        QVERIFY(field && button);
        field->forceActiveFocus();
        // Return typed in the text field must not press the dialog's button.
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(dialog->property("presses").toInt(), 0);
        // With the focus on the button, Return and keypad Enter each press it once, taking
        // `presses` to 1 and then 2.
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(dialog->property("presses").toInt(), 1);
        QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(dialog->property("presses").toInt(), 2);
    }

    // The toolkit's own texts follow the interface language: Arabic where the toolkit ships it,
    // English for Kurdish, for which it ships none.
    void toolkitTextsFollowTheLanguage()
    {
        startRoot();
        // Before any change the interface is Arabic, so the toolkit's own texts come from its
        // Arabic translation.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"ألغِ"_qs);
        QCOMPARE(QCoreApplication::translate("QShortcut", "Back"), u"عودة"_qs);
        services->router.push(QStringLiteral("/booksByCategory"), {{QStringLiteral("category"), QStringLiteral("Law")}});
        QTRY_VERIFY(currentScreen() && findIn(currentScreen(), QStringLiteral("backButton")));
        QQuickItem *back = findIn(currentScreen(), QStringLiteral("backButton"));
        QCOMPARE(accessibleName(back), u"عودة"_qs);

        // `setLocale` reports whether the change was accepted; each switch is checked before the
        // texts are compared.
        QVERIFY(services->locale.setLocale(QStringLiteral("en")));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        QCOMPARE(accessibleName(back), QStringLiteral("Back"));
        QVERIFY(services->locale.setLocale(QStringLiteral("ur")));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        QVERIFY(services->locale.setLocale(QStringLiteral("ar")));
        // Back in Arabic, "OK" is translated, and reads the same in both toolkit contexts.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QCoreApplication::translate("QDialogButtonBox", "OK"));
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "OK") != QStringLiteral("OK"));
    }

    // The category cards' chevron points towards the next screen in the reading direction:
    // right in English, left in Arabic and Kurdish.
    void chevronPointsInTheReadingDirection_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("en") << "en" << false;
        QTest::newRow("ar") << "ar" << true;
        QTest::newRow("ur") << "ur" << true;
    }

    void chevronPointsInTheReadingDirection()
    {
        QFETCH(QString, language);
        QFETCH(bool, mirrored);
        saveBooks(1);
        QVERIFY(settingsBox()->put(QStringLiteral("locale"), language));
        startRoot();
        // `setProperty` returns true only for a declared property; index 1 switches My Library to
        // the categories tab.
        QVERIFY(item(QStringLiteral("mylibraryTabs"))->setProperty("currentIndex", 1));
        QQuickItem *chevron = nullptr;
        QTRY_VERIFY((chevron = findIn(window->contentItem(), QStringLiteral("categoryChevron"))) && chevron->isVisible());
        // The icon's own path points right; it is mirrored in right-to-left layouts.
        QCOMPARE(chevron->property("name").toString(), QStringLiteral("chevronForward"));
        QCOMPARE(chevron->property("mirrored").toBool(), mirrored);
        // And it sits at the end side of its card.
        QQuickItem *card = chevron->parentItem();
        // Walks up from the chevron to the nearest card whose objectName begins
        // `localCategoryCard_`.
        while (card && !card->objectName().startsWith(QLatin1String("localCategoryCard_")))
            card = card->parentItem();
        QVERIFY(card);
        // The chevron's horizontal centre in card coordinates. For example, on an 800-wide card a
        // centre at 760 is past 400, which is expected only when the layout is not mirrored.
        const qreal centre = chevron->mapToItem(card, QPointF(chevron->width() / 2, 0)).x();
        QCOMPARE(centre > card->width() / 2, !mirrored);
    }

    // On a wide window the cards keep a readable width, centred; the space beside them is not
    // part of the card.
    void wideListsKeepAReadableWidth()
    {
        saveBooks(3);
        startRoot();
        // A window much wider than a readable card, so the width limit takes effect.
        window->resize(1600, 1000);
        QTRY_COMPARE(window->width(), 1600);
        QQuickItem *list = item(QStringLiteral("myBooksList"));
        QVERIFY(list);
        QTRY_VERIFY(list->width() > 1400);
        QTRY_VERIFY(findIn(list, QStringLiteral("bookCardButton")));
        QQuickItem *card = findIn(list, QStringLiteral("bookCardButton"));
        // The card's width is capped between 880 and 900 even though the list is over 1400 wide.
        QTRY_VERIFY(card->width() <= 900);
        QVERIFY(card->width() >= 880);
        const QPointF centre = card->mapToItem(list, QPointF(card->width() / 2, 0));
        // The card's centre lies within one pixel of the list's centre.
        QVERIFY(qAbs(centre.x() - list->width() / 2) < 1);

        QVERIFY(item(QStringLiteral("mylibraryTabs"))->setProperty("currentIndex", 1));
        QQuickItem *category = nullptr;
        QTRY_VERIFY((category = findIn(window->contentItem(), QStringLiteral("localCategoryCard_0"))) && category->isVisible());
        QTRY_VERIFY(category->width() > 1400);
        // `sideInset` is the empty margin on each side of the category card. For example, with an
        // inset of 300, x 150 lies outside the card, x 310 inside, and width minus 150 outside
        // again.
        const qreal inset = category->property("sideInset").toReal();
        QVERIFY2(inset > 100, qPrintable(QStringLiteral("inset %1 width %2 readable %3").arg(inset).arg(category->width()).arg(category->property("readableWidth").toReal())));
        // A click beside the card opens nothing; a click on it opens the category.
        QVERIFY(!category->contains(QPointF(inset / 2, category->height() / 2)));
        QVERIFY(category->contains(QPointF(inset + 10, category->height() / 2)));
        QVERIFY(!category->contains(QPointF(category->width() - inset / 2, category->height() / 2)));

        // At the minimum width they fill the list as before.
        window->resize(800, 600);
        // Back at the minimum width, the polled inset must fall to zero, so the cards fill the
        // list again.
        QTRY_COMPARE(window->width(), 800);
        QTRY_COMPARE(category->property("sideInset").toReal(), 0.0);
    }

    // The app bar's tooltips stay inside the bar, beside their button: they never cover the
    // screen below (the settings' drop-downs sit right under the Settings button).
    void appBarToolTipsStayInTheBar_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }

    void appBarToolTipsStayInTheBar()
    {
        QFETCH(QString, language);
        QVERIFY(settingsBox()->put(QStringLiteral("locale"), language));
        startRoot();
        waitForSplashToGo();
        QVERIFY(QMetaObject::invokeMethod(shell(), "go", Q_ARG(QVariant, 3)));
        QQuickItem *button = item(QStringLiteral("appBarSettingsButton"));
        // The offscreen platform turns hover effects off; a desktop has them.
        QVERIFY(button->setProperty("hoverEnabled", true));
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        // Moving the pointer onto the button's centre starts the hover that opens the tooltip.
        QTest::mouseMove(window, centre);
        // Found with `findChild` because the tooltip is a QObject child of the button, outside the
        // visual tree that `findIn` walks.
        QObject *tip = button->findChild<QObject *>(QStringLiteral("appBarSettingsToolTip"));
        QVERIFY(tip);
        QTRY_VERIFY(tip->property("opened").toBool());
        auto *tipItem = tip->property("contentItem").value<QQuickItem *>();
        QVERIFY(tipItem);
        const QRectF shown = tipItem->mapRectToScene(QRectF(0, 0, tipItem->width(), tipItem->height()));
        QQuickItem *dropDown = item(QStringLiteral("themeDropDown"));
        const QRectF menu = dropDown->mapRectToScene(QRectF(0, 0, dropDown->width(), dropDown->height()));
        // The tooltip's bottom may reach at most 8 pixels below the button's bottom.
        QVERIFY2(shown.bottom() <= button->mapToScene(QPointF(0, button->height())).y() + 8,
                 qPrintable(QStringLiteral("tooltip reaches down to %1").arg(shown.bottom())));
        // The tooltip must cover neither the theme drop-down below nor the button itself.
        QVERIFY(!shown.intersects(menu));
        QVERIFY(!shown.intersects(button->mapRectToScene(QRectF(0, 0, button->width(), button->height()))));
        // Pressing the button hides it.
        QTest::mousePress(window, Qt::LeftButton, {}, centre);
        // The release is sent after the check, so the press that hid the tooltip is completed
        // before the test ends.
        QTRY_VERIFY(!tip->property("visible").toBool());
        QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
    }

    void splashCoversTheFirstScreenThenGoes()
    {
        startRoot();
        QQuickItem *gate = item(QStringLiteral("splashGate"));
        // Right after start the splash is showing, while the shell already exists beneath it.
        QVERIFY(gate->property("showSplash").toBool());
        // The shell is built beneath the splash from the first frame.
        QVERIFY(shell());
        // Up to five seconds are allowed for the splash to fade fully in, before
        // `waitForSplashToGo` waits for it to leave.
        QTRY_COMPARE_WITH_TIMEOUT(gate->property("splashOpacity").toReal(), 1.0, 5000);
        waitForSplashToGo();
        // Once the gate drops `showSplash`, the splash layer must be hidden as well.
        QVERIFY(!item(QStringLiteral("splashLayer"))->isVisible());
    }
};

// Creates the application object and runs every private slot in turn, wrapping each test in `init`
// and `cleanup`. The moc include is needed because this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
