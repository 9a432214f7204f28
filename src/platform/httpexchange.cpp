/*
 * Carries one HTTP/1.1 request and reads its reply as a small state machine driven by socket
 * signals. start() checks the address and then either reuses a handed-in connection or opens a
 * plain or TLS socket; sendRequest() writes the whole request once that socket is ready.
 * onReadyRead() moves bytes straight into the body when no framing bytes are buffered, and
 * otherwise into m_buffer, which consume() walks through the Head, Body and chunk stages. Every
 * body byte passes through deliver(), where the cap is checked. Every ending goes through
 * finish(), which records the outcome once, decides whether the connection may be handed on, and
 * then emits finished().
 */
#include "platform/httpexchange.h"

#include <QMetaEnum>
#include <QSslSocket>
#include <QTcpSocket>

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
    // Only an IPv6 literal holds a colon, and it is bracketed so a port can follow it: "::1" with
    // port 8080 gives "[::1]:8080". With no explicit port, none is written.
    if (host.contains(':'))
        host = '[' + host + ']';  // an IPv6 address
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return host;
}

// A line of the head or of the chunked framing may not grow past this.
constexpr qint64 maxLineBytes = 8 * 1024;

// The body is read from the socket in pieces of at most this size, into one reused buffer.
constexpr qint64 maxPieceBytes = 128 * 1024;

// The socket's failure for the log, in the same words whatever the interface language (the
// socket's own errorString() is translated): the error's name, and for TLS the names of the
// certificate problems.
QString describeSocketError(const QTcpSocket &socket, QAbstractSocket::SocketError error)
{
    // valueToKey gives the enumerator's name, for example "HostNotFoundError".
    QString text = QString::fromLatin1(QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(error));
    if (const auto *tls = qobject_cast<const QSslSocket *>(&socket)) {
        QStringList problems;
        for (const QSslError &problem : tls->sslHandshakeErrors())
            problems << QString::fromLatin1(QMetaEnum::fromType<QSslError::SslError>().valueToKey(problem.error()));
        if (!problems.isEmpty())
            text += QStringLiteral(": ") + problems.join(QStringLiteral(", "));
    }
    return text;
}

bool isSecure(const QUrl &url)
{
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

} // namespace

HttpExchange::HttpExchange(QByteArray method, QUrl url, Headers requestHeaders, QByteArray body,
                           qint64 maxBodyBytes, QObject *parent)
    : QObject(parent)
    , m_method(std::move(method))
    , m_url(std::move(url))
    , m_requestHeaders(std::move(requestHeaders))
    , m_requestBody(std::move(body))
    , m_maxBodyBytes(maxBodyBytes)
{
}

HttpExchange::~HttpExchange()
{
    release();
}

