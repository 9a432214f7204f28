#include "platform/filedownloader.h"

#include "platform/httpexchange.h"
#include "platform/streamingallocator.h"

#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>

#include <QCoroSignal>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

// QTemporaryFile puts six letters or digits in place of the X's.
const QString partialFileTemplate = QStringLiteral(".qalmor-download-XXXXXX.part");

// Enough to keep the connection busy while the file is written, small enough that a download of
// any size stays at a flat, small footprint. Measured: 256 KiB moved 5-20 MB books faster than
// 1-2 MiB (the buffers stay in the processor's cache).
constexpr qint64 socketBufferBytes = 256 << 10;

// How long a connection the server left open is kept for the next download from it.
constexpr std::chrono::seconds idleConnectionTime{30};

constexpr int maxRedirects = 10;

// How often the free space of the disk is looked at while a body is written.
constexpr qint64 spaceCheckBytes = 4 << 20;

std::filesystem::path toFsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// The free space of the disk that holds `folder`, or -1 when it cannot be told (the writes then
// report a full disk themselves). One statvfs call: it runs every few megabytes of a body.
qint64 freeSpace(const QString &folder)
{
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(toFsPath(folder), error);
    if (error)
        return -1;
    return qint64(space.available);
}

bool belowMargin(const QString &folder, qint64 margin)
{
    const qint64 free = freeSpace(folder);
    return free >= 0 && free < margin;
}

// A write that failed for want of space (ENOSPC) is a full disk; any other, a file error.
FileDownloader::Outcome writeFailure(const QFileDevice &file)
{
    return file.error() == QFileDevice::ResourceError ? FileDownloader::Outcome::DiskFull
                                                      : FileDownloader::Outcome::FileError;
}

bool isHttpUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

bool isRedirectStatus(int status)
{
    return status >= 300 && status <= 399;
}

// Deleted from the event loop, never inside one of its own signals.
struct ExchangeDeleter {
    void operator()(HttpExchange *exchange) const { exchange->deleteLater(); }
};

} // namespace

bool FileDownloader::isPartialFileName(const QString &fileName)
{
    // ".qalmor-download-" + six ASCII letters or digits + ".part". Checked by hand: it runs for
    // every file of the documents folder at start-up.
    static const QLatin1StringView prefix(".qalmor-download-");
    static const QLatin1StringView suffix(".part");
    constexpr qsizetype randomLength = 6;
    if (fileName.size() != prefix.size() + randomLength + suffix.size() || !fileName.startsWith(prefix)
        || !fileName.endsWith(suffix))
        return false;
    const QStringView random = QStringView(fileName).mid(prefix.size(), randomLength);
    return std::all_of(random.begin(), random.end(), [](QChar c) {
        return c.unicode() < 128 && c.isLetterOrNumber();
    });
}

FileDownloader::FileDownloader(QObject *parent)
    : QObject(parent)
{
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(idleConnectionTime);
    connect(&m_idleTimer, &QTimer::timeout, this, &FileDownloader::dropIdleConnection);
}

FileDownloader::~FileDownloader()
{
    dropIdleConnection();
}

void FileDownloader::prepare()
{
    configureAllocatorForStreaming();
}

void FileDownloader::setTimeouts(std::chrono::milliseconds sendTimeout,
                                 std::chrono::milliseconds receiveTimeout)
{
    m_sendTimeout = sendTimeout;
    m_receiveTimeout = receiveTimeout;
}

qint64 FileDownloader::Resume::partSize() const
{
    return partPath.isEmpty() ? 0 : QFileInfo(partPath).size();
}

QCoro::Task<FileDownloader::Result> FileDownloader::download(
    QUrl url, QString targetPath, std::shared_ptr<CancelToken> cancelToken,
    ProgressCallback onProgress)
{
    co_return co_await download(std::move(url), std::move(targetPath), std::move(cancelToken),
                                std::move(onProgress), nullptr);
}

