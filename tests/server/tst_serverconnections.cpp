// What one client connection may cost the catalogue server: faults injected as they were found
// (an oversized POST streamed, endless and slow headers, idle connections, a flood of
// connections, clients that ask to close). The server runs in its own worker threads; the
// clients here are plain blocking sockets on loopback, so they send exactly the bytes written.
#include "catalogueserver.h"
#include "cataloguestore.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <arpa/inet.h>
#include <cerrno>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// One client connection on loopback.
class Client {
public:
    // From `source`, another loopback address when a test needs a second client address.
    explicit Client(quint16 port, const char *source = nullptr)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (source) {
            sockaddr_in from {};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, source, &from.sin_addr);
            ::bind(m_fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
        }
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Client()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    bool isConnected() const { return m_fd >= 0; }

    bool send(const QByteArray &data)
    {
        qsizetype sent = 0;
        while (sent < data.size()) {
            pollfd p {m_fd, POLLOUT, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return false;
            const ssize_t n = ::send(m_fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // Sends `head`, then `filler` over and over (at most `maxBytes` in all) until the server
    // answers or drops the connection. Returns the bytes sent; the answer so far is in answer().
    qint64 stream(const QByteArray &head, const QByteArray &filler, qint64 maxBytes)
    {
        if (!send(head))
            return head.size();
        qint64 sent = head.size();
        QByteArray chunk;
        while (chunk.size() < 64 * 1024)
            chunk += filler;
        while (sent < maxBytes) {
            pollfd p {m_fd, POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 5000) <= 0)
                break;
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
                receive(0);
                if (!m_answer.isEmpty() || m_closed)
                    break;
            }
            if (p.revents & POLLOUT) {
                const ssize_t n = ::send(m_fd, chunk.constData(), size_t(qMin<qint64>(chunk.size(), maxBytes - sent)),
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno != EAGAIN)
                    break;
                sent += qMax<ssize_t>(n, 0);
            }
        }
        return sent;
    }

    // Reads for up to `timeoutMs`, until the server closes the connection (or, with `reply`,
    // until one whole reply has arrived). Returns everything read so far.
    QByteArray receive(int timeoutMs, bool untilReply = false)
    {
        QDeadlineTimer deadline(timeoutMs);
        do {
            if (untilReply && hasWholeReply())
                break;
            pollfd p {m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime()))) <= 0)
                break;
            char buffer[64 * 1024];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN)) {
                m_closed = true;
                break;
            }
            if (n > 0)
                m_answer.append(buffer, n);
        } while (!deadline.hasExpired());
        return m_answer;
    }

    // Takes the first whole reply off what was read.
    QByteArray takeReply()
    {
        const qsizetype length = replyLength();
        const QByteArray reply = m_answer.left(length);
        m_answer.remove(0, length);
        return reply;
    }

    const QByteArray &answer() const { return m_answer; }
    bool closed() const { return m_closed; }

private:
    qsizetype replyLength() const
    {
        const qsizetype headEnd = m_answer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return -1;
        const QByteArray head = m_answer.left(headEnd).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qint64 body = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        return headEnd + 4 + body;
    }
    bool hasWholeReply() const
    {
        const qsizetype length = replyLength();
        return length >= 0 && m_answer.size() >= length;
    }

    int m_fd = -1;
    QByteArray m_answer;
    bool m_closed = false;
};

