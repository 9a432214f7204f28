// Crud::postData against a scripted HTTP server on 127.0.0.1: the failure table, the charset
// rule, the connectivity check, the request's shape, the seven catalogue requests' bodies, and the
// bounds of a request (time-out, reply size, cancellation).
#include "catalogue/catalogueendpoint.h"
#include "catalogue/catalogueforms.h"
#include "catalogue/crud.h"
#include "selfsignedtls.h"
#include "texts/toolkittranslations.h"
#include "testhttpserver.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QSslServer>
#include <QSslSocket>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QStringEncoder>
#include <QTest>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <atomic>

using namespace std::chrono_literals;

namespace {

// Turns a result into one comparable string: a failure becomes its status text, for example
// "StatusRequest.serverfailure", and a success becomes compact JSON. QJsonObject keeps its keys
// sorted, so {"status":…,"data":…} comes back as {"data":…,"status":…}. A single string compare
// can then check either outcome.
QString describe(const CrudResult &result)
{
    if (result.isFailure())
        return StatusRequest::text(result.failure());
    return QString::fromUtf8(QJsonDocument(result.object()).toJson(QJsonDocument::Compact));
}

// Runs the postData coroutine to completion from synchronous test code. QCoro::waitFor spins an
// event loop until the task finishes, so the scripted server on this thread can still answer
// meanwhile.
CrudResult post(Crud &crud, const QString &url, const FormFields &fields = {})
{
    return QCoro::waitFor(crud.postData(url, fields));
}

// A 200 reply whose body and Content-Type are passed through as given, including an empty type.
// This lets the charset rows control the header byte for byte.
ScriptedReply bytesReply(const QByteArray &body, const QByteArray &contentType)
{
    return ScriptedReply::withStatus(200, body, contentType);
}

// A server on its own thread that answers every request with an endless chunked body, written
// as fast as the connection takes it. It counts what the connection took, which is what the
// client let in: a client that reads no further than its cap holds the connection back.
class FloodServer : public QThread {
public:
    // The constructor returns only after run() has started listening, so port() is valid as soon
    // as the object exists.
    FloodServer()
    {
        moveToThread(this);  // the thread object's slots run in the thread
        start();
        // Blocks until run() releases the semaphore after setting m_port. The semaphore also
        // orders that plain write before any read of port().
        m_ready.acquire();
    }
    ~FloodServer() override
    {
        // quit() ends the loop started by exec() and wait() joins the thread. The QTcpServer on
        // run()'s stack and its sockets are torn down on that thread, not here.
        quit();
        wait();
    }
    quint16 port() const { return m_port; }
    qint64 bytesTaken() const { return m_taken.load(); }
    bool connectionClosed() const { return m_closed.load(); }
    bool answering() const { return m_answering.load(); }

protected:
    // Everything made here lives on the server thread. Its handlers run there too, so a busy test
    // thread cannot slow the writer.
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            QTcpSocket *socket = server.nextPendingConnection();
            // Each frame is one 64 KiB chunk in chunked encoding: the size in hex ("10000" for
            // 65536), CRLF, the data, CRLF. The same frame is written again and again, so the body
            // never ends.
            const QByteArray chunk(64 * 1024, 'x');
            const QByteArray frame = QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
            auto fill = [socket, frame] {
                // Keeps at most about 1 MiB queued in the socket's own buffer. Further writes wait
                // for bytesWritten, which fires only as the kernel accepts data. m_taken therefore
                // tracks what the peer let through.
                while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 1024 * 1024)
                    socket->write(frame);
            };
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, fill] {
                // The request itself is discarded. Only its arrival matters.
                socket->readAll();
                // readyRead may fire again for the rest of the request. The property makes sure
                // the headers are written once per connection.
                if (socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                m_answering = true;
                // The status line, headers and a first one-byte chunk "{" start a body that looks
                // like a JSON object and never closes.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                              "Transfer-Encoding: chunked\r\n\r\n1\r\n{\r\n");
                fill();
            });
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, fill](qint64 written) {
                m_taken += written;
                fill();
            });
            // Records that the client hung up. The test waits on this flag after the cap has been
            // hit.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                m_closed = true;
                socket->deleteLater();
            });
        });
        m_ready.release();
        exec();
    }

