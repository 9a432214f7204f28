// The download manager against a scripted HTTP server on 127.0.0.1, saving
// into a temporary documents folder with real box files.
#include "platform/box.h"
#include "platform/boxstore.h"
#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "recordtext.h"
#include "testhttpserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <QCoroTask>

using namespace std::chrono_literals;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file fails any comparison
// with a non-empty body.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fields go positionally in BookDownload's order, as the records in recordsOnDiskAfterTwoDownloads
// confirm: author, category, category2, deathDate, id, title, url as text.
BookDownload book(const QString &id, const QString &title, const QUrl &url,
                  const QString &category = "Fiqh", const QString &category2 = "Salat")
{
    return BookDownload{"Author " + id, category, category2, "0", id, title, url.toString()};
}

// Everything the manager publishes, after each notification.
struct Observer {
    QList<QVariantMap> progress;
    QList<bool> downloading;
    // Connected with the manager as context, so the lambda runs on each changed signal and reads
    // the manager's state right after the change; the two lists always grow together.
    Observer(DownloadManager &manager, const QString &url)
    {
        QObject::connect(&manager, &DownloadManager::changed, &manager, [this, &manager, url] {
            progress << manager.progress();
            downloading << manager.isDownloading(url);
        });
    }
};

} // namespace

// Each test gets a fresh temporary folder, a store in it, records with a fixed clock and a manager
// that writes into that folder; cleanup takes them down again.
class TestDownloadManager : public QObject {
    Q_OBJECT
    BoxStore m_store;  // the library of this test, in a temporary folder
private slots:
    void init();
    void cleanup();
    void savesABook_data();
    void savesABook();
    void failuresLeaveNothing_data();
    void failuresLeaveNothing();
    void cancelMidway();
    void sameUrlTwiceIsOneDownload();
    void restartAfterCancelIsNotEndedByTheOldRun();
    void countsFollowSubcategories();
    void booksWithOneTitleKeepTheirFiles();
    void isSavedFollowsTheBooksBox();
    void qmlWrapperTakesAMap();
    void recordsOnDiskAfterTwoDownloads();

private:
    void openLibraryBoxes();
    QStringList pdfsInFolder() const;
    QStringList keys(const QString &box) const;

    // Held by pointer so init can build them anew for each test and cleanup can destroy them in a
    // set order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LibraryRecords> m_records;
    std::unique_ptr<DownloadManager> m_manager;
};

void TestDownloadManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QString error;
    QVERIFY2(m_store.initialise(m_dir->path(), &error), qPrintable(error));
    m_records = std::make_unique<LibraryRecords>(m_store);
    // A fixed clock makes every savedAt the same known text, compared against savedAtText of the
    // same number.
    m_records->setClock([] { return qint64(1709611689120000); });
    // Built from the records and the store, which are created before it and destroyed after it in
    // cleanup.
    m_manager = std::make_unique<DownloadManager>(*m_records, m_store);
    m_manager->setDocumentsFolder(m_dir->path());
    m_manager->downloader().setTimeouts(5s, 2s);
    // A passing failure ends the download here; the retries are tested on their own.
    m_manager->setMaxRetries(0);
}

void TestDownloadManager::cleanup()
{
    // The reverse of init's order: manager, then records, then the boxes.
    m_manager.reset();
    m_records.reset();
    m_store.closeAll();
}

void TestDownloadManager::openLibraryBoxes()
{
    // The three boxes the records write; without them isSaved reads nothing, as
    // isSavedFollowsTheBooksBox shows.
    for (const QString &name : {LibraryRecords::booksBox, LibraryRecords::categoriesBox,
                                LibraryRecords::subcategoriesBox})
        QVERIFY(m_store.openBox(name));
}

QStringList TestDownloadManager::pdfsInFolder() const
{
    // Hidden entries too: a partial download must not linger under any name.
    QStringList names = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    // Keeps finished books and partial downloads; the store's own files in the same folder are
    // left out.
    names.removeIf([](const QString &n) { return !n.endsWith(".pdf") && !n.endsWith(".part"); });
    return names;
}

QStringList TestDownloadManager::keys(const QString &box) const
{
    QStringList result;
    // box gives null for a box that is not open, which yields an empty list.
    if (Box *b = m_store.box(box)) {
        for (const QVariant &k : b->keys())
            result << k.toString();
    }
    return result;
}