QByteArray apiRequest(const QByteArray &version = "HTTP/1.1", const QByteArray &extraHeaders = {})
{
    const QByteArray body = "limit=1&lastID=0";
    return "POST /api/categories " + version + "\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        + extraHeaders + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

int statusOf(const QByteArray &reply)
{
    return reply.startsWith("HTTP/1.") ? reply.mid(9, 3).toInt() : 0;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

class ServerConnectionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oversizedRequestsAreRefusedWhileArriving_data();
    void oversizedRequestsAreRefusedWhileArriving();
    void slowAndUnfinishedRequestsAreTimedOut_data();
    void slowAndUnfinishedRequestsAreTimedOut();
    void idleConnectionsAreClosed();
    void closeIsHonouredAfterTheReply_data();
    void closeIsHonouredAfterTheReply();
    void connectionCapHoldsUnderAFlood();
    void slowClientsOfOneAddressLeaveRoomForOthers();
    void oneAddressMayHoldItsWholeCapOverAllWorkers();
    void connectionsAreSpreadOverTheWorkers();
    void behindNginx();

private:
    // A server with short time-outs (the faults) and one with long ones (the cap, keep-alive).
    std::unique_ptr<CatalogueServer> start(const ConnectionLimits &limits, quint16 *port);
    void assertStillServing(quint16 port);

    QTemporaryDir m_dir;
    std::unique_ptr<CatalogueStore> m_store;
    QString m_files;
    QByteArray m_fileBytes;
    ConnectionLimits m_shortLimits;
    std::unique_ptr<CatalogueServer> m_short;
    quint16 m_shortPort = 0;
    ConnectionLimits m_longLimits;
    std::unique_ptr<CatalogueServer> m_long;
    quint16 m_longPort = 0;
};

void ServerConnectionsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QLoggingCategory::setFilterRules(QStringLiteral("qalmor.server.debug=false"));   // one line per refusal
    QString error;
    const DatabaseUrl url = DatabaseUrl::parse(QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("c.db")), &error);
    QVERIFY2(url.isValid(), qPrintable(error));
    m_store = std::make_unique<CatalogueStore>(url);
    QVERIFY2(m_store->createSchema(), qPrintable(m_store->lastError()));
    const auto category = m_store->addCategory(QStringLiteral("تصنيف"), QStringLiteral("2020-01-01T00:00:00Z"),
                                               QStringLiteral("2020-01-01T00:00:00Z"));
    QVERIFY(category);
    const auto subcategory = m_store->addSubcategory(*category, QStringLiteral("فرع"), QStringLiteral("2020-01-01T00:00:00Z"));
    QVERIFY(subcategory);
    QVERIFY(m_store->addBook({*subcategory, QStringLiteral("كتاب"), QString(), QStringLiteral("0"),
                              QStringLiteral("2020-01-01T00:00:00Z"), QStringLiteral("big.pdf")}));

    // A file large enough to stream over many writes.
    m_files = m_dir.filePath(QStringLiteral("files"));
    QVERIFY(QDir().mkpath(m_files));
    m_fileBytes = "%PDF-1.4\n";
    while (m_fileBytes.size() < 3 * 1024 * 1024)
        m_fileBytes += QByteArray::number(m_fileBytes.size()) + " 0 obj endobj\n";
    QFile file(m_files + QStringLiteral("/big.pdf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(m_fileBytes);
    file.close();

    m_shortLimits.maxHeaderBytes = 4096;
    m_shortLimits.idleTimeoutMs = 400;
    m_shortLimits.requestTimeoutMs = 600;
    m_shortLimits.lingerMs = 300;
    m_shortLimits.maxConnections = 200;
    m_short = start(m_shortLimits, &m_shortPort);
    QVERIFY(m_short);

    m_longLimits.idleTimeoutMs = 30000;
    m_longLimits.requestTimeoutMs = 30000;
    m_longLimits.maxConnections = 6;
    m_long = start(m_longLimits, &m_longPort);
    QVERIFY(m_long);
}

std::unique_ptr<CatalogueServer> ServerConnectionsTest::start(const ConnectionLimits &limits, quint16 *port)
{
    auto server = std::make_unique<CatalogueServer>(*m_store, m_files, QUrl(QStringLiteral("http://127.0.0.1")), 2, limits);
    *port = server->listen(QHostAddress::LocalHost, 0);
    return *port ? std::move(server) : nullptr;
}

void ServerConnectionsTest::assertStillServing(quint16 port)
{
    Client client(port);
    QVERIFY(client.isConnected());
    QVERIFY(client.send(apiRequest()));
    const QByteArray reply = client.receive(10000, true);
    QCOMPARE(statusOf(reply), 200);
    QVERIFY(reply.contains("\"status\":\"success\""));
}

void ServerConnectionsTest::oversizedRequestsAreRefusedWhileArriving_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("filler");
    QTest::addColumn<qint64>("maxBytes");   // what the client sends at most
    QTest::addColumn<int>("status");

    const QByteArray post = "POST /api/categories HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n";
    const qint64 plenty = 64LL * 1024 * 1024;   // the server must answer long before this
    QTest::newRow("1 GB body declared and streamed") << post + "Content-Length: 1073741824\r\n\r\n" << QByteArray("q=x&") << plenty << 413;
    QTest::newRow("body just over the cap, sent whole") << post + "Content-Length: 65537\r\n\r\n" << QByteArray("x")
                                                        << qint64(post.size() + 30 + 65537) << 413;
    QTest::newRow("endless chunked body") << post + "Transfer-Encoding: chunked\r\n\r\n" << QByteArray("4000\r\n") << plenty << 411;
    QTest::newRow("endless header field") << post + "X-Filler: " << QByteArray("a") << plenty << 431;
    QTest::newRow("endless header lines") << post << QByteArray("X-A: b\r\n") << plenty << 431;
    QTest::newRow("endless blank lines") << QByteArray() << QByteArray("\r\n") << plenty << 431;
    QTest::newRow("endless request line") << QByteArray("GET /files/") << QByteArray("a") << plenty << 431;
    QTest::newRow("two different lengths") << post + "Content-Length: 5\r\nContent-Length: 9\r\n\r\n" << QByteArray("x") << qint64(64 * 1024) << 400;
}

