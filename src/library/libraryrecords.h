#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class Box;
class BoxStore;
class QQmlEngine;
class QJSEngine;

// What a book card hands over when the reader downloads a book. `id` is the
// book key (the server id as text); `category` and `category2` are the labels
// the personal library files the book under.
struct BookDownload {
    QString author;
    QString category;
    QString category2;
    QString deathDate;
    QString id;
    QString title;
    QString url;
    // The catalogue ids of the category and subcategory as decimal text, when
    // the labels above are those ids standing in for names not yet known
    // (downloads from the search tab); "" otherwise.
    QString categoryId;
    QString category2Id;
    // The catalogue the book was found in, when its credentials may fetch the book (an OPDS
    // catalogue's address); "" for the program's own catalogue.
    QString source;

    // Reads the keys above from a map; absent keys give "".
    static BookDownload fromVariantMap(const QVariantMap &map);
};

// The personal library's records in the boxes `mybooks` (book records under the
// book key), `mycategory2` (one record per category and subcategory pair, with
// the number of downloads filed there) and `mycategory` (one record per
// category, with the number of its subcategory records), and the operations the
// download manager and the personal-library screens run on them.
class LibraryRecords : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static inline const QString booksBox = QStringLiteral("mybooks");
    static inline const QString categoriesBox = QStringLiteral("mycategory");
    static inline const QString subcategoriesBox = QStringLiteral("mycategory2");
    static inline const QString subcategorySeparator = QStringLiteral("|||");

    explicit LibraryRecords(BoxStore &store, QObject *parent = nullptr);
    static LibraryRecords *create(QQmlEngine *, QJSEngine *);

    // Microseconds since the epoch; tests replace the system clock.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Local time as ISO 8601 without a zone: YYYY-MM-DDTHH:MM:SS.mmm, followed by
    // three more digits only when the microseconds within the millisecond are
    // not zero.
    static QString savedAtText(qint64 usecsSinceEpoch);

    // The keys of the subcategory record (`category + "|||" + category2`) and
    // of the category record (`category`), in the short form RecordKey gives a
    // label too long for the store. Listing and counting read the records'
    // `category` and `category2` fields, never the keys.
    static QString subcategoryKey(const QString &category, const QString &category2);
    static QString categoryKey(const QString &category);

    // Where a book's PDF goes in `folder`: the file name made from its title,
    // unless another book's record (or `reservedByOthers`, paths of transfers
    // still running for other books) already has that path; then the book key
    // is added to the name. A book downloaded again keeps its own path. A file
    // on disk that no record owns (the user's own "Thesis.pdf") is never
    // replaced: the next free name is taken ("Thesis (2).pdf").
    QString pathForBook(const QString &folder, const QString &key, const QString &title,
                        const QSet<QString> &reservedByOthers = {}) const;

    // The records written after a completed download, in this order: the book
    // record, the subcategory record (its count plus one), the category record
    // (its count recomputed). Stops at the first failing step, whose reason
    // (the store's error text) goes to `error` and to the log, and undoes what
    // the save wrote before it: the records written so far get their previous
    // values back, and the PDF at `path` is removed unless a book record still
    // names it (a book downloaded again over its own file). What an undo
    // cannot write is logged and left to repairAtStartup.
    bool saveDownloadedBook(const BookDownload &book, const QString &path, QString *error = nullptr);
    // True when a book record names `path`.
    bool pathIsRecorded(const QString &path) const { return otherBookUsesPath(QString(), path); }

    // Tests: called after each record a save writes (1 book, 2 subcategory,
    // 3 category), after deleteBook removes a book's file (4) and its record
    // (0), so that a test can end the process between two writes.
    using StepHook = std::function<void(int step)>;
    void setStepHook(StepHook hook) { m_stepHook = std::move(hook); }

    // What repairAtStartup changed.
    struct Repair {
        int subcategoriesWritten = 0;  // missing, or counting fewer books than `mybooks` holds
        int subcategoriesRemoved = 0;  // no book of `mybooks` is filed under the pair
        int categoriesWritten = 0;     // missing, or a wrong number of subcategories
        int categoriesRemoved = 0;     // no subcategory record left
        int partialFilesRemoved = 0;
        int deletesFinished = 0;       // book records a kill left marked for deletion
        QStringList errors;            // writes or removals that failed
        bool changedSomething() const;
    };
    // Run once at start-up, before any download: finishes the deletes a kill cut
    // short (records marked `deleting`: their file, when still there, and the
    // record go), brings `mycategory2` and
    // `mycategory`, which are derived from `mybooks`, back in line with it (a
    // crash between the writes of a save or a delete leaves them behind), and
    // removes the partial files interrupted downloads left in
    // `documentsFolder` (only names FileDownloader::isPartialFileName gives;
    // no other file is touched). A subcategory's count is the number of
    // downloads filed there, so a count above the number of its books stays.
    // Partial files named in `partialFilesToKeep` (absolute paths: those of
    // downloads still listed) stay.
    Repair repairAtStartup(const QString &documentsFolder, const QSet<QString> &partialFilesToKeep = {});
    Repair repairCounts();

    // True when `mybooks` is open and holds `key`. Never opens the box.
    Q_INVOKABLE bool isSaved(const QString &key) const;

    // Rewrites the book record with `favorite` set to the opposite of the mark
    // the card showed. False when there is no such record.
    Q_INVOKABLE bool toggleFavorite(const QString &key, bool shownFavorite);

    // Marks the record `deleting`, deletes the book's file (unless another book
    // record still uses it; a failure to delete is ignored), then its record, then brings the counts of
    // its subcategory and category records down with it. False when the
    // record could not be deleted.
    Q_INVOKABLE bool deleteBook(const QString &key);

    // The check made when a saved book is tapped: when its file exists, the
    // arguments for the local reader ({path, title, url}); otherwise the
    // record is removed (counts kept as in deleteBook) and the map is empty.
    Q_INVOKABLE QVariantMap openSavedBook(const QString &key);

    // The saved copy of a book, for the local reader ({path, title, url}), when `mybooks` is open,
    // holds `key` and the file it names is on disk; otherwise an empty map. Changes nothing.
    Q_INVOKABLE QVariantMap savedCopy(const QString &key) const;