QCoro::Task<FileDownloader::Result> FileDownloader::download(
    QUrl url, QString targetPath, std::shared_ptr<CancelToken> cancelToken,
    ProgressCallback onProgress, Resume *resume, BasicCredentials credentials)
{
    configureAllocatorForStreaming();
    Result result;
    if (!isHttpUrl(url)) {
        result.outcome = Outcome::UnsupportedScheme;
        co_return result;
    }
    if (cancelToken && cancelToken->isCancelled()) {
        result.outcome = Outcome::Cancelled;
        co_return result;
    }

    // The partial file lives beside the target (same file system, so the final
    // rename is atomic) under a hidden name that no book title can produce.
    const QFileInfo target(targetPath);
    if (belowMargin(target.absolutePath(), m_freeSpaceMargin)) {
        result.outcome = Outcome::DiskFull;
        co_return result;
    }
    Resume once;
    Resume &state = resume ? *resume : once;
    if (state.partPath.isEmpty() || !QFileInfo(state.partPath).isFile()) {
        QTemporaryFile created(target.absolutePath() + QLatin1Char('/') + partialFileTemplate);
        if (!created.open()) {
            result.outcome = Outcome::FileError;
            co_return result;
        }
        created.setAutoRemove(false);
        state = Resume{created.fileName(), {}, -1};
    }
    QFile part(state.partPath);
    if (!part.open(QIODevice::ReadWrite)) {
        result.outcome = Outcome::FileError;
        co_return result;
    }
    // Without a validator nothing can be asked for by range: the file starts over.
    if (state.validator.isEmpty() && part.size() > 0)
        part.resize(0);
    part.seek(part.size());
    auto dropPart = [&part, &state] {
        part.close();
        QFile::remove(part.fileName());
        state = Resume{};
    };

    // Redirects are followed here rather than by the network layer, which in
    // Qt 6.4 can hand back the headers of a redirect with the final body.
    for (int pass = 0; pass < 2; ++pass) {
        bool startOver = false;
        QUrl current = url;
        for (int redirects = 0;; ++redirects) {
            QUrl next;
            result.outcome = co_await fetchOnce(current, part, cancelToken.get(), onProgress, result, next,
                                                state, startOver, credentials);
            if (result.outcome != Outcome::Completed || next.isEmpty())
                break;
            next = current.resolved(next);
            const bool downgrade = current.scheme().toLower() == QLatin1String("https")
                && next.scheme().toLower() == QLatin1String("http");
            if (redirects >= maxRedirects || !isHttpUrl(next) || downgrade) {
                result.outcome = Outcome::NetworkError;
                break;
            }
            current = next;
        }
        if (!startOver)
            break;
        // The server cannot continue this file (416, or a range that is not the one asked
        // for): it is fetched whole once more.
        part.resize(0);
        part.seek(0);
        state.validator.clear();
        state.total = -1;
        result.resumed = false;
    }
    if (result.outcome != Outcome::Completed) {
        // A kept partial file is continued by the next call; a refused body never is.
        if (!resume || result.outcome == Outcome::NotAccepted || part.size() == 0)
            dropPart();
        co_return result;
    }

    if (!part.flush()) {
        result.outcome = writeFailure(part);
        dropPart();
        co_return result;
    }
    // Pieces from several connections: the file must be exactly as long as announced.
    if (state.total >= 0 && part.size() != state.total) {
        result.outcome = Outcome::NetworkError;
        dropPart();
        co_return result;
    }
    if (!m_acceptPrefix.isEmpty()) {
        part.seek(0);
        if (part.read(m_acceptPrefix.size()) != m_acceptPrefix) {
            result.outcome = Outcome::NotAccepted;
            dropPart();
            co_return result;
        }
    }
    part.close();
    // The partial file is private while it grows; the finished book is an ordinary document
    // that other programs of the user (viewers, backup) can read.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // An empty file in the target's place only holds the name (the online reader's copy is made
    // so): it goes first, since a rename over an existing file makes the file system allocate
    // and start writing out the whole new file inside the rename (tens of megabytes, before the
    // book can be opened). The rename would have replaced it all the same.
    const QFileInfo reserved(target.absoluteFilePath());
    if (reserved.isFile() && !reserved.isSymLink() && reserved.size() == 0)
        QFile::remove(reserved.absoluteFilePath());
    std::error_code error;
    std::filesystem::rename(toFsPath(part.fileName()), toFsPath(target.absoluteFilePath()), error);
    if (error) {
        result.outcome = Outcome::FileError;
        dropPart();
        co_return result;
    }
    state = Resume{};
    co_return result;
}