void ServerConnectionsTest::oversizedRequestsAreRefusedWhileArriving()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, filler);
    QFETCH(qint64, maxBytes);
    QFETCH(int, status);

    const qint64 before = residentKiB();
    {
        Client client(m_shortPort);
        QVERIFY(client.isConnected());
        const qint64 sent = client.stream(head, filler, maxBytes);
        client.receive(5000);
        // Answered with a JSON refusal, and the connection is closed: nothing more is read.
        QVERIFY2(statusOf(client.answer()) == status, client.answer().left(200).constData());
        QVERIFY(client.answer().contains("Connection: close"));
        QVERIFY(client.answer().contains("{\"status\":\"failure\",\"message\":\""));
        QVERIFY2(client.closed(), "the server kept the connection open");
        QVERIFY2(sent < 16 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes accepted before the refusal").arg(sent)));
    }
    // The server holds no part of the request: memory stays near where it was.
    const qint64 grown = residentKiB() - before;
    QVERIFY2(grown < 24 * 1024, qPrintable(QStringLiteral("resident memory grew by %1 KiB").arg(grown)));
    QVERIFY(waitFor([this] { return m_short->openConnections() == 0; }, 5000));
    assertStillServing(m_shortPort);
}

void ServerConnectionsTest::slowAndUnfinishedRequestsAreTimedOut_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("trickle");   // sent one byte at a time, every 50 ms
    QTest::addColumn<int>("clients");

    QTest::newRow("unfinished headers, 30 clients") << QByteArray("GET /files/big.pdf HTTP/1.1\r\nHost: a\r\nX-") << QByteArray() << 30;
    QTest::newRow("header sent byte by byte") << QByteArray("GET /files/big.pdf HTTP/1.1\r\n") << QByteArray("X-Slow: abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz\r\n") << 1;
    QTest::newRow("body sent byte by byte") << QByteArray("POST /api/categories HTTP/1.1\r\nHost: a\r\nContent-Length: 1000\r\n\r\n")
                                            << QByteArray(1000, 'x') << 1;
}

void ServerConnectionsTest::slowAndUnfinishedRequestsAreTimedOut()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, trickle);
    QFETCH(int, clients);

    std::vector<std::unique_ptr<Client>> open;
    for (int i = 0; i < clients; ++i) {
        open.push_back(std::make_unique<Client>(m_shortPort));
        QVERIFY(open.back()->isConnected());
        QVERIFY(open.back()->send(head));
    }
    // Trickling keeps the connection busy, but the request still has to arrive within its time-out.
    QDeadlineTimer deadline(8000);
    for (int i = 0; i < trickle.size() && !open.front()->closed() && !deadline.hasExpired(); ++i) {
        open.front()->send(trickle.mid(i, 1));
        open.front()->receive(50);
    }
    for (auto &client : open) {
        client->receive(int(qMax<qint64>(0, deadline.remainingTime())));
        QVERIFY2(client->closed(), "an unfinished request kept its connection open");
        QCOMPARE(statusOf(client->answer()), 408);
    }
    QVERIFY(waitFor([this] { return m_short->openConnections() == 0; }, 5000));
    assertStillServing(m_shortPort);
}