QByteArray HttpExchange::header(const QByteArray &name) const
{
    for (const auto &[key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void HttpExchange::keepAlive(QTcpSocket *idle)
{
    // This is set even without a connection to reuse, so sendRequest() leaves out "Connection:
    // close" and the server may keep the new connection open.
    m_keepAlive = true;
    if (!idle)
        return;
    // A connection the server has closed meanwhile, or one with bytes nobody asked for, is
    // not used again.
    if (idle->state() != QAbstractSocket::ConnectedState || idle->bytesAvailable() > 0) {
        idle->abort();
        idle->deleteLater();
        return;
    }
    // The exchange now owns the socket, so release() in the destructor closes it unless it was
    // handed on first.
    idle->setParent(this);
    m_socket = idle;
    // This lets failedOnStaleConnection() recognise a reused connection that the server had
    // already dropped.
    m_reusedConnection = true;
}

void HttpExchange::start()
{
    const QString scheme = m_url.scheme().toLower();
    const bool secure = isSecure(m_url);
    // These failures call finish(), which emits finished() during start() itself, so a caller must
    // connect to finished() before calling start().
    if (!m_url.isValid() || m_url.host().isEmpty() || (!secure && scheme != u"http")) {
        finish(Outcome::Failed, QStringLiteral("not an http(s) address"));
        return;
    }
    // A reused socket is already connected (and encrypted), so the request goes out at once
    // without waiting for a signal.
    if (m_socket) {
        attach(m_socket);
        sendRequest();
        return;
    }
    if (secure && !QSslSocket::supportsSsl()) {
        finish(Outcome::Failed, QStringLiteral("TLS is not available"));
        return;
    }
    // port(default) returns the default only when the URL names no port.
    const quint16 port = quint16(m_url.port(secure ? 443 : 80));
    if (secure) {
        auto *socket = new QSslSocket(this);
        attach(socket);
        // For TLS, the request waits for encrypted rather than connected, so nothing is written
        // before the handshake completes.
        connect(socket, &QSslSocket::encrypted, this, &HttpExchange::sendRequest);
        socket->connectToHostEncrypted(m_url.host(), port);
    } else {
        auto *socket = new QTcpSocket(this);
        attach(socket);
        connect(socket, &QTcpSocket::connected, this, &HttpExchange::sendRequest);
        socket->connectToHost(m_url.host(), port);
    }
}

void HttpExchange::attach(QTcpSocket *socket)
{
    m_socket = socket;
    // This bound is what holds a fast server back: a full read buffer stops the socket reading
    // from the network.
    m_socket->setReadBufferSize(m_socketBufferBytes);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpExchange::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpExchange::onClosed);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this](qint64 written) {
        // This counts down the bytes written. For example, a 300-byte request written as 200 and
        // then 100 reaches 0 and emits requestSent(); after that the count stays at or below 0, so
        // later writes never emit it again.
        if (m_unsentRequestBytes > 0 && (m_unsentRequestBytes -= written) <= 0)
            emit requestSent();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // With UntilClose framing, a close is the normal end of the body, so onClosed() decides
        // whether the reply is complete.
        if (error == QAbstractSocket::RemoteHostClosedError)
            onClosed();  // the reply may end with the connection
        else
            finish(Outcome::Failed, describeSocketError(*m_socket, error));
    });
}

void HttpExchange::abort()
{
    finish(Outcome::Aborted, QStringLiteral("aborted"));
}

void HttpExchange::sendRequest()
{
    QByteArray request = m_method + ' ' + requestTarget(m_url) + " HTTP/1.1\r\n";
    request += "Host: " + hostHeader(m_url) + "\r\n";
    for (const auto &[name, value] : m_requestHeaders)
        request += name + ": " + value + "\r\n";
    // POST and PUT always carry a length, even "Content-Length: 0"; other methods carry one only
    // when they have a body.
    if (!m_requestBody.isEmpty() || m_method == "POST" || m_method == "PUT")
        request += "Content-Length: " + QByteArray::number(m_requestBody.size()) + "\r\n";
    if (!m_keepAlive)
        request += "Connection: close\r\n";
    request += "\r\n";
    request += m_requestBody;
    // This is set before write() so the bytesWritten handler can count against the full size.
    m_unsentRequestBytes = request.size();
    m_socket->write(request);
}

void HttpExchange::onReadyRead()
{
    if (isFinished())
        return;
    // Setting this on the first arrival means failedOnStaleConnection() is no longer true from now
    // on.
    m_heardBack = true;
    emit dataArrived();
    // Read only what the socket holds: its buffer is the bound on what is taken from the network.
    while (!isFinished() && m_socket->bytesAvailable() > 0) {
        // While nothing is buffered in a body stage, bytes skip m_buffer entirely. Buffered bytes
        // must be parsed first so that the order is kept.
        const bool bareBody = m_buffer.isEmpty() && (m_stage == Stage::Body || m_stage == Stage::ChunkData);
        if (bareBody) {
            if (!readBodyDirectly())
                return;
            continue;
        }
        m_buffer += m_socket->read(m_socketBufferBytes);
        if (!consume())
            return;
    }
}

bool HttpExchange::readBodyDirectly()
{
    // A read is bounded whenever a remaining count is known: the current chunk, or a
    // Content-Length body. An UntilClose body takes whole pieces.
    const bool bounded = m_stage == Stage::ChunkData || m_framing == Framing::Length;
    // The piece is allocated once, on first use: with the default 64 KiB buffer it is 64 KiB, and
    // it is never more than 128 KiB.
    if (m_piece.isEmpty())
        m_piece.resize(qMin(m_socketBufferBytes, maxPieceBytes));
    // No read goes past the body's end, so any bytes after it stay in the socket, and finish()
    // sees them when deciding on keep-alive. For example, with 10 bytes remaining and a 65536-byte
    // piece, 10 bytes are read.
    const qint64 want = bounded ? qMin<qint64>(m_remaining, m_piece.size()) : m_piece.size();
    const qint64 read = m_socket->read(m_piece.data(), want);
    if (read <= 0)
        return false;  // an error is reported by the socket itself
    if (!deliver(QByteArrayView(m_piece.constData(), read)))
        return false;
    if (!bounded)
        return true;
    m_remaining -= read;
    if (m_remaining > 0)
        return true;
    // The end of a chunk's data still leaves its CRLF to be read, in the ChunkEnd stage.
    if (m_stage == Stage::ChunkData) {
        m_stage = Stage::ChunkEnd;
        return true;
    }
    finish(Outcome::Complete);
    return false;
}

