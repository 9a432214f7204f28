#pragma once

#include "databaseurl.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <optional>

class PgStatements;

struct CategoryRow {
    qint64 id = 0;
    QString name;
    qint64 subcategoryCount = 0;
    qint64 bookCount = 0;
    QString createdAt;
    QString updatedAt;
};

struct SubcategoryRow {
    qint64 id = 0;
    QString name;
    qint64 bookCount = 0;
    qint64 categoryId = 0;
    QString createdAt;
};

struct BookRow {
    qint64 id = 0;
    qint64 subcategoryId = 0;
    qint64 categoryId = 0;
    QString title;
    QString author;
    QString deathDate;
    QString driveFileId;
    QString createdAt;
    QString filePath;   // relative to the file store
};

struct NewBook {
    qint64 subcategoryId = 0;
    QString title;
    QString author;
    QString deathDate;
    QString createdAt;
    QString filePath;
};

enum class BookOrder { Id, DeathDate, NewestFirst };

struct BookListQuery {
    qint64 subcategoryId = 0;
    int limit = 20;
    qint64 lastId = 0;
    BookOrder order = BookOrder::Id;
    bool contemporaryOnly = false;
    std::optional<QString> cursorValue;   // sort key of the last book of the previous page
};

// The catalogue's tables, reached through one connection per thread, so that request handlers
// may run on a pool of threads. Every query is parameterised.
class CatalogueStore {
public:
    explicit CatalogueStore(DatabaseUrl url);
    ~CatalogueStore();
    CatalogueStore(const CatalogueStore &) = delete;
    CatalogueStore &operator=(const CatalogueStore &) = delete;

    const DatabaseUrl &url() const { return m_url; }
    QString lastError() const;

    // Opens this thread's connection; false with lastError() when the database cannot be reached.
    bool check();
    bool createSchema();
    bool dropSchema();
    bool hasSchema();
    bool beginBulk();
    bool endBulk();

    std::optional<qint64> addCategory(const QString &name, const QString &createdAt, const QString &updatedAt);
    std::optional<qint64> addSubcategory(qint64 categoryId, const QString &name, const QString &createdAt);
    std::optional<qint64> addBook(const NewBook &book);

    // Keyset pages: records with an id greater than lastId, in id order. An empty query
    // matches every record; otherwise the normalised query must occur in the normalised name.
    std::optional<QList<CategoryRow>> categories(qint64 lastId, int limit, const QString &query = {});
    std::optional<QList<SubcategoryRow>> subcategories(qint64 categoryId, qint64 lastId, int limit,
                                                       const QString &query = {});
    std::optional<QList<BookRow>> books(const BookListQuery &query);
    // Books of one subcategory (or of all when subcategoryId is 0) whose title or author holds the query.
    std::optional<QList<BookRow>> searchBooks(qint64 subcategoryId, const QString &query, qint64 lastId, int limit);

    std::optional<qint64> bookCount();

    // How many ids a whole-catalogue search scans directly before it turns to the trigram
    // index (a query that found some but not a page there scans up to four times as many the
    // next time). Set before serving; tests make it small to reach both ways.
    void setScanWindow(qint64 ids) { m_scanWindow = qMax<qint64>(1, ids); }

    // Look-ups for imports: 0 when absent.
    std::optional<qint64> categoryIdByName(const QString &name);
    std::optional<qint64> subcategoryIdByName(qint64 categoryId, const QString &name);
    std::optional<bool> hasBookWithFile(const QString &filePath);

    // The sort key of a book in the year-of-death order: the year, then contemporary authors,
    // then unknown years ("0", empty, anything else).
    static qint64 deathOrder(const QString &deathDate);
    // The cursor text that continues a sorted list after `book`.
    static QString cursorValueFor(const BookRow &book, BookOrder order);

private:
    struct ThreadState;

    ThreadState *state();
    QSqlDatabase connection();
    // This thread's prepared statement for `sql`, kept for reuse; nullptr when it cannot be prepared.
    QSqlQuery *statement(const QString &sql);
    bool exec(const QString &sql);
    bool hasSearchIndex();
    // How PostgreSQL plans a read: once for the statement, or for each call's values.
    enum class Plan { Kept, PerCall };
    // Runs a read with `?` placeholders bound to `params` and turns each row into a Row with
    // readRow (given an object with number(column) and text(column)). On PostgreSQL through
    // libpq, on SQLite through this thread's prepared QSqlQuery.
    template <typename Row, typename ReadRow>
    std::optional<QList<Row>> select(const QString &sql, const QVariantList &params, ReadRow readRow, Plan plan = Plan::Kept);
    std::optional<QList<BookRow>> selectBooks(const QString &sql, const QVariantList &params, Plan plan = Plan::Kept);
    // This thread's libpq statements, or nullptr (SQLite, or no open connection).
    PgStatements *pgStatements();
    // Whole-catalogue search through the trigram index: matches with an id above afterId.
    // `rare`: the query found nothing in a whole scan window, so its matches are few.
    std::optional<QList<BookRow>> searchIndexed(const QString &normalised, qint64 afterId, int limit, bool rare);
    std::optional<qint64> highestBookId();
    // "`column` holds the query" as SQL with one parameter, and that parameter's value.
    QString containsCondition(const QString &column) const;
    QString containsValue(const QString &normalisedQuery) const;
    // "search_text holds the parameter" (the normalised query as it is), which walks rows.
    QString positionCondition() const;

    DatabaseUrl m_url;
    int m_id = 0;
    QString m_connectionPrefix;
    qint64 m_scanWindow = 500;
    QMutex m_mutex;
    QHash<Qt::HANDLE, ThreadState *> m_threads;
};
