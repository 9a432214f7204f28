// The download manager's queue, retries, pauses and restarts against a scripted HTTP server on
// 127.0.0.1, with real box files in a temporary documents folder and a manual clock for the
// pauses between tries.
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "platform/filedownloader.h"
#include "library/downloadlistmodel.h"
#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "manualtimesource.h"
#include "testhttpserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <csignal>

using namespace std::chrono_literals;
using State = DownloadManager::State;
using Reason = DownloadManager::FailureReason;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The map form downloadAndSave also takes; book() turns the same map into a BookDownload, so both
// paths use one set of keys.
QVariantMap bookArgs(const QString &id, const QString &title, const QUrl &url)
{
    return {{"author", "Author " + id}, {"category", "Fiqh"}, {"category2", "Salat"}, {"deathDate", "0"},
            {"id", id}, {"title", title}, {"url", url.toString()}};
}

BookDownload book(const QString &id, const QString &title, const QUrl &url)
{
    return BookDownload::fromVariantMap(bookArgs(id, title, url));
}

// A file the server holds, answered as a server that honours Range and If-Range answers,
// streamed slowly enough for a test to stop it part-way.
struct ServedFile {
    QByteArray body;
    // The tag a resumed request must send back in If-Range to get only the rest.
    QByteArray etag = "\"edition-1\"";
    int chunkIntervalMs = 0;

    // Answers 206 with the rest of the body only when the request has a Range and an If-Range
    // equal to the current ETag; otherwise it sends the whole body.
    ScriptedReply answer(const RecordedRequest &request) const
    {
        ScriptedReply reply;
        reply.headers = {{"Content-Type", "application/pdf"}, {"ETag", etag}};
        reply.chunkIntervalMs = chunkIntervalMs;
        // 32 KiB chunks, each after chunkIntervalMs, so a test can stop the transfer part-way.
        reply.chunkSize = 32 * 1024;
        const QByteArray range = request.header("Range");
        if (range.startsWith("bytes=") && request.header("If-Range") == etag) {
            // Reads the digits between "bytes=" and the dash: "bytes=1000000-" gives 1,000,000.
            const qint64 from = range.mid(6, range.indexOf('-') - 6).toLongLong();
            reply.status = 206;
            // For a 3,000,000-byte body from 1,000,000 this is "bytes 1000000-2999999/3000000",
            // with 2,000,000 bytes sent.
            reply.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-'
                                                       + QByteArray::number(body.size() - 1) + '/'
                                                       + QByteArray::number(body.size())});
            reply.body = body.mid(from);
            return reply;
        }
        reply.body = body;
        return reply;
    }
};

// The listed states by name, in the manager's order, such as "queued" or "paused".
QStringList stateNames(const DownloadManager &manager)
{
    QStringList names;
    for (const DownloadManager::Entry &entry : manager.entries())
        names << DownloadManager::stateName(entry.state);
    return names;
}

// The child process of the restart test: downloads one book into `folder` until it is killed.
int runDownloadDriver(const QString &folder, const QString &url)
{
    BoxStore store;
    // Exit codes 2 and 3 tell a failed store from a failed box; on success the event loop runs
    // until the process is killed.
    if (!store.initialise(folder))
        return 2;
    for (const QString &name : {QStringLiteral("settings"), LibraryRecords::booksBox,
                                LibraryRecords::categoriesBox, LibraryRecords::subcategoriesBox}) {
        if (!store.openBox(name))
            return 3;
    }
    LibraryRecords records(store);
    DownloadManager manager(records, store);
    manager.setDocumentsFolder(folder);
    // restore comes before the new download, the same order the parent uses on its next start.
    manager.restore();
    manager.downloadAndSave(bookArgs("31", "Long Book", QUrl(url)));
    return QCoreApplication::exec();
}

} // namespace

