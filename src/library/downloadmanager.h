#pragma once

#include "platform/filedownloader.h"
#include "library/libraryrecords.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>

class Box;
class BoxStore;
class QQmlEngine;
class QJSEngine;

// Downloads books' PDFs into the documents folder and files them in the
// personal library once complete. Running downloads are keyed by URL, saved
// books by the book key. A failed or cancelled download disappears from
// `progress` and the cards fall back to their download control; a failed one
// (not a cancelled one) is also announced by downloadFailed(), with the book's
// title and the reason, and leaves no file and no record.
class DownloadManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // URL -> fraction received (0.0 to 1.0) of every running download. The
    // fraction stays 0.0 while the server has sent no length.
    Q_PROPERTY(QVariantMap progress READ progress NOTIFY changed)
public:
    // `records` writes the library's records; `documentsFolder` empty means the
    // folder of the box store (start-up sets the configured documents folder).
    explicit DownloadManager(LibraryRecords &records, BoxStore &store, QObject *parent = nullptr);

    // Why a download failed, as the user is told it.
    enum class FailureReason {
        ConnectionLost, // the connection failed or was cut mid-way
        NoAnswer,       // the server stopped answering (time-out)
        ServerRefused,  // no file to fetch: an HTTP error status or an unusable link
        TooLarge,       // the file passed the download size limit
        DiskFull,       // the documents folder's disk is (nearly) full
        NotWritable,    // the file could not be written in the documents folder
    };
    Q_ENUM(FailureReason)
    // The reason a failed transfer shows (not for Completed or Cancelled).
    static FailureReason failureReason(FileDownloader::Outcome outcome);
    // The text catalogue's key of the message for `reason`; the message takes the title as %1.
    static QString failureTextKey(FailureReason reason);

    static DownloadManager *instance();
    static DownloadManager *create(QQmlEngine *, QJSEngine *);

    void setDocumentsFolder(const QString &folder) { m_documentsFolder = folder; }

    // Gives a book whose labels are catalogue ids (BookDownload::categoryId,
    // category2Id) its category and subcategory names before it is filed. It
    // runs while the file downloads; labels it cannot name stay as they came.
    using LabelResolver = std::function<QCoro::Task<BookDownload>(BookDownload)>;
    void setLabelResolver(LabelResolver resolver) { m_labelResolver = std::move(resolver); }
    QString documentsFolder() const;
    FileDownloader &downloader() { return m_downloader; }

    QVariantMap progress() const { return m_progress; }
    Q_INVOKABLE bool isDownloading(const QString &url) const;
    Q_INVOKABLE bool isSaved(const QString &id);
    Q_INVOKABLE void cancel(const QString &url);

    // Downloads `book.url` and, once the whole file is on disk, writes the
    // book, subcategory and category records. Completes when all is over;
    // returns at once when the URL is already downloading.
    QCoro::Task<> downloadAndSave(BookDownload book);
    // For the book cards: a map with the keys author, category, category2,
    // deathDate, id, title and url.
    Q_INVOKABLE void downloadAndSave(const QVariantMap &book);

signals:
    // A download started, progressed, ended or was cancelled, or the saved
    // books changed.
    void changed();
    // A download ended without its book (never for a cancelled one); sent
    // after the card has turned back to its download control.
    void downloadFailed(const QString &title, DownloadManager::FailureReason reason);

private:
    struct Running {
        std::shared_ptr<CancelToken> token;
        QString key;
        QString path;
    };
    void watchBooksBox();
    bool finish(const QString &url, const std::shared_ptr<CancelToken> &token);
    QSet<QString> pathsReservedByOthers(const QString &key) const;

    LibraryRecords &m_records;
    BoxStore &m_store;
    FileDownloader m_downloader;
    QString m_documentsFolder;
    QHash<QString, Running> m_running; // the cancel tokens, by URL
    QVariantMap m_progress;
    QPointer<Box> m_watchedBooksBox;
    LabelResolver m_labelResolver;
};
