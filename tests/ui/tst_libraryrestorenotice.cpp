// A start on a damaged `mybooks`, seen from the application root: the notice says how many books
// were set aside, Restore brings them back into the open library, and My Library lists them.
#include "damagedlibrary.h"
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "screenharness.h"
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

Q_IMPORT_QML_PLUGIN(QalmorPlugin)

using namespace DamagedLibrary;

class TestLibraryRestoreNotice : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

    QQuickItem *find(const QString &name) const
    {
        return ScreenHarness::findVisible(window->contentItem(), name);
    }

    QString noticeText() const
    {
        QQuickItem *text = find(QStringLiteral("libraryRecoveredText"));
        return text ? text->property("text").toString() : QString();
    }

    void press(const QString &button)
    {
        QQuickItem *item = find(button);
        QVERIFY2(item, qPrintable(button));
        QTest::mouseClick(window, Qt::LeftButton, {}, ScreenHarness::centreOf(item));
    }

    void grab(const QString &name)
    {
        const QString shots = qEnvironmentVariable("QALMOR_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            window->grabWindow().save(shots + "/" + name + ".png");
    }

    static bool openBoxes()
    {
        for (const QString &box : {QStringLiteral("settings"), LibraryRecords::booksBox, QStringLiteral("favorites"),
                                   LibraryRecords::categoriesBox, LibraryRecords::subcategoriesBox}) {
            if (!BoxStore::instance().openBox(box))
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
        QVERIFY(BoxStore::instance().initialise(dir.path()));
        QVERIFY(openBoxes());
        QCOMPARE(write(BoxStore::instance(), *LibraryRecords::instance(), dir.path()).size(), bookCount + 2);
        BoxStore::instance().closeAll();
        const QString books = dir.filePath(QStringLiteral("mybooks.vell"));
        QVERIFY(flipBit(books, offsetIn(books, 5, 20)));

        // The start as the program makes it.
        QVERIFY(BoxStore::instance().initialise(dir.path()));
        QVERIFY(openBoxes());
        QCOMPARE(BoxStore::instance().recoveries().size(), 1);
        QVERIFY(LibraryRecords::instance()->repairAtStartup(dir.path()).errors.isEmpty());
        QCOMPARE(BoxStore::instance().box(LibraryRecords::booksBox)->count(), 5);
        ThemeProviderVell::instance();
        LocaleProvider::instance();
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        LocaleProvider::instance()->attachEngine(engine.get());
        engine->load(QUrl(QStringLiteral("qrc:/Qalmor/qml/Main.qml")));
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanupTestCase()
    {
        engine.reset();
        LocaleProvider::resetInstance();
        ThemeProviderVell::resetInstance();
        BoxStore::instance().closeAll();
    }

    void restoreBringsTheBooksBackIntoMyLibrary()
    {
        // Books 106 to 129 follow the damage; 125 is saved twice and 127 deleted: 23 books.
        QTRY_VERIFY(noticeText().contains(u"الكتب الموضوعة جانبًا التي يمكن استعادتها: 23."_qs));
        QVERIFY(noticeText().contains(u"«mybooks.vell»"_qs));
        QVERIFY(find(QStringLiteral("libraryRestoreButton")));
        grab("restore-offer-ar");

        QVERIFY(LocaleProvider::instance()->setLocale("en"));
        QTRY_VERIFY(noticeText().contains(u"Books set aside that can be brought back: 23."_qs));
        QTRY_COMPARE(find(QStringLiteral("libraryNoticeCloseButton"))->property("text").toString(), u"Not now"_qs);
        grab("restore-offer-en");

        press(QStringLiteral("libraryRestoreButton"));
        QTRY_COMPARE(noticeText(), u"The restore is finished. Books brought back: 23."_qs);
        QVERIFY(!find(QStringLiteral("libraryRestoreButton")));
        QCOMPARE(find(QStringLiteral("libraryNoticeCloseButton"))->property("text").toString(), u"Close"_qs);
        grab("restore-done-en");
        QVERIFY(LocaleProvider::instance()->setLocale("ar"));
        QTRY_COMPARE(noticeText(), u"اكتملت الاستعادة. الكتب التي أُعيدت: 23."_qs);
        grab("restore-done-ar");

        // Thirty books less the damaged one and the one deleted, listed at once.
        press(QStringLiteral("libraryNoticeCloseButton"));
        QTRY_VERIFY(!find(QStringLiteral("libraryRecoveredText")));
        QQuickItem *page = nullptr;
        QTRY_VERIFY((page = find(QStringLiteral("myBooksPage"))));
        QObject *books = page->property("books").value<QObject *>();
        QVERIFY(books);
        QCOMPARE(books->property("total").toInt(), bookCount - 2);
        QVERIFY(find(QStringLiteral("myBooksList")));
        grab("restore-library-ar");
        QVERIFY(QDir(dir.path()).entryList({"mybooks.vell.damaged-*"}, QDir::Files).isEmpty());
        QCOMPARE(QDir(dir.path()).entryList({"mybooks.vell.salvaged-*"}, QDir::Files).size(), 1);
    }
};

QTEST_MAIN(TestLibraryRestoreNotice)
#include "tst_libraryrestorenotice.moc"
