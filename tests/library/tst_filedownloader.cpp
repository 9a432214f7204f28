// The downloader against a scripted HTTP server on 127.0.0.1, writing into a
// temporary folder.
#include "platform/filedownloader.h"
#include "selfsignedtls.h"
#include "testhttpserver.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSslServer>
#include <QSslSocket>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoroTask>

using Outcome = FileDownloader::Outcome;
using namespace std::chrono_literals;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so the target holds exactly these bytes afterwards, and an empty array
// leaves an empty file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every entry of the folder, hidden ones included.
QStringList folderEntries(const QString &folder)
{
    // Hidden and system entries are included, so the tests can check that no partial or temporary
    // file is left beside the target.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct ProgressLog {
    QList<std::pair<qint64, qint64>> calls;
    FileDownloader::ProgressCallback callback()
    {
        // The callback captures this, so the log has to outlive the download it is passed to.
        return [this](qint64 received, qint64 total) { calls.append({received, total}); };
    }
};

} // namespace

class TestFileDownloader : public QObject {
    Q_OBJECT
private slots:
    void init();
    void storesTheWholeBody_data();
    void storesTheWholeBody();
    void followsRedirects();
    void preparedDownloaderDownloadsAgainOnTheSameConnection();
    void keptConnectionClosedByTheServerIsReplacedOnce();
    void httpsNeedsATrustedCertificateAndKeepsItsConnection();
    void failuresLeaveNoFile_data();
    void failuresLeaveNoFile();
    void cancelMidwayLeavesNoFile();
    void receiveTimeoutCountsSilenceNotTotalTime();
    void sizeLimitStopsAnEndlessBody();
    void lowFreeSpaceStopsTheDownload();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString target() const { return m_dir->filePath(QStringLiteral("book.pdf")); }
};

void TestFileDownloader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFileDownloader::storesTheWholeBody_data()
{
    QTest::addColumn<int>("framing");
    // Only a Content-Length reply tells the downloader the total. For close-delimited and chunked
    // replies every progress call is expected to report -1.
    QTest::addColumn<bool>("knownTotal");
    QTest::addColumn<QByteArray>("before"); // what the target held
    QTest::newRow("content-length") << int(ScriptedReply::Framing::ContentLength) << true << QByteArray("old copy");
    QTest::newRow("no length, close-delimited") << int(ScriptedReply::Framing::CloseDelimited) << false
                                                << QByteArray("old copy");
    QTest::newRow("no length, chunked") << int(ScriptedReply::Framing::Chunked) << false << QByteArray("old copy");
    // The online reader reserves its copy's name with an empty file.
    QTest::newRow("onto an empty file") << int(ScriptedReply::Framing::ContentLength) << true << QByteArray();
}

void TestFileDownloader::storesTheWholeBody()
{
    QFETCH(int, framing);
    QFETCH(bool, knownTotal);
    QFETCH(QByteArray, before);
    const qint64 size = 3'000'001;
    TestHttpServer server;
    ScriptedReply reply = ScriptedReply::generated(size);
    reply.framing = ScriptedReply::Framing(framing);
    server.setReply("GET", "/book.pdf", reply);
    // An older copy of the book is replaced whole.
    writeFile(target(), before);

    FileDownloader downloader;
    ProgressLog progress;
    const auto result = QCoro::waitFor(
        downloader.download(server.url("/book.pdf"), target(), {}, progress.callback()));

    QCOMPARE(result.outcome, Outcome::Completed);
    QCOMPARE(result.bytesWritten, size);
    QVERIFY(readFile(target()) == TestHttpServer::patternBody(size));
    QCOMPARE(folderEntries(m_dir->path()), QStringList{"book.pdf"});
    // Readable by the user's other programs, like any document, not private like the partial file.
    QVERIFY(QFileInfo(target()).permissions().testFlag(QFileDevice::ReadOther));
    QVERIFY(!progress.calls.isEmpty());
    for (const auto &[received, total] : progress.calls)
        QCOMPARE(total, knownTotal ? size : qint64(-1));
    // The last progress call reports the whole body, 3,000,001 bytes, as received.
    QCOMPARE(progress.calls.last().first, size);
}

