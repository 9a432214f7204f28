// Checks of the scripted test server itself, through QNetworkAccessManager as a real client.
#include "testhttpserver.h"
#include "manualtimesource.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {

// The outcome of one request; status stays 0 when no HTTP status arrived.
struct Fetched {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
};

// Blocks for up to 10 s in QSignalSpy::wait, which runs the event loop so the in-process server
// can answer; the reply is read before its deferred deletion.
Fetched fetch(QNetworkAccessManager &nam, QNetworkReply *reply)
{
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(10000);
    Fetched f;
    f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    f.error = reply->error();
    f.body = reply->readAll();
    reply->deleteLater();
    Q_UNUSED(nam);
    return f;
}

} // namespace

class TestHttpServerTest : public QObject {
    Q_OBJECT
private slots:
    void recordsFormPostsAndAnswersScriptedReplies()
    {
        TestHttpServer server;
        QVERIFY(server.isListening());
        server.setReply("POST", "/api/x", ScriptedReply::json(R"({"ok":true})", 201));
        QNetworkAccessManager nam;
        QNetworkRequest request(server.url("/api/x"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        request.setRawHeader("Accept", "application/json");
        // The body mixes '+' for a space, %2B for a plus, a repeated name and percent-encoded
        // UTF-8; the expected list keeps order and the duplicate.
        const Fetched f = fetch(nam, nam.post(request, QByteArray("q=a+b%2Bc&lastID=0&q=%D8%B9%20")));
        QCOMPARE(f.status, 201);
        QCOMPARE(f.body, QByteArray(R"({"ok":true})"));
        QCOMPARE(server.requestCount(), 1);
        const RecordedRequest r = server.lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/api/x"));
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        const QList<std::pair<QString, QString>> expected{
            {"q", "a b+c"}, {"lastID", "0"}, {"q", QStringLiteral("\u0639 ")}};
        QCOMPARE(r.formFields, expected);

        // Unscripted paths get the default 404; queued replies win over the persistent one once.
        server.enqueueReply("POST", "/api/x", ScriptedReply::withStatus(500));
        // The queued 500 is used once, then the persistent 201 is back, and an unscripted path
        // gets 404.
        QCOMPARE(fetch(nam, nam.post(request, QByteArray())).status, 500);
        QCOMPARE(fetch(nam, nam.post(request, QByteArray())).status, 201);
        QCOMPARE(fetch(nam, nam.get(QNetworkRequest(server.url("/nothing")))).status, 404);
    }

    void streamsGeneratedBodiesInEveryFraming_data()
    {
        QTest::addColumn<int>("framing");
        QTest::addColumn<int>("chunkIntervalMs");
        QTest::newRow("content-length") << int(ScriptedReply::Framing::ContentLength) << 0;
        QTest::newRow("close-delimited") << int(ScriptedReply::Framing::CloseDelimited) << 0;
        QTest::newRow("chunked") << int(ScriptedReply::Framing::Chunked) << 0;
        // Pacing uses a smaller body: 200000 bytes is 13 slices of up to 16384 bytes, so 12 pauses
        // of 2 ms.
        QTest::newRow("slow chunks") << int(ScriptedReply::Framing::ContentLength) << 2;
    }
    void streamsGeneratedBodiesInEveryFraming()
    {
        QFETCH(int, framing);
        QFETCH(int, chunkIntervalMs);
        TestHttpServer server;
        // The odd size makes the last slice partial (1729 bytes after 183 full ones).
        ScriptedReply reply = ScriptedReply::generated(chunkIntervalMs ? 200'000 : 3'000'001);
        reply.framing = ScriptedReply::Framing(framing);
        reply.chunkIntervalMs = chunkIntervalMs;
        server.setReply("GET", "/book.pdf", reply);
        QNetworkAccessManager nam;
        const Fetched f = fetch(nam, nam.get(QNetworkRequest(server.url("/book.pdf"))));
        QCOMPARE(f.error, QNetworkReply::NoError);
        QCOMPARE(f.body.size(), reply.generatedBodySize);
        // Compares every byte, which shows the slices join into one continuous pattern.
        QVERIFY(f.body == TestHttpServer::patternBody(reply.generatedBodySize));
    }

    void cutsConnectionsAndRedirects()
    {
        TestHttpServer server;
        ScriptedReply cut = ScriptedReply::generated(100'000);
        cut.cutAfterBodyBytes = 10'000;
        server.setReply("GET", "/cut", cut);
        ScriptedReply silent;
        silent.closeWithoutReply = true;
        server.setReply("GET", "/silent", silent);
        server.setReply("GET", "/old", ScriptedReply::redirect(server.url("/new").toString()));
        server.setReply("GET", "/new", ScriptedReply::withStatus(200, "moved here"));
        QNetworkAccessManager nam;
        // The cut stops after 10000 of the 100000 announced bytes and closes, so the client must
        // report an error.
        QVERIFY(fetch(nam, nam.get(QNetworkRequest(server.url("/cut")))).error != QNetworkReply::NoError);
        QVERIFY(fetch(nam, nam.get(QNetworkRequest(server.url("/silent")))).error != QNetworkReply::NoError);
        // The client follows the redirect itself; the body and the single request to /new show it
        // did.
        const Fetched moved = fetch(nam, nam.get(QNetworkRequest(server.url("/old"))));
        QCOMPARE(moved.body, QByteArray("moved here"));
        QCOMPARE(server.requests("/new").size(), 1);
        QCOMPARE(server.requests("/cut").size(), 1);
    }

    void heldRepliesGoOutInTheOrderReleased()
    {
        TestHttpServer server;
        server.setHandler("GET", "/echo", [](const RecordedRequest &r) {
            ScriptedReply reply = ScriptedReply::withStatus(200, r.target);
            reply.held = true;
            return reply;
        });
        QNetworkAccessManager nam;
        QNetworkReply *first = nam.get(QNetworkRequest(server.url("/echo?1")));
        QNetworkReply *second = nam.get(QNetworkRequest(server.url("/echo?2")));
        QTRY_COMPARE(server.heldCount(), 2);
        QStringList order;
        connect(first, &QNetworkReply::finished, this, [&] { order << "1"; });
        connect(second, &QNetworkReply::finished, this, [&] { order << "2"; });
        // Held indexes follow arrival order, which is not fixed between the two requests, so the
        // index of "/echo?2" is looked up.
        const int secondIndex = server.requests()[0].target.endsWith("2") ? 0 : 1;
        server.releaseHeld(secondIndex);
        QTRY_COMPARE(order, QStringList{"2"});
        server.releaseAllHeld();
        QTRY_COMPARE(order, (QStringList{"2", "1"}));
        // The body shows that the reply released later still carries its own request's target.
        QCOMPARE(first->readAll(), QByteArray("/echo?1"));
        delete first;
        delete second;
    }

    // The test expects a timer whose context is destroyed before it is due never to fire, and a
    // cancelled one never to fire. After 299 ms only the 50 ms timer has fired; the 300 ms one
    // fires at exactly its due time, and nothing is pending afterwards.
    void manualTimersFireInDueOrderAndCanBeCancelled()
    {
        ManualTimeSource clock;
        QStringList fired;
        QObject context;
        const qint64 start = clock.nowMs();
        clock.startSingleShot(300, &context, [&] { fired << QString::number(clock.nowMs() - start); });
        const int cancelled = clock.startSingleShot(100, &context, [&] { fired << "cancelled"; });
        clock.startSingleShot(50, &context, [&] { fired << QString::number(clock.nowMs() - start); });
        {
            QObject gone;
            clock.startSingleShot(10, &gone, [&] { fired << "gone"; });
        }
        clock.cancel(cancelled);
        clock.advance(299);
        QCOMPARE(fired, QStringList{"50"});
        clock.advance(1);
        QCOMPARE(fired, (QStringList{"50", "300"}));
        QCOMPARE(clock.nowMs() - start, 300);
        QCOMPARE(clock.pendingTimers(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHttpServerTest)
#include "tst_testhttpserver.moc"