void HttpExchange::onClosed()
{
    if (isFinished())
        return;
    // Data can arrive together with the close, so the reply is read to the end before the close is
    // judged.
    if (m_socket->bytesAvailable() > 0) {
        onReadyRead();  // at most the socket's buffer
        if (isFinished())
            return;
    }
    // A close completes only an UntilClose body. In any other stage, including the head, it means
    // the reply was cut short.
    if (m_stage == Stage::Body && m_framing == Framing::UntilClose)
        finish(Outcome::Complete);
    else
        finish(Outcome::Failed, QStringLiteral("the connection closed before the reply was complete"));
}

bool HttpExchange::consume()
{
    while (!isFinished()) {
        switch (m_stage) {
        case Stage::Head:
            if (!readHead())
                return !isFinished();
            break;
        case Stage::Body: {
            // Length framing takes no more than what remains of the body; UntilClose takes the
            // whole buffer.
            const qint64 taken = moveToBody(m_framing == Framing::Length ? m_remaining : m_buffer.size());
            if (taken < 0)
                return false;
            // For example, with 100 bytes remaining and 40 buffered, 40 are taken and 60 remain,
            // and the loop waits for more.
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
            // Chunk extensions after ';' are ignored: "1a;name=x" gives 26.
            const qsizetype extensions = line->indexOf(';');
            const QByteArray digits = (extensions < 0 ? *line : line->left(extensions)).trimmed();
            const qint64 size = digits.toLongLong(&ok, 16);
            if (!ok || size < 0 || digits.isEmpty()) {
                finish(Outcome::Failed, QStringLiteral("a malformed chunk size"));
                return false;
            }
            // The check uses the remaining allowance rather than a sum, and it rejects an
            // oversized chunk before any of its data is read.
            if (size > m_maxBodyBytes - m_bodyBytes) {
                finish(Outcome::TooLarge, QStringLiteral("the body is larger than allowed"));
                return false;
            }
            m_remaining = size;
            // A size of 0 is the last chunk, and only trailers follow it.
            m_stage = size == 0 ? Stage::Trailers : Stage::ChunkData;
            break;
        }
        case Stage::ChunkData: {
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
            // Exactly an empty line must follow each chunk's data.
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
            if (line->isEmpty()) {
                finish(Outcome::Complete);
                return false;
            }
            // Trailer lines are skipped until the empty line that ends the reply.
            break;  // a trailer field: not used
        }
        case Stage::Done:
            return false;
        }
    }
    return false;
}

