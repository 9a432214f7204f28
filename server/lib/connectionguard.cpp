/*
 * Checks each HTTP connection before Qt HttpServer reads it. On every readyRead, ConnectionGuard
 * peeks at the unread bytes, parses request heads with readHead and counts body bytes. It answers
 * malformed, oversized or slow requests with its own JSON refusal. State moves through Header,
 * Body, CloseAfterReply, Closing, Refused and Closed. One single-shot timer serves the request
 * time-out, the idle time-out or the linger after a refusal, and a count of streaming replies
 * holds back a requested close. beforeHttpServerRead is connected in the constructor, ahead of
 * slots connected later, and followHttpServer adds afterHttpServerRead behind them. The guard's
 * slot in the shared open-connection counter is given back once, on close or destruction.
 */
#include "connectionguard.h"

#include <QByteArrayView>
#include <QTcpSocket>
#include <chrono>
#include <limits>
#include <sys/socket.h>

Q_LOGGING_CATEGORY(lcServer, "qalmor.server")

namespace {

// Set by beforeHttpServerRead and cleared by afterHttpServerRead or the guard's destructor, so it
// names a guard while that guard's readyRead is being handled on this thread.
thread_local ConnectionGuard *t_current = nullptr;

// Status texts for the refusals this file sends; any other status gets "Error".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 400: return QByteArrayLiteral("Bad Request");
    case 408: return QByteArrayLiteral("Request Timeout");
    case 411: return QByteArrayLiteral("Length Required");
    case 413: return QByteArrayLiteral("Payload Too Large");
    case 431: return QByteArrayLiteral("Request Header Fields Too Large");
    case 503: return QByteArrayLiteral("Service Unavailable");
    case 505: return QByteArrayLiteral("HTTP Version Not Supported");
    default: return QByteArrayLiteral("Error");
    }
}

// True only for a non-empty run of ASCII digits, so signs, inner spaces or an empty Content-Length
// are rejected.
bool isDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// What the guard needs of a request head; `status` is 0 when the head is acceptable.
struct RequestHead {
    int status = 0;
    QByteArray problem;
    qint64 bodyLength = 0;
    bool close = false;
};

// Reads a head up to its blank line, accepting LF or CRLF endings. Only HTTP/1.0 and 1.1 pass;
// other HTTP/ versions give 505 and anything else 400. Any Transfer-Encoding gives 411, so chunked
// bodies never reach the server.
RequestHead readHead(QByteArrayView head, qsizetype maxBodyBytes)
{
    RequestHead result;
    // fail returns a copy of result with status and problem set, for the caller to return at once.
    auto fail = [&result](int status, const char *problem) {
        result.status = status;
        result.problem = problem;
        return result;
    };
    bool haveLength = false;
    bool first = true;
    qsizetype start = 0;
    while (start < head.size()) {
        qsizetype end = head.indexOf('\n', start);
        if (end < 0)
            end = head.size();
        QByteArrayView line = head.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;   // the blank line that ends the head
        if (first) {
            first = false;
            const qsizetype space1 = line.indexOf(' ');
            // lastIndexOf finds the space before the version: "GET / HTTP/1.1" gives 3 and 5, a
            // target with inner spaces still parses, and "GET  HTTP/1.1" (3 and 4, empty target)
            // is refused.
            const qsizetype space2 = space1 < 0 ? -1 : line.lastIndexOf(' ');
            if (space1 <= 0 || space2 <= space1 + 1)
                return fail(400, "malformed request line");
            const QByteArrayView version = line.sliced(space2 + 1);
            if (version == "HTTP/1.0")
                result.close = true;   // HTTP/1.0: one request per connection
            else if (version != "HTTP/1.1")
                return fail(version.startsWith("HTTP/") ? 505 : 400, "unsupported HTTP version");
            continue;
        }
        if (line.front() == ' ' || line.front() == '\t')
            return fail(400, "folded header lines are not accepted");
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return fail(400, "malformed header line");
        const QByteArrayView name = line.first(colon);
        if (name.contains(' ') || name.contains('\t'))
            return fail(400, "malformed header name");
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            if (!isDigits(value))
                return fail(400, "malformed Content-Length");
            const bool huge = value.size() > 18;   // beyond any cap, and beyond 64 bits
            const qint64 length = huge ? std::numeric_limits<qint64>::max() : value.toLongLong();
            // Repeated Content-Length headers pass only with equal values; "5" and "05" both read
            // as 5 and agree.
            if (haveLength && length != result.bodyLength)
                return fail(400, "conflicting Content-Length");
            haveLength = true;
            result.bodyLength = length;
        } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            return fail(411, "request bodies need a Content-Length");
        } else if (name.compare("connection", Qt::CaseInsensitive) == 0) {
            // Connection is a comma list; any token equal to "close" in any case, as in
            // "keep-alive, Close", ends the connection after this request.
            for (QByteArrayView token : QByteArray(value.data(), value.size()).split(',')) {
                if (token.trimmed().compare("close", Qt::CaseInsensitive) == 0)
                    result.close = true;
            }
        }
    }
    // first still true means the head held no request line before its blank line or end.
    if (first)
        return fail(400, "malformed request line");
    // The cap is checked only after the whole head is read, so a malformed later header gives 400
    // rather than 413.
    if (result.bodyLength > maxBodyBytes)
        return fail(413, "request body too large");
    return result;
}

} // namespace