void ServerConnectionsTest::idleConnectionsAreClosed()
{
    // Connected and silent.
    Client silent(m_shortPort);
    QVERIFY(silent.isConnected());
    // Kept alive after a reply, then silent.
    Client afterReply(m_shortPort);
    QVERIFY(afterReply.send(apiRequest()));
    QCOMPARE(statusOf(afterReply.receive(5000, true)), 200);
    afterReply.takeReply();

    silent.receive(8000);
    afterReply.receive(8000);
    QVERIFY2(silent.closed(), "a silent connection stayed open");
    QVERIFY(silent.answer().isEmpty());
    QVERIFY2(afterReply.closed(), "an idle kept-alive connection stayed open");
    QVERIFY(afterReply.answer().isEmpty());
    QVERIFY(waitFor([this] { return m_short->openConnections() == 0; }, 5000));
}

void ServerConnectionsTest::closeIsHonouredAfterTheReply_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Connection: close") << apiRequest("HTTP/1.1", "Connection: close\r\n") << false << true;
    QTest::newRow("Connection: Keep-Alive, Close") << apiRequest("HTTP/1.1", "Connection: Keep-Alive, Close\r\n") << false << true;
    QTest::newRow("HTTP/1.0") << apiRequest("HTTP/1.0") << false << true;
    QTest::newRow("HTTP/1.1 keeps the connection") << apiRequest() << false << false;
    QTest::newRow("file, Connection: close")
        << QByteArray("GET /files/big.pdf HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n") << true << true;
    QTest::newRow("file, HTTP/1.0") << QByteArray("GET /files/big.pdf HTTP/1.0\r\n\r\n") << true << true;
    QTest::newRow("file, HTTP/1.1 keeps the connection") << QByteArray("GET /files/big.pdf HTTP/1.1\r\nHost: a\r\n\r\n") << true << false;
}

void ServerConnectionsTest::closeIsHonouredAfterTheReply()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, file);
    QFETCH(bool, closes);

    Client client(m_longPort);   // long idle time-out: only the request can close it
    QVERIFY(client.send(request));
    client.receive(closes ? 10000 : 3000, !closes);
    const QByteArray reply = client.takeReply();
    QCOMPARE(statusOf(reply), 200);
    if (file)
        QCOMPARE(reply.mid(reply.indexOf("\r\n\r\n") + 4), m_fileBytes);   // the whole file before the close
    QVERIFY(client.answer().isEmpty());
    if (closes) {
        QVERIFY2(client.closed(), "the server kept the connection open");
    } else {
        QVERIFY(!client.closed());
        QVERIFY(client.send(apiRequest()));   // a second request on the same connection
        QCOMPARE(statusOf(client.receive(5000, true)), 200);
    }
}

void ServerConnectionsTest::connectionCapHoldsUnderAFlood()
{
    const int cap = m_longLimits.maxConnections;   // split evenly between the two workers
    // Connections busy with an unfinished request cannot be closed to make room: beyond the cap,
    // newcomers are refused.
    {
        std::vector<std::unique_ptr<Client>> busy;
        for (int i = 0; i < 4 * cap; ++i) {
            busy.push_back(std::make_unique<Client>(m_longPort));
            busy.back()->send("POST /api/categories HTTP/1.1\r\nHost: a\r\n");
        }
        int refused = 0;
        for (auto &client : busy) {
            client->receive(300);
            // A refused client that had already sent bytes may see a reset instead of the 503.
            refused += client->closed() ? 1 : 0;
        }
        QVERIFY2(refused >= 3 * cap, qPrintable(QStringLiteral("%1 of %2 refused").arg(refused).arg(4 * cap)));
        QVERIFY(m_long->openConnections() <= cap);
        for (int i = 0; i < 4; ++i) {   // a newcomer that has not sent anything reads the 503
            Client newcomer(m_longPort);
            newcomer.receive(5000);
            QVERIFY(newcomer.closed());
            QCOMPARE(statusOf(newcomer.answer()), 503);
            QVERIFY(newcomer.answer().contains("too many connections"));
        }
    }
    QVERIFY(waitFor([&] { return m_long->openConnections() == 0; }, 5000));

    // A flood of idle connections (how descriptors ran out): never more than the cap are open,
    // the idle ones make room, and normal requests are still answered.
    std::vector<std::unique_ptr<Client>> flood;
    for (int i = 0; i < 10 * cap; ++i)
        flood.push_back(std::make_unique<Client>(m_longPort));
    QVERIFY(waitFor([&] { return m_long->openConnections() == cap; }, 5000));
    for (int i = 0; i < 3; ++i)
        assertStillServing(m_longPort);
    QVERIFY(m_long->openConnections() <= cap);
    int closedByServer = 0;
    for (auto &client : flood) {
        client->receive(20);
        closedByServer += client->closed() ? 1 : 0;
    }
    QVERIFY(closedByServer >= 9 * cap);
    flood.clear();
    QVERIFY(waitFor([&] { return m_long->openConnections() == 0; }, 5000));
}

