// A download that fails mid-way, seen from the application root: the snack bar names the book and
// the reason in the user's language, and nothing is written to the library.
#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "texts/applocalizations.h"
#include "ui/downloadfailurenotice.h"
#include "ui/localeprovider.h"
#include "ui/themeprovidervell.h"
#include "ui/wafeqfont.h"
#include "screenharness.h"
#include "testhttpserver.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(QalmorPlugin)

using namespace std::chrono_literals;
using Reason = DownloadManager::FailureReason;

class TestDownloadNotice : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The library in `dir` and the program's objects over it.
    BoxStore store;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

    QObject *snack() const { return window->findChild<QObject *>(QStringLiteral("downloadFailureSnack")); }

    QStringList filesLeft() const
    {
        return QDir(dir.path()).entryList({"*.pdf", "*.part"}, QDir::Files | QDir::Hidden);
    }

    // Runs one download of `title` from `reply`, as a book card starts it.
    void downloadFrom(TestHttpServer &server, const ScriptedReply &reply, const QString &title)
    {
        server.setReply("GET", "/book.pdf", reply);
        const QString url = server.url("/book.pdf").toString();
        services->downloads.downloadAndSave(QVariantMap{
            {"author", "A"}, {"category", "C"}, {"category2", "S"}, {"deathDate", ""},
            {"id", "12"}, {"title", title}, {"url", url}});
        QTRY_VERIFY_WITH_TIMEOUT(!services->downloads.isDownloading(url), 10000);
    }

    void grab(const QString &name)
    {
        const QString shots = qEnvironmentVariable("QALMOR_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            window->grabWindow().save(shots + "/" + name + ".png");
    }

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        WafeqFont::registerAlias();
        QVERIFY(dir.isValid());
        QVERIFY(store.initialise(dir.path()));
        for (const QString &box : {QStringLiteral("settings"), LibraryRecords::booksBox,
                                   LibraryRecords::subcategoriesBox, LibraryRecords::categoriesBox})
            QVERIFY(store.openBox(box));
        services = std::make_unique<AppServices>(store, CatalogueEndpoint{});
        // A passing failure is told at once here; the retries are tested on their own.
        services->downloads.setMaxRetries(0);
        engine = std::make_unique<QQmlApplicationEngine>();
        window = ScreenHarness::loadApplicationRoot(*engine, *services);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        services->downloads.downloader().setTimeouts(5s, 2s);
    }

    void cleanupTestCase()
    {
        engine.reset();
        services.reset();
        store.closeAll();
    }

    void failedDownloadIsToldWithTheBookAndTheReason()
    {
        TestHttpServer server;
        QVERIFY(snack());
        QVERIFY(!snack()->property("opened").toBool());

        // The server goes away at about a third of the book.
        ScriptedReply cut = ScriptedReply::generated(400'000);
        cut.cutAfterBodyBytes = 150'000;
        downloadFrom(server, cut, u"كتاب الأم"_qs);
        QTRY_VERIFY(snack()->property("opened").toBool());
        const QString arabic = snack()->property("text").toString();
        QCOMPARE(arabic, u"تعذّر تنزيل «\u2068كتاب الأم\u2069»: انقطع الاتصال بالخادم."_qs);
        grab("download-failed-ar");
        // Nothing was written: no record, no file, not even a partial one.
        QVERIFY(!store.box(LibraryRecords::booksBox)->containsKey("12"));
        QVERIFY(store.box(LibraryRecords::subcategoriesBox)->keys().isEmpty());
        QCOMPARE(filesLeft(), QStringList());

        // In English, a book whose limit is passed by an endless body.
        QVERIFY(services->locale.setLocale("en"));
        services->downloads.downloader().setMaxBytes(1 << 20);
        downloadFrom(server, ScriptedReply::endless(), "Risala");
        QTRY_COMPARE(snack()->property("text").toString(),
                     u"“\u2068Risala\u2069” was not downloaded: the file is larger than the download limit."_qs);
        QVERIFY(snack()->property("opened").toBool());
        grab("download-failed-en");
        QVERIFY(!store.box(LibraryRecords::booksBox)->containsKey("12"));
        QCOMPARE(filesLeft(), QStringList());
        services->downloads.downloader().setMaxBytes(FileDownloader::defaultMaxBytes);
        QVERIFY(services->locale.setLocale("ar"));
    }

    // Every reason has its message in the three languages, with the book in it; a long title is
    // cut so the message fits a snack bar.
    void everyReasonIsWordedInEveryLanguage()
    {
        const QList<Reason> reasons{Reason::ConnectionLost, Reason::NoAnswer, Reason::ServerRefused,
                                    Reason::TooLarge, Reason::DiskFull, Reason::NotWritable, Reason::NotABook};
        for (const QString &language : AppLocalizations::supportedLanguages()) {
            QVERIFY(AppLocalizations::load(language));
            QSet<QString> seen;
            for (const Reason reason : reasons) {
                const QString key = DownloadManager::failureTextKey(reason);
                QVERIFY2(AppLocalizations::text(key) != key, qPrintable(language + " " + key));
                const QString message = DownloadFailureNotice::message("T%1", reason);
                QVERIFY2(message.contains(u"\u2068T%1\u2069"_qs), qPrintable(message));
                seen.insert(message);
            }
            QCOMPARE(seen.size(), reasons.size());
        }
        QVERIFY(AppLocalizations::load("ur"));
        QCOMPARE(DownloadFailureNotice::message("Risala", Reason::DiskFull),
                 u"نەتوانرا «\u2068Risala\u2069» دابگیرێت: بۆشایی پێویست لەسەر دیسک نییە."_qs);
        const QString longTitle(300, QChar(u'x'));
        const QString cut = DownloadFailureNotice::message(longTitle, Reason::DiskFull);
        QVERIFY(cut.contains(QString(DownloadFailureNotice::maxTitleChars - 1, QChar(u'x')) + QChar(0x2026)));
        QVERIFY(AppLocalizations::load("ar"));
        QCOMPARE(DownloadFailureNotice::message("", Reason::NoAnswer),
                 u"تعذّر تنزيل «\u2068بدون عنوان\u2069»: توقّف الخادم عن الاستجابة."_qs);
    }
};

QTEST_MAIN(TestDownloadNotice)
#include "tst_downloadnotice.moc"
