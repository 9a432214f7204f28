// Resumable transfers of the downloader against a scripted HTTP server on 127.0.0.1: a body cut
// part-way is continued with a range only when the server still has the same file.
#include "platform/filedownloader.h"
#include "testhttpserver.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoroTask>

using namespace std::chrono_literals;
using Outcome = FileDownloader::Outcome;

namespace {

// An unreadable or missing file gives an empty array, so a comparison against an empty body cannot
// tell the two apart; the tests that care about existence check it with QFile::exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file the server holds: its bytes and validators. Answers a GET as a server that honours
// Range and If-Range does, unless told to ignore ranges.
struct ServedFile {
    QByteArray body;
    QByteArray etag;
    // Sent as Last-Modified on every reply, and equal to the date the data rows expect as If-Range
    // when no strong ETag is offered.
    QByteArray lastModified = "Tue, 15 Dec 2026 10:00:00 GMT";
    // When false, a Range request is answered as a plain GET with the whole body and status 200.
    bool honoursRanges = true;
    // -1 means no cut. answer() resets it with std::exchange, so only the first whole reply is cut
    // and every later one is complete.
    qint64 cutAt = -1;  // the next whole reply is cut after this many bytes

    // A range is served only when ranges are honoured, the Range header starts with "bytes=" and
    // If-Range names this file; any other request gets the whole body, which is the only kind of
    // reply that can be cut.
    ScriptedReply answer(const RecordedRequest &request)
    {
        ScriptedReply reply;
        reply.headers = {{"Content-Type", "application/pdf"}, {"Last-Modified", lastModified}};
        if (!etag.isEmpty())
            reply.headers.append({"ETag", etag});
        const QByteArray range = request.header("Range");
        const QByteArray ifRange = request.header("If-Range");
        // A missing If-Range counts as the same file. After the body and ETag change, an If-Range
        // of "\"v1\"" matches neither validator, so the reply falls through to a full 200.
        const bool sameFile = ifRange.isEmpty() || ifRange == etag || ifRange == lastModified;
        if (honoursRanges && range.startsWith("bytes=") && sameFile) {
            // Takes the text between "bytes=" and '-', so "bytes=600000-" gives 600000. Only the
            // start is read; an end in the range is ignored and the reply always runs to the end
            // of the body.
            const qint64 from = range.mid(6, range.indexOf('-') - 6).toLongLong();
            if (from >= body.size()) {
                reply.status = 416;
                reply.headers.append({"Content-Range", "bytes */" + QByteArray::number(body.size())});
                return reply;
            }
            reply.status = 206;
            // For a start of 600000 in a 1,000,000-byte body this gives "bytes
            // 600000-999999/1000000".
            reply.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-'
                                                       + QByteArray::number(body.size() - 1) + '/'
                                                       + QByteArray::number(body.size())});
            reply.body = body.mid(from);
            return reply;
        }
        reply.body = body;
        reply.cutAfterBodyBytes = std::exchange(cutAt, -1);
        return reply;
    }
};

} // namespace

