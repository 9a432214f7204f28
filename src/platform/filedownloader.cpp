#include "platform/filedownloader.h"

#include "platform/streamingallocator.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTimer>

#include <QCoroNetworkReply>

#include <filesystem>
#include <optional>

namespace {

// QTemporaryFile puts six letters or digits in place of the X's.
const QString partialFileTemplate = QStringLiteral(".qalmor-download-XXXXXX.part");

// Enough to keep the socket busy while the file is written, small enough that a
// download of any size stays at a flat, small memory footprint.
constexpr qint64 readBufferBytes = 1 << 20;
constexpr qint64 copyBufferBytes = 256 << 10;

constexpr int maxRedirects = 10;

// How often the free space of the disk is looked at while a body is written.
constexpr qint64 spaceCheckBytes = 4 << 20;

// The free space of the disk that holds `folder`, or -1 when it cannot be told (the writes then
// report a full disk themselves).
qint64 freeSpace(const QString &folder)
{
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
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

// The network layer of Qt 6.4 now and then reports a connection that the
// server closed in mid-body as a clean end. Where the server announced the
// length of an uncompressed body, a short body is caught here.
bool isTruncated(const QNetworkReply &reply, qint64 bytesWritten)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!length.isValid() || !(encoding.isEmpty() || encoding == "identity"))
        return false;
    return bytesWritten != length.toLongLong();
}

std::filesystem::path toFsPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

bool FileDownloader::isPartialFileName(const QString &fileName)
{
    static const QRegularExpression partial(QStringLiteral("^\\.qalmor-download-[A-Za-z0-9]{6}\\.part$"));
    return partial.match(fileName).hasMatch();
}

FileDownloader::FileDownloader(QObject *parent)
    : QObject(parent)
{
}

void FileDownloader::prepare()
{
    configureAllocatorForStreaming();
    network();
}

QNetworkAccessManager *FileDownloader::network()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return m_network;
}

void FileDownloader::setTimeouts(std::chrono::milliseconds sendTimeout,
                                 std::chrono::milliseconds receiveTimeout)
{
    m_sendTimeout = sendTimeout;
    m_receiveTimeout = receiveTimeout;
}

QCoro::Task<FileDownloader::Result> FileDownloader::download(
    QUrl url, QString targetPath, std::shared_ptr<CancelToken> cancelToken,
    ProgressCallback onProgress)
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
    QTemporaryFile part(target.absolutePath() + QLatin1Char('/') + partialFileTemplate);
    if (!part.open()) {
        result.outcome = Outcome::FileError;
        co_return result;
    }

    // Redirects are followed here rather than by the network layer, which in
    // Qt 6.4 can hand back the headers of a redirect with the final body.
    QUrl current = url;
    for (int redirects = 0;; ++redirects) {
        QUrl next;
        result.outcome = co_await fetchOnce(current, part, cancelToken.get(), onProgress, result, next);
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
    if (result.outcome != Outcome::Completed)
        co_return result;

    if (!part.flush()) {
        result.outcome = writeFailure(part);
        co_return result;
    }
    part.close();
    // The partial file is private while it grows; the finished book is an ordinary document
    // that other programs of the user (viewers, backup) can read.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    std::error_code error;
    std::filesystem::rename(toFsPath(part.fileName()), toFsPath(target.absoluteFilePath()), error);
    if (error) {
        result.outcome = Outcome::FileError;
        co_return result;
    }
    part.setAutoRemove(false);
    co_return result;
}

