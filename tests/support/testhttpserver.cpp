/*
 * Serves scripted HTTP/1.1 replies to test clients over loopback TCP. Each accepted socket gets a
 * byte buffer and a connection id. onReadyRead cuts complete requests out of the buffer, records
 * them and hands each one to dispatch, which picks a reply by method and path. The reply then goes
 * through startReply (an optional delay), sendReply (status line and headers chosen by framing)
 * and streamBody. streamBody writes the body in slices and re-enters itself from a timer or from
 * bytesWritten, so a large or endless body is never built in memory at once. Held replies wait in
 * m_held until releaseHeld resumes them at startReply.
 */
#include "testhttpserver.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Falls back to a generic word for unlisted codes, so the status line still has a code and a
// phrase.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Names compare case-insensitively, as HTTP header names do, so a scripted "content-length" also
// stops sendReply from adding a second Content-Length.
bool hasHeader(const QList<std::pair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// '+' must become a space before percent decoding; in the other order an encoded "%2B" would turn
// into '+' and then into a space. Example: "a+b%2Bc" becomes "a b%2Bc", then "a b+c".
QString decodeFormPart(QByteArray part)
{
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// A non-negative generatedBodySize wins over body, so a generated reply has a length without
// holding any bytes.
qint64 bodyLength(const ScriptedReply &reply)
{
    return reply.generatedBodySize >= 0 ? reply.generatedBodySize : reply.body.size();
}

// Generated bodies are produced for just the requested window, and the offset keeps the pattern
// continuous across slices; stored bodies are cut with mid.
QByteArray bodySlice(const ScriptedReply &reply, qint64 offset, qint64 length)
{
    if (reply.generatedBodySize >= 0)
        return TestHttpServer::patternBody(length, offset);
    return reply.body.mid(offset, length);
}

// Write backlog above which streamBody waits for bytesWritten before producing more, which bounds
// memory for multi-megabyte or endless bodies.
constexpr qint64 kMaxQueuedBytes = 256 * 1024;

} // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// Counts every occurrence, so a test can tell whether a client sent a header twice.
int RecordedRequest::headerCount(const QByteArray &name) const
{
    int n = 0;
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

// Unlike header names, form names compare exactly; the result is a null QString when the name is
// absent.
QString RecordedRequest::formValue(const QString &name) const
{
    for (const auto &f : formFields)
        if (f.first == name)
            return f.second;
    return {};
}

ScriptedReply ScriptedReply::json(const QByteArray &body, int status)
{
    ScriptedReply r;
    r.status = status;
    r.body = body;
    r.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    return r;
}

ScriptedReply ScriptedReply::withStatus(int status, const QByteArray &body, const QByteArray &contentType)
{
    ScriptedReply r;
    r.status = status;
    r.body = body;
    if (!contentType.isEmpty())
        r.headers.append({QByteArray("Content-Type"), contentType});
    return r;
}

ScriptedReply ScriptedReply::redirect(const QString &location, int status)
{
    ScriptedReply r;
    r.status = status;
    r.headers.append({QByteArray("Location"), location.toUtf8()});
    return r;
}

ScriptedReply ScriptedReply::generated(qint64 size, const QByteArray &contentType)
{
    ScriptedReply r;
    r.generatedBodySize = size;
    r.headers.append({QByteArray("Content-Type"), contentType});
    return r;
}

ScriptedReply ScriptedReply::endless(const QByteArray &contentType)
{
    // A petabyte, streamed as it is read: no client lives to see its end.
    ScriptedReply r = generated(qint64(1) << 50, contentType);
    // Chunked framing announces no length; the terminating chunk would only follow the last of the
    // 2^50 bytes.
    r.framing = Framing::Chunked;
    return r;
}

// Returns *this so calls chain onto a factory, e.g. ScriptedReply::json(b).header("X-A", "1").
ScriptedReply &ScriptedReply::header(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
{
    // Unscripted requests get a 404 with an empty body until setDefaultReply replaces it.
    m_default.status = 404;
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
    // Port 0 lets the system choose a free port, which port() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
}

TestHttpServer::~TestHttpServer()
{
    m_server.close();
    // Keys are copied first, and each socket is disconnected from this before abort, so the
    // disconnected handler cannot edit m_buffers or call deleteLater on a socket that is deleted
    // on the next line.
    const auto sockets = m_buffers.keys();
    for (QTcpSocket *s : sockets) {
        s->disconnect(this);
        s->abort();
        delete s;
    }
}

bool TestHttpServer::isListening() const { return m_server.isListening(); }
quint16 TestHttpServer::port() const { return m_server.serverPort(); }

QUrl TestHttpServer::baseUrl() const
{
    // Uses the literal loopback address that the server listens on, so no name lookup is involved.
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QUrl TestHttpServer::url(const QString &path) const
{
    return QUrl(baseUrl().toString() + path);
}

// The method is upper-cased, so "get" and "GET" script the same entry; the path must match
// RecordedRequest::path exactly (decoded, without the query).
QString TestHttpServer::key(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path;
}

void TestHttpServer::setReply(const QByteArray &method, const QString &path, const ScriptedReply &reply)
{
    m_replies.insert(key(method, path), reply);
}

void TestHttpServer::enqueueReply(const QByteArray &method, const QString &path, const ScriptedReply &reply)
{
    // Appends, so several one-shot replies for one key are used first in, first out.
    m_queued[key(method, path)].append(reply);
}

void TestHttpServer::setHandler(const QByteArray &method, const QString &path, Handler handler)
{
    m_handlers.insert(key(method, path), std::move(handler));
}

void TestHttpServer::setDefaultReply(const ScriptedReply &reply) { m_default = reply; }

// m_default is left as it is.
void TestHttpServer::clearReplies()
{
    m_replies.clear();
    m_queued.clear();
    m_handlers.clear();
}

QList<RecordedRequest> TestHttpServer::requests() const { return m_requests; }

QList<RecordedRequest> TestHttpServer::requests(const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

int TestHttpServer::requestCount() const { return m_requests.size(); }
RecordedRequest TestHttpServer::lastRequest() const { return m_requests.isEmpty() ? RecordedRequest{} : m_requests.last(); }
void TestHttpServer::clearRequests() { m_requests.clear(); }

// Runs short nested event loops of at most 10 ms each, so socket signals are delivered while
// waiting; it returns true at once if enough requests are already recorded.
bool TestHttpServer::waitForRequests(int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_requests.size() < count && timer.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_requests.size() >= count;
}

int TestHttpServer::heldCount() const { return m_held.size(); }

// A socket that was closed and deleted reads as null through its QPointer and is not counted.
int TestHttpServer::connectedHeldCount() const
{
    return int(std::count_if(m_held.begin(), m_held.end(), [](const PendingReply &held) {
        return held.socket && held.socket->state() == QAbstractSocket::ConnectedState;
    }));
}

// Out-of-range indexes are ignored. The entry is removed first, so later held replies shift down
// by one; a reply whose socket is gone is dropped.
void TestHttpServer::releaseHeld(int index)
{
    if (index < 0 || index >= m_held.size())
        return;
    PendingReply p = m_held.takeAt(index);
    p.reply.held = false;
    if (p.socket)
        startReply(p.socket, p.reply);
}

void TestHttpServer::releaseAllHeld()
{
    // Always releases index 0, so the replies go out in the order the requests arrived.
    while (!m_held.isEmpty())
        releaseHeld(0);
}

// Each byte depends only on its absolute position pos = offset + i, so any slice equals the same
// range of the whole body: patternBody(4, 10) == patternBody(14).mid(10, 4).
QByteArray TestHttpServer::patternBody(qint64 size, qint64 offset)
{
    // It begins as a PDF does, so that a program that keeps only PDFs takes it.
    static const char pdfStart[] = "%PDF-1.7\n";
    constexpr qint64 pdfStartSize = sizeof(pdfStart) - 1;
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        const qint64 pos = offset + i;
        out[i] = pos < pdfStartSize ? pdfStart[pos] : char((pos * 131 + (pos >> 8) * 7 + 17) & 0xFF);
    }
    return out;
}

// An empty body gives no fields rather than one empty name. Order and duplicates are kept, and a
// part without '=' gets an empty value: "q=1&q=2&f" gives (q,1), (q,2), (f,"").
QList<std::pair<QString, QString>> TestHttpServer::decodeForm(const QByteArray &body)
{
    QList<std::pair<QString, QString>> fields;
    if (body.isEmpty())
        return fields;
    for (const QByteArray &pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        if (eq < 0)
            fields.append({decodeFormPart(pair), QString()});
        else
            fields.append({decodeFormPart(pair.left(eq)), decodeFormPart(pair.mid(eq + 1))});
    }
    return fields;
}

void TestHttpServer::onNewConnection()
{
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_buffers.insert(socket, {});
        // Ids start at 1 and only grow, so two requests with the same id came over one connection.
        m_connectionIds.insert(socket, m_nextConnectionId++);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            m_connectionIds.remove(socket);
            // deleteLater, because this runs inside the socket's own signal.
            socket->deleteLater();
        });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    // The reference stays valid for the whole loop; leftover bytes of an incomplete request remain
    // here for the next readyRead.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Loops because one read can hold several pipelined requests; it stops at the first one that
    // is not complete.
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Split on '\n' and trimmed afterwards, so the '\r' of each CRLF is dropped.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        const int q = request.target.indexOf('?');
        // The query is cut off before percent decoding, e.g. "/a%20b?x=1" records the path "/a b".
        request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(q < 0 ? request.target : request.target.left(q)));
        qint64 contentLength = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // The 4 skips the blank CRLF CRLF line: a 100-byte header block with Content-Length 5
        // needs 109 buffered bytes.
        const qint64 total = headerEnd + 4 + contentLength;
        if (buffer.size() < total)
            return;
        request.body = buffer.mid(headerEnd + 4, contentLength);
        // Removes exactly this request and keeps any bytes of the next one.
        buffer.remove(0, total);
        // Case-insensitive prefix match, so a content type with parameters such as a charset is
        // still decoded.
        if (request.header("content-type").toLower().startsWith("application/x-www-form-urlencoded"))
            request.formFields = decodeForm(request.body);
        request.connectionId = m_connectionIds.value(socket);
        m_requests.append(request);
        // Emitted before dispatch, so listeners see the request before any reply is written; the
        // index points into requests().
        emit requestReceived(m_requests.size() - 1);
        dispatch(socket, request);
    }
}