std::optional<QByteArray> HttpExchange::takeLine()
{
    // A bare LF also ends a line, and a trailing CR is removed below.
    const qsizetype end = m_buffer.indexOf('\n');
    if (end < 0) {
        // Until a line end arrives, the buffered part may grow to 8 KiB; past that the reply fails
        // instead of waiting further.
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

bool HttpExchange::readHead()
{
    // A head ending in a bare "\n\n" is accepted too. The separator length is removed together
    // with the head.
    qsizetype end = m_buffer.indexOf("\r\n\r\n");
    qsizetype separator = 4;
    if (end < 0) {
        end = m_buffer.indexOf("\n\n");
        separator = 2;
    }
    if (end < 0) {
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
    if (!statusParts.value(0).startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
        finish(Outcome::Failed, QStringLiteral("no HTTP status line"));
        return false;
    }
    // An interim 1xx head is dropped, except 101. The stage stays Head, so consume() goes on to
    // parse the next head from the same buffer.
    if (status >= 100 && status < 200 && status != 101)
        return true;  // an interim reply: the real one follows

    m_status = status;
    m_headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // A line with no colon, or with an empty name, fails the whole reply.
        if (colon <= 0) {
            finish(Outcome::Failed, QStringLiteral("a malformed reply header"));
            return false;
        }
        m_headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }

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
        // An announced length over the cap fails before any body byte is read.
        if (length > m_maxBodyBytes) {
            finish(Outcome::TooLarge, QStringLiteral("the announced body is larger than allowed"));
            return false;
        }
        m_framing = Framing::Length;
        m_remaining = length;
        m_contentLength = length;
    } else {
        m_framing = Framing::UntilClose;
    }

    // HTTP/1.1 keeps the connection open unless the server says otherwise.
    m_serverKeepsOpen = m_keepAlive && statusParts.value(0) == "HTTP/1.1"
        && !header("Connection").toLower().contains("close");

    // HEAD, 204, 304 and a zero length have no body. Setting Length framing lets finish() still
    // keep the connection, which it never does for UntilClose.
    const bool noBody = m_method == "HEAD" || status == 204 || status == 304
        || (m_framing == Framing::Length && m_remaining == 0);
    if (noBody)
        m_framing = Framing::Length;  // nothing follows the head
    // A handler may abort the exchange here, hence the check that follows.
    emit headReceived();
    if (isFinished())
        return false;
    if (noBody) {
        finish(Outcome::Complete);
        return false;
    }
    m_stage = m_framing == Framing::Chunked ? Stage::ChunkSize : Stage::Body;
    return true;
}

qint64 HttpExchange::moveToBody(qint64 limit)
{
    const qint64 size = qMin<qint64>(limit, m_buffer.size());
    if (!deliver(QByteArrayView(m_buffer.constData(), size)))
        return -1;
    m_buffer.remove(0, size);
    return size;
}

bool HttpExchange::deliver(QByteArrayView piece)
{
    // The cap is checked before counting. For example, with a cap of 100, 90 bytes so far and a
    // 20-byte piece, the result is TooLarge and nothing is handed on.
    if (piece.size() > m_maxBodyBytes - m_bodyBytes) {
        finish(Outcome::TooLarge, QStringLiteral("the body is larger than allowed"));
        return false;
    }
    m_bodyBytes += piece.size();
    if (m_sink)
        m_sink(piece);
    else
        m_body.append(piece);
    // The sink may abort the exchange; false then stops all further reading.
    return !isFinished();
}

bool HttpExchange::failedOnStaleConnection() const
{
    return m_reusedConnection && !m_heardBack && m_outcome == Outcome::Failed;
}

QTcpSocket *HttpExchange::takeIdleConnection()
{
    // Only a complete reply whose connection finish() judged reusable can be handed on.
    if (m_outcome != Outcome::Complete || !m_socket || !m_serverKeepsOpen)
        return nullptr;
    QTcpSocket *idle = std::exchange(m_socket, nullptr);
    // Removing the parent keeps the exchange's destruction from deleting the socket now owned by
    // the caller.
    idle->setParent(nullptr);
    return idle;
}

void HttpExchange::finish(Outcome outcome, const QString &error)
{
    // The first outcome wins, so finished() is emitted once and later calls change nothing.
    if (isFinished())
        return;
    m_outcome = outcome;
    m_error = error;
    m_stage = Stage::Done;
    // A failed or aborted reply never hands out a partial body through takeBody().
    if (outcome != Outcome::Complete)
        m_body.clear();
    // A connection can carry another request only when this reply ended exactly where its
    // framing said, with nothing after it.
    m_serverKeepsOpen = m_serverKeepsOpen && outcome == Outcome::Complete && m_buffer.isEmpty()
        && m_framing != Framing::UntilClose && m_socket
        && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0;
    m_buffer.clear();
    if (m_serverKeepsOpen)
        m_socket->disconnect(this);  // kept for takeIdleConnection()
    else
        release();
    // This is emitted last, after the socket's fate is settled, so a handler can call
    // takeIdleConnection() or drop the exchange.
    emit finished();
}

void HttpExchange::release()
{
    if (!m_socket)
        return;
    // Closed at once: nothing more is read, and nothing of the socket reaches us again.
    m_socket->disconnect(this);
    // abort() discards unread and unwritten bytes. deleteLater() is used because this can run
    // inside one of the socket's own signals.
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}
