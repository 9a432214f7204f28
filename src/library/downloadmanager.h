#pragma once

#include "platform/canceltoken.h"
#include "platform/filedownloader.h"
#include "library/libraryrecords.h"
#include "platform/timesource.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Box;
class BoxStore;

// One caller of DownloadManager::downloadAndSave waiting for its download to end: done() is
// sent once.
class DownloadWaiter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void done();
};
class QQmlEngine;
class QJSEngine;

// Downloads books' PDFs into the documents folder and files them in the
// personal library once complete. Downloads are keyed by URL, saved books by
// the book key.
//
// A download is queued, then runs (at most maxConcurrent() at once, in the
// order they were asked for), may wait to be retried after a passing failure
// (growing pauses: 1, 2, 4, 8, 16 s, or the server's Retry-After), may be
// paused and continued, and ends saved, cancelled or failed. A broken transfer
// keeps its partial file and continues with a range. Queued, running, waiting
// and paused downloads are listed in their own box (`downloads`), so that a
// restart lists them again as paused, with their partial files.
//
// A cancelled or failed download disappears from `progress` and the cards fall
// back to their download control; a failed one (not a cancelled one) is also
// announced by downloadFailed(), with the book's title and the reason, and
// stays in the downloads list with that reason until dismissed or retried.
class DownloadManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // URL -> fraction received (0.0 to 1.0) of every running download. The
    // fraction stays 0.0 while the server has sent no length.
    Q_PROPERTY(QVariantMap progress READ progress NOTIFY changed)
    // URL -> "queued", "downloading", "retrying" or "paused", for every download
    // isDownloading() answers true for.
    Q_PROPERTY(QVariantMap states READ states NOTIFY changed)
    // URL -> whole seconds left before a waiting download is tried again.
    Q_PROPERTY(QVariantMap retrySeconds READ retrySeconds NOTIFY changed)
    Q_PROPERTY(int maxConcurrent READ maxConcurrent WRITE setMaxConcurrent NOTIFY settingsChanged)
    Q_PROPERTY(bool resumeAtStart READ resumeAtStart WRITE setResumeAtStart NOTIFY settingsChanged)
    // Downloads the panel lists: not saved, not cancelled, failed ones until dismissed.
    Q_PROPERTY(int listedCount READ listedCount NOTIFY changed)
public:
    // `records` writes the library's records; `documentsFolder` empty means the
    // folder of the box store (start-up sets the configured documents folder).
    explicit DownloadManager(LibraryRecords &records, BoxStore &store, QObject *parent = nullptr);

    // The library it files books in, for the lists that show a book's state.
    LibraryRecords &records() const { return m_records; }
    BoxStore &store() const { return m_store; }

    // Why a download failed, as the user is told it.
    enum class FailureReason {
        ConnectionLost, // the connection failed or was cut mid-way
        NoAnswer,       // the server stopped answering (time-out)
        ServerRefused,  // no file to fetch: an HTTP error status or an unusable link
        TooLarge,       // the file passed the download size limit
        DiskFull,       // the documents folder's disk is (nearly) full
        NotWritable,    // the file could not be written in the documents folder
        NotABook,       // the server sent something that is not a PDF
    };
    Q_ENUM(FailureReason)
    // The reason a failed transfer shows (not for Completed or Cancelled).
    static FailureReason failureReason(FileDownloader::Outcome outcome);
    // The text catalogue's key of the message for `reason`; the message takes the title as %1.
    static QString failureTextKey(FailureReason reason);

    enum class State { Queued, Downloading, Retrying, Paused, Failed };
    Q_ENUM(State)
    static QString stateName(State state);

    // What the downloads panel shows of one download.
    struct Entry {
        BookDownload book;
        State state = State::Queued;
        qint64 received = 0;       // bytes of the file on disk
        qint64 total = -1;         // the file's length, -1 while unknown
        qint64 bytesPerSecond = 0; // while running
        int retrySeconds = 0;      // while waiting to be retried
        FailureReason reason = FailureReason::ConnectionLost;  // when failed
        QString group;             // the "Download all" it belongs to, or ""
    };
    QList<Entry> entries() const;  // in the order they were asked for
    std::optional<Entry> entry(const QString &url) const;
    int listedCount() const { return int(m_order.size()); }

    static constexpr int defaultMaxConcurrent = 3;
    static inline const QString downloadsBox = QStringLiteral("downloads");
    static inline const QString maxConcurrentSetting = QStringLiteral("maxDownloads");
    static inline const QString resumeAtStartSetting = QStringLiteral("resumeDownloadsAtStart");
    int maxConcurrent() const;
    void setMaxConcurrent(int count);
    bool resumeAtStart() const;
    void setResumeAtStart(bool resume);

    // The waits between tries; tests hand in a manual clock.
    void setTimeSource(TimeSource *time) { m_time = time; }
    // How often a passing failure is tried again before the download fails (default 5).
    void setMaxRetries(int retries) { m_maxRetries = retries; }

    // Start-up, before the partial files are cleaned up: lists the downloads
    // the box `downloads` holds as paused (failed ones as failed), finishes a
    // save a kill interrupted after the file was complete, and continues them
    // at once when resumeAtStart() is set. Returns the partial files the
    // listed downloads own, which the start-up clean-up must keep.
    QSet<QString> restore();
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
    Q_INVOKABLE void pause(const QString &url);
    // Continues a paused download, or tries a failed one again (from where it stopped).
    Q_INVOKABLE void resume(const QString &url);
    Q_INVOKABLE void retry(const QString &url) { resume(url); }
    // Takes a failed download off the list, with its partial file.
    Q_INVOKABLE void dismiss(const QString &url);
    QVariantMap states() const;
    QVariantMap retrySeconds() const;

    // "Download all": queues every book of `books` (maps as downloadAndSave
    // takes them) that is neither saved nor already listed, as one group.
    // Returns the group's id, "" when nothing was queued.
    Q_INVOKABLE QString downloadAll(const QVariantList &books);
    // The books of a list that it has not loaded yet: pages through the rest of the list, hands
    // each page's books (maps as downloadAndSave takes them) to `add`, and ends when the list has
    // no more or `stop` is cancelled.
    using AddBooks = std::function<void(const QVariantList &books)>;
    using MoreBooks = std::function<QCoro::Task<>(std::shared_ptr<CancelToken> stop, AddBooks add)>;
    // "Download all" of a list whose later pages are still to come: `books` as above, then what
    // `more` brings, all in one group. The group stays active while `more` runs; cancelGroup() also
    // stops it. Returns the group's id.
    QString downloadAll(const QVariantList &books, MoreBooks more);
    // {active: bool, total, saved, failed, fraction (0.0 to 1.0 over the whole group), paging: bool
    // (more books may still join)}.
    Q_INVOKABLE QVariantMap groupState(const QString &group) const;
    // Cancels every download of the group that has not ended, and stops its paging.
    Q_INVOKABLE void cancelGroup(const QString &group);

    // Queues `book.url` and, once the whole file is on disk, writes the
    // book, subcategory and category records. Completes when the download
    // has ended (saved, failed, cancelled) or is paused; returns at once when
    // the URL is already listed and not failed (a failed one is tried again).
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
    void settingsChanged();
    // A download was saved, cancelled, failed for good or paused.
    void ended(const QString &url);
    // The panel's rows: one was added, changed or removed (by URL).
    void entryAdded(const QString &url);
    void entryChanged(const QString &url);
    void entryRemoved(const QString &url);