// The guard is a child of the socket and is deleted with it.
ConnectionGuard::ConnectionGuard(QTcpSocket *socket, const ConnectionLimits &limits, std::atomic<int> *openConnections)
    : QObject(socket)
    , m_socket(socket)
    , m_limits(limits)
    , m_openConnections(openConnections)
{
    m_lastActivity = now();
    // Never more than one request's worth of unread bytes: Qt stops reading from the kernel there.
    socket->setReadBufferSize(limits.maxHeaderBytes + limits.maxBodyBytes + 4096);
    // Connected first, so examine sees new bytes before any readyRead slot connected later.
    connect(socket, &QIODevice::readyRead, this, &ConnectionGuard::beforeHttpServerRead);
    connect(socket, &QIODevice::bytesWritten, this, &ConnectionGuard::onBytesWritten);
    // On the peer's disconnect the slot is released and the socket scheduled for deletion, which
    // takes the guard with it.
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
        m_state = State::Closed;
        releaseSlot();
        if (m_socket)
            m_socket->deleteLater();
    });
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ConnectionGuard::onTimer);
    // The timer starts on the idle deadline, so a client that never sends anything is closed after
    // idleTimeoutMs.
    armTimer();
}

// t_current is cleared only if it still points here; releaseSlot does nothing when the slot was
// already given back.
ConnectionGuard::~ConnectionGuard()
{
    if (t_current == this)
        t_current = nullptr;
    releaseSlot();
}

// Monotonic milliseconds, unaffected by wall-clock changes, for every deadline here.
qint64 ConnectionGuard::now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ConnectionGuard::followHttpServer()
{
    connect(m_socket, &QIODevice::readyRead, this, &ConnectionGuard::afterHttpServerRead);
}

ConnectionGuard *ConnectionGuard::current()
{
    return t_current;
}

// Counts one streaming reply per device. When the device is destroyed the count drops and the idle
// time restarts from then. A close the client asked for is carried out if no stream is left and no
// input is unread.
void ConnectionGuard::holdUntilDestroyed(QObject *device)
{
    ++m_streams;
    connect(device, &QObject::destroyed, this, [this] {
        --m_streams;
        m_lastActivity = now();
        if (m_state == State::CloseAfterReply && m_streams == 0 && m_socket && m_socket->bytesAvailable() == 0)
            closeAfterReply();
    });
}

// Idle: no request begun, no stream held and nothing left to write.
bool ConnectionGuard::isIdle() const
{
    return m_state == State::Header && m_requestStarted < 0 && m_streams == 0 && m_socket
        && m_socket->bytesToWrite() == 0;
}

// A request is arriving when its head has started or its body is being counted.
bool ConnectionGuard::isArrivingRequest() const
{
    return (m_state == State::Header && m_requestStarted >= 0) || m_state == State::Body;
}

void ConnectionGuard::evict()
{
    qCDebug(lcServer) << "closing a connection of" << m_clientAddress << "to make room";
    closeNow();
}

