#include "filedownloader.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>

#include <QCoroNetworkReply>

#include <filesystem>
#include <optional>

void DownloadCancelToken::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelled();
}

namespace {

// Enough to keep the socket busy while the file is written, small enough that a
// download of any size stays at a flat, small memory footprint.
constexpr qint64 readBufferBytes = 1 << 20;

bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

bool isRedirectStatus(int status)
{
    return status >= 300 && status <= 399;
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

FileDownloader::FileDownloader(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

void FileDownloader::setTimeouts(std::chrono::milliseconds sendTimeout,
                                 std::chrono::milliseconds receiveTimeout)
{
    m_sendTimeout = sendTimeout;
    m_receiveTimeout = receiveTimeout;
}

QCoro::Task<FileDownloader::Result> FileDownloader::download(
    QUrl url, QString targetPath, std::shared_ptr<DownloadCancelToken> cancelToken,
    ProgressCallback onProgress)
{
    Result result;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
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
    QTemporaryFile part(target.absolutePath() + QStringLiteral("/.qalmor-download-XXXXXX.part"));
    if (!part.open()) {
        result.outcome = Outcome::FileError;
        co_return result;
    }

    QNetworkRequest request(url);
    // Redirects are followed, but never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_network->get(request));
    reply->setReadBufferSize(readBufferBytes);
    QNetworkReply *r = reply.get();

    std::optional<Outcome> failure; // set by whatever stopped the transfer early
    auto failWith = [&failure, r](Outcome outcome) {
        if (!failure)
            failure = outcome;
        r->abort();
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
    QObject::connect(r, &QNetworkReply::redirected, r, [&] {
        receiveTimer.stop();
        sendTimer.start(m_sendTimeout);
    });

    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] {
        heardFromServer();
        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && !isSuccessStatus(status.toInt())
            && !isRedirectStatus(status.toInt())) {
            result.httpStatus = status.toInt();
            failWith(Outcome::HttpStatus); // do not store an error page
        }
    });
    auto drain = [&] {
        if (failure)
            return;
        const QByteArray chunk = r->readAll();
        if (chunk.isEmpty())
            return;
        if (part.write(chunk) != chunk.size()) {
            failWith(Outcome::FileError);
            return;
        }
        result.bytesWritten += chunk.size();
    };
    QObject::connect(r, &QNetworkReply::readyRead, r, [&] {
        heardFromServer();
        drain();
    });
    QObject::connect(r, &QNetworkReply::downloadProgress, r, [&](qint64 received, qint64 total) {
        if (!failure && onProgress)
            onProgress(received, total);
    });
    if (cancelToken) {
        QObject::connect(cancelToken.get(), &DownloadCancelToken::cancelled, r,
                         [&] { failWith(Outcome::Cancelled); });
    }

    sendTimer.start(m_sendTimeout);
    co_await r;
    // The handlers above refer to this frame: none may run once it is gone.
    r->disconnect();
    if (cancelToken)
        QObject::disconnect(cancelToken.get(), nullptr, r, nullptr);
    sendTimer.stop();
    receiveTimer.stop();
    drain();

    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        result.httpStatus = status.toInt();
    if (failure) {
        result.outcome = *failure;
    } else if (cancelToken && cancelToken->isCancelled()) {
        result.outcome = Outcome::Cancelled;
    } else if (status.isValid() && !isSuccessStatus(status.toInt())) {
        result.outcome = Outcome::HttpStatus;
    } else if (r->error() != QNetworkReply::NoError || !status.isValid()) {
        result.outcome = Outcome::NetworkError;
    } else if (!part.flush()) {
        result.outcome = Outcome::FileError;
    } else {
        part.close();
        std::error_code error;
        std::filesystem::rename(toFsPath(part.fileName()), toFsPath(target.absoluteFilePath()), error);
        if (error) {
            result.outcome = Outcome::FileError;
        } else {
            part.setAutoRemove(false);
            result.outcome = Outcome::Completed;
        }
    }
    co_return result;
}
