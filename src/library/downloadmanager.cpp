#include "library/downloadmanager.h"

#include "platform/logging.h"

#include "platform/box.h"
#include "platform/boxstore.h"

#include <QDir>
#include <QJSEngine>
#include <QQmlEngine>

#include <optional>

DownloadManager::DownloadManager(LibraryRecords &records, BoxStore &store, QObject *parent)
    : QObject(parent)
    , m_records(records)
    , m_store(store)
{
    watchBooksBox();
}

DownloadManager *DownloadManager::instance()
{
    static DownloadManager *manager =
        new DownloadManager(*LibraryRecords::instance(), BoxStore::instance());
    return manager;
}

DownloadManager *DownloadManager::create(QQmlEngine *, QJSEngine *)
{
    DownloadManager *manager = instance();
    QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    return manager;
}

QString DownloadManager::documentsFolder() const
{
    // The program files books where its boxes live unless it was told otherwise.
    const QString folder = m_documentsFolder.isEmpty() ? m_store.rootFolder() : m_documentsFolder;
    // Saved paths always use "/" before the file name, whatever the platform.
    return QDir::fromNativeSeparators(folder);
}

bool DownloadManager::isDownloading(const QString &url) const
{
    return m_running.contains(url);
}

bool DownloadManager::isSaved(const QString &id)
{
    watchBooksBox();
    return m_records.isSaved(id);
}

void DownloadManager::cancel(const QString &url)
{
    const auto it = m_running.constFind(url);
    if (it == m_running.constEnd())
        return;
    const std::shared_ptr<CancelToken> token = it->token;
    m_running.remove(url);
    m_progress.remove(url);
    token->cancel();
    emit changed();
}

void DownloadManager::downloadAndSave(const QVariantMap &book)
{
    downloadAndSave(BookDownload::fromVariantMap(book));
}

QCoro::Task<> DownloadManager::downloadAndSave(BookDownload book)
{
    const QString url = book.url;
    if (m_running.contains(url))
        co_return;
    auto token = std::make_shared<CancelToken>();
    m_running.insert(url, Running{token, book.id, QString()});
    m_progress.insert(url, 0.0);
    emit changed();

    QPointer<DownloadManager> self(this);
    // The names are looked up while the file downloads (a task runs from its call).
    const bool needsNames = m_labelResolver && (!book.categoryId.isEmpty() || !book.category2Id.isEmpty());
    std::optional<QCoro::Task<BookDownload>> named;
    if (needsNames)
        named.emplace(m_labelResolver(book));
    const QString folder = documentsFolder();
    const QString path = folder.isEmpty()
        ? QString()
        : m_records.pathForBook(folder, book.id, book.title, pathsReservedByOthers(book.id));
    std::optional<FailureReason> failed;
    if (path.isEmpty()) {
        qCWarning(lcDownload) << "no place in the documents folder" << folder << "for" << url;
        failed = FailureReason::NotWritable;
    } else {
        m_running[url].path = path;
        auto onProgress = [this, self, url, token](qint64 received, qint64 total) {
            if (!self || total <= 0)
                return;
            const auto it = m_running.constFind(url);
            if (it == m_running.constEnd() || it->token != token)
                return;
            m_progress.insert(url, qBound(0.0, double(received) / double(total), 1.0));
            emit changed();
        };
        const FileDownloader::Result result =
            co_await m_downloader.download(QUrl(url), path, token, onProgress);
        if (named) {
            BookDownload withNames = co_await std::move(*named);
            named.reset();
            book.category = withNames.category;
            book.category2 = withNames.category2;
        }
        if (!self)
            co_return;
        if (result.ok()) {
            QString error;
            if (!m_records.saveDownloadedBook(book, path, &error)) {
                qCWarning(lcDownload) << "downloaded" << url
                                      << "but the book was not saved (its file and records were taken back):" << error;
                failed = FailureReason::NotWritable;  // the user hears of it like any failed download
            }
            watchBooksBox();
        } else if (result.outcome != FileDownloader::Outcome::Cancelled) {
            qCWarning(lcDownload) << "download of" << url << "failed:" << result.outcome
                                  << (result.httpStatus ? QString::number(result.httpStatus) : QString())
                                  << "after" << result.bytesWritten << "bytes";
            failed = failureReason(result.outcome);
        }
    }
    if (named)
        co_await std::move(*named);  // never left running unawaited
    if (!self)
        co_return;
    finish(url, token);
    emit changed();
    if (failed)
        emit downloadFailed(book.title, *failed);
}

DownloadManager::FailureReason DownloadManager::failureReason(FileDownloader::Outcome outcome)
{
    using Outcome = FileDownloader::Outcome;
    switch (outcome) {
    case Outcome::SendTimeout:
    case Outcome::ReceiveTimeout:
        return FailureReason::NoAnswer;
    case Outcome::HttpStatus:
    case Outcome::UnsupportedScheme:
        return FailureReason::ServerRefused;
    case Outcome::TooLarge:
        return FailureReason::TooLarge;
    case Outcome::DiskFull:
        return FailureReason::DiskFull;
    case Outcome::FileError:
        return FailureReason::NotWritable;
    case Outcome::NetworkError:
    case Outcome::Completed:
    case Outcome::Cancelled:
        break;
    }
    return FailureReason::ConnectionLost;
}

QString DownloadManager::failureTextKey(FailureReason reason)
{
    switch (reason) {
    case FailureReason::ConnectionLost: return QStringLiteral("downloadFailedConnection");
    case FailureReason::NoAnswer: return QStringLiteral("downloadFailedNoAnswer");
    case FailureReason::ServerRefused: return QStringLiteral("downloadFailedServer");
    case FailureReason::TooLarge: return QStringLiteral("downloadFailedTooLarge");
    case FailureReason::DiskFull: return QStringLiteral("downloadFailedDiskFull");
    case FailureReason::NotWritable: return QStringLiteral("downloadFailedNotWritable");
    }
    return QStringLiteral("downloadFailedConnection");
}

bool DownloadManager::finish(const QString &url, const std::shared_ptr<CancelToken> &token)
{
    // After a cancel the same URL may already be downloading again; that run
    // is not this one's to end.
    const auto it = m_running.constFind(url);
    if (it == m_running.constEnd() || it->token != token)
        return false;
    m_running.remove(url);
    m_progress.remove(url);
    return true;
}

QSet<QString> DownloadManager::pathsReservedByOthers(const QString &key) const
{
    QSet<QString> paths;
    for (const Running &running : m_running) {
        if (running.key != key && !running.path.isEmpty())
            paths.insert(running.path);
    }
    return paths;
}

void DownloadManager::watchBooksBox()
{
    Box *books = m_store.box(LibraryRecords::booksBox);
    if (!books || books == m_watchedBooksBox)
        return;
    if (m_watchedBooksBox)
        disconnect(m_watchedBooksBox, nullptr, this, nullptr);
    m_watchedBooksBox = books;
    connect(books, &Box::changed, this, &DownloadManager::changed);
}