void TestDownloadManager::savesABook_data()
{
    QTest::addColumn<int>("framing");
    QTest::addColumn<bool>("redirected");
    QTest::addColumn<bool>("knownTotal");
    // The redirect row asks for /go, which answers with a redirect to the file; the chunked row
    // sends no length, so the total stays unknown.
    QTest::newRow("with length") << int(ScriptedReply::Framing::ContentLength) << false << true;
    QTest::newRow("without length") << int(ScriptedReply::Framing::Chunked) << false << false;
    QTest::newRow("after a redirect") << int(ScriptedReply::Framing::ContentLength) << true << true;
}

void TestDownloadManager::savesABook()
{
    QFETCH(int, framing);
    QFETCH(bool, redirected);
    QFETCH(bool, knownTotal);
    openLibraryBoxes();
    TestHttpServer server;
    // 600,000 bytes in 50,000-byte chunks makes twelve chunks, 40 ms apart.
    ScriptedReply reply = ScriptedReply::generated(600'000);
    reply.framing = ScriptedReply::Framing(framing);
    reply.chunkSize = 50'000;
    reply.chunkIntervalMs = 40; // several progress reports, which Qt spaces out
    server.setReply("GET", "/files/b.pdf", reply);
    server.setReply("GET", "/go", ScriptedReply::redirect("/files/b.pdf"));
    const QUrl url = server.url(redirected ? "/go" : "/files/b.pdf");

    Observer seen(*m_manager, url.toString());
    // waitFor runs the event loop until the task finishes, so the server and the manager both make
    // progress here.
    QCoro::waitFor(m_manager->downloadAndSave(book("12", "Al-Umm: vol/1", url)));

    // The title's colon and slash each become an underscore.
    const QString path = m_dir->path() + "/Al-Umm_ vol_1.pdf";
    QVERIFY(readFile(path) == TestHttpServer::patternBody(600'000));
    QCOMPARE(pdfsInFolder(), QStringList{"Al-Umm_ vol_1.pdf"});
    // The record keeps the title as given and the url first asked for, which in the redirect row
    // is /go; recordText quotes strings, so every field here is stored as text.
    QCOMPARE(recordText(m_store.box("mybooks")->get("12")),
             QStringLiteral("title=\"Al-Umm: vol/1\" url=\"%1\" category=\"Fiqh\" category2=\"Salat\" "
                            "path=\"%2\" author=\"Author 12\" deathDate=\"0\" savedAt=\"%3\"")
                 .arg(url.toString(), path, LibraryRecords::savedAtText(1709611689120000)));
    QVERIFY(m_manager->isSaved("12"));

    // Started with 0.0, ended with no entry; in between the fraction only with a length.
    QVERIFY(seen.progress.size() >= 2);
    // The first notification lists the url at 0.0, before any byte has arrived.
    QCOMPARE(seen.progress.first(), (QVariantMap{{url.toString(), 0.0}}));
    QCOMPARE(seen.downloading.first(), true);
    QCOMPARE(seen.progress.last(), QVariantMap());
    QCOMPARE(seen.downloading.last(), false);
    QCOMPARE(m_manager->progress(), QVariantMap());
    QList<double> fractions;
    // Only notifications that still list the url carry a fraction; the last lists nothing.
    for (const QVariantMap &p : seen.progress) {
        if (p.contains(url.toString()))
            fractions << p.value(url.toString()).toDouble();
    }
    if (knownTotal) {
        // With a known length the twelve spaced chunks give several fractions; on failure the
        // message shows how many were seen.
        QVERIFY2(fractions.size() >= 3, qPrintable(QString::number(fractions.size())));
        QVERIFY(std::any_of(fractions.begin(), fractions.end(), [](double f) { return f > 0.0 && f < 1.0; }));
        QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
        QCOMPARE(fractions.last(), 1.0);
    } else {
        // Without a length no fraction can be worked out, so the only one seen is the starting
        // 0.0.
        QCOMPARE(fractions, QList<double>{0.0});
    }
}

void TestDownloadManager::failuresLeaveNothing_data()
{
    using Reason = DownloadManager::FailureReason;
    QTest::addColumn<QString>("path");
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<QString>("id");
    ScriptedReply cut = ScriptedReply::generated(400'000);
    // The connection is dropped after 150,000 of the 400,000 bytes.
    cut.cutAfterBodyBytes = 150'000;
    ScriptedReply stalled = ScriptedReply::generated(400'000);
    // held keeps the reply back, so the manager hears nothing from the server.
    stalled.held = true;
    const QString id = "12";
    QTest::newRow("404") << "/b.pdf" << ScriptedReply::withStatus(404, "no such book") << Reason::ServerRefused << id;
    QTest::newRow("cut connection") << "/b.pdf" << cut << Reason::ConnectionLost << id;
    // An ftp url is used as it stands, not on the test server, and must end as ServerRefused.
    QTest::newRow("not http") << "ftp://127.0.0.1/b.pdf" << ScriptedReply() << Reason::ServerRefused << id;
    // The endless body passes the 1 << 20 (1,048,576) byte limit set below, which the 400,000-byte
    // bodies stay under.
    QTest::newRow("endless body") << "/b.pdf" << ScriptedReply::endless() << Reason::TooLarge << id;
    QTest::newRow("server silent") << "/b.pdf" << stalled << Reason::NoAnswer << id;
    // The file arrives whole but the store refuses the record (a key past its limit): the save
    // is taken back and told like any other failure.
    QTest::newRow("save refused") << "/b.pdf" << ScriptedReply::generated(20'000) << Reason::NotWritable
                                  << QString(300, QLatin1Char('7'));
}

void TestDownloadManager::failuresLeaveNothing()
{
    QFETCH(QString, path);
    QFETCH(ScriptedReply, reply);
    QFETCH(DownloadManager::FailureReason, reason);
    QFETCH(QString, id);
    openLibraryBoxes();
    TestHttpServer server;
    server.setReply("GET", "/b.pdf", reply);
    // Paths beginning with a slash are served by the test server; any other is taken as a whole
    // url.
    const QUrl url = path.startsWith('/') ? server.url(path) : QUrl(path);
    m_manager->downloader().setMaxBytes(1 << 20);
    // The first value stays as in init; the second drops from 2 s to 300 ms for the silent server
    // row.
    m_manager->downloader().setTimeouts(5s, 300ms);

    QSignalSpy changed(m_manager.get(), &DownloadManager::changed);
    QSignalSpy failed(m_manager.get(), &DownloadManager::downloadFailed);
    bool turnedBackFirst = false;  // the card shows its download control when the message comes
    // Reads isDownloading at the moment the failure is told, to show the entry was already gone by
    // then.
    connect(m_manager.get(), &DownloadManager::downloadFailed, this,
            [&] { turnedBackFirst = !m_manager->isDownloading(url.toString()); });
    QCoro::waitFor(m_manager->downloadAndSave(book(id, "B: a/b", url)));

    QCOMPARE(failed.count(), 1);
    // The failure names the book by its title as given, not by its file name.
    QCOMPARE(failed.at(0).at(0).toString(), QString("B: a/b"));
    QCOMPARE(failed.at(0).at(1).value<DownloadManager::FailureReason>(), reason);
    QVERIFY(turnedBackFirst);

    QCOMPARE(pdfsInFolder(), QStringList());
    // No record in any of the three boxes: a book that was not saved raises no count.
    QCOMPARE(keys("mybooks"), QStringList());
    QCOMPARE(keys("mycategory2"), QStringList());
    QCOMPARE(keys("mycategory"), QStringList());
    QCOMPARE(m_manager->progress(), QVariantMap());
    QVERIFY(!m_manager->isDownloading(url.toString()));
    QVERIFY(!m_manager->isSaved(id));
    QVERIFY(changed.count() >= 2); // the start and the end were both announced
}

void TestDownloadManager::cancelMidway()
{
    openLibraryBoxes();
    TestHttpServer server;
    ScriptedReply slow = ScriptedReply::generated(3'000'000);
    slow.chunkIntervalMs = 10;
    server.setReply("GET", "/b.pdf", slow);
    const QString url = server.url("/b.pdf").toString();

    // Cancelling what is not running announces nothing.
    QSignalSpy changed(m_manager.get(), &DownloadManager::changed);
    m_manager->cancel(url);
    QCOMPARE(changed.count(), 0);

    bool cancelled = false;
    // Cancels from inside a changed notification, once, when more than 5% has arrived, and checks
    // the state right after cancel returns.
    connect(m_manager.get(), &DownloadManager::changed, this, [&] {
        if (!cancelled && m_manager->progress().value(url).toDouble() > 0.05) {
            cancelled = true;
            m_manager->cancel(url);
            // At once, before the transfer has wound down.
            QVERIFY(!m_manager->isDownloading(url));
            QCOMPARE(m_manager->progress(), QVariantMap());
        }
    });
    QSignalSpy failed(m_manager.get(), &DownloadManager::downloadFailed);
    // The task still finishes after the cancel, which is what lets waitFor return.
    QCoro::waitFor(m_manager->downloadAndSave(book("12", "B", QUrl(url))));
    QVERIFY(cancelled);
    QCOMPARE(failed.count(), 0); // a cancel is the user's own doing, not a failure
    // Neither the book nor a .part file is left behind.
    QCOMPARE(pdfsInFolder(), QStringList());
    QCOMPARE(keys("mybooks"), QStringList());
    QVERIFY(!m_manager->isDownloading(url));
}

void TestDownloadManager::sameUrlTwiceIsOneDownload()
{
    openLibraryBoxes();
    TestHttpServer server;
    ScriptedReply reply = ScriptedReply::generated(100'000);
    // The held reply keeps the first download running while the second call is made.
    reply.held = true;
    server.setReply("GET", "/b.pdf", reply);
    const QUrl url = server.url("/b.pdf");

    auto first = m_manager->downloadAndSave(book("12", "B", url));
    // Waits until the first request is on the server, so the first download is surely under way.
    QVERIFY(server.waitForRequests(1));
    QSignalSpy changed(m_manager.get(), &DownloadManager::changed);
    auto second = m_manager->downloadAndSave(book("12", "B", url));
    // The second call for the same url is already finished when it returns and announces nothing.
    QVERIFY(second.isReady());
    QCOMPARE(changed.count(), 0);
    server.releaseAllHeld();
    QCoro::waitFor(first);

    // Only one request reached the server and the book was counted once.
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(keys("mybooks"), QStringList{"12"});
    // Subcategory records are keyed by category and category2 joined with "|||".
    QCOMPARE(recordText(m_store.box("mycategory2")->get("Fiqh|||Salat")),
             "category=\"Fiqh\" category2=\"Salat\" count=1");
    QCOMPARE(pdfsInFolder(), QStringList{"B.pdf"});
}

void TestDownloadManager::restartAfterCancelIsNotEndedByTheOldRun()
{
    openLibraryBoxes();
    TestHttpServer server;
    ScriptedReply held = ScriptedReply::generated(100'000);
    held.held = true;
    // Two held replies, one for each request in turn.
    server.enqueueReply("GET", "/b.pdf", held);
    server.enqueueReply("GET", "/b.pdf", held);
    const QUrl url = server.url("/b.pdf");

    auto first = m_manager->downloadAndSave(book("12", "B", url));
    QVERIFY(server.waitForRequests(1));
    m_manager->cancel(url.toString());
    // A new run for the same url, started before the cancelled one has ended.
    auto second = m_manager->downloadAndSave(book("12", "B", url));
    QVERIFY(m_manager->isDownloading(url.toString()));
    QCoro::waitFor(first);
    // The cancelled run has wound down; the new one still runs and shows.
    QVERIFY(m_manager->isDownloading(url.toString()));
    // The new run's entry is at 0.0, not removed when the old run ended.
    QCOMPARE(m_manager->progress().value(url.toString()), QVariant(0.0));

    // Waits until the second request has reached the server, so that it is among the held replies
    // released next.
    QVERIFY(server.waitForRequests(2));
    server.releaseAllHeld();
    QCoro::waitFor(second);
    QVERIFY(!m_manager->isDownloading(url.toString()));
    QVERIFY(m_manager->isSaved("12"));
    QCOMPARE(pdfsInFolder(), QStringList{"B.pdf"});
}

void TestDownloadManager::countsFollowSubcategories()
{
    openLibraryBoxes();
    TestHttpServer server;
    server.setDefaultReply(ScriptedReply::generated(1000));
    auto sub = [this](const QString &key) {
        return recordText(m_store.box("mycategory2")->get(key));
    };
    auto cat = [this](const QString &key) { return recordText(m_store.box("mycategory")->get(key)); };

    QCoro::waitFor(m_manager->downloadAndSave(book("1", "One", server.url("/1.pdf"), "Fiqh", "Salat")));
    QCoro::waitFor(m_manager->downloadAndSave(book("2", "Two", server.url("/2.pdf"), "Fiqh", "Salat")));
    // Two books in one subcategory count 2 there.
    QCOMPARE(sub("Fiqh|||Salat"), "category=\"Fiqh\" category2=\"Salat\" count=2");
    // The category counts its subcategories, not its books: one subcategory so far.
    QCOMPARE(cat("Fiqh"), "category=\"Fiqh\" count=1");

    QCoro::waitFor(m_manager->downloadAndSave(book("3", "Three", server.url("/3.pdf"), "Fiqh", "Zakat")));
    QCOMPARE(sub("Fiqh|||Zakat"), "category=\"Fiqh\" category2=\"Zakat\" count=1");
    // A second subcategory under Fiqh raises the category to 2.
    QCOMPARE(cat("Fiqh"), "category=\"Fiqh\" count=2");
    // A category whose label begins like another's is counted apart.
    QCoro::waitFor(m_manager->downloadAndSave(book("4", "Four", server.url("/4.pdf"), "Fiqh2", "Salat")));
    QCOMPARE(cat("Fiqh"), "category=\"Fiqh\" count=2");
    QCOMPARE(cat("Fiqh2"), "category=\"Fiqh2\" count=1");

    // Deleting keeps them true.
    QVERIFY(m_records->deleteBook("3"));
    // Removing the last book of a subcategory removes its record rather than leaving a count of 0.
    QCOMPARE(sub("Fiqh|||Zakat"), "<absent>");
    QCOMPARE(cat("Fiqh"), "category=\"Fiqh\" count=1");
    QVERIFY(m_records->deleteBook("1"));
    QVERIFY(m_records->deleteBook("2"));
    // Fiqh lost its last subcategory and its record went with it.
    QCOMPARE(keys("mycategory"), QStringList{"Fiqh2"});
    // deleteBook also removed the deleted books' files from the folder.
    QCOMPARE(pdfsInFolder(), QStringList{"Four.pdf"});
}

void TestDownloadManager::booksWithOneTitleKeepTheirFiles()
{
    openLibraryBoxes();
    TestHttpServer server;
    ScriptedReply one = ScriptedReply::json("%PDF- first book");
    // Book 1 is held, so it starts first but finishes after book 2.
    one.held = true;
    server.setReply("GET", "/1.pdf", one);
    server.setReply("GET", "/2.pdf", ScriptedReply::json("%PDF- second book"));

    // Both at once: neither has a record yet when the other picks its name. (Bodies begin as PDFs:
    // nothing else is kept as a book.)
    auto first = m_manager->downloadAndSave(book("1", "Sharh: al-Arbain", server.url("/1.pdf")));
    QVERIFY(server.waitForRequests(1));
    QCoro::waitFor(m_manager->downloadAndSave(book("2", "Sharh/ al-Arbain", server.url("/2.pdf"))));
    server.releaseAllHeld();
    QCoro::waitFor(first);

    // Both titles sanitise to "Sharh_ al-Arbain"; the book started first keeps that name though it
    // finishes last, and book 2 takes withKey's form with its id 2.
    const QString path1 = m_dir->path() + "/Sharh_ al-Arbain.pdf";
    const QString path2 = m_dir->path() + "/Sharh_ al-Arbain_2.pdf";
    auto pathOf = [this](const QString &key) {
        return BoxMap::fromVariant(m_store.box("mybooks")->get(key)).value("path").toString();
    };
    QCOMPARE(pathOf("1"), path1);
    QCOMPARE(pathOf("2"), path2);
    QCOMPARE(readFile(path1), QByteArray("%PDF- first book"));
    QCOMPARE(readFile(path2), QByteArray("%PDF- second book"));

    // Downloading a book again reuses its own file.
    server.setReply("GET", "/2.pdf", ScriptedReply::json("%PDF- second book, new edition"));
    QCoro::waitFor(m_manager->downloadAndSave(book("2", "Sharh/ al-Arbain", server.url("/2.pdf"))));
    QCOMPARE(pathOf("2"), path2);
    QCOMPARE(readFile(path2), QByteArray("%PDF- second book, new edition"));
    // The new edition replaced the old file in place; no third file appeared.
    QCOMPARE(pdfsInFolder().size(), 2);
}

void TestDownloadManager::isSavedFollowsTheBooksBox()
{
    // Nothing opens `mybooks` on the manager's behalf.
    QVERIFY(!m_manager->isSaved("12"));
    // isSaved did not open the box as a side effect.
    QVERIFY(!m_store.isBoxOpen("mybooks"));

    openLibraryBoxes();
    QSignalSpy changed(m_manager.get(), &DownloadManager::changed);
    QVERIFY(!m_manager->isSaved("12"));
    // The cards re-read isSaved when the box changes, whoever changed it.
    m_store.box("mybooks")->put("12", QVariant::fromValue(BoxMap{{"title", "T"}}));
    // One write to mybooks from outside the manager gives exactly one changed notification.
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_manager->isSaved("12"));
    QVERIFY(m_records->deleteBook("12"));
    QCOMPARE(changed.count(), 2);
    QVERIFY(!m_manager->isSaved("12"));
}

void TestDownloadManager::qmlWrapperTakesAMap()
{
    openLibraryBoxes();
    TestHttpServer server;
    server.setReply("GET", "/b.pdf", ScriptedReply::json("%PDF-"));
    const QString url = server.url("/b.pdf").toString();
    // The QVariantMap overload; its result is not awaited, so the checks below poll with QTRY.
    m_manager->downloadAndSave(QVariantMap{{"author", "A"}, {"category", "12"}, {"category2", "7"},
                                           {"deathDate", ""}, {"id", "99"}, {"title", "T"}, {"url", url}});
    // The entry exists as soon as the call returns.
    QVERIFY(m_manager->isDownloading(url));
    QTRY_VERIFY(m_manager->isSaved("99"));
    QTRY_VERIFY(!m_manager->isDownloading(url));
    // The category value is used as the key exactly as given, here "12".
    QCOMPARE(recordText(m_store.box("mycategory")->get("12")), "category=\"12\" count=1");
}

void TestDownloadManager::recordsOnDiskAfterTwoDownloads()
{
    openLibraryBoxes();
    TestHttpServer server;
    server.setDefaultReply(ScriptedReply::json("%PDF-1.4"));
    // An empty author and deathDate, which the record keeps as empty strings.
    QCoro::waitFor(m_manager->downloadAndSave(
        BookDownload{"", "Fiqh", "Salat", "", "10", "Bulugh: al-Maram", server.url("/10.pdf").toString()}));
    QCoro::waitFor(m_manager->downloadAndSave(BookDownload{"An-Nawawi", "Fiqh", "Zakat", "676", "9",
                                                           "Riyad", server.url("/9.pdf").toString()}));

    // What the box tool reads back from the files, with the boxes still open.
    auto dump = [this](const QString &box) {
        QProcess tool;
        // QALMOR_BOX_TOOL holds the tool's path; it dumps one box of the folder, one JSON line per
        // record.
        tool.start(QStringLiteral(QALMOR_BOX_TOOL), {"dump", m_dir->path(), box});
        // On a timeout or a non-zero exit the result is one line with the tool's error output, so
        // the comparison shows why.
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
            return QStringList{"dump failed: " + QString::fromUtf8(tool.readAllStandardError())};
        return QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    };
    const QString savedAt = LibraryRecords::savedAtText(1709611689120000);
    const QString dir = m_dir->path();
    // Records on disk keep the fields in the order written: title, url, category, category2, path,
    // author, deathDate, savedAt.
    QCOMPARE(dump("mybooks"),
             (QStringList{
                 QStringLiteral(R"({"key": "10", "value": {"title":"Bulugh: al-Maram","url":"%1","category":"Fiqh",)"
                                R"("category2":"Salat","path":"%2/Bulugh_ al-Maram.pdf","author":"","deathDate":"",)"
                                R"("savedAt":"%3"}})")
                     .arg(server.url("/10.pdf").toString(), dir, savedAt),
                 QStringLiteral(R"({"key": "9", "value": {"title":"Riyad","url":"%1","category":"Fiqh",)"
                                R"("category2":"Zakat","path":"%2/Riyad.pdf","author":"An-Nawawi","deathDate":"676",)"
                                R"("savedAt":"%3"}})")
                     .arg(server.url("/9.pdf").toString(), dir, savedAt)}));
    QCOMPARE(dump("mycategory2"),
             (QStringList{R"({"key": "Fiqh|||Salat", "value": {"category":"Fiqh","category2":"Salat","count":1}})",
                          R"({"key": "Fiqh|||Zakat", "value": {"category":"Fiqh","category2":"Zakat","count":1}})"}));
    // Two subcategories under Fiqh give a count of 2.
    QCOMPARE(dump("mycategory"), QStringList{R"({"key": "Fiqh", "value": {"category":"Fiqh","count":2}})"});
}

QTEST_GUILESS_MAIN(TestDownloadManager)
#include "tst_downloadmanager.moc"