// Slow-loris from one address: many connections that each send part of a request head and then
// wait. They never take more than their share, and other clients are still answered, also when
// a second address holds the slots kept for others.
void ServerConnectionsTest::slowClientsOfOneAddressLeaveRoomForOthers()
{
    ConnectionLimits limits = m_longLimits;   // long time-outs: nothing here ends by a time-out
    limits.maxConnections = 16;               // 8 in each of the two workers
    quint16 port = 0;
    const auto server = start(limits, &port);
    QVERIFY(server);
    std::vector<std::unique_ptr<Client>> slow;
    for (int i = 0; i < 120; ++i) {
        slow.push_back(std::make_unique<Client>(port, "127.0.0.2"));
        QVERIFY(slow.back()->isConnected());
        slow.back()->send("POST /api/categories HTTP/1.1\r\nHost: a\r\n");
    }
    QVERIFY(waitFor([&] { return server->openConnections() >= 8; }, 5000));
    QTest::qWait(200);
    // At most three quarters of each worker's slots.
    QVERIFY2(server->openConnections() <= 12, qPrintable(QString::number(server->openConnections())));
    for (int i = 0; i < 5; ++i)
        assertStillServing(port);

    // A second address takes what is left with requests of its own that do not end.
    std::vector<std::unique_ptr<Client>> second;
    for (int i = 0; i < 8; ++i) {
        second.push_back(std::make_unique<Client>(port, "127.0.0.3"));
        second.back()->send("POST /api/categories HTTP/1.1\r\nHost: b\r\n");
    }
    QTest::qWait(200);
    // The slowest requests of the address holding the most give way to a newcomer.
    for (int i = 0; i < 5; ++i)
        assertStillServing(port);
    QVERIFY(server->openConnections() <= limits.maxConnections);
    int slowClosed = 0;
    for (auto &client : slow) {
        client->receive(5);
        slowClosed += client->closed() ? 1 : 0;
    }
    QVERIFY(slowClosed >= 120 - 12);
}

// The per-address cap counts one client's connections over both workers, whichever worker the
// kernel hands each to: a client holding exactly its cap of busy connections keeps them all, one
// more is refused, and other addresses are still served.
void ServerConnectionsTest::oneAddressMayHoldItsWholeCapOverAllWorkers()
{
    ConnectionLimits limits = m_longLimits;
    limits.maxConnections = 64;             // 32 a worker: the three-quarter share does not bite
    limits.maxConnectionsPerAddress = 16;
    quint16 port = 0;
    const auto server = start(limits, &port);
    QVERIFY(server);
    std::vector<std::unique_ptr<Client>> busy;
    for (int i = 0; i < limits.maxConnectionsPerAddress; ++i) {
        busy.push_back(std::make_unique<Client>(port, "127.0.0.4"));
        QVERIFY(busy.back()->send("POST /api/categories HTTP/1.1\r\nHost: a\r\n"));
    }
    QVERIFY(waitFor([&] { return server->openConnections() == limits.maxConnectionsPerAddress; }, 5000));
    for (auto &client : busy) {
        client->receive(50);
        QVERIFY2(!client->closed(), "a connection within the address's cap was closed");
    }
    for (int i = 0; i < 4; ++i) {
        Client beyond(port, "127.0.0.4");
        beyond.receive(5000);
        QVERIFY(beyond.closed());
        QCOMPARE(statusOf(beyond.answer()), 503);
    }
    QCOMPARE(server->openConnections(), limits.maxConnectionsPerAddress);
    assertStillServing(port);
}