private:
    QSemaphore m_ready;
    quint16 m_port = 0;
    std::atomic<qint64> m_taken{0};
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_answering{false};
};

// A HostResolver that skips any real look-up. It answers at once with the given error and address
// list, under whatever host name it was asked for.
HostResolver fixedAnswer(QHostInfo::HostInfoError error, QList<QHostAddress> addresses)
{
    return [error, addresses](QString host) -> QCoro::Task<QHostInfo> {
        QHostInfo info;
        info.setHostName(host);
        info.setError(error);
        info.setAddresses(addresses);
        co_return info;
    };
}

} // namespace

class CrudTest : public QObject {
    Q_OBJECT
    // The scripted server, its host looked up by the connectivity check.
    CatalogueEndpoint endpoint() const { return {m_server.baseUrl(), QStringLiteral("localhost")}; }

private slots:
    // Runs before each test function. It clears the scripted replies and the recorded requests, so
    // counts and lookups start from zero in every test.
    void init()
    {
        m_server.clearReplies();
        m_server.clearRequests();
    }

    void repliesMapToResultsAsTheFailureTableSays()
    {
        // One body reused across the framing rows. Only the transport changes, so all four success
        // rows must decode to the same compact text.
        const QByteArray object = R"({"status":"success","data":[{"id":1}]})";
        ScriptedReply cut = ScriptedReply::json(object);
        // This reply stops partway through the body, giving the "connection cut mid-body" row a
        // truncated JSON object.
        cut.cutAfterBodyBytes = 10;
        ScriptedReply closed;
        closed.closeWithoutReply = true;
        ScriptedReply chunked = ScriptedReply::json(object);
        chunked.framing = ScriptedReply::Framing::Chunked;
        chunked.chunkSize = 7;
        // Without Content-Length or chunking, the end of the body is the server closing the
        // connection.
        ScriptedReply untilClose = ScriptedReply::json(object);
        untilClose.framing = ScriptedReply::Framing::CloseDelimited;

        const QString compact = R"({"data":[{"id":1}],"status":"success"})";
        const struct {
            const char *name;
            ScriptedReply reply;
            QString expected;
        } rows[] = {
            {"200 with an object", ScriptedReply::json(object), compact},
            {"201 like 200", ScriptedReply::json(object, 201), compact},
            {"200 chunked", chunked, compact},
            {"200 ended by close", untilClose, compact},
            {"204 no content", ScriptedReply::withStatus(204, {}, {}), "StatusRequest.serverfailure"},
            {"404", ScriptedReply::withStatus(404, "missing"), "StatusRequest.serverfailure"},
            {"500 with a JSON object", ScriptedReply::json(object, 500), "StatusRequest.serverfailure"},
            {"302 not followed", ScriptedReply::redirect(m_server.url("/api/ok").toString()), "StatusRequest.serverfailure"},
            {"JSON array", ScriptedReply::json("[]"), "StatusRequest.serverException"},
            {"JSON text", ScriptedReply::json(R"("success")"), "StatusRequest.serverException"},
            {"JSON number", ScriptedReply::json("12"), "StatusRequest.serverException"},
            {"not JSON", ScriptedReply::withStatus(200, "<html>oops</html>", "text/html"), "StatusRequest.serverException"},
            {"empty body", ScriptedReply::json(""), "StatusRequest.serverException"},
            {"connection cut mid-body", cut, "StatusRequest.serverException"},
            {"connection closed without reply", closed, "StatusRequest.serverException"},
        };
        // A reply is set on the redirect's target so that a followed redirect would show up as a
        // recorded request. The final check expects none.
        m_server.setReply("POST", "/api/ok", ScriptedReply::json(object));
        Crud crud(endpoint());
        // One Crud serves every row, so a failure in one row must leave it usable for the next.
        for (const auto &row : rows) {
            m_server.setReply("POST", "/api/x", row.reply);
            const QString got = describe(post(crud, m_server.url("/api/x").toString(), {{"limit", "12"}}));
            QVERIFY2(got == row.expected, qPrintable(QStringLiteral("%1: got %2").arg(row.name, got)));
        }
        QCOMPARE(m_server.requests("/api/ok").size(), 0);  // the redirect was not followed
    }