class TestDownloadResume : public QObject {
    Q_OBJECT
private slots:
    void init();
    void resumesOnlyTheSameFile_data();
    void resumesOnlyTheSameFile();
    void wrongLengthIsNotKept();
    void keepsOnlyPdfs_data();
    void keepsOnlyPdfs();
    void endlessInterimRepliesTimeOut();

private:
    // Each test function and data row gets a fresh temporary folder from init(), so this path
    // never holds a file from an earlier test.
    QString target() const { return m_dir->filePath("book.pdf"); }
    QStringList partialFiles() const
    {
        // Hidden files are listed too, because the partial file is kept under a hidden name.
        return QDir(m_dir->path()).entryList({"*.part"}, QDir::Files | QDir::Hidden);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDownloadResume::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDownloadResume::resumesOnlyTheSameFile_data()
{
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<bool>("honoursRanges");
    QTest::addColumn<bool>("changesMeanwhile");
    QTest::addColumn<bool>("unsatisfiable");
    // A strong ETag is expected back as If-Range; with no ETag or a weak one (W/ prefix) the
    // Last-Modified date is expected instead.
    QTest::addColumn<QByteArray>("expectedIfRange");
    // Whether the second download continues the partial file rather than fetching the whole file
    // again.
    QTest::addColumn<bool>("appended");
    const QByteArray date = "Tue, 15 Dec 2026 10:00:00 GMT";
    QTest::newRow("206 appended") << QByteArray("\"v1\"") << true << false << false << QByteArray("\"v1\"") << true;
    QTest::newRow("no ETag: the date") << QByteArray() << true << false << false << date << true;
    QTest::newRow("weak ETag: the date") << QByteArray("W/\"v1\"") << true << false << false << date << true;
    QTest::newRow("200 to a range") << QByteArray("\"v1\"") << false << false << false << QByteArray("\"v1\"") << false;
    QTest::newRow("changed on the server") << QByteArray("\"v1\"") << true << true << false << QByteArray("\"v1\"") << false;
    QTest::newRow("416") << QByteArray("\"v1\"") << true << false << true << QByteArray("\"v1\"") << false;
}

void TestDownloadResume::resumesOnlyTheSameFile()
{
    QFETCH(QByteArray, etag);
    QFETCH(bool, honoursRanges);
    QFETCH(bool, changesMeanwhile);
    QFETCH(bool, unsatisfiable);
    QFETCH(QByteArray, expectedIfRange);
    QFETCH(bool, appended);
    const qint64 size = 1'000'000;
    // The first reply is cut after 600,000 of 1,000,000 bytes.
    const qint64 cut = size * 6 / 10;
    ServedFile file{TestHttpServer::patternBody(size), etag};
    file.honoursRanges = honoursRanges;
    file.cutAt = cut;
    TestHttpServer server;
    // The handler holds the file by reference, so the changes made between the two downloads
    // decide how the second request is answered.
    server.setHandler("GET", "/book.pdf", [&file](const RecordedRequest &r) { return file.answer(r); });

    FileDownloader downloader;
    FileDownloader::Resume resume;
    auto result = QCoro::waitFor(downloader.download(server.url("/book.pdf"), target(), {}, {}, &resume));
    // The cut body ends the first download with NetworkError and fills resume with the part kept
    // so far, its total and its validator.
    QCOMPARE(result.outcome, Outcome::NetworkError);
    // The cut transfer keeps what came, privately, under the hidden partial name.
    QVERIFY(!QFile::exists(target()));
    QCOMPARE(partialFiles().size(), 1);
    QCOMPARE(resume.partSize(), cut);
    QVERIFY(readFile(resume.partPath) == file.body.left(cut));
    QCOMPARE(resume.total, size);
    QCOMPARE(resume.validator, expectedIfRange);

    if (changesMeanwhile) {
        // A new length and a new ETag: the If-Range sent with the second request still names
        // "\"v1\"", so the server sends the whole new file with 200.
        file.body = TestHttpServer::patternBody(size + 5000, 7);  // a new edition
        file.etag = "\"v2\"";
    }
    // Shortened to exactly the part already held, so the range from 600000 gets 416 and the
    // downloader has to ask again without a range.
    if (unsatisfiable)
        file.body = file.body.left(cut);  // the server's copy is shorter now: 416
    server.clearRequests();
    QList<std::pair<qint64, qint64>> progress;
    result = QCoro::waitFor(downloader.download(server.url("/book.pdf"), target(), {},
                                                [&](qint64 r, qint64 t) { progress.append({r, t}); }, &resume));
    QCOMPARE(result.outcome, Outcome::Completed);
    const auto requests = server.requests("/book.pdf");
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests[0].header("Range"), "bytes=" + QByteArray::number(cut) + "-");
    QCOMPARE(requests[0].header("If-Range"), expectedIfRange);
    // In the 200, changed and 416 rows the second request still carries the range, but the
    // downloader is expected not to append the reply to the partial file.
    QCOMPARE(result.resumed, appended);
    // Byte for byte the server's file, however it got there.
    QVERIFY(readFile(target()) == file.body);
    QCOMPARE(partialFiles(), QStringList());
    QCOMPARE(resume.partPath, QString());
    // Only the rest travelled when the file could be continued; otherwise the whole file once.
    QCOMPARE(result.bytesWritten, appended ? size - cut : qint64(file.body.size()));
    QCOMPARE(requests.size(), unsatisfiable ? 2 : 1);
    if (unsatisfiable)
        QCOMPARE(requests[1].header("Range"), QByteArray());
    // Progress counts the whole file.
    QCOMPARE(progress.last(), std::make_pair(qint64(file.body.size()), qint64(file.body.size())));
}

void TestDownloadResume::wrongLengthIsNotKept()
{
    // A 206 that names another length than the file began with is another file: nothing is
    // appended, and the whole file is fetched again.
    const qint64 size = 200'000;
    const QByteArray body = TestHttpServer::patternBody(size);
    TestHttpServer server;
    ScriptedReply first;
    first.headers = {{"ETag", "\"a\""}};
    first.body = body;
    first.cutAfterBodyBytes = 50'000;
    // Replies are queued and used in order: a whole body cut at 50,000 bytes, then a 206 and then
    // the whole file.
    server.enqueueReply("GET", "/book.pdf", first);
    ScriptedReply rest;
    rest.status = 206;
    // The 206 continues correctly from 50000 but gives a total of 100,000, while the file begun
    // with the first reply has 200,000 bytes.
    rest.headers = {{"ETag", "\"a\""}, {"Content-Range", "bytes 50000-99999/100000"}};
    rest.body = body.mid(50'000, 50'000);
    server.enqueueReply("GET", "/book.pdf", rest);
    ScriptedReply whole;
    whole.headers = {{"ETag", "\"a\""}};
    whole.body = body;
    server.enqueueReply("GET", "/book.pdf", whole);

    FileDownloader downloader;
    FileDownloader::Resume resume;
    QCOMPARE(QCoro::waitFor(downloader.download(server.url("/book.pdf"), target(), {}, {}, &resume)).outcome,
             Outcome::NetworkError);
    // The first download kept 50,000 bytes, so the second one asks with "bytes=50000-".
    QCOMPARE(resume.partSize(), qint64(50'000));
    const auto result = QCoro::waitFor(downloader.download(server.url("/book.pdf"), target(), {}, {}, &resume));
    QCOMPARE(result.outcome, Outcome::Completed);
    QVERIFY(!result.resumed);
    QVERIFY(readFile(target()) == body);
    const auto requests = server.requests("/book.pdf");
    // The cut transfer, the refused 206 and the fresh whole transfer, which has no Range header.
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[1].header("Range"), QByteArray("bytes=50000-"));
    QCOMPARE(requests[2].header("Range"), QByteArray());
    QCOMPARE(partialFiles(), QStringList());
}

void TestDownloadResume::keepsOnlyPdfs_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<bool>("kept");
    // The downloader is told to keep only bodies starting with "%PDF-". A Content-Encoding of
    // identity still counts as the plain bytes.
    QTest::newRow("a PDF") << QByteArray("%PDF-1.4\n% a small book\n") << QByteArray() << true;
    QTest::newRow("a PDF, identity") << QByteArray("%PDF-1.4\n") << QByteArray("identity") << true;
    QTest::newRow("an error page with 200") << QByteArray("<html>Not found</html>") << QByteArray() << false;
    QTest::newRow("gzip without being asked") << QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8)
                                              << QByteArray("gzip") << false;
    // Bytes that start with the accepted prefix are still refused when the reply labels them gzip.
    QTest::newRow("PDF bytes labelled gzip") << QByteArray("%PDF-1.4\n") << QByteArray("gzip") << false;
    // An empty body cannot start with the prefix and is refused.
    QTest::newRow("empty") << QByteArray() << QByteArray() << false;
}

