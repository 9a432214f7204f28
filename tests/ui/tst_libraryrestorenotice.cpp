// A start on a damaged `mybooks`, seen from the application root: the notice says how many books
// were set aside, Restore brings them back into the open library, and My Library lists them.
#include "damagedlibrary.h"
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "screenharness.h"
#include "texts/applocalizations.h"
#include "ui/librarynotice.h"
#include "ui/localeprovider.h"
#include "ui/themeprovidervell.h"
#include "ui/wafeqfont.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Links the statically built QML module into the test binary, so the engine below can load the
// application root's QML types.
Q_IMPORT_QML_PLUGIN(QalmorPlugin)

using namespace DamagedLibrary;

// The test cases share one started program. initTestCase damages `mybooks` before the start, and
// the restore test works against that start. The two data-driven tests skip the window and call
// LibraryNotice directly with made-up results. Qt runs the slots in the order they are declared.
class TestLibraryRestoreNotice : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The library in `dir`, and the program's objects over it once it has started.
    BoxStore store;
    // Torn down after `engine` in cleanupTestCase, because the QML side was given these services.
    std::unique_ptr<AppServices> services;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

    // Searches under the window's content item through ScreenHarness::findVisible. Every caller
    // treats null as the item not being on screen.
    QQuickItem *find(const QString &name) const
    {
        return ScreenHarness::findVisible(window->contentItem(), name);
    }

    // Returns an empty string while the text item is absent, so the QTRY checks keep polling
    // instead of dereferencing null.
    QString noticeText() const
    {
        QQuickItem *text = find(QStringLiteral("libraryRecoveredText"));
        return text ? text->property("text").toString() : QString();
    }

    // Clicks the centre of the found item. If it is missing, QVERIFY2 fails with the button's name
    // and returns from this helper.
    void press(const QString &button)
    {
        QQuickItem *item = find(button);
        QVERIFY2(item, qPrintable(button));
        QTest::mouseClick(window, Qt::LeftButton, {}, ScreenHarness::centreOf(item));
    }

    // findChild walks the whole object tree with no visibility filter, so the dialog is still
    // found after it closes; the test then reads its `visible` property.
    QObject *dialog() const { return window->findChild<QObject *>(QStringLiteral("libraryRecoveredNotice")); }

    // For a look by eye: once the splash is gone and the dialog has finished opening or closing.
    void grab(const QString &name)
    {
        // Does nothing, not even wait, unless a screenshot folder is set.
        const QString shots = qEnvironmentVariable("QALMOR_SCREENSHOT_DIR");
        if (shots.isEmpty())
            return;
        QQuickItem *gate = find(QStringLiteral("splashGate"));
        // The splash gate may not exist at all; when it does, this waits up to 10 s for the splash
        // to go.
        QTRY_VERIFY_WITH_TIMEOUT(!gate || !gate->property("showSplash").toBool(), 10000);
        // `opened` and `visible` differ only while the dialog's open or close transition runs.
        QTRY_COMPARE(dialog()->property("opened").toBool(), dialog()->property("visible").toBool());
        window->grabWindow().save(shots + "/" + name + ".png");
    }

    // Both starts open the same five boxes; this stops at the first box that fails to open.
    bool openBoxes()
    {
        for (const QString &box : {QStringLiteral("settings"), LibraryRecords::booksBox, QStringLiteral("favorites"),
                                   LibraryRecords::categoriesBox, LibraryRecords::subcategoriesBox}) {
            if (!store.openBox(box))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        WafeqFont::registerAlias();
        QVERIFY(dir.isValid());

        // Thirty books saved, then one flipped bit in the sixth record of `mybooks`.
        QVERIFY(store.initialise(dir.path()));
        QVERIFY(openBoxes());
        {
            LibraryRecords records(store);
            // The inner block ends `records` before closeAll.
            QCOMPARE(write(store, records, dir.path()).size(), bookCount + 2);
        }
        // Closed first, so the bit is flipped in the file while no box has it open.
        store.closeAll();
        const QString books = dir.filePath(QStringLiteral("mybooks.vell"));
        QVERIFY(flipBit(books, offsetIn(books, 5, 20)));

        // The start as the program makes it.
        QVERIFY(store.initialise(dir.path()));
        QVERIFY(openBoxes());
        // Reopening reports exactly one recovery: the damaged `mybooks`.
        QCOMPARE(store.recoveries().size(), 1);
        services = std::make_unique<AppServices>(store, CatalogueEndpoint{});
        // The repair must report no errors. Damage in the sixth record (index 5) leaves the five
        // records before it, as the next check shows.
        QVERIFY(services->records.repairAtStartup(dir.path()).errors.isEmpty());
        QCOMPARE(store.box(LibraryRecords::booksBox)->count(), 5);
        engine = std::make_unique<QQmlApplicationEngine>();
        window = ScreenHarness::loadApplicationRoot(*engine, *services);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanupTestCase()
    {
        engine.reset();
        services.reset();
        store.closeAll();
    }

    void restoreBringsTheBooksBackIntoMyLibrary()
    {
        // Books 106 to 129 follow the damage; 125 is saved twice and 127 deleted: 23 books.
        QVERIFY(dialog());
        // The dialog opens by itself at startup; the first texts checked are Arabic.
        QTRY_VERIFY(dialog()->property("opened").toBool());
        QVERIFY(noticeText().contains(u"الكتب الموضوعة جانبًا التي يمكن استعادتها: 23."_qs));
        QVERIFY(noticeText().contains(u"«mybooks.vell»"_qs));
        QVERIFY(find(QStringLiteral("libraryRestoreButton")));
        grab("restore-offer-ar");

        // The locale is switched while the dialog is open, so the QTRY checks wait for the open
        // dialog's texts to change.
        QVERIFY(services->locale.setLocale("en"));
        QTRY_VERIFY(noticeText().contains(u"Books set aside that can be brought back: 23."_qs));
        QTRY_COMPARE(find(QStringLiteral("libraryNoticeCloseButton"))->property("text").toString(), u"Not now"_qs);
        grab("restore-offer-en");

        press(QStringLiteral("libraryRestoreButton"));
        QTRY_COMPARE(noticeText(), u"The restore is finished. Books brought back: 23."_qs);
        // After the restore, the Restore button is gone and the close button reads Close instead
        // of Not now.
        QVERIFY(!find(QStringLiteral("libraryRestoreButton")));
        QCOMPARE(find(QStringLiteral("libraryNoticeCloseButton"))->property("text").toString(), u"Close"_qs);
        grab("restore-done-en");
        QVERIFY(services->locale.setLocale("ar"));
        QTRY_COMPARE(noticeText(), u"اكتملت الاستعادة. الكتب التي أُعيدت: 23."_qs);
        grab("restore-done-ar");

        // Thirty books less the damaged one and the one deleted, listed at once.
        press(QStringLiteral("libraryNoticeCloseButton"));
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QQuickItem *page = nullptr;
        // The assignment sits inside QTRY, so `page` keeps the item once it appears.
        QTRY_VERIFY((page = find(QStringLiteral("myBooksPage"))));
        QObject *books = page->property("books").value<QObject *>();
        QVERIFY(books);
        // Five books survived the start and 23 came back: 5 + 23 = 28, which is bookCount − 2 when
        // bookCount is thirty.
        QCOMPARE(books->property("total").toInt(), bookCount - 2);
        QVERIFY(find(QStringLiteral("myBooksList")));
        grab("restore-library-ar");
        // After the restore, no file matches the damaged pattern and exactly one matches the
        // salvaged pattern.
        QVERIFY(QDir(dir.path()).entryList({"mybooks.vell.damaged-*"}, QDir::Files).isEmpty());
        QCOMPARE(QDir(dir.path()).entryList({"mybooks.vell.salvaged-*"}, QDir::Files).size(), 1);
    }

    // What the notice says for each kind of set-aside part, and Restore only where something
    // readable was found.
    void noticeSaysWhatCanComeBack_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("offered");
        // Restore is offered only in rows with a positive record count and no error.
        QTest::newRow("books") << "mybooks" << 23 << "" << "Books set aside that can be brought back: 23." << true;
        QTest::newRow("category records") << "mycategory2" << 4 << ""
                                          << "Records set aside that can be brought back: 4." << true;
        QTest::newRow("nothing readable") << "mybooks" << 0 << ""
                                          << "Nothing readable was found in the damaged part, so there is nothing "
                                             "to bring back." << false;
        // Same box and zero records as the row above; only the error string changes the sentence.
        QTest::newRow("unreadable") << "mybooks" << 0 << "cannot read"
                                    << "The damaged part cannot be read, so nothing can be brought back now." << false;
    }

    void noticeSaysWhatCanComeBack()
    {
        QFETCH(QString, box);
        QFETCH(int, records);
        QFETCH(QString, error);
        QFETCH(QString, sentence);
        QFETCH(bool, offered);
        QVERIFY(AppLocalizations::load("en"));
        const QString keptAside = "/docs/" + box + ".vell.damaged-20261215T120000Z";
        // Takes a set-aside entry of box, path and 100, and a salvage entry of box, path, record
        // count and error.
        const QString text = LibraryNotice::noticeText({{box, keptAside, 100}}, {{box, keptAside, records, error}});
        // The sentence is the second line. value(1) yields an empty string when there is no second
        // line, so the compare fails instead of crashing.
        QCOMPARE(text.split('\n').value(1), sentence);
        QCOMPARE(text.contains("Choose Restore"), offered);
        // The path is wrapped in a left-to-right isolate, with a left-to-right mark around each
        // slash, so its order holds inside right-to-left text.
        QVERIFY(text.contains(u"\u2066\u200E/\u200Edocs/\u200E"_qs + box + ".vell.damaged-20261215T120000Z\u2069"));
        // Arabic is loaded back so later tests start in the same language as the program.
        QVERIFY(AppLocalizations::load("ar"));
    }

    // The result of a restore in plain words, with what came back before a failure.
    void resultIsToldInPlainWords_data()
    {
        using Failure = LibraryRestore::Failure;
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("books");
        QTest::addColumn<bool>("restoredBooks");
        QTest::addColumn<QString>("expected");
        const QString at = u"\u2066\u200E/\u200Ed/\u200Emybooks.vell.damaged-1\u2069"_qs;
        QTest::newRow("done, books") << int(Failure::None) << 23 << true
                                     << "The restore is finished. Books brought back: 23.";
        QTest::newRow("done, records") << int(Failure::None) << 0 << false
                                       << "The restore is finished. Records brought back: 2.";
        QTest::newRow("kept-aside file gone") << int(Failure::SetAsideMissing) << 0 << true
            << "The damaged part set aside in " + at + " is no longer there, so it could not be restored.";
        QTest::newRow("unreadable") << int(Failure::SetAsideUnreadable) << 0 << true
            << "The damaged part set aside in " + at + " cannot be read, so it could not be restored. Nothing was lost.";
        // Books restored before the failure are appended after the failure sentence.
        QTest::newRow("write refused after some books") << int(Failure::NotWritten) << 3 << true
            << "The restore did not finish: the library file could not be written. Nothing was lost; the damaged "
               "part stays in " + at + ". Books brought back: 3.";
        QTest::newRow("categories not repaired") << int(Failure::NotRepaired) << 5 << true
            << "The records came back, but the category lists could not be brought up to date; they are put right "
               "at the next start. Books brought back: 5.";
    }

    void resultIsToldInPlainWords()
    {
        QFETCH(int, failure);
        QFETCH(int, books);
        QFETCH(bool, restoredBooks);
        QFETCH(QString, expected);
        QVERIFY(AppLocalizations::load("en"));
        LibraryRestore::Result result;
        // The failure travels through the data table as an int and is cast back here.
        result.failure = LibraryRestore::Failure(failure);
        result.books = books;
        // Every row gets 2 records; only a row with restoredBooks false shows the number.
        result.records = 2;
        result.restoredBooks = restoredBooks;
        result.keptAside = "/d/mybooks.vell.damaged-1";
        QCOMPARE(LibraryNotice::resultText(result), expected);
        QVERIFY(AppLocalizations::load("ar"));
    }
};

QTEST_MAIN(TestLibraryRestoreNotice)
#include "tst_libraryrestorenotice.moc"