void TestFileDownloader::followsRedirects()
{
    TestHttpServer server;
    // An absolute 301 leads to a relative 302 and then to the book, so both kinds of Location are
    // followed.
    server.setReply("GET", "/old", ScriptedReply::redirect(server.url("/moved").toString(), 301));
    server.setReply("GET", "/moved", ScriptedReply::redirect("/book.pdf", 302));
    server.setReply("GET", "/book.pdf", ScriptedReply::generated(70'000));

    FileDownloader downloader;
    const auto result = QCoro::waitFor(downloader.download(server.url("/old"), target()));
    QCOMPARE(result.outcome, Outcome::Completed);
    QCOMPARE(result.httpStatus, 200);
    QVERIFY(readFile(target()) == TestHttpServer::patternBody(70'000));
    // The final resource is requested once, and the status reported is that of the final reply,
    // not of a redirect.
    QCOMPARE(server.requests("/book.pdf").size(), 1);
}

void TestFileDownloader::preparedDownloaderDownloadsAgainOnTheSameConnection()
{
    const qint64 size = 2'500'000;
    TestHttpServer server;
    server.setReply("GET", "/book.pdf", ScriptedReply::generated(size));

    FileDownloader downloader;
    downloader.prepare();
    // Calling prepare() twice must not open a second connection or change how the downloads run.
    downloader.prepare(); // a second call changes nothing
    for (int round = 0; round < 2; ++round) {
        const auto result = QCoro::waitFor(downloader.download(server.url("/book.pdf"), target()));
        QCOMPARE(result.outcome, Outcome::Completed);
        QCOMPARE(result.bytesWritten, size);
        QVERIFY(readFile(target()) == TestHttpServer::patternBody(size));
        // Removing the target between rounds makes each round write a new file, and it leaves the
        // folder empty for the check at the end.
        QVERIFY(QFile::remove(target()));
    }
    const auto requests = server.requests("/book.pdf");
    QCOMPARE(requests.size(), 2);
    // Both requests came over one connection, so the second download reused the connection kept
    // after the first.
    QCOMPARE(requests[1].connectionId, requests[0].connectionId);
    QCOMPARE(folderEntries(m_dir->path()), QStringList{});
}

void TestFileDownloader::keptConnectionClosedByTheServerIsReplacedOnce()
{
    // The server drops the kept connection just as the next request arrives (its keep-alive
    // time ran out): the request goes again on a new connection, once.
    const qint64 size = 300'000;
    ScriptedReply dropped;
    dropped.closeWithoutReply = true;
    TestHttpServer server;
    // Queue order: round 1 gets the book on connection A. Round 2 is dropped on A, retried on a
    // new connection B and gets the book. The third download is dropped on B, retried on a new C
    // and dropped again.
    server.enqueueReply("GET", "/book.pdf", ScriptedReply::generated(size));
    server.enqueueReply("GET", "/book.pdf", dropped);
    server.enqueueReply("GET", "/book.pdf", ScriptedReply::generated(size));
    server.enqueueReply("GET", "/book.pdf", dropped);
    server.enqueueReply("GET", "/book.pdf", dropped);

    FileDownloader downloader;
    for (int round = 0; round < 2; ++round) {
        const auto result = QCoro::waitFor(downloader.download(server.url("/book.pdf"), target()));
        QCOMPARE(result.outcome, Outcome::Completed);
        QVERIFY(readFile(target()) == TestHttpServer::patternBody(size));
        QVERIFY(QFile::remove(target()));
    }
    auto requests = server.requests("/book.pdf");
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[1].connectionId, requests[0].connectionId);
    // The retry after the drop on the kept connection went out over a new connection.
    QVERIFY(requests[2].connectionId != requests[1].connectionId);

    // A new connection that closes without a reply is a failure, not sent a third time.
    const auto result = QCoro::waitFor(downloader.download(server.url("/book.pdf"), target()));
    QCOMPARE(result.outcome, Outcome::NetworkError);
    requests = server.requests("/book.pdf");
    // Only one retry is made: request 3 on the kept connection B, then request 4 on a new
    // connection, which also fails, and no sixth request follows.
    QCOMPARE(requests.size(), 5);
    QCOMPARE(requests[3].connectionId, requests[2].connectionId);
    QVERIFY(requests[4].connectionId != requests[3].connectionId);
    QCOMPARE(folderEntries(m_dir->path()), QStringList{});
}

void TestFileDownloader::httpsNeedsATrustedCertificateAndKeepsItsConnection()
{
    const SelfSignedTls tls = SelfSignedTls::load();
    QVERIFY(tls.isValid());
    QSslServer server;
    server.setSslConfiguration(tls.serverConfiguration);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // Counts TLS handshakes the server starts, which shows how many connections were opened.
    QSignalSpy handshakes(&server, &QSslServer::startedEncryptionHandshake);
    // A minimal HTTPS peer: answers every request head with the book and keeps the connection.
    const qint64 size = 400'000;
    connect(&server, &QSslServer::pendingConnectionAvailable, this, [&server, size] {
        while (auto *socket = qobject_cast<QSslSocket *>(server.nextPendingConnection())) {
            connect(socket, &QSslSocket::readyRead, socket, [socket, size] {
                // A request head can arrive over several readyRead calls, so the unused bytes are
                // kept in a socket property between calls.
                QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
                // Each complete head, ended by an empty line, is answered with the whole book and
                // then removed from the buffer; a partial head waits for more bytes.
                for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0; buffer.remove(0, end + 4)) {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: "
                                  + QByteArray::number(size) + "\r\n\r\n" + TestHttpServer::patternBody(size));
                }
                socket->setProperty("buffer", buffer);
            });
            // The connection stays open after each reply, and a socket is only deleted when the
            // peer disconnects.
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/book.pdf").arg(server.serverPort()));

    FileDownloader downloader;
    // Self-signed and not trusted: refused, nothing stored.
    auto result = QCoro::waitFor(downloader.download(url, target()));
    QCOMPARE(result.outcome, Outcome::NetworkError);
    // The refused attempt used exactly one handshake.
    QCOMPARE(handshakes.size(), 1);
    QCOMPARE(folderEntries(m_dir->path()), QStringList{});

    // With this object in scope, the two rounds below are expected to complete.
    const TrustedCertificate trusted(tls.certificate);
    for (int round = 0; round < 2; ++round) {
        result = QCoro::waitFor(downloader.download(url, target()));
        QCOMPARE(result.outcome, Outcome::Completed);
        QVERIFY(readFile(target()) == TestHttpServer::patternBody(size));
        QVERIFY(QFile::remove(target()));
    }
    // One handshake was for the refused attempt and one served both trusted rounds, so the second
    // round reused the connection.
    QCOMPARE(handshakes.size(), 2);  // the second book came over the first one's connection
}

void TestFileDownloader::failuresLeaveNoFile_data()
{
    QTest::addColumn<QString>("path");
    // A ScriptedReply can be a data column only if the type is registered with the meta-type
    // system.
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<int>("outcome");

    ScriptedReply cut = ScriptedReply::generated(500'000);
    cut.cutAfterBodyBytes = 100'000;
    ScriptedReply silent;
    silent.closeWithoutReply = true;

    QTest::newRow("404 with a page") << "/book.pdf" << ScriptedReply::withStatus(404, "<h1>Not found</h1>")
                                     << int(Outcome::HttpStatus);
    QTest::newRow("500") << "/book.pdf" << ScriptedReply::withStatus(500, "oops") << int(Outcome::HttpStatus);
    QTest::newRow("304 not followed") << "/book.pdf" << ScriptedReply::withStatus(304) << int(Outcome::HttpStatus);
    QTest::newRow("cut connection") << "/book.pdf" << cut << int(Outcome::NetworkError);
    QTest::newRow("closed without reply") << "/book.pdf" << silent << int(Outcome::NetworkError);
    QTest::newRow("redirect to another scheme") << "/book.pdf" << ScriptedReply::redirect("ftp://127.0.0.1/x.pdf")
                                                << int(Outcome::NetworkError);
    QTest::newRow("file url") << "file:///etc/hostname" << ScriptedReply() << int(Outcome::UnsupportedScheme);
    QTest::newRow("ftp url") << "ftp://127.0.0.1/book.pdf" << ScriptedReply() << int(Outcome::UnsupportedScheme);
    QTest::newRow("no host") << "http:///book.pdf" << ScriptedReply() << int(Outcome::UnsupportedScheme);
}

void TestFileDownloader::failuresLeaveNoFile()
{
    QFETCH(QString, path);
    QFETCH(ScriptedReply, reply);
    QFETCH(int, outcome);
    TestHttpServer server;
    server.setReply("GET", "/book.pdf", reply);
    // A path starting with '/' is served by the test server. Any other value is used as a full
    // URL, for the rows that must fail on the scheme or the host before any request.
    const QUrl url = path.startsWith('/') ? server.url(path) : QUrl(path);
    // A copy from an earlier download must survive a failed one.
    writeFile(target(), "earlier copy");

    // Some failures (a cut body) race with the network layer: try them often.
    for (int attempt = 0; attempt < 8; ++attempt) {
        FileDownloader downloader;
        const auto result = QCoro::waitFor(downloader.download(url, target()));

        QCOMPARE(int(result.outcome), outcome);
        if (result.ok())
            return;
        QCOMPARE(readFile(target()), QByteArray("earlier copy"));
        QCOMPARE(folderEntries(m_dir->path()), QStringList{"book.pdf"});
    }
}

void TestFileDownloader::cancelMidwayLeavesNoFile()
{
    TestHttpServer server;
    ScriptedReply slow = ScriptedReply::generated(2'000'000);
    // The gap between chunks keeps the transfer running long enough for the progress callback to
    // cancel it part-way.
    slow.chunkIntervalMs = 20;
    server.setReply("GET", "/book.pdf", slow);

    FileDownloader downloader;
    auto token = std::make_shared<CancelToken>();
    qint64 receivedAtCancel = 0;
    auto onProgress = [&](qint64 received, qint64) {
        // Cancels once, on the first progress call past 100,000 bytes; the check on isCancelled
        // keeps later calls from cancelling again.
        if (received > 100'000 && !token->isCancelled()) {
            receivedAtCancel = received;
            token->cancel();
        }
    };
    const auto result = QCoro::waitFor(downloader.download(server.url("/book.pdf"), target(), token, onProgress));
    QCOMPARE(result.outcome, Outcome::Cancelled);
    QVERIFY(receivedAtCancel > 0);
    QVERIFY(result.bytesWritten < 2'000'000);
    // The bytes already received are thrown away, and nothing is left in the folder.
    QCOMPARE(folderEntries(m_dir->path()), QStringList());

    // A token cancelled before the start stops the download before any request.
    const auto again = QCoro::waitFor(downloader.download(server.url("/book.pdf"), target(), token));
    QCOMPARE(again.outcome, Outcome::Cancelled);
    // The server saw only the first download's request, so a token cancelled beforehand stops the
    // download before it connects.
    QCOMPARE(server.requestCount(), 1);
}

void TestFileDownloader::receiveTimeoutCountsSilenceNotTotalTime()
{
    TestHttpServer server;
    ScriptedReply late = ScriptedReply::generated(10'000);
    // The reply starts 1,500 ms after the request, well past the 400 ms limit, so the wait for the
    // first byte counts as silence too.
    late.delayMs = 1500;
    server.setReply("GET", "/late.pdf", late);
    ScriptedReply stalls = ScriptedReply::generated(200'000);
    stalls.chunkSize = 100'000;
    // The first 100,000 bytes arrive at once, then nothing comes for 1,500 ms, so the timeout also
    // applies in the middle of a body.
    stalls.chunkIntervalMs = 1500;
    server.setReply("GET", "/stalls.pdf", stalls);
    // Steady data for longer than the limit: each piece comes well within it.
    ScriptedReply steady = ScriptedReply::generated(64 * 1024);
    steady.chunkSize = 4 * 1024;
    // Sixteen pieces of 4 KiB with 60 ms between them take about a second in all, more than the
    // 400 ms limit, but no gap comes near it.
    steady.chunkIntervalMs = 60;
    server.setReply("GET", "/steady.pdf", steady);

    FileDownloader downloader;
    downloader.setTimeouts(5s, 400ms);

    auto late_ = QCoro::waitFor(downloader.download(server.url("/late.pdf"), target()));
    QCOMPARE(late_.outcome, Outcome::ReceiveTimeout);
    auto stalled = QCoro::waitFor(downloader.download(server.url("/stalls.pdf"), target()));
    QCOMPARE(stalled.outcome, Outcome::ReceiveTimeout);
    QCOMPARE(folderEntries(m_dir->path()), QStringList());

    auto steadyResult = QCoro::waitFor(downloader.download(server.url("/steady.pdf"), target()));
    QCOMPARE(steadyResult.outcome, Outcome::Completed);
    // The steady download completes and its whole 64 KiB body is kept.
    QCOMPARE(readFile(target()).size(), 64 * 1024);
}

// An endless body without a length stops at the size limit; an announced length over the limit
// is refused before a byte is written; a body of exactly the limit is kept. No part file stays,
// and an earlier copy survives.
void TestFileDownloader::sizeLimitStopsAnEndlessBody()
{
    // The limit is 2 << 20, that is 2,097,152 bytes (2 MiB). The announced body is four times
    // that, 8 MiB.
    constexpr qint64 limit = 2 << 20;
    TestHttpServer server;
    server.setReply("GET", "/endless.pdf", ScriptedReply::endless());
    server.setReply("GET", "/announced.pdf", ScriptedReply::generated(4 * limit));
    server.setReply("GET", "/exact.pdf", ScriptedReply::generated(limit));
    writeFile(target(), "earlier copy");

    FileDownloader downloader;
    downloader.setMaxBytes(limit);
    const auto endless = QCoro::waitFor(downloader.download(server.url("/endless.pdf"), target()));
    QCOMPARE(endless.outcome, Outcome::TooLarge);
    // The endless body is stopped after some bytes are written, but never past the limit.
    QVERIFY(endless.bytesWritten <= limit);
    QVERIFY(endless.bytesWritten > 0);
    const auto announced = QCoro::waitFor(downloader.download(server.url("/announced.pdf"), target()));
    QCOMPARE(announced.outcome, Outcome::TooLarge);
    // Content-Length already exceeds the limit, so the reply is refused before any byte is
    // written.
    QCOMPARE(announced.bytesWritten, 0);
    QCOMPARE(readFile(target()), QByteArray("earlier copy"));
    QCOMPARE(folderEntries(m_dir->path()), QStringList{"book.pdf"});

    const auto exact = QCoro::waitFor(downloader.download(server.url("/exact.pdf"), target()));
    QCOMPARE(exact.outcome, Outcome::Completed);
    // A body of exactly the limit is allowed, so the limit itself is inclusive.
    QCOMPARE(QFileInfo(target()).size(), limit);
}

// The free-space margin: the disk's real free space is read and the margin set just under it, so
// an endless body crosses it after about 16 MiB. A margin the disk cannot give at all refuses
// before any request; an announced length that would cross it, before a byte is written.
void TestFileDownloader::lowFreeSpaceStopsTheDownload()
{
    const qint64 free = QStorageInfo(m_dir->path()).bytesAvailable();
    // The test needs more than 64 MiB free so that the margins below stay positive and the endless
    // body has room to cross them.
    QVERIFY(free > (64 << 20));
    TestHttpServer server;
    server.setReply("GET", "/endless.pdf", ScriptedReply::endless());
    server.setReply("GET", "/announced.pdf", ScriptedReply::generated(64 << 20));

    FileDownloader downloader;
    // The margin leaves 16 MiB above it, so the endless body is stopped with DiskFull after
    // roughly 16 MiB instead of running on.
    downloader.setFreeSpaceMargin(free - (16 << 20));
    const auto endless = QCoro::waitFor(downloader.download(server.url("/endless.pdf"), target()));
    QCOMPARE(endless.outcome, Outcome::DiskFull);
    QVERIFY2(endless.bytesWritten < (64 << 20), qPrintable(QString::number(endless.bytesWritten)));
    QCOMPARE(folderEntries(m_dir->path()), QStringList());

    // Free space is read again because the first download may have changed it.
    const qint64 freeNow = QStorageInfo(m_dir->path()).bytesAvailable();
    // Only 4 MiB are left above this margin, so the announced 64 MiB is refused before a byte is
    // written.
    downloader.setFreeSpaceMargin(freeNow - (4 << 20));
    const auto announced = QCoro::waitFor(downloader.download(server.url("/announced.pdf"), target()));
    QCOMPARE(announced.outcome, Outcome::DiskFull);
    QCOMPARE(announced.bytesWritten, 0);

    // The margin is 1 GiB more than the disk has free, so the download is refused before any
    // request; after clearRequests the server must count zero.
    downloader.setFreeSpaceMargin(freeNow + (1LL << 30));
    server.clearRequests();
    const auto refused = QCoro::waitFor(downloader.download(server.url("/endless.pdf"), target()));
    QCOMPARE(refused.outcome, Outcome::DiskFull);
    QCOMPARE(server.requestCount(), 0);
    QCOMPARE(folderEntries(m_dir->path()), QStringList());
}

QTEST_GUILESS_MAIN(TestFileDownloader)
#include "tst_filedownloader.moc"