// The kernel hands each connection to one worker by a hash of its addresses; a worker that got
// more than its share passes new ones on, so the whole cap serves clients however they hash.
void ServerConnectionsTest::connectionsAreSpreadOverTheWorkers()
{
    ConnectionLimits limits = m_longLimits;
    limits.maxConnections = 16;   // 8 a worker
    limits.maxConnectionsPerAddress = 64;
    quint16 port = 0;
    const auto server = start(limits, &port);
    QVERIFY(server);
    std::vector<std::unique_ptr<Client>> busy;
    std::vector<QByteArray> sources;
    for (int i = 0; i < limits.maxConnections; ++i) {
        // Each from an address of its own, with a request under way: none may be evicted or shed.
        sources.push_back("127.0.1." + QByteArray::number(10 + i));
        busy.push_back(std::make_unique<Client>(port, sources.back().constData()));
        QVERIFY(busy.back()->send("POST /api/categories HTTP/1.1\r\nHost: a\r\n"));
    }
    QVERIFY2(waitFor([&] { return server->openConnections() == limits.maxConnections; }, 5000),
             qPrintable(QStringLiteral("%1 of %2 connections kept").arg(server->openConnections()).arg(limits.maxConnections)));
    for (auto &client : busy) {
        client->receive(50);
        QVERIFY2(!client->closed(), "a connection within the server's cap was closed");
    }
    // Beyond the whole cap a newcomer is turned away, whichever worker it reached.
    Client beyond(port, "127.0.1.200");
    beyond.receive(5000);
    QVERIFY(beyond.closed());
    QCOMPARE(statusOf(beyond.answer()), 503);
}