// A complete HTTP/1.1 response with a JSON body and Connection: close; the message goes into the
// JSON as it is, and the messages passed in this file are fixed texts without quotes.
QByteArray ConnectionGuard::refusal(int status, const QByteArray &message)
{
    const QByteArray body = "{\"status\":\"failure\",\"message\":\"" + message + "\"}";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
        + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

// peek leaves the bytes for the server. m_examinedUnread counts unread bytes already examined:
// with 100 examined and 60 more arrived, peek returns 160 and examine sees the last 60.
void ConnectionGuard::beforeHttpServerRead()
{
    t_current = this;
    if (m_state == State::Refused || m_state == State::Closed || !m_socket)
        return;
    m_lastActivity = now();
    const qint64 available = m_socket->bytesAvailable();
    if (available > m_examinedUnread) {
        const QByteArray unread = m_socket->peek(available);
        examine(unread.constData() + m_examinedUnread, unread.size() - m_examinedUnread);
        m_examinedUnread = unread.size();
    }
    // A request left half-sent must finish within its time-out.
    if (m_requestStarted >= 0 && m_timerDeadline > m_requestStarted + m_limits.requestTimeoutMs)
        armTimer();
}

// The server has read what it wanted; what it left unread was already examined, so the offset
// becomes the current unread count.
void ConnectionGuard::afterHttpServerRead()
{
    t_current = nullptr;
    if (!m_socket || m_state == State::Refused || m_state == State::Closed)
        return;
    m_examinedUnread = m_socket->bytesAvailable();
    // Qt HttpServer has read and answered the last request; a reply that streams holds the close.
    if (m_state == State::CloseAfterReply && m_examinedUnread == 0 && m_streams == 0)
        closeAfterReply();
}

// Walks new bytes through the state machine; one call may finish a head, count a body and start a
// pipelined next request. A refusal returns at once.
void ConnectionGuard::examine(const char *data, qsizetype size)
{
    qsizetype i = 0;
    while (i < size) {
        switch (m_state) {
        case State::Header: {
            if (m_requestStarted < 0)
                m_requestStarted = now();
            if (m_header.isEmpty()) {   // blank lines before a request line are skipped
                while (i < size && (data[i] == '\r' || data[i] == '\n')) {
                    ++i;
                    ++m_headerBytes;
                }
                // Skipped blank lines count against the header cap too.
                if (m_headerBytes > m_limits.maxHeaderBytes)
                    return refuse(431, "request header too large");
                if (i == size)
                    return;
            }
            // The search restarts three bytes before the old end, so a terminator split across
            // reads, such as "\r\n" then "\r\n", is still found.
            const qsizetype searchFrom = qMax<qsizetype>(0, m_header.size() - 3);
            m_header.append(data + i, size - i);
            qsizetype end = -1;
            // The head ends at the first LF followed by LF or by CRLF; end is the index just past
            // it.
            for (qsizetype p = m_header.indexOf('\n', searchFrom); p >= 0; p = m_header.indexOf('\n', p + 1)) {
                if (p + 1 < m_header.size() && m_header.at(p + 1) == '\n') {
                    end = p + 2;
                    break;
                }
                if (p + 2 < m_header.size() && m_header.at(p + 1) == '\r' && m_header.at(p + 2) == '\n') {
                    end = p + 3;
                    break;
                }
            }
            if (end < 0) {
                if (m_headerBytes + m_header.size() > m_limits.maxHeaderBytes)
                    return refuse(431, "request header too large");
                return;   // the rest of the head is still to come
            }
            if (m_headerBytes + end > m_limits.maxHeaderBytes)
                return refuse(431, "request header too large");
            // m_header also held earlier bytes, so the bytes after the head are counted back from
            // size: with size 50, m_header 80 bytes and end 70, 10 remain and i becomes 40.
            i = size - (m_header.size() - end);   // the bytes after the head
            // False after a refusal, which has already detached the server and changed state.
            if (!finishHeader(end))
                return;
            break;
        }
        case State::Body: {
            // Body bytes are only counted; the server reads them itself.
            const qint64 take = qMin<qint64>(m_bodyLeft, size - i);
            i += take;
            m_bodyLeft -= take;
            if (m_bodyLeft == 0)
                requestComplete();
            break;
        }
        case State::CloseAfterReply:
        case State::Closing:
            // The client said this connection ends after its request, yet sends more.
            qCDebug(lcServer) << "bytes after a request that closes its connection";
            closeNow();
            return;
        case State::Refused:
        case State::Closed:
            return;
        }
    }
}

bool ConnectionGuard::finishHeader(qsizetype headerEnd)
{
    const RequestHead head = readHead(QByteArrayView(m_header).first(headerEnd), m_limits.maxBodyBytes);
    m_header.clear();
    m_headerBytes = 0;
    if (head.status != 0) {
        refuse(head.status, head.problem);
        return false;
    }
    m_closeRequested = head.close;
    m_bodyLeft = head.bodyLength;
    // A request without a body is complete at its head.
    if (m_bodyLeft == 0)
        requestComplete();
    else
        m_state = State::Body;
    return true;
}

void ConnectionGuard::requestComplete()
{
    // -1 stops the request time-out, so the next timer uses the idle deadline.
    m_requestStarted = -1;
    m_state = m_closeRequested ? State::CloseAfterReply : State::Header;
}

// A refusal takes over the connection; repeating it, or refusing after a close, does nothing.
void ConnectionGuard::refuse(int status, const QByteArray &message)
{
    if (!m_socket || m_state == State::Refused || m_state == State::Closed)
        return;
    qCDebug(lcServer) << "refused" << status << message << "from" << m_socket->peerAddress().toString();
    m_requestStarted = -1;
    m_header.clear();
    m_header.squeeze();
    // Qt HttpServer sees nothing more of this connection; what it holds goes with the socket.
    QObject::disconnect(m_socket, &QIODevice::readyRead, nullptr, nullptr);
    if (m_streams > 0) {   // a reply is still streaming: a refusal cannot be put after it
        closeNow();
        return;
    }
    m_state = State::Refused;
    // A 64 KiB buffer bounds what is held while the rest of the input is thrown away.
    m_socket->setReadBufferSize(64 * 1024);
    discardInput();
    connect(m_socket, &QIODevice::readyRead, this, &ConnectionGuard::discardInput);
    m_socket->write(refusal(status, message));
    // Give the client a moment to read the refusal while the rest of its request is dropped;
    // closing at once could reset the connection before the refusal is read.
    m_lingerUntil = now() + m_limits.lingerMs;
    armTimer();
}

// Commits a read transaction still open on the socket, then drops every unread byte.
void ConnectionGuard::discardInput()
{
    if (!m_socket)
        return;
    if (m_socket->isTransactionStarted())
        m_socket->commitTransaction();
    m_socket->skip(m_socket->bytesAvailable());
}

// Each write counts as activity, so a slow reader that keeps taking data is not closed as idle.
void ConnectionGuard::onBytesWritten()
{
    m_lastActivity = now();
    if (m_state == State::Refused && !m_writeShutDown && m_socket && m_socket->bytesToWrite() == 0) {
        // The refusal is sent: say so (FIN) and keep reading until the client closes.
        m_writeShutDown = true;
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    }
}

// Further bytes are discarded instead of reaching the server; the disconnected handler then
// releases the slot and deletes the socket.
void ConnectionGuard::closeAfterReply()
{
    m_state = State::Closing;
    QObject::disconnect(m_socket, &QIODevice::readyRead, nullptr, nullptr);
    connect(m_socket, &QIODevice::readyRead, this, &ConnectionGuard::discardInput);
    m_socket->disconnectFromHost();   // sends what is still buffered, then closes
}

// One wake-up serves every deadline: it checks which applies now and re-arms when activity has
// moved the deadline on.
void ConnectionGuard::onTimer()
{
    m_timerDeadline = -1;
    if (!m_socket || m_state == State::Closed)
        return;
    const qint64 t = now();
    if (m_state == State::Refused) {
        if (t >= m_lingerUntil)
            closeNow();
        else
            armTimer();
        return;
    }
    // A request begun but not finished within requestTimeoutMs gets 408.
    if (m_requestStarted >= 0 && t - m_requestStarted >= m_limits.requestTimeoutMs) {
        refuse(408, "request not received in time");
        return;
    }
    if (m_requestStarted < 0 && t - m_lastActivity >= m_limits.idleTimeoutMs) {
        // Nothing arrived and nothing could be sent (a reader that stopped reading) for a while.
        qCDebug(lcServer) << "closing an idle connection";
        closeNow();
        return;
    }
    armTimer();
}

// The deadline is chosen by state in the same order onTimer checks them. The +1 ms makes the timer
// fire after the deadline, not just before it. qBound keeps the interval non-negative and within
// int.
void ConnectionGuard::armTimer()
{
    qint64 deadline;
    if (m_state == State::Refused)
        deadline = m_lingerUntil;
    else if (m_requestStarted >= 0)
        deadline = m_requestStarted + m_limits.requestTimeoutMs;
    else
        deadline = m_lastActivity + m_limits.idleTimeoutMs;
    m_timerDeadline = deadline;
    m_timer.start(int(qBound(qint64(0), deadline - now() + 1, qint64(std::numeric_limits<int>::max()))));
}

// m_holdsSlot allows one decrement; exchange clears m_onRelease before calling it, so it runs once
// too.
void ConnectionGuard::releaseSlot()
{
    if (m_holdsSlot) {
        m_holdsSlot = false;
        m_openConnections->fetch_sub(1, std::memory_order_relaxed);
        if (m_onRelease)
            std::exchange(m_onRelease, nullptr)();
    }
}

// abort discards pending output and closes at once; deleteLater lets slots still on the stack
// finish with the socket.
void ConnectionGuard::closeNow()
{
    m_state = State::Closed;
    m_timer.stop();
    releaseSlot();
    if (!m_socket)
        return;
    QObject::disconnect(m_socket, &QIODevice::readyRead, nullptr, nullptr);
    m_socket->abort();
    m_socket->deleteLater();
}