void TestDownloadResume::keepsOnlyPdfs()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, encoding);
    QFETCH(bool, kept);
    TestHttpServer server;
    ScriptedReply reply = ScriptedReply::withStatus(200, body, "application/pdf");
    if (!encoding.isEmpty())
        reply.header("Content-Encoding", encoding);
    server.setReply("GET", "/book.pdf", reply);
    QFile::remove(target());

    FileDownloader downloader;
    downloader.setAcceptBody("%PDF-");
    FileDownloader::Resume resume;
    const auto result = QCoro::waitFor(downloader.download(server.url("/book.pdf"), target(), {}, {}, &resume));
    // A refused body ends as NotAccepted, and no target file is created.
    QCOMPARE(result.outcome, kept ? Outcome::Completed : Outcome::NotAccepted);
    QCOMPARE(QFile::exists(target()), kept);
    if (kept)
        QCOMPARE(readFile(target()), body);
    // A refused body is never continued either.
    QCOMPARE(partialFiles(), QStringList());
}

void TestDownloadResume::endlessInterimRepliesTimeOut()
{
    // A server that answers every request with "100 Continue", again and again, and never with
    // the reply itself.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> sockets;
    QTimer interim;
    // Every 20 ms each accepted socket gets one more interim 100 reply, so bytes keep arriving
    // although no final reply ever does.
    interim.setInterval(20);
    connect(&interim, &QTimer::timeout, this, [&sockets] {
        for (QTcpSocket *socket : std::as_const(sockets))
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    });
    connect(&server, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection())
            sockets << socket;
        // The timer starts with the first connection, so nothing is written before the downloader
        // connects.
        interim.start();
    });

    FileDownloader downloader;
    // The interim replies come far more often than every 400 ms, yet the download must still end
    // with ReceiveTimeout. Bytes that only make up interim replies must not count as received
    // data.
    downloader.setTimeouts(5s, 400ms);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/book.pdf").arg(server.serverPort()));
    const auto result = QCoro::waitFor(downloader.download(url, target()));
    QCOMPARE(result.outcome, Outcome::ReceiveTimeout);
    QVERIFY(!QFile::exists(target()));
    QCOMPARE(partialFiles(), QStringList());
}

QTEST_GUILESS_MAIN(TestDownloadResume)
#include "tst_downloadresume.moc"