QCoro::Task<FileDownloader::Outcome> FileDownloader::fetchOnce(
    const QUrl &url, QFile &part, CancelToken *cancelToken, const ProgressCallback &onProgress,
    Result &result, QUrl &redirectTarget, Resume &resume, bool &startOver,
    const BasicCredentials &credentials)
{
    const QByteArray authorization = credentials.authorizationFor(url);
    const QString folder = QFileInfo(part.fileName()).absolutePath();
    qint64 nextSpaceCheck = result.bytesWritten + spaceCheckBytes;
    const QString origin = originOf(url);
    // Sent again once on a new connection when a kept one turns out closed by the server.
    for (bool firstTry = true;; firstTry = false) {
        qint64 offset = part.pos();  // bytes of the file already on disk
        HttpExchange::Headers headers{{"Accept", "*/*"}, {"User-Agent", "QalmorLibrary"}};
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        if (offset > 0) {
            headers.append({"Range", "bytes=" + QByteArray::number(offset) + '-'});
            headers.append({"If-Range", resume.validator});
        }
        std::unique_ptr<HttpExchange, ExchangeDeleter> exchange(new HttpExchange(
            "GET", url, headers, {}, m_maxBytes - offset));
        HttpExchange *x = exchange.get();
        x->setSocketBufferBytes(socketBufferBytes);
        x->keepAlive(takeIdleConnection(origin));

        std::optional<Outcome> failure; // set by whatever stopped the transfer early
        bool isRedirect = false;        // a 3xx with a target: its body is not the book
        bool headSeen = false;
        qint64 total = -1;              // the whole file's length, as far as this reply tells
        // Aborting from inside one of the exchange's own signals would end this frame under it,
        // so the abort runs from the event loop; data that arrives before it is not written.
        auto failWith = [&failure, x](Outcome outcome) {
            if (failure)
                return;
            failure = outcome;
            QMetaObject::invokeMethod(x, [x] { x->abort(); }, Qt::QueuedConnection);
        };

        QTimer sendTimer;
        sendTimer.setSingleShot(true);
        QTimer receiveTimer;
        receiveTimer.setSingleShot(true);
        QObject::connect(&sendTimer, &QTimer::timeout, x, [&] { failWith(Outcome::SendTimeout); });
        QObject::connect(&receiveTimer, &QTimer::timeout, x, [&] { failWith(Outcome::ReceiveTimeout); });
        QObject::connect(x, &HttpExchange::requestSent, x, [&] {
            sendTimer.stop();
            receiveTimer.start(m_receiveTimeout);
        });
        // Until the final head has come, only the head counts as an answer: interim replies
        // ("100 Continue", sent for ever) do not hold the time-out off.
        QObject::connect(x, &HttpExchange::dataArrived, x, [&] {
            if (headSeen)
                receiveTimer.start(m_receiveTimeout);
        });

        QObject::connect(x, &HttpExchange::headReceived, x, [&] {
            headSeen = true;
            sendTimer.stop();
            receiveTimer.start(m_receiveTimeout);
            const int status = x->statusCode();
            result.httpStatus = status;
            isRedirect = isRedirectStatus(status) && !x->header("Location").isEmpty();
            if (isRedirect)
                return;
            if (status == 416 && offset > 0) {
                startOver = true;
                failWith(Outcome::NetworkError);
                return;
            }
            if (!isSuccessStatus(status)) {
                bool isNumber = false;
                const int seconds = x->header("Retry-After").trimmed().toInt(&isNumber);
                result.retryAfterSeconds = isNumber && seconds >= 0 ? seconds : -1;
                failWith(Outcome::HttpStatus); // do not store an error page
                return;
            }
            const QByteArray encoding = x->header("Content-Encoding").trimmed().toLower();
            if (!m_acceptPrefix.isEmpty() && !encoding.isEmpty() && encoding != "identity") {
                failWith(Outcome::NotAccepted);
                return;
            }
            if (status == 206) {
                // "bytes first-last/total": only the rest of this very file is appended.
                const QByteArray range = x->header("Content-Range").trimmed();
                const qsizetype dash = range.indexOf('-');
                const qsizetype slash = range.indexOf('/');
                bool firstOk = false;
                const qint64 first = range.startsWith("bytes ") && dash > 6
                    ? range.mid(6, dash - 6).toLongLong(&firstOk) : -1;
                if (offset == 0 || !firstOk || first != offset || slash < 0) {
                    startOver = true;
                    failWith(Outcome::NetworkError);
                    return;
                }
                bool totalOk = false;
                total = range.mid(slash + 1).toLongLong(&totalOk);
                if (!totalOk)
                    total = -1;
                // Another length than the file began with: not the same file any more.
                if (resume.total >= 0 && total != resume.total) {
                    startOver = true;
                    failWith(Outcome::NetworkError);
                    return;
                }
                result.resumed = true;
            } else {
                if (offset > 0) {
                    // A whole body, not the rest: the file starts over.
                    part.resize(0);
                    part.seek(0);
                    offset = 0;
                }
                total = x->contentLength();
                const QByteArray etag = x->header("ETag").trimmed();
                // A weak tag cannot ask for a range; the date can.
                resume.validator = !etag.isEmpty() && !etag.startsWith("W/") ? etag
                                                                             : x->header("Last-Modified").trimmed();
            }
            resume.total = total;
            // An announced length that cannot fit is refused before a byte is written (a length
            // past maxBytes() the exchange refuses itself).
            const qint64 length = x->contentLength();
            if (length < 0)
                return;
            const qint64 free = freeSpace(folder);
            if (free >= 0 && free - length < m_freeSpaceMargin)
                failWith(Outcome::DiskFull);
        });
        x->setBodySink([&](QByteArrayView piece) {
            if (failure || isRedirect)
                return;
            if (part.write(piece.data(), piece.size()) != piece.size()) {
                failWith(writeFailure(part));
                return;
            }
            result.bytesWritten += piece.size();
            if (result.bytesWritten >= nextSpaceCheck) {
                nextSpaceCheck = result.bytesWritten + spaceCheckBytes;
                if (belowMargin(folder, m_freeSpaceMargin)) {
                    failWith(Outcome::DiskFull);
                    return;
                }
            }
            if (onProgress)
                onProgress(offset + x->bodyBytes(), total);
        });
        if (cancelToken) {
            QObject::connect(cancelToken, &CancelToken::cancelled, x,
                             [&] { failWith(Outcome::Cancelled); });
        }

        sendTimer.start(m_sendTimeout);
        x->start();
        if (!x->isFinished())
            co_await qCoro(x, &HttpExchange::finished);
        // The handlers above refer to this frame: none may run once it is gone.
        x->disconnect();
        x->setBodySink({});
        if (cancelToken)
            QObject::disconnect(cancelToken, nullptr, x, nullptr);
        sendTimer.stop();
        receiveTimer.stop();

        if (failure)
            co_return *failure;
        if (cancelToken && cancelToken->isCancelled())
            co_return Outcome::Cancelled;
        if (firstTry && x->failedOnStaleConnection())
            continue;
        switch (x->outcome()) {
        case HttpExchange::Outcome::Complete:
            break;
        case HttpExchange::Outcome::TooLarge:
            co_return isRedirect ? Outcome::NetworkError : Outcome::TooLarge;
        default:
            co_return Outcome::NetworkError;
        }
        keepIdleConnection(origin, x->takeIdleConnection());
        if (isRedirect) {
            redirectTarget = QUrl::fromEncoded(x->header("Location"));
            co_return redirectTarget.isValid() ? Outcome::Completed : Outcome::NetworkError;
        }
        if (!isSuccessStatus(x->statusCode()))
            co_return Outcome::HttpStatus;
        co_return Outcome::Completed;
    }
}

QString FileDownloader::originOf(const QUrl &url)
{
    const bool secure = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + u':'
        + QString::number(url.port(secure ? 443 : 80));
}

QTcpSocket *FileDownloader::takeIdleConnection(const QString &origin)
{
    if (!m_idle || m_idleOrigin != origin)
        return nullptr;
    m_idleTimer.stop();
    QTcpSocket *idle = m_idle;
    idle->disconnect(this);
    m_idle = nullptr;
    return idle;
}

void FileDownloader::keepIdleConnection(const QString &origin, QTcpSocket *connection)
{
    if (!connection)
        return;
    dropIdleConnection(); // one kept at a time: the newest
    m_idle = connection;
    m_idleOrigin = origin;
    connection->setParent(this);
    // Closed by the server meanwhile: nothing to keep.
    connect(connection, &QTcpSocket::disconnected, this, &FileDownloader::dropIdleConnection);
    m_idleTimer.start();
}

void FileDownloader::dropIdleConnection()
{
    m_idleTimer.stop();
    if (!m_idle)
        return;
    QTcpSocket *idle = std::exchange(m_idle, nullptr);
    idle->disconnect(this);
    idle->abort();
    idle->deleteLater();
}