// Each test starts with all four boxes open and a manager on the manual clock, so retry pauses
// pass only when the test advances that clock.
class TestDownloadQueue : public QObject {
    Q_OBJECT
    BoxStore m_store;  // the library of this test, in a temporary folder
private slots:
    void init();
    void cleanup();
    void passingFailuresAreRetriedWithGrowingPauses();
    void serverNamesThePause();
    void givesUpAfterFiveRetries();
    void permanentFailuresAreNotRetried_data();
    void permanentFailuresAreNotRetried();
    void neverReplacesAFileNoRecordOwns();
    void pauseAndContinueWithARange();
    void atMostTheLimitRunAtOnce();
    void downloadAllWithOneCancel();
    void killedDuringATransferContinuesAfterRestart();
    void listOfThePanel();

private:
    void openBoxes();
    QStringList filesInFolder() const;
    QStringList keys(const QString &box) const;
    void makeManager();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LibraryRecords> m_records;
    std::unique_ptr<DownloadManager> m_manager;
    // Handed to the manager with setTimeSource; its pending timers fire only when advance is
    // called.
    ManualTimeSource m_clock;
};

void TestDownloadQueue::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(m_store.initialise(m_dir->path()));
    openBoxes();
    makeManager();
}

void TestDownloadQueue::makeManager()
{
    // The old manager goes before the records it was built with are replaced.
    m_manager.reset();
    m_records = std::make_unique<LibraryRecords>(m_store);
    m_manager = std::make_unique<DownloadManager>(*m_records, m_store);
    m_manager->setDocumentsFolder(m_dir->path());
    m_manager->setTimeSource(&m_clock);
    m_manager->downloader().setTimeouts(5s, 2s);
}

void TestDownloadQueue::cleanup()
{
    m_manager.reset();
    m_records.reset();
    m_store.closeAll();
}

void TestDownloadQueue::openBoxes()
{
    // The settings box holds the concurrency limit, as atMostTheLimitRunAtOnce checks.
    for (const QString &name : {QStringLiteral("settings"), LibraryRecords::booksBox,
                                LibraryRecords::categoriesBox, LibraryRecords::subcategoriesBox})
        QVERIFY(m_store.openBox(name));
}

QStringList TestDownloadQueue::filesInFolder() const
{
    QStringList names = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    names.removeIf([](const QString &n) { return !n.endsWith(".pdf") && !n.endsWith(".part"); });
    return names;
}

QStringList TestDownloadQueue::keys(const QString &box) const
{
    QStringList result;
    if (Box *b = m_store.box(box)) {
        for (const QVariant &k : b->keys())
            result << k.toString();
    }
    return result;
}