private:
    bool removeRecordAndCounts(const QString &key, const QVariant &record);
    int finishInterruptedDeletes(QStringList *errors);
    bool lowerCounts(const QString &category, const QString &category2, QString *error = nullptr);
    void undoPut(Box &box, const QString &key, const QVariant &previous, const QString &what);
    void removeUnlessNamed(const QString &path);
    void step(int n) const;
    bool otherBookUsesPath(const QString &key, const QString &path) const;

    BoxStore &m_store;
    Clock m_clock;
    StepHook m_stepHook;

public:
    // "Add to my library" in the online reader.
    struct ReaderBookResult {
        bool ok = false;
        bool alreadySaved = false;  // a record was there before and was kept
        QString key;    // the record's key
        QString path;   // where the book's file now is
        QString error;  // why it failed
    };
    // The key of a book added from the reader: its id, or for a book that came without one a key
    // made from its address ("url-" and 32 hex digits of the SHA-256 of the URL), so that two
    // such books never share a record and the same one is found again.
    static QString readerBookKey(const QString &id, const QString &url);
    // A book not yet saved: copies `sourceFile` into `documentsFolder` under the name pathForBook
    // gives (so it never overwrites another book's file), by streaming to a temporary name renamed
    // into place, then puts the four-field record {title, url, path, savedAt} under its key.
    // A book already saved keeps its record whole (category, author, favourite mark); only when
    // the file it names has gone is the copy put back and its `path` refreshed.
    ReaderBookResult addBookFromReader(const QString &id, const QString &title, const QString &url,
                                       const QString &sourceFile, const QString &documentsFolder);
};