void TestHttpServer::dispatch(QTcpSocket *socket, const RecordedRequest &request)
{
    const QString k = key(request.method, request.path);
    // Starts from the default and is overwritten by the first source that matches, in the order
    // documented in the header.
    ScriptedReply reply = m_default;
    auto queued = m_queued.find(k);
    // A queue that has been used up falls through to the handler or the persistent reply.
    if (queued != m_queued.end() && !queued->isEmpty())
        reply = queued->takeFirst();
    else if (m_handlers.contains(k))
        reply = m_handlers.value(k)(request);
    else if (m_replies.contains(k))
        reply = m_replies.value(k);

    // The socket is kept as a QPointer, so a client that hangs up while its reply is held leaves a
    // null entry.
    if (reply.held) {
        m_held.append({socket, reply});
        return;
    }
    startReply(socket, reply);
}

void TestHttpServer::startReply(QTcpSocket *socket, const ScriptedReply &reply)
{
    if (reply.delayMs > 0) {
        // The socket may be closed and deleted during the delay; the guard turns that into a
        // skipped reply, and the reply is captured by value.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
            if (guard)
                sendReply(guard, reply);
        });
        return;
    }
    sendReply(socket, reply);
}

void TestHttpServer::sendReply(QTcpSocket *socket, const ScriptedReply &reply)
{
    // A reply for a socket that is no longer connected is dropped silently.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    // The client gets no status line at all, only the close.
    if (reply.closeWithoutReply) {
        socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + (reply.reason.isEmpty() ? reasonPhrase(reply.status) : reply.reason) + "\r\n";
    for (const auto &h : reply.headers)
        head += h.first + ": " + h.second + "\r\n";
    switch (reply.framing) {
    case ScriptedReply::Framing::ContentLength:
        // Added only when the reply does not script its own Content-Length.
        if (!hasHeader(reply.headers, "Content-Length"))
            head += "Content-Length: " + QByteArray::number(bodyLength(reply)) + "\r\n";
        break;
    case ScriptedReply::Framing::CloseDelimited:
        head += "Connection: close\r\n";
        break;
    case ScriptedReply::Framing::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
    }
    head += "\r\n";
    socket->write(head);
    // The body always starts at offset 0; later slices come back through the continuations of
    // streamBody.
    streamBody(socket, reply, 0);
}

void TestHttpServer::streamBody(QTcpSocket *socket, const ScriptedReply &reply, qint64 sent)
{
    const qint64 total = bodyLength(reply);
    // A cut lowers the end point: a total of 100000 with cutAfterBodyBytes 10000 gives a limit of
    // 10000.
    const qint64 limit = reply.cutAfterBodyBytes >= 0 ? qMin(total, reply.cutAfterBodyBytes) : total;
    const bool chunked = reply.framing == ScriptedReply::Framing::Chunked;

    while (sent < limit) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        // chunkSize is clamped to at least 1. Example: 3000001 bytes with 16384-byte slices makes
        // 183 full slices (2998272 bytes) and a last one of 1729.
        const qint64 n = qMin<qint64>(qMax(1, reply.chunkSize), limit - sent);
        const QByteArray data = bodySlice(reply, sent, n);
        // The chunk size is written in hex, as chunked encoding requires.
        if (chunked)
            socket->write(QByteArray::number(n, 16) + "\r\n" + data + "\r\n");
        else
            socket->write(data);
        sent += n;
        // Stops after the last slice without scheduling a continuation.
        if (sent >= limit)
            break;
        QPointer<QTcpSocket> guard(socket);
        // A paced reply writes one slice per timer tick and returns; the timer call carries on
        // from sent.
        if (reply.chunkIntervalMs > 0) {
            QTimer::singleShot(reply.chunkIntervalMs, this, [this, guard, reply, sent] {
                if (guard)
                    streamBody(guard, reply, sent);
            });
            return;
        }
        // Backpressure: with too much unsent data, it resumes once on the next bytesWritten
        // (SingleShotConnection) instead of queueing more.
        if (socket->bytesToWrite() > kMaxQueuedBytes) {
            connect(socket, &QTcpSocket::bytesWritten, this, [this, guard, reply, sent] {
                if (guard)
                    streamBody(guard, reply, sent);
            }, Qt::SingleShotConnection);
            return;
        }
    }
    // A cut reply gets no terminating chunk and is closed, so the client sees a truncated body.
    const bool cut = limit < total;
    if (!cut && chunked)
        socket->write("0\r\n\r\n");
    // Close-delimited bodies end only when the connection closes; complete Content-Length and
    // chunked replies leave the connection open for reuse.
    finishReply(socket, reply, cut || reply.framing == ScriptedReply::Framing::CloseDelimited);
}

void TestHttpServer::finishReply(QTcpSocket *socket, const ScriptedReply &, bool close)
{
    if (close)
        socket->disconnectFromHost();  // flushes what was written, then closes
}