void TestDownloadQueue::passingFailuresAreRetriedWithGrowingPauses()
{
    TestHttpServer server;
    // Three 503 answers are queued first; after them the fixed 300,000-byte reply serves.
    for (int i = 0; i < 3; ++i)
        server.enqueueReply("GET", "/b.pdf", ScriptedReply::withStatus(503, "busy"));
    server.setReply("GET", "/b.pdf", ScriptedReply::generated(300'000));
    const QString url = server.url("/b.pdf").toString();
    QSignalSpy failed(m_manager.get(), &DownloadManager::downloadFailed);

    m_manager->downloadAndSave(book("5", "Retried", QUrl(url)));
    // Each pause is waited out on the clock, to the millisecond, and then the book is asked for again.
    for (const int pause : {1, 2, 4}) {
        QTRY_COMPARE(m_manager->states().value(url).toString(), QString("retrying"));
        const int asked = server.requestCount();
        QCOMPARE(m_manager->retrySeconds().value(url).toInt(), pause);
        QVERIFY(m_manager->isDownloading(url));  // the card keeps its cancel control meanwhile
        // One millisecond short of the pause: no new request may be made yet.
        m_clock.advance(pause * 1000 - 1);
        // Lets the event loop run, so that a request sent too early would be counted.
        QTest::qWait(30);
        QCOMPARE(server.requestCount(), asked);
        QCOMPARE(m_manager->retrySeconds().value(url).toInt(), 1);  // counted down
        m_clock.advance(1);
        QTRY_COMPARE(server.requestCount(), asked + 1);
    }
    QTRY_VERIFY(m_manager->isSaved("5"));
    QVERIFY(readFile(m_dir->filePath("Retried.pdf")) == TestHttpServer::patternBody(300'000));
    QCOMPARE(failed.count(), 0);
    // A finished download leaves no entry, neither listed nor in the downloads box.
    QCOMPARE(m_manager->entries().size(), 0);
    QCOMPARE(keys(DownloadManager::downloadsBox), QStringList());
}

void TestDownloadQueue::serverNamesThePause()
{
    TestHttpServer server;
    ScriptedReply tooMany = ScriptedReply::withStatus(429, "slow down");
    // The server's Retry-After of 7 seconds replaces the first pause of 1 second.
    tooMany.header("Retry-After", "7");
    server.enqueueReply("GET", "/b.pdf", tooMany);
    server.setReply("GET", "/b.pdf", ScriptedReply::generated(20'000));
    const QString url = server.url("/b.pdf").toString();
    m_manager->downloadAndSave(book("6", "Later", QUrl(url)));
    QTRY_COMPARE(m_manager->retrySeconds().value(url).toInt(), 7);
    // 6,999 ms is not yet the 7 s.
    m_clock.advance(6999);
    QTest::qWait(30);
    QCOMPARE(server.requestCount(), 1);
    m_clock.advance(1);
    QTRY_VERIFY(m_manager->isSaved("6"));
}

void TestDownloadQueue::givesUpAfterFiveRetries()
{
    TestHttpServer server;
    ScriptedReply cut = ScriptedReply::generated(200'000);
    // Every try is cut after 50,000 of 200,000 bytes, so each ends as ConnectionLost.
    cut.cutAfterBodyBytes = 50'000;
    server.setReply("GET", "/b.pdf", cut);
    const QString url = server.url("/b.pdf").toString();
    QSignalSpy failed(m_manager.get(), &DownloadManager::downloadFailed);
    m_manager->downloadAndSave(book("7", "Never", QUrl(url)));
    // The pauses double, 1, 2, 4, 8 and 16 seconds, one before each of five retries.
    for (const int pause : {1, 2, 4, 8, 16}) {
        QTRY_COMPARE(m_manager->retrySeconds().value(url).toInt(), pause);
        m_clock.advance(pause * 1000);
    }
    QTRY_COMPARE(failed.count(), 1);
    // The first try and five retries make six requests.
    QCOMPARE(server.requestCount(), 6);
    QCOMPARE(failed.at(0).at(1).value<Reason>(), Reason::ConnectionLost);
    // Told like any failed download: the card offers the download again; nothing is left on disk.
    QVERIFY(!m_manager->isDownloading(url));
    QCOMPARE(m_manager->progress(), QVariantMap());
    QCOMPARE(filesInFolder(), QStringList());
    // No retry is left waiting on the clock.
    QCOMPARE(m_clock.pendingTimers(), 0);
}

void TestDownloadQueue::permanentFailuresAreNotRetried_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<QString>("title");
    QTest::newRow("404") << ScriptedReply::withStatus(404, "no such book") << Reason::ServerRefused << "Gone";
    QTest::newRow("403") << ScriptedReply::withStatus(403, "no") << Reason::ServerRefused << "Forbidden";
    // An error page sent with 200, or a compressed body nobody asked for, is not a book.
    QTest::newRow("not a PDF") << ScriptedReply::withStatus(200, "<html>oops</html>", "text/html")
                               << Reason::NotABook << "Page";
    // A 200 reply typed as a PDF but sent with Content-Encoding gzip, expected to fail as
    // NotABook.
    ScriptedReply gzip = ScriptedReply::withStatus(200, QByteArray("\x1f\x8b\x08\0\0\0\0\0", 8), "application/pdf");
    gzip.header("Content-Encoding", "gzip");
    QTest::newRow("gzip") << gzip << Reason::NotABook << "Packed";
}

void TestDownloadQueue::permanentFailuresAreNotRetried()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(Reason, reason);
    QFETCH(QString, title);
    TestHttpServer server;
    server.setReply("GET", "/b.pdf", reply);
    const QString url = server.url("/b.pdf").toString();
    QSignalSpy failed(m_manager.get(), &DownloadManager::downloadFailed);
    QCoro::waitFor(m_manager->downloadAndSave(book("8", title, QUrl(url))));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).value<Reason>(), reason);
    // A permanent failure is asked for once and leaves no timer for a retry.
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(m_clock.pendingTimers(), 0);
    QCOMPARE(filesInFolder(), QStringList());
    QCOMPARE(keys(LibraryRecords::booksBox), QStringList());
    // The failure stays listed, with its reason, until dismissed.
    QCOMPARE(stateNames(*m_manager), QStringList{"failed"});
    QCOMPARE(m_manager->entries().at(0).reason, reason);
    m_manager->dismiss(url);
    QCOMPARE(m_manager->entries().size(), 0);
    // Dismissing also clears it from the downloads box.
    QCOMPARE(keys(DownloadManager::downloadsBox), QStringList());
}

void TestDownloadQueue::neverReplacesAFileNoRecordOwns()
{
    // Two files no record owns already hold "Thesis.pdf" and "Thesis (2).pdf".
    const QString own = m_dir->filePath("Thesis.pdf");
    QFile file(own);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("3 years of work");
    file.close();
    QFile second(m_dir->filePath("Thesis (2).pdf"));
    QVERIFY(second.open(QIODevice::WriteOnly));
    second.write("and the draft");
    second.close();
    TestHttpServer server;
    server.setReply("GET", "/t.pdf", ScriptedReply::generated(10'000));
    QCoro::waitFor(m_manager->downloadAndSave(book("9", "Thesis", server.url("/t.pdf"))));
    QVERIFY(m_manager->isSaved("9"));
    QCOMPARE(readFile(own), QByteArray("3 years of work"));
    QCOMPARE(readFile(m_dir->filePath("Thesis (2).pdf")), QByteArray("and the draft"));
    auto pathOf = [this] {
        return BoxMap::fromVariant(m_store.box(LibraryRecords::booksBox)->get("9")).value("path").toString();
    };
    const QString path = pathOf();
    // The new book takes the next free number in the " (n)" form and both older files stay as they
    // were.
    QCOMPARE(path, m_dir->path() + "/Thesis (3).pdf");
    QVERIFY(readFile(path) == TestHttpServer::patternBody(10'000));
    // The book downloaded again keeps its own file.
    QCoro::waitFor(m_manager->downloadAndSave(book("9", "Thesis", server.url("/t.pdf"))));
    QCOMPARE(pathOf(), path);
}

void TestDownloadQueue::pauseAndContinueWithARange()
{
    const qint64 size = 3'000'000;
    ServedFile served{TestHttpServer::patternBody(size)};
    served.chunkIntervalMs = 10;
    TestHttpServer server;
    server.setHandler("GET", "/p.pdf", [&served](const RecordedRequest &r) { return served.answer(r); });
    const QString url = server.url("/p.pdf").toString();

    m_manager->downloadAndSave(book("11", "Paused Book", QUrl(url)));
    // Waits until more than a fifth has arrived.
    QTRY_VERIFY(m_manager->progress().value(url).toDouble() > 0.2);
    m_manager->pause(url);
    QTRY_COMPARE(m_manager->states().value(url).toString(), QString("paused"));
    // Still listed with its progress (the card keeps its ring), its partial file kept.
    QVERIFY(m_manager->isDownloading(url));
    const double fraction = m_manager->progress().value(url).toDouble();
    QVERIFY(fraction > 0.2 && fraction < 1.0);
    // Gives the stopped transfer time to settle before the partial file is measured.
    QTest::qWait(100);
    const QStringList parts = QDir(m_dir->path()).entryList({"*.part"}, QDir::Files | QDir::Hidden);
    QCOMPARE(parts.size(), 1);
    // The size of the single partial file, where the resumed request must start.
    const qint64 kept = QFileInfo(m_dir->filePath(parts[0])).size();
    QVERIFY(kept > 0);

    // served is captured by reference, so the rest is sent without delay.
    served.chunkIntervalMs = 0;
    m_manager->resume(url);
    QTRY_VERIFY(m_manager->isSaved("11"));
    const auto requests = server.requests("/p.pdf");
    QCOMPARE(requests.size(), 2);
    // The resumed request asks from the first missing byte and names the ETag, so ServedFile
    // answers 206 with the rest.
    QCOMPARE(requests[1].header("Range"), "bytes=" + QByteArray::number(kept) + "-");
    QCOMPARE(requests[1].header("If-Range"), served.etag);
    QVERIFY(readFile(m_dir->filePath("Paused Book.pdf")) == served.body);
    // No .part file is left; only the finished book.
    QCOMPARE(filesInFolder(), QStringList{"Paused Book.pdf"});
}

void TestDownloadQueue::atMostTheLimitRunAtOnce()
{
    TestHttpServer server;
    ScriptedReply held = ScriptedReply::generated(5000);
    held.held = true;
    server.setDefaultReply(held);
    QStringList urls;
    for (int i = 1; i <= 5; ++i) {
        urls << server.url(QString("/%1.pdf").arg(i)).toString();
        m_manager->downloadAndSave(book(QString::number(i), QString("Book %1").arg(i), QUrl(urls.last())));
    }
    // Every reply is held: three downloads run and two wait.
    QTRY_COMPARE(server.heldCount(), 3);
    QTest::qWait(100);
    QCOMPARE(server.requestCount(), 3);
    // Three run at once; the two others wait as queued, in the order they were asked for.
    QCOMPARE(stateNames(*m_manager), (QStringList{"downloading", "downloading", "downloading", "queued", "queued"}));
    for (const QString &url : urls)
        QVERIFY(m_manager->isDownloading(url));  // a queued book shows no download button either
    // One ends: the first in the queue starts, in order.
    server.releaseHeld(0);
    QTRY_VERIFY(m_manager->isSaved("1"));
    QTRY_COMPARE(server.requestCount(), 4);
    // The next to start is book 4, first in the queue, not book 5.
    QCOMPARE(server.requests().last().path, QString("/4.pdf"));
    // The limit is a setting, kept in the settings box.
    m_manager->setMaxConcurrent(4);
    // Raising the limit to 4 starts book 5 at once.
    QTRY_COMPARE(server.requestCount(), 5);
    QCOMPARE(m_store.box("settings")->get(DownloadManager::maxConcurrentSetting).toInt(), 4);
    server.releaseAllHeld();
    for (int i = 2; i <= 5; ++i)
        QTRY_VERIFY(m_manager->isSaved(QString::number(i)));
}

void TestDownloadQueue::downloadAllWithOneCancel()
{
    TestHttpServer server;
    ScriptedReply held = ScriptedReply::generated(8000);
    held.held = true;
    server.setDefaultReply(held);
    // A book already saved is not fetched again.
    server.setReply("GET", "/0.pdf", ScriptedReply::generated(1000));
    // Book 0 is saved beforehand; its id 100 is also in the shelf below.
    QCoro::waitFor(m_manager->downloadAndSave(book("100", "Book 0", server.url("/0.pdf"))));
    QVERIFY(m_manager->isSaved("100"));
    server.clearRequests();

    QVariantList shelf;
    // 26 books, ids 100 to 125; the first is already saved, which is why the group totals 25.
    for (int i = 0; i <= 25; ++i)
        shelf << bookArgs(QString::number(100 + i), QString("Book %1").arg(i), server.url(QString("/%1.pdf").arg(i)));
    // downloadAll returns the group's id, used by groupState and cancelGroup.
    const QString group = m_manager->downloadAll(shelf);
    QVERIFY(!group.isEmpty());
    QTRY_COMPARE(server.heldCount(), 3);
    QVariantMap state = m_manager->groupState(group);
    QCOMPARE(state.value("total").toInt(), 25);
    QVERIFY(state.value("active").toBool());
    QCOMPARE(m_manager->entries().size(), 25);

    server.releaseHeld(0);
    QTRY_COMPARE(m_manager->groupState(group).value("saved").toInt(), 1);
    // One saved of 25 gives a fraction of at least 0.04.
    QVERIFY(m_manager->groupState(group).value("fraction").toDouble() >= 1.0 / 25);

    QSignalSpy failed(m_manager.get(), &DownloadManager::downloadFailed);
    // Cancels every listed download of the group at once, running and queued.
    m_manager->cancelGroup(group);
    QCOMPARE(m_manager->entries().size(), 0);
    QCOMPARE(m_manager->states(), QVariantMap());
    QVERIFY(!m_manager->groupState(group).value("active").toBool());
    // What ran is stopped and leaves nothing; the two books saved stay saved.
    QTRY_COMPARE(filesInFolder(), (QStringList{"Book 0.pdf", "Book 1.pdf"}));
    QTest::qWait(200);
    QCOMPARE(filesInFolder(), (QStringList{"Book 0.pdf", "Book 1.pdf"}));
    // Ids 100 (Book 0) and 101 (Book 1), both saved before the cancel.
    QCOMPARE(keys(LibraryRecords::booksBox), (QStringList{"100", "101"}));
    // Books 1, 2 and 3 started held, and book 4 started when book 1 finished: four requests in
    // all.
    QCOMPARE(server.requestCount(), 4);  // nothing queued started after the cancel
    QCOMPARE(failed.count(), 0);
    QCOMPARE(keys(DownloadManager::downloadsBox), QStringList());
}

void TestDownloadQueue::killedDuringATransferContinuesAfterRestart()
{
    const qint64 size = 4'000'000;
    ServedFile served{TestHttpServer::patternBody(size)};
    served.chunkIntervalMs = 20;
    TestHttpServer server;
    server.setHandler("GET", "/long.pdf", [&served](const RecordedRequest &r) { return served.answer(r); });
    const QString url = server.url("/long.pdf").toString();
    // The store is the child's while it runs.
    m_manager.reset();
    m_records.reset();
    m_store.closeAll();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The folder and the url travel in one variable, split at the newline in main.
    env.insert("QALMOR_DOWNLOAD_DRIVER", m_dir->path() + "\n" + url);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child is this same program; the variable makes main run the download driver instead of
    // the tests.
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    // Killed once more than half of the book is on disk.
    auto partSize = [this] {
        const QStringList parts = QDir(m_dir->path()).entryList({"*.part"}, QDir::Files | QDir::Hidden);
        return parts.isEmpty() ? qint64(0) : QFileInfo(m_dir->filePath(parts[0])).size();
    };
    // Up to 20 seconds for more than 60% of the 4,000,000 bytes, 2,400,000, to be on disk.
    QTRY_VERIFY_WITH_TIMEOUT(partSize() > size * 6 / 10, 20000);
    ::kill(pid_t(child.processId()), SIGKILL);
    // The child was sent SIGKILL, so it ends without finishing anything it had under way.
    QVERIFY(child.waitForFinished());
    const qint64 kept = partSize();
    // The kill came before the book was complete.
    QVERIFY(kept < size);
    // A partial file nobody lists (an older crash's) is removed at the start; the listed one stays.
    QFile stray(m_dir->filePath(".qalmor-download-Zq3x9P.part"));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.write("old");
    stray.close();

    // The next start.
    QVERIFY(m_store.initialise(m_dir->path()));
    openBoxes();
    makeManager();
    // restore lists the downloads again and returns a set with one entry here, passed on as what
    // the repair must spare.
    const QSet<QString> listed = m_manager->restore();
    QCOMPARE(listed.size(), 1);
    // Partial files not in listed are removed: the stray one goes, the listed one stays.
    const LibraryRecords::Repair repair = m_records->repairAtStartup(m_dir->path(), listed);
    QCOMPARE(repair.partialFilesRemoved, 1);
    QVERIFY(!QFile::exists(stray.fileName()));
    // A download killed mid-transfer comes back paused, counting the bytes kept on disk.
    QCOMPARE(stateNames(*m_manager), QStringList{"paused"});
    QCOMPARE(m_manager->entries().at(0).received, kept);
    // kept is above 60% of the size, so the fraction is too.
    QVERIFY(m_manager->progress().value(url).toDouble() > 0.6);

    served.chunkIntervalMs = 0;
    // Clears the recorded requests so only the resumed one is counted.
    server.clearRequests();
    m_manager->resume(url);
    QTRY_VERIFY(m_manager->isSaved("31"));
    // One request completes the book from kept onward.
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().at(0).header("Range"), "bytes=" + QByteArray::number(kept) + "-");
    QCOMPARE(server.requests().at(0).header("If-Range"), served.etag);
    QVERIFY(readFile(m_dir->filePath("Long Book.pdf")) == served.body);
    QCOMPARE(filesInFolder(), QStringList{"Long Book.pdf"});
    QCOMPARE(keys(DownloadManager::downloadsBox), QStringList());
}

void TestDownloadQueue::listOfThePanel()
{
    // The panel's model follows the manager: a row per listed download, in order, its state
    // changing in place, a failed one kept until dismissed.
    TestHttpServer server;
    ScriptedReply held = ScriptedReply::generated(5000);
    held.held = true;
    server.setDefaultReply(held);
    server.setReply("GET", "/missing.pdf", ScriptedReply::withStatus(404));
    // With a limit of one, the second book waits as queued.
    m_manager->setMaxConcurrent(1);
    DownloadListModel model(m_manager.get());
    const QString first = server.url("/1.pdf").toString();
    const QString second = server.url("/2.pdf").toString();
    m_manager->downloadAndSave(book("1", "First", QUrl(first)));
    m_manager->downloadAndSave(book("2", "Second", QUrl(second)));
    QCOMPARE(model.rowCount(), 2);
    auto role = [&model](int row, int role) { return model.data(model.index(row), role); };
    QCOMPARE(role(0, DownloadListModel::TitleRole).toString(), QString("First"));
    QCOMPARE(role(0, DownloadListModel::StateRole).toString(), QString("downloading"));
    QCOMPARE(role(1, DownloadListModel::StateRole).toString(), QString("queued"));
    // A pause must show as dataChanged on the existing row.
    QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);
    m_manager->pause(second);
    // Pausing a queued book changes its state at once.
    QCOMPARE(role(1, DownloadListModel::StateRole).toString(), QString("paused"));
    QVERIFY(!changedRows.isEmpty());
    m_manager->cancel(second);
    // A cancelled entry leaves the list at once.
    QCOMPARE(model.rowCount(), 1);
    // The first book's request is held on the server until released.
    QTRY_COMPARE(server.heldCount(), 1);
    server.releaseAllHeld();
    QTRY_VERIFY(m_manager->isSaved("1"));
    // A saved book leaves the list.
    QCOMPARE(model.rowCount(), 0);
    QCoro::waitFor(m_manager->downloadAndSave(book("3", "Missing", server.url("/missing.pdf"))));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(role(0, DownloadListModel::StateRole).toString(), QString("failed"));
    // ReasonKeyRole gives a text key for the failure's reason; a 404 gives "downloadFailedServer".
    QCOMPARE(role(0, DownloadListModel::ReasonKeyRole).toString(), QString("downloadFailedServer"));
    m_manager->dismiss(server.url("/missing.pdf").toString());
    QCOMPARE(model.rowCount(), 0);
}

// Runs either as the restart test's child or as the test runner, chosen by one environment
// variable.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString driver = qEnvironmentVariable("QALMOR_DOWNLOAD_DRIVER");
    // Line one of the value is the folder, the rest is the url.
    if (!driver.isEmpty())
        return runDownloadDriver(driver.section('\n', 0, 0), driver.section('\n', 1));
    TestDownloadQueue test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_downloadqueue.moc"