    void bodyTextIsDecodedByTheReplysCharset()
    {
        // The same three letters go through every encoding row. A success must always give back
        // exactly this string.
        const QString arabic = QStringLiteral("\u0643\u062A\u0628");  // كتب
        const QByteArray json = QStringLiteral(R"({"category":"%1"})").arg(arabic).toUtf8();
        QStringEncoder toUtf16(QStringConverter::Utf16LE);
        // UTF-16LE bytes read as UTF-8 or Latin-1 would not give the expected text. This row
        // passes only if the quoted charset parameter is honoured.
        const QByteArray utf16 = toUtf16.encode(QString::fromUtf8(json));
        QStringEncoder toArabicWindows("windows-1256");
        const QByteArray cp1256 = toArabicWindows.encode(QString::fromUtf8(json));
        const struct {
            const char *name;
            QByteArray body;
            QByteArray contentType;
            QString expected;  // decoded `category`, or a failure's text form
        } rows[] = {
            {"json without charset is UTF-8", json, "application/json", arabic},
            {"json with parameters but no charset", json, "Application/JSON; q=1", arabic},
            {"named charset, quoted", utf16, "application/json; charset=\"utf-16le\"", arabic},
            {"named single-byte Arabic charset", cp1256, "application/json;charset=windows-1256", arabic},
            {"named charset, other type", json, "text/plain; Charset=UTF-8", arabic},
            {"other type without charset is Latin-1", json, "text/plain",
             QString::fromLatin1(arabic.toUtf8())},
            {"no content type is Latin-1", "{\"category\":\"caf\xE9\"}", "", QStringLiteral("caf\u00E9")},
            {"named Latin-1", "{\"category\":\"caf\xE9\"}", "application/json; charset=iso-8859-1",
             QStringLiteral("caf\u00E9")},
            {"invalid UTF-8", "{\"category\":\"caf\xE9\"}", "application/json", "StatusRequest.serverException"},
            {"unknown charset", json, "application/json; charset=no-such-charset", "StatusRequest.serverException"},
        };
        Crud crud(endpoint());
        for (const auto &row : rows) {
            m_server.setReply("POST", "/api/x", bytesReply(row.body, row.contentType));
            const CrudResult result = post(crud, m_server.url("/api/x").toString());
            // Failures go through describe and successes are reduced to the category field. A
            // failure's text can therefore never pass for a decoded value.
            const QString got = result.isFailure() ? describe(result)
                                                   : result.object().value("category").toString();
            QVERIFY2(got == row.expected, qPrintable(QStringLiteral("%1: got %2").arg(row.name, got)));
        }
    }

    void transportFailuresAreServerExceptions()
    {
        // A port that was just free: nothing listens there any more.
        quint16 closedPort;
        {
            TestHttpServer gone;
            closedPort = gone.port();
        }
        Crud crud(endpoint());
        // The log names the failure in the same words whatever the interface language.
        QVERIFY(!ToolkitTranslations::load(QStringLiteral("ar")).isEmpty());
        // Restores English when the test function exits, even if a QCOMPARE returns early, so
        // later tests see the default language.
        const auto english = qScopeGuard([] { ToolkitTranslations::load(QStringLiteral("en")); });
        // The warning must end with the socket error's enum name. Qt Test also fails the test if
        // this message is not emitted.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("failed: \"ConnectionRefusedError\"$")));
        QCOMPARE(describe(post(crud, QStringLiteral("http://127.0.0.1:%1/api/categories").arg(closedPort))),
                 QStringLiteral("StatusRequest.serverException"));
        // The four inputs have no scheme, a non-HTTP scheme, a relative path, and nothing at all.
        // Each must fail before any connection is made.
        for (const QString &bad : {QStringLiteral("not a url"), QStringLiteral("ftp://127.0.0.1/x"),
                                   QStringLiteral("/api/categories"), QString()}) {
            QVERIFY2(describe(post(crud, bad)) == "StatusRequest.serverException", qPrintable(bad));
        }
        // The refused port belonged to the destroyed server, and the bad URLs reach nothing, so
        // the shared scripted server saw no request.
        QCOMPARE(m_server.requestCount(), 0);
    }