// The reverse-proxy configuration shipped in docs/server.md, run by Debian's nginx on loopback
// in front of a server, with the time-outs shortened: the same limits hold through it.
void ServerConnectionsTest::behindNginx()
{
    const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    if (nginx.isEmpty())
        QSKIP("nginx is not installed (scripts/setup-deps.sh installs it)");

    QFile docs(QStringLiteral(QALMOR_SOURCE_DIR "/docs/server.md"));
    QVERIFY(docs.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(docs.readAll());
    const qsizetype marker = text.indexOf(QStringLiteral("<!-- nginx-config"));
    QVERIFY(marker >= 0);
    const qsizetype blockStart = text.indexOf(QStringLiteral("```nginx\n"), marker);
    QVERIFY(blockStart >= 0);
    const qsizetype blockEnd = text.indexOf(QStringLiteral("```"), blockStart + 9);
    QString site = text.mid(blockStart + 9, blockEnd - blockStart - 9);

    quint16 serverPort = 0;
    const auto server = start(ConnectionLimits {}, &serverPort);
    QVERIFY(server);
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 proxyPort = probe.serverPort();
    probe.close();
    auto replaceOnce = [&site](const QString &from, const QString &to) {
        QVERIFY2(site.contains(from), qPrintable(from));
        site.replace(from, to);
    };
    replaceOnce(QStringLiteral("server 127.0.0.1:8000;"), QStringLiteral("server 127.0.0.1:%1;").arg(serverPort));
    replaceOnce(QStringLiteral("listen 80;"), QStringLiteral("listen 127.0.0.1:%1;").arg(proxyPort));
    for (const char *timeout : {"client_header_timeout", "client_body_timeout", "keepalive_timeout"})
        site.replace(QRegularExpression(QStringLiteral("%1 \\d+s;").arg(QLatin1String(timeout))), QStringLiteral("%1 1s;").arg(QLatin1String(timeout)));

    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const QString dir = prefix.path();
    QFile siteFile(dir + QStringLiteral("/site.conf"));
    QVERIFY(siteFile.open(QIODevice::WriteOnly));
    siteFile.write(site.toUtf8());
    siteFile.close();
    QFile main(dir + QStringLiteral("/nginx.conf"));
    QVERIFY(main.open(QIODevice::WriteOnly));
    main.write(QStringLiteral("daemon off;\nworker_processes 1;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                              "events { worker_connections 256; }\n"
                              "http {\n  access_log off;\n  client_body_temp_path %1/body;\n  proxy_temp_path %1/proxy;\n"
                              "  fastcgi_temp_path %1/fastcgi;\n  uwsgi_temp_path %1/uwsgi;\n  scgi_temp_path %1/scgi;\n"
                              "  include %1/site.conf;\n}\n").arg(dir).toUtf8());
    main.close();

    QProcess proxy;
    proxy.setProcessChannelMode(QProcess::MergedChannels);
    proxy.start(nginx, {QStringLiteral("-p"), dir, QStringLiteral("-c"), dir + QStringLiteral("/nginx.conf"), QStringLiteral("-e"),
                        dir + QStringLiteral("/error.log")});
    QVERIFY(proxy.waitForStarted());
    auto errorLog = [&dir] {
        QFile log(dir + QStringLiteral("/error.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    };
    const bool up = waitFor([&] { return Client(proxyPort).isConnected() || proxy.state() == QProcess::NotRunning; }, 10000);
    QVERIFY2(up && proxy.state() == QProcess::Running, (proxy.readAll() + errorLog()).constData());

    // Requests pass through unchanged: the same reply as from the server itself.
    {
        Client direct(serverPort);
        QVERIFY(direct.send(apiRequest()));
        direct.receive(5000, true);
        const QByteArray directReply = direct.takeReply();
        Client viaProxy(proxyPort);
        QVERIFY(viaProxy.send(apiRequest()));
        viaProxy.receive(5000, true);
        const QByteArray proxied = viaProxy.takeReply();
        QCOMPARE(statusOf(proxied), 200);
        QCOMPARE(proxied.mid(proxied.indexOf("\r\n\r\n")), directReply.mid(directReply.indexOf("\r\n\r\n")));

        QVERIFY(viaProxy.send("GET /files/big.pdf HTTP/1.1\r\nHost: a\r\nRange: bytes=100-199\r\n\r\n"));
        viaProxy.receive(5000, true);
        const QByteArray range = viaProxy.takeReply();
        QCOMPARE(statusOf(range), 206);
        QCOMPARE(range.mid(range.indexOf("\r\n\r\n") + 4), m_fileBytes.mid(100, 100));
        // Idle after its replies: closed after the (shortened) keep-alive time-out.
        viaProxy.receive(8000);
        QVERIFY2(viaProxy.closed(), "nginx kept an idle connection open");
    }
    // An oversized body is refused from its declared length; an endless header is cut off.
    {
        Client client(proxyPort);
        const qint64 sent = client.stream("POST /api/categories HTTP/1.1\r\nHost: a\r\nContent-Length: 1073741824\r\n\r\n",
                                          "q=x&", 64LL * 1024 * 1024);
        client.receive(5000);
        QCOMPARE(statusOf(client.answer()), 413);
        QVERIFY(sent < 16 * 1024 * 1024);
    }
    {
        Client client(proxyPort);
        client.stream("GET /files/big.pdf HTTP/1.1\r\nHost: a\r\nX-Filler: ", "a", 64LL * 1024 * 1024);
        client.receive(5000);
        QVERIFY2(statusOf(client.answer()) == 400 || statusOf(client.answer()) == 431, client.answer().left(100).constData());
        QVERIFY(client.closed());
    }
    // A header that never ends is timed out; Connection: close is honoured.
    {
        Client slow(proxyPort);
        QVERIFY(slow.send("GET /files/big.pdf HTTP/1.1\r\nHost: a\r\n"));
        slow.receive(8000);
        QVERIFY2(slow.closed(), "nginx kept an unfinished request open");
        Client closing(proxyPort);
        QVERIFY(closing.send(apiRequest("HTTP/1.1", "Connection: close\r\n")));
        closing.receive(8000);
        QCOMPARE(statusOf(closing.answer()), 200);
        QVERIFY(closing.closed());
    }

    proxy.terminate();
    QVERIFY(proxy.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(ServerConnectionsTest)
#include "tst_serverconnections.moc"
