/*
 * Sends one HTTP/1.1 POST over a socket of its own and parses the reply by hand as it arrives.
 * start() checks the URL, connects plainly or with TLS, and writes the whole request once
 * connected or encrypted. Each readyRead appends at most one socket buffer of bytes to m_buffer.
 * consume() then drives a stage machine over it: head, then either a plain body or chunk size,
 * data, end and trailers. readHead chooses the framing from Transfer-Encoding or Content-Length.
 * Every path ends in finish(), which records the first outcome, cuts the socket off and emits
 * finished.
 */
#include "catalogue/httppost.h"

#include <QSslSocket>

namespace {

// The target of the request line: the path (at least "/") and the query.
QByteArray requestTarget(const QUrl &url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return target;
}

QByteArray hostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // Only an IPv6 literal has a colon in its host, and the Host header must bracket it, as in
    // "[::1]:8080".
    if (host.contains(':'))
        host = '[' + host + ']';  // an IPv6 address
    // The port is added only when the URL names one.
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return host;
}

// A line of the head or of the chunked framing may not grow past this.
constexpr qint64 maxLineBytes = 8 * 1024;

} // namespace

HttpPost::HttpPost(QUrl url, Headers requestHeaders, QByteArray body, qint64 maxBodyBytes, QObject *parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_requestHeaders(std::move(requestHeaders))
    , m_requestBody(std::move(body))
    , m_maxBodyBytes(maxBodyBytes)
{
}

HttpPost::~HttpPost()
{
    // Signals are dropped first, so nothing the abort sets off reaches this object's slots while
    // it is being destroyed.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QByteArray HttpPost::header(const QByteArray &name) const
{
    // Headers are scanned in the order received, so for a repeated name the first value wins.
    for (const auto &[key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void HttpPost::start()
{
    const QString scheme = m_url.scheme().toLower();
    const bool secure = scheme == u"https";
    // Failing here calls finish() before start() returns, so finished is emitted synchronously and
    // callers must check isFinished() after start().
    if (!m_url.isValid() || m_url.host().isEmpty() || (!secure && scheme != u"http")) {
        finish(Outcome::Failed, QStringLiteral("not an http(s) address"));
        return;
    }
    if (secure && !QSslSocket::supportsSsl()) {
        finish(Outcome::Failed, QStringLiteral("TLS is not available"));
        return;
    }
    m_socket = new QSslSocket(this);
    // With the read buffer capped, the socket stops reading from the network while the buffer is
    // full. This is what bounds memory per connection.
    m_socket->setReadBufferSize(socketBufferBytes);
    connect(m_socket, &QSslSocket::readyRead, this, &HttpPost::onReadyRead);
    connect(m_socket, &QSslSocket::disconnected, this, &HttpPost::onClosed);
    // A remote close can be the normal end of a body framed until close, so it goes through
    // onClosed. Any other socket error fails the request.
    connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            onClosed();  // the reply may end with the connection
        else
            finish(Outcome::Failed, m_socket->errorString());
    });
    // port() with a default gives 443 or 80 when the URL names no port.
    const quint16 port = quint16(m_url.port(secure ? 443 : 80));
    if (secure) {
        // For https the request is written only after the handshake, never at mere connection, so
        // it is not sent in the clear.
        connect(m_socket, &QSslSocket::encrypted, this, &HttpPost::sendRequest);
        m_socket->connectToHostEncrypted(m_url.host(), port);
    } else {
        connect(m_socket, &QSslSocket::connected, this, &HttpPost::sendRequest);
        m_socket->connectToHost(m_url.host(), port);
    }
}

void HttpPost::abort()
{
    finish(Outcome::Aborted, QStringLiteral("aborted"));
}

void HttpPost::sendRequest()
{
    QByteArray request = "POST " + requestTarget(m_url) + " HTTP/1.1\r\n";
    request += "Host: " + hostHeader(m_url) + "\r\n";
    for (const auto &[name, value] : m_requestHeaders)
        request += name + ": " + value + "\r\n";
    // Content-Length is always sent, 0 for an empty body. "Connection: close" has the server end
    // the connection after its reply.
    request += "Content-Length: " + QByteArray::number(m_requestBody.size()) + "\r\n";
    request += "Connection: close\r\n\r\n";
    request += m_requestBody;
    m_socket->write(request);
}

void HttpPost::onReadyRead()
{
    // Read only what the socket holds: its buffer is the bound on what is taken from the network.
    while (!isFinished() && m_socket->bytesAvailable() > 0) {
        // Reads at most one buffer's worth per pass. The loop stops as soon as the request has
        // finished, because finish() clears the buffers and aborts the socket.
        m_buffer += m_socket->read(socketBufferBytes);
        if (!consume())
            return;
    }
}

void HttpPost::onClosed()
{
    if (isFinished())
        return;
    // Bytes that arrived together with the close are parsed first, so a reply whose last bytes
    // come with the close still completes.
    if (m_socket->bytesAvailable() > 0) {
        m_buffer += m_socket->readAll();  // at most the socket's buffer
        if (!consume())
            return;
    }
    // Only an until-close body in progress is complete at close. A close during the head,
    // mid-chunk, or with Content-Length 100 after 60 bytes fails.
    if (m_stage == Stage::Body && m_framing == Framing::UntilClose)
        finish(Outcome::Complete);
    else
        finish(Outcome::Failed, QStringLiteral("the connection closed before the reply was complete"));
}

bool HttpPost::consume()
{
    // Each case either breaks to go on with the next stage over the remaining bytes, or returns:
    // true to wait for more data, false once finished.
    while (!isFinished()) {
        switch (m_stage) {
        case Stage::Head:
            // False means the head is incomplete (still pending: wait) or the request has
            // finished.
            if (!readHead())
                return !isFinished();
            break;
        case Stage::Body: {
            // A Length body takes at most m_remaining and an until-close body takes all that is
            // buffered. With m_remaining 10 and 25 bytes buffered, 10 are taken and finish() drops
            // the rest.
            const qint64 taken = moveToBody(m_framing == Framing::Length ? m_remaining : m_buffer.size());
            if (taken < 0)
                return false;
            if (m_framing == Framing::Length && (m_remaining -= taken) == 0) {
                finish(Outcome::Complete);
                return false;
            }
            return true;  // wait for more
        }
        case Stage::ChunkSize: {
            const std::optional<QByteArray> line = takeLine();
            if (!line)
                return !isFinished();
            bool ok = false;
            // Chunk extensions after ';' are ignored: "1a;x=y" gives digits "1a", a chunk of 26
            // bytes.
            const qsizetype extensions = line->indexOf(';');
            const QByteArray digits = (extensions < 0 ? *line : line->left(extensions)).trimmed();
            const qint64 size = digits.toLongLong(&ok, 16);
            if (!ok || size < 0 || digits.isEmpty()) {
                finish(Outcome::Failed, QStringLiteral("a malformed chunk size"));
                return false;
            }
            // The size is compared with the room left rather than added to the body size, so a
            // huge size cannot overflow. An oversized chunk fails before its data arrives.
            if (size > m_maxBodyBytes - m_body.size()) {
                finish(Outcome::TooLarge, QStringLiteral("the body is larger than allowed"));
                return false;
            }
            m_remaining = size;
            // A chunk of size 0 is the last; trailer lines follow it.
            m_stage = size == 0 ? Stage::Trailers : Stage::ChunkData;
            break;
        }
        case Stage::ChunkData: {
            // Takes what is buffered up to the chunk's remainder, and waits for more when the
            // chunk is not yet whole.
            const qint64 taken = moveToBody(m_remaining);
            if (taken < 0)
                return false;
            m_remaining -= taken;
            if (m_remaining > 0)
                return true;
            m_stage = Stage::ChunkEnd;
            break;
        }
        case Stage::ChunkEnd: {
            const std::optional<QByteArray> line = takeLine();
            if (!line)
                return !isFinished();
            // The data must be followed directly by its line end, which reads as an empty line.
            if (!line->isEmpty()) {
                finish(Outcome::Failed, QStringLiteral("a chunk without its line end"));
                return false;
            }
            m_stage = Stage::ChunkSize;
            break;
        }
        case Stage::Trailers: {
            const std::optional<QByteArray> line = takeLine();
            if (!line)
                return !isFinished();
            // An empty line ends the trailers and with them the reply.
            if (line->isEmpty()) {
                finish(Outcome::Complete);
                return false;
            }
            break;  // a trailer field: not used
        }
        case Stage::Done:
            return false;
        }
    }
    return false;
}

std::optional<QByteArray> HttpPost::takeLine()
{
    // Accepts a bare "\n" as a line end as well as "\r\n".
    const qsizetype end = m_buffer.indexOf('\n');
    if (end < 0) {
        // Without a newline the whole buffer is the current line, so a partial line past 8 KiB
        // fails instead of growing without end.
        if (m_buffer.size() > maxLineBytes)
            finish(Outcome::Failed, QStringLiteral("a line of the reply is too long"));
        return std::nullopt;
    }
    QByteArray line = m_buffer.left(end);
    m_buffer.remove(0, end + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool HttpPost::readHead()
{
    // The head ends at a blank line. "\r\n\r\n" is tried first, then bare "\n\n", and the
    // separator's length is removed with the head.
    qsizetype end = m_buffer.indexOf("\r\n\r\n");
    qsizetype separator = 4;
    if (end < 0) {
        end = m_buffer.indexOf("\n\n");
        separator = 2;
    }
    if (end < 0) {
        // The head is still incomplete: wait, unless the buffer already passes maxHeadBytes.
        if (m_buffer.size() > maxHeadBytes)
            finish(Outcome::TooLarge, QStringLiteral("the reply's headers are larger than allowed"));
        return false;
    }
    if (end > maxHeadBytes) {
        finish(Outcome::TooLarge, QStringLiteral("the reply's headers are larger than allowed"));
        return false;
    }
    const QByteArray head = m_buffer.left(end);
    m_buffer.remove(0, end + separator);

    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // "HTTP/1.1 200 OK"
    const QList<QByteArray> statusParts = lines.value(0).split(' ');
    bool ok = false;
    const int status = statusParts.value(1).toInt(&ok);
    // The first field must begin with "HTTP/1." and the second must be a number from 100 to 999.
    if (!statusParts.value(0).startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
        finish(Outcome::Failed, QStringLiteral("no HTTP status line"));
        return false;
    }
    // Interim heads such as 100 are skipped, and the loop reads the next head from what is left;
    // 101 counts as final.
    if (status >= 100 && status < 200 && status != 101)
        return true;  // an interim reply: the real one follows

    m_status = status;
    m_headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // A line with no colon, or one at the start (an empty name), is malformed.
        if (colon <= 0) {
            finish(Outcome::Failed, QStringLiteral("a malformed reply header"));
            return false;
        }
        m_headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }

    // When both are present, Transfer-Encoding decides the framing and Content-Length is ignored.
    const QByteArray transferEncoding = header("Transfer-Encoding").toLower();
    const QByteArray contentLength = header("Content-Length");
    if (!transferEncoding.isEmpty()) {
        // Chunked when it is the last coding; otherwise the body runs until the connection closes.
        m_framing = transferEncoding.split(',').constLast().trimmed() == "chunked" ? Framing::Chunked
                                                                                   : Framing::UntilClose;
    } else if (!contentLength.isEmpty()) {
        const qint64 length = contentLength.trimmed().toLongLong(&ok);
        if (!ok || length < 0) {
            finish(Outcome::Failed, QStringLiteral("a malformed Content-Length"));
            return false;
        }
        // An announced length over the cap fails before any body is read.
        if (length > m_maxBodyBytes) {
            finish(Outcome::TooLarge, QStringLiteral("the announced body is larger than allowed"));
            return false;
        }
        m_framing = Framing::Length;
        m_remaining = length;
    } else {
        m_framing = Framing::UntilClose;
    }

    // 204 and 304 carry no body whatever their headers say, nor does Content-Length 0. These
    // complete without a body stage.
    const bool noBody = status == 204 || status == 304 || (m_framing == Framing::Length && m_remaining == 0);
    if (noBody) {
        finish(Outcome::Complete);
        return false;
    }
    m_stage = m_framing == Framing::Chunked ? Stage::ChunkSize : Stage::Body;
    return true;
}

qint64 HttpPost::moveToBody(qint64 limit)
{
    const qint64 size = qMin<qint64>(limit, m_buffer.size());
    // Compared as room left, as for chunk sizes. Passing the cap finishes with TooLarge and
    // returns -1.
    if (size > m_maxBodyBytes - m_body.size()) {
        finish(Outcome::TooLarge, QStringLiteral("the body is larger than allowed"));
        return -1;
    }
    m_body.append(m_buffer.constData(), size);
    m_buffer.remove(0, size);
    return size;
}

void HttpPost::finish(Outcome outcome, const QString &error)
{
    // The first outcome wins: later calls, such as abort() after completion, do nothing, so
    // finished is emitted once.
    if (isFinished())
        return;
    m_outcome = outcome;
    m_error = error;
    m_stage = Stage::Done;
    m_buffer.clear();
    // After any failure the partial body is dropped, so only a complete reply leaves a body for
    // takeBody().
    if (outcome != Outcome::Complete)
        m_body.clear();
    if (m_socket) {
        // Closed at once: nothing more is read, and nothing of the socket reaches us again.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    emit finished();
}