    void connectivityCheckDecidesBeforeAnyPost()
    {
        m_server.setReply("POST", "/api/x", ScriptedReply::json(R"({"status":"success"})"));
        const QString url = m_server.url("/api/x").toString();
        const struct {
            const char *name;
            HostResolver resolver;
            QString host;
            QString expected;
        } rows[] = {
            {"real look-up of localhost", {}, "localhost", R"({"status":"success"})"},
            {"real look-up of an unknown name", {}, "no-such-host.invalid", "StatusRequest.offlinefailure"},
            {"no host configured", {}, "", "StatusRequest.serverException"},
            {"name not found", fixedAnswer(QHostInfo::HostNotFound, {}), "h", "StatusRequest.offlinefailure"},
            {"resolver failure (no network)", fixedAnswer(QHostInfo::UnknownError, {}), "h", "StatusRequest.offlinefailure"},
            {"answer without addresses", fixedAnswer(QHostInfo::NoError, {}), "h", "StatusRequest.serverException"},
            {"first address null", fixedAnswer(QHostInfo::NoError, {QHostAddress(), QHostAddress::LocalHost}), "h",
             "StatusRequest.serverException"},
            {"address found", fixedAnswer(QHostInfo::NoError, {QHostAddress("192.0.2.1")}), "h", R"({"status":"success"})"},
        };
        int expectedPosts = 0;
        for (const auto &row : rows) {
            // The "no host configured" row also passes an empty base URL, making the endpoint
            // fully empty.
            Crud crud({row.host.isEmpty() ? QUrl() : m_server.baseUrl(), row.host});
            // Rows with an empty resolver keep Crud's own host look-up; the others replace it with
            // a fixed answer.
            if (row.resolver)
                crud.setHostResolver(row.resolver);
            const QString got = describe(post(crud, url));
            QVERIFY2(got == row.expected, qPrintable(QStringLiteral("%1: got %2").arg(row.name, got)));
            if (!got.startsWith("StatusRequest"))
                ++expectedPosts;
            QCOMPARE(m_server.requestCount(), expectedPosts);
        }
    }