QCoro::Task<FileDownloader::Outcome> FileDownloader::fetchOnce(
    const QUrl &url, QFile &part, CancelToken *cancelToken, const ProgressCallback &onProgress,
    Result &result, QUrl &redirectTarget)
{
    const QString folder = QFileInfo(part.fileName()).absolutePath();
    qint64 nextSpaceCheck = result.bytesWritten + spaceCheckBytes;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network()->get(request));
    reply->setReadBufferSize(readBufferBytes);
    QNetworkReply *r = reply.get();

    std::optional<Outcome> failure; // set by whatever stopped the transfer early
    bool isRedirect = false;        // a 3xx with a target: its body is not the book
    // Aborting from inside one of the reply's own signals confuses its error
    // reporting, so the abort runs from the event loop; data that arrives
    // before it is not written.
    auto failWith = [&failure, r](Outcome outcome) {
        if (failure)
            return;
        failure = outcome;
        QMetaObject::invokeMethod(
            r, [r] {
                if (!r->isFinished())
                    r->abort();
            },
            Qt::QueuedConnection);
    };

    QTimer sendTimer;
    sendTimer.setSingleShot(true);
    QTimer receiveTimer;
    receiveTimer.setSingleShot(true);
    QObject::connect(&sendTimer, &QTimer::timeout, r, [&] { failWith(Outcome::SendTimeout); });
    QObject::connect(&receiveTimer, &QTimer::timeout, r, [&] { failWith(Outcome::ReceiveTimeout); });
    auto heardFromServer = [&] {
        sendTimer.stop();
        receiveTimer.start(m_receiveTimeout);
    };
    QObject::connect(r, &QNetworkReply::requestSent, r, heardFromServer);

    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] {
        heardFromServer();
        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        result.httpStatus = status.toInt();
        isRedirect = isRedirectStatus(status.toInt()) && r->hasRawHeader("Location");
        if (!isSuccessStatus(status.toInt()) && !isRedirect) {
            failWith(Outcome::HttpStatus); // do not store an error page
            return;
        }
        // An announced length that cannot fit is refused before a byte is written.
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (isRedirect || !length.isValid())
            return;
        if (result.bytesWritten + length.toLongLong() > m_maxBytes) {
            failWith(Outcome::TooLarge);
            return;
        }
        const qint64 free = freeSpace(folder);
        if (free >= 0 && free - length.toLongLong() < m_freeSpaceMargin)
            failWith(Outcome::DiskFull);
    });
    QByteArray buffer(copyBufferBytes, Qt::Uninitialized);
    auto drain = [&] {
        if (!r->isOpen())
            return;
        // One reused buffer: no allocation per piece, memory flat at any size.
        for (;;) {
            const qint64 n = r->read(buffer.data(), buffer.size());
            if (n <= 0 || failure || isRedirect)
                return;
            if (result.bytesWritten + n > m_maxBytes) {
                failWith(Outcome::TooLarge);
                return;
            }
            if (part.write(buffer.constData(), n) != n) {
                failWith(writeFailure(part));
                return;
            }
            result.bytesWritten += n;
            if (result.bytesWritten >= nextSpaceCheck) {
                nextSpaceCheck = result.bytesWritten + spaceCheckBytes;
                if (belowMargin(folder, m_freeSpaceMargin)) {
                    failWith(Outcome::DiskFull);
                    return;
                }
            }
        }
    };
    QObject::connect(r, &QNetworkReply::readyRead, r, [&] {
        heardFromServer();
        drain();
    });
    QObject::connect(r, &QNetworkReply::downloadProgress, r, [&](qint64 received, qint64 total) {
        if (failure || isRedirect || !onProgress)
            return;
        // Without a length from the server the total stays unknown, also in
        // the last report, which the network layer fills with the bytes received.
        if (!r->header(QNetworkRequest::ContentLengthHeader).isValid())
            total = -1;
        onProgress(received, total);
    });
    if (cancelToken) {
        QObject::connect(cancelToken, &CancelToken::cancelled, r,
                         [&] { failWith(Outcome::Cancelled); });
    }

    sendTimer.start(m_sendTimeout);
    co_await r;
    // The handlers above refer to this frame: none may run once it is gone.
    r->disconnect();
    if (cancelToken)
        QObject::disconnect(cancelToken, nullptr, r, nullptr);
    sendTimer.stop();
    receiveTimer.stop();
    drain();

    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        result.httpStatus = status.toInt();
    if (failure)
        co_return *failure;
    if (cancelToken && cancelToken->isCancelled())
        co_return Outcome::Cancelled;
    if (status.isValid() && isRedirectStatus(status.toInt()) && r->hasRawHeader("Location")) {
        redirectTarget = QUrl::fromEncoded(r->rawHeader("Location"));
        co_return redirectTarget.isValid() ? Outcome::Completed : Outcome::NetworkError;
    }
    if (status.isValid() && !isSuccessStatus(status.toInt()))
        co_return Outcome::HttpStatus;
    if (r->error() != QNetworkReply::NoError || !status.isValid() || isTruncated(*r, result.bytesWritten))
        co_return Outcome::NetworkError;
    co_return Outcome::Completed;
}