private:
    struct Running : Entry {
        std::shared_ptr<CancelToken> token;  // of the try in progress
        std::shared_ptr<FileDownloader::Resume> resume;
        QString path;
        int retries = 0;
        qint64 retryDue = 0;
        int retryTimer = 0;
        qint64 speedSampleAt = 0;
        qint64 speedSampleBytes = 0;
        QByteArray savedValidator;  // what the box holds, to write it again only when it changes
        qint64 queuedAt = 0;
        quint64 serial = 0;  // which request for the URL this is (a cancelled one's task ends alone)
    };
    void watchBooksBox();
    QSet<QString> pathsReservedByOthers(const QString &key) const;
    void add(const BookDownload &book, const QString &group);
    void pump();
    QCoro::Task<> runOnce(QString url);
    void scheduleRetry(Running &entry, int seconds);
    void retryTick(const QString &url, int timer);
    void fail(Running &entry, FailureReason reason);
    void remove(const QString &url);
    void removePartialFile(const std::shared_ptr<FileDownloader::Resume> &resume);
    void persist(const Running &entry);
    void forget(const QString &url);
    void touched(const QString &url);
    // Sends ended(url) and wakes the callers whose request has ended.
    void signalEnded(const QString &url);
    bool requestRunning(const QString &url, quint64 serial) const;
    int runningCount() const;
    Box *settingsBox() const;
    TimeSource *time() const { return m_time ? m_time : TimeSource::system(); }

    LibraryRecords &m_records;
    BoxStore &m_store;
    FileDownloader m_downloader;
    QString m_documentsFolder;
    QHash<QString, Running> m_running; // every listed download, by URL
    QStringList m_order;               // their URLs, in the order they were asked for
    QVariantMap m_progress;
    TimeSource *m_time = nullptr;
    int m_maxConcurrent = 0;
    int m_maxRetries = 5;
    quint64 m_nextSerial = 0;
    struct Waiter {
        QString url;
        quint64 serial;
        QPointer<DownloadWaiter> waiter;
    };
    QList<Waiter> m_waiters;  // 0: the setting (or the default)
    struct Group {
        QStringList urls;
        int saved = 0;
        int failed = 0;
        std::shared_ptr<CancelToken> paging;  // while more books may join
    };
    // Queues the books of `books` that are neither saved nor listed into `group`; returns how many.
    int addToGroup(const QString &group, const QVariantList &books);
    QCoro::Task<> pageGroup(QString group, MoreBooks more, std::shared_ptr<CancelToken> stop);
    QHash<QString, Group> m_groups;
    int m_nextGroup = 1;
    QPointer<Box> m_watchedBooksBox;
    LabelResolver m_labelResolver;
};