    void requestIsAUtf8FormWithOnlyTheAcceptHeaderAdded()
    {
        m_server.setReply("POST", "/api/x", ScriptedReply::json("{}"));
        Crud crud(endpoint());
        // The value mixes spaces, '+', '&', '=' and an Arabic letter, each of which must be
        // percent-encoded. For example, U+0639 in UTF-8 is D8 B9, so it becomes %D8%B9. Spaces
        // become %20, not '+'.
        const FormFields fields{{"q", QStringLiteral(" a+b&c=\u0639 ")}, {"limit", "12"}, {"lastID", "0"}};
        QVERIFY(!post(crud, m_server.url("/api/x").toString(), fields).isFailure());
        // A second identical post is made so the two recorded requests can be compared for
        // connection reuse.
        QVERIFY(!post(crud, m_server.url("/api/x").toString(), fields).isFailure());
        QCOMPARE(m_server.requestCount(), 2);
        const RecordedRequest first = m_server.requests()[0];
        QCOMPARE(first.method, QByteArray("POST"));
        QCOMPARE(first.body, QByteArray("q=%20a%2Bb%26c%3D%D8%B9%20&limit=12&lastID=0"));
        // Parsing the body back must give the same fields in the same order, with the leading and
        // trailing spaces intact.
        QCOMPARE(first.formFields, fields);
        // Exactly one Accept header, so the client neither repeats nor omits it.
        QCOMPARE(first.headerCount("Accept"), 1);
        QCOMPARE(first.header("Accept"), QByteArray("application/json"));
        QVERIFY(first.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        // Each call opens its own connection.
        QVERIFY(m_server.requests()[1].connectionId != first.connectionId);
    }

    void theSevenRequestsSendTheirFieldsInOrder()
    {
        using namespace CatalogueForms;
        using Fields = QList<std::pair<QString, QString>>;
        // Each row pairs a path and the form built for it with the exact bytes expected on the
        // wire, so field order and encoding are both pinned.
        const struct {
            QString path;
            FormFields form;
            QByteArray body;
        } rows[] = {
            {categoriesPath, categoriesForm(0), "limit=12&lastID=0"},
            {categoriesPath, categoriesForm(1234567890123), "limit=12&lastID=1234567890123"},
            {searchCategoryPath, searchCategoryForm(QStringLiteral("  fiqh "), 40), "q=%20%20fiqh%20&limit=12&lastID=40"},
            {categories2Path, categories2Form("7", 0), "cate=7&limit=12&lastID=0"},
            {categories2Path, categories2Form("", 3), "cate=&limit=12&lastID=3"},
            {searchCategory2Path, searchCategory2Form("7", QStringLiteral("\u0641\u0642\u0647 "), 9),
             "id=7&q=%D9%81%D9%82%D9%87%20&limit=12&lastID=9"},
            {viewBooksPath, viewBooksForm("15", 20, 0, "id", false, "ignored"),
             "category_id=15&limit=20&lastID=0&filter=id&modern=0"},
            {viewBooksPath, viewBooksForm("15", 10, 88, "id", true, ""),
             "category_id=15&limit=10&lastID=88&filter=id&modern=1"},
            {viewBooksPath, viewBooksForm("15", 15, 88, "death_date", false, "1420"),
             "category_id=15&limit=15&lastID=88&filter=death_date&modern=0&cursor_value=1420"},
            {viewBooksPath, viewBooksForm("15", 15, 0, "created_at", false, ""),
             "category_id=15&limit=15&lastID=0&filter=created_at&modern=0"},
            {searchBooksInCategoryPath, searchBooksInCategoryForm("15", " x ", 10, 5),
             "category_id=15&q=%20x%20&limit=10&lastID=5"},
            {searchBooksPath, searchBooksForm(QStringLiteral("a b"), 100), "search=a%20b&limit=20&lastID=100"},
        };
        Crud crud(endpoint());
        for (const auto &row : rows) {
            m_server.setReply("POST", row.path, ScriptedReply::json(R"({"status":"success","data":[]})"));
            // Clearing the requests for each row makes lastRequest and the count of one refer to
            // this row only.
            m_server.clearRequests();
            // The URL is built by crud.apiUrl from the endpoint and the row's path, so the path
            // check below also covers that join.
            QVERIFY(!post(crud, crud.apiUrl(row.path), row.form).isFailure());
            QCOMPARE(m_server.requestCount(), 1);
            QCOMPARE(m_server.lastRequest().path, row.path);
            QCOMPARE(m_server.lastRequest().body, row.body);
            QCOMPARE(m_server.lastRequest().formFields, Fields(row.form));
        }
    }

    void httpsWorksAndCertificateErrorsAreFailures()
    {
        const SelfSignedTls tls = SelfSignedTls::load();
        QVERIFY(tls.isValid());
        QSslServer server;
        server.setSslConfiguration(tls.serverConfiguration);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // Counts TLS handshakes begun by the server. This separates "reached the server and
        // rejected its certificate" from "never connected".
        QSignalSpy handshakes(&server, &QSslServer::startedEncryptionHandshake);
        // A minimal HTTPS peer: answers each complete request with a JSON object.
        connect(&server, &QSslServer::pendingConnectionAvailable, this, [&server] {
            // Drains every pending connection, since more than one can be queued when the signal
            // fires.
            while (auto *socket = qobject_cast<QSslSocket *>(server.nextPendingConnection())) {
                connect(socket, &QSslSocket::readyRead, socket, [socket] {
                    // A request can arrive over several reads. The bytes are collected on the
                    // socket itself until a whole request is present.
                    socket->setProperty("buffer", socket->property("buffer").toByteArray() + socket->readAll());
                    const QByteArray buffer = socket->property("buffer").toByteArray();
                    const int end = buffer.indexOf("\r\n\r\n");
                    const int length = buffer.mid(buffer.toLower().indexOf("content-length:") + 15).split('\r').value(0).trimmed().toInt();
                    // Waits until the end of the headers and then Content-Length further body
                    // bytes are buffered. Only then is the reply written.
                    if (end < 0 || buffer.size() < end + 4 + length)
                        return;
                    // Content-Length 15 is exactly the length of {"status":"ok"}.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n"
                                  "Connection: close\r\n\r\n{\"status\":\"ok\"}");
                    socket->disconnectFromHost();
                });
                connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        const QString url = QStringLiteral("https://127.0.0.1:%1/api/categories").arg(server.serverPort());

        Crud crud(endpoint());
        // The certificate is self-signed and not trusted: the request fails, it is not ignored.
        QCOMPARE(describe(post(crud, url)), QStringLiteral("StatusRequest.serverException"));
        QCOMPARE(handshakes.size(), 1);  // the client did reach the TLS server

        // Once the certificate is trusted, the same https request goes through.
        QString answer;
        {
            // Trust lasts only for this scope, so the certificate is trusted again only inside the
            // block.
            const TrustedCertificate trusted(tls.certificate);
            answer = describe(post(crud, url, {{"limit", "12"}}));
        }
        QCOMPARE(answer, QStringLiteral(R"({"status":"ok"})"));
    }

    // A reply accepted and never answered, one that trickles for longer than the time-out, and a
    // connectivity check that never answers: each ends at the time-out as serverfailure, and the
    // next request goes through.
    void stalledRequestsEndAtTheTimeOut()
    {
        ScriptedReply stalled = ScriptedReply::json(R"({"status":"late"})");
        stalled.held = true;
        // The body is 8 + 100 + 2 = 110 bytes, sent one byte every 50 ms, which takes about 5.5 s.
        // That is far past the 300 ms time-out.
        ScriptedReply trickle = ScriptedReply::json("{\"pad\":\"" + QByteArray(100, 'x') + "\"}");
        trickle.chunkSize = 1;
        trickle.chunkIntervalMs = 50;
        m_server.setReply("POST", "/api/stalled", stalled);
        m_server.setReply("POST", "/api/trickle", trickle);
        m_server.setReply("POST", "/api/ok", ScriptedReply::json(R"({"status":"ok"})"));

        Crud crud(endpoint());
        crud.setTimeout(300ms);
        QCOMPARE(describe(post(crud, m_server.url("/api/stalled").toString())), "StatusRequest.serverfailure");
        QCOMPARE(m_server.heldCount(), 1);  // the server never answered
        QCOMPARE(describe(post(crud, m_server.url("/api/trickle").toString())), "StatusRequest.serverfailure");
        // A plain request right after two timed-out ones must still succeed, showing the time-outs
        // left nothing blocking.
        QCOMPARE(describe(post(crud, m_server.url("/api/ok").toString())), R"({"status":"ok"})");
        m_server.releaseAllHeld();  // an answer after the time-out reaches nobody

        Crud silentLookup(endpoint());
        silentLookup.setTimeout(300ms);
        // A look-up that sleeps for an hour can end only through the request's time-out. The
        // request count then shows that nothing was posted.
        silentLookup.setHostResolver([](QString host) -> QCoro::Task<QHostInfo> {
            co_await QCoro::sleepFor(1h);
            QHostInfo info;
            info.setHostName(host);
            co_return info;
        });
        m_server.clearRequests();
        QCOMPARE(describe(post(silentLookup, m_server.url("/api/ok").toString())), "StatusRequest.serverfailure");
        QCOMPARE(m_server.requestCount(), 0);
    }

    // A reply over the size cap is refused while it is read: announced, close-delimited or an
    // endless chunked body. The time-out is long, so only the cap can end the endless one.
    void oversizedRepliesAreCutOffWhileRead()
    {
        constexpr qint64 cap = 64 * 1024;
        // Builds a JSON object of exactly size bytes. The 27-byte head and the 2-byte tail are
        // subtracted from the padding.
        const auto objectOfSize = [](qint64 size) {
            const QByteArray head = "{\"status\":\"success\",\"pad\":\"";
            return head + QByteArray(size - head.size() - 2, 'x') + "\"}";
        };
        // One byte over the cap. Its Content-Length alone already exceeds the cap.
        ScriptedReply announced = ScriptedReply::json(objectOfSize(cap + 1));
        ScriptedReply untilClose = ScriptedReply::json(objectOfSize(4 * cap));
        untilClose.framing = ScriptedReply::Framing::CloseDelimited;
        // Paced (16 KiB a millisecond): the scripted server shares this thread, and sending
        // without pause it would never let the request run. An unpaced flood from a thread of
        // its own is floodedReplyIsHeldBackAtTheConnection.
        ScriptedReply endless = ScriptedReply::endless("application/json");
        endless.chunkIntervalMs = 1;
        // Sent chunked so its length is known only by reading it. A body of exactly cap bytes must
        // still be accepted.
        ScriptedReply atTheCap = ScriptedReply::json(objectOfSize(cap));
        atTheCap.framing = ScriptedReply::Framing::Chunked;

        Crud crud(endpoint());
        crud.setMaxReplyBytes(cap);
        // Ten minutes cannot elapse during the test, so any refusal here comes from the size cap.
        crud.setTimeout(10min);
        const struct {
            const char *name;
            ScriptedReply reply;
            bool refused;
        } rows[] = {
            {"announced length over the cap", announced, true},
            {"close-delimited body over the cap", untilClose, true},
            {"endless chunked body", endless, true},
            {"a body of exactly the cap", atTheCap, false},
        };
        for (const auto &row : rows) {
            m_server.setReply("POST", "/api/big", row.reply);
            if (row.refused)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("larger than 65536 bytes"));
            const CrudResult result = post(crud, m_server.url("/api/big").toString());
            if (row.refused) {
                QVERIFY2(result.isFailure() && result.failure() == StatusRequest::serverfailure, row.name);
            } else {
                QVERIFY2(!result.isFailure(), row.name);
                // The padding is the object size minus the 29 bytes of head and tail. With a cap
                // of 65536 that is 65507 characters of 'x'.
                QCOMPARE(result.object().value("pad").toString().size(), cap - 29);
            }
        }
    }

    // An endless reply sent as fast as the connection takes it, while the user interface is busy
    // for a moment: the client reads no further than its cap and closes the connection, so the
    // server gets to send only about the cap and what the connection's buffers hold, never what
    // it could send while nobody was reading.
    void floodedReplyIsHeldBackAtTheConnection()
    {
        // 4 MiB, written as 4194304 in the warning expected below.
        constexpr qint64 cap = 4 * 1024 * 1024;
        FloodServer flood;
        Crud crud(endpoint());
        crud.setMaxReplyBytes(cap);
        crud.setTimeout(10min);
        // Fires every millisecond until the flood server starts answering, then blocks this thread
        // once for 300 ms. Neither Crud nor anything else here can read during that pause.
        QTimer busy;
        connect(&busy, &QTimer::timeout, this, [&] {
            if (!flood.answering())
                return;
            busy.stop();
            QThread::msleep(300);  // a long layout, say
        });
        busy.start(1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("larger than 4194304 bytes"));
        const CrudResult result = post(crud, QStringLiteral("http://127.0.0.1:%1/api/flood").arg(flood.port()));
        QCOMPARE(describe(result), "StatusRequest.serverfailure");
        // QTRY_VERIFY keeps the event loop running and polls until the server thread sees the
        // disconnect, or the test times out.
        QTRY_VERIFY(flood.connectionClosed());
        // Loopback buffers hold a few MiB; reading on while the interface was busy would take
        // hundreds.
        QVERIFY2(flood.bytesTaken() < cap + 16 * 1024 * 1024, QByteArray::number(flood.bytesTaken()));
    }

    // A cancelled request ends at once, also while its reply stalls; one cancelled before it is
    // sent never reaches the server.
    void cancelledRequestsEndAtOnce()
    {
        ScriptedReply stalled = ScriptedReply::json("{}");
        stalled.held = true;
        m_server.setReply("POST", "/api/stalled", stalled);
        Crud crud(endpoint());
        crud.setTimeout(10min);
        // One token is shared by both calls. After the first cancel it stays cancelled, so the
        // second call starts already cancelled.
        auto canceller = std::make_shared<CancelToken>();
        // Cancelled once the server holds the request.
        connect(&m_server, &TestHttpServer::requestReceived, canceller.get(), &CancelToken::cancel);
        const CrudResult result =
            QCoro::waitFor(crud.postData(m_server.url("/api/stalled").toString(), {}, canceller));
        // The ten-minute time-out would have given serverfailure. serverException shows the cancel
        // ended the call.
        QCOMPARE(describe(result), "StatusRequest.serverException");
        QCOMPARE(m_server.requestCount(), 1);

        const CrudResult early =
            QCoro::waitFor(crud.postData(m_server.url("/api/stalled").toString(), {}, canceller));
        QCOMPARE(describe(early), "StatusRequest.serverException");
        // The count is still one, so the pre-cancelled call never sent anything.
        QCOMPARE(m_server.requestCount(), 1);
    }

private:
    // Shared by all test functions. init() resets its replies and recorded requests before each
    // one.
    TestHttpServer m_server;
};

// Starts the tests under a QCoreApplication with no GUI. The event loop is still there for the
// sockets and coroutines.
QTEST_GUILESS_MAIN(CrudTest)
#include "tst_crud.moc"
