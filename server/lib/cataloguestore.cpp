#include "cataloguestore.h"

#include "pgstatements.h"
#include "searchtext.h"

#include <QAtomicInteger>
#include <QSet>
#include <QSqlError>
#include <QThread>
#include <QVariant>
#include <limits>
#include <memory>

namespace {

thread_local QString t_lastError;

// The last store this thread used and its state there, so that a request does not take the
// store's lock for every statement. Store ids are never reused.
struct StateCache {
    int storeId = -1;
    void *state = nullptr;
};
thread_local StateCache t_stateCache;

const QString kContemporary = QStringLiteral("معاصر");

const char kBookColumns[] =
    "id, category_id, category1_id, title, author, death_date, drive_file_id, created_at, file_path";

// The substring index needs queries of at least three characters (it indexes trigrams).
constexpr int kMinIndexedQuery = 3;
// The widest scan window, in scan windows: a word in one book of a hundred fills a page of 20
// within it; rarer words are cheaper to look up in the trigram index.
constexpr qint64 kWidestWindowFactor = 4;

QString sqlError(const QSqlQuery &query)
{
    return query.lastError().text();
}

// Runs a prepared statement and reads each result row with readRow. On failure the error is kept
// for lastError() and std::nullopt is returned.
template <typename Row, typename ReadRow>
std::optional<QList<Row>> readRows(QSqlQuery *query, ReadRow readRow)
{
    if (!query)
        return std::nullopt;
    if (!query->exec()) {
        t_lastError = sqlError(*query);
        query->finish();
        return std::nullopt;
    }
    QList<Row> rows;
    while (query->next())
        rows.append(readRow(*query));
    query->finish();
    return rows;
}

// A result row of a QSqlQuery, read like a PgRow.
class QueryRow {
public:
    explicit QueryRow(const QSqlQuery &query) : m_query(query) {}
    qint64 number(int column) const { return m_query.value(column).toLongLong(); }
    QString text(int column) const { return m_query.value(column).toString(); }

private:
    const QSqlQuery &m_query;
};

BookRow readBook(const auto &result)
{
    BookRow row;
    row.id = result.number(0);
    row.subcategoryId = result.number(1);
    row.categoryId = result.number(2);
    row.title = result.text(3);
    row.author = result.text(4);
    row.deathDate = result.text(5);
    row.driveFileId = result.text(6);
    row.createdAt = result.text(7);
    row.filePath = result.text(8);
    return row;
}

// An FTS5 phrase that matches the text as written: the whole query in double quotes.
QString ftsPhrase(const QString &normalised)
{
    QString phrase = normalised;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + phrase + QLatin1Char('"');
}

// A null QString binds as SQL NULL; texts are stored as (possibly empty) text.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

} // namespace

struct CatalogueStore::ThreadState {
    QSqlDatabase db;
    QHash<QString, QSqlQuery *> statements;
    std::unique_ptr<PgStatements> pg;   // PostgreSQL: the reads, through libpq on db's connection
    int searchIndex = -1;   // -1 unknown, 0 absent, 1 present
    // Queries that found nothing in a whole scan window: rare words, which the trigram index
    // answers at once, so their searches skip the window. Only the plan depends on it, never the
    // result (the index covers the window too).
    QSet<QString> sparseQueries;
    // Queries whose window held some matches but not a page: the wider window they scan from
    // then on, so that a word in a few percent of the books fills its page in one statement
    // instead of three (window, highest id, index). Like the set above, only the plan depends on it.
    QHash<QString, qint64> widenedWindows;

    ~ThreadState()
    {
        pg.reset();
        qDeleteAll(statements);
    }
};

CatalogueStore::CatalogueStore(DatabaseUrl url)
    : m_url(std::move(url))
{
    static QAtomicInteger<int> counter;
    m_id = counter.fetchAndAddRelaxed(1);
    m_connectionPrefix = QStringLiteral("catalogue-%1-").arg(m_id);
}

CatalogueStore::~CatalogueStore()
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    for (ThreadState *state : std::as_const(m_threads)) {
        names << state->db.connectionName();
        delete state;
    }
    m_threads.clear();
    for (const QString &name : std::as_const(names))
        QSqlDatabase::removeDatabase(name);
}

QString CatalogueStore::lastError() const
{
    return t_lastError;
}

CatalogueStore::ThreadState *CatalogueStore::state()
{
    if (t_stateCache.storeId == m_id) {
        auto *cached = static_cast<ThreadState *>(t_stateCache.state);
        if (!cached->db.isOpen() && !cached->db.open())
            t_lastError = cached->db.lastError().text();
        return cached;
    }
    const Qt::HANDLE thread = QThread::currentThreadId();
    QMutexLocker lock(&m_mutex);
    ThreadState *&state = m_threads[thread];
    if (!state) {
        state = new ThreadState;
        QString error;
        state->db = m_url.open(m_connectionPrefix + QString::number(reinterpret_cast<quintptr>(thread), 16), &error);
        if (!state->db.isOpen())
            t_lastError = error;
    } else if (!state->db.isOpen() && !state->db.open()) {
        t_lastError = state->db.lastError().text();
    }
    t_stateCache = {m_id, state};
    return state;
}

QSqlDatabase CatalogueStore::connection()
{
    return state()->db;
}

QSqlQuery *CatalogueStore::statement(const QString &sql)
{
    ThreadState *s = state();
    if (!s->db.isOpen())
        return nullptr;
    if (QSqlQuery *cached = s->statements.value(sql))
        return cached;
    auto *query = new QSqlQuery(s->db);
    query->setForwardOnly(true);
    if (!query->prepare(sql)) {
        t_lastError = sqlError(*query) + QStringLiteral(" in: ") + sql;
        delete query;
        return nullptr;
    }
    s->statements.insert(sql, query);
    return query;
}

PgStatements *CatalogueStore::pgStatements()
{
    ThreadState *s = state();
    if (!m_url.isPostgres() || !s->db.isOpen())
        return nullptr;
    if (!s->pg) {
        if (pg_conn *connection = PgStatements::connectionOf(s->db))
            s->pg = std::make_unique<PgStatements>(connection);
    }
    return s->pg.get();
}

template <typename Row, typename ReadRow>
std::optional<QList<Row>> CatalogueStore::select(const QString &sql, const QVariantList &params, ReadRow readRow, Plan plan)
{
    if (m_url.isPostgres()) {
        PgStatements *pg = pgStatements();
        if (!pg) {
            if (t_lastError.isEmpty())
                t_lastError = QStringLiteral("no PostgreSQL connection");
            return std::nullopt;
        }
        const PgStatements::Result result = plan == Plan::PerCall ? pg->runPlannedPerCall(sql, params)
                                                                  : pg->runPrepared(sql, params);
        if (!result.ok()) {
            t_lastError = result.error();
            return std::nullopt;
        }
        QList<Row> rows;
        rows.reserve(result.rows());
        for (int i = 0; i < result.rows(); ++i)
            rows.append(readRow(result.row(i)));
        return rows;
    }
    QSqlQuery *query = statement(sql);
    if (!query)
        return std::nullopt;
    for (const QVariant &param : params)
        query->addBindValue(param);
    return readRows<Row>(query, [&readRow](const QSqlQuery &result) { return readRow(QueryRow(result)); });
}

std::optional<QList<BookRow>> CatalogueStore::selectBooks(const QString &sql, const QVariantList &params, Plan plan)
{
    return select<BookRow>(sql, params, [](const auto &result) { return readBook(result); }, plan);
}

bool CatalogueStore::check()
{
    return connection().isOpen();
}

bool CatalogueStore::exec(const QString &sql)
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        t_lastError = sqlError(query) + QStringLiteral(" in: ") + sql;
        return false;
    }
    return true;
}

bool CatalogueStore::createSchema()
{
    const bool pg = m_url.isPostgres();
    const QString pk = pg ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                          : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    if (!pg && !exec(QStringLiteral("PRAGMA journal_mode = WAL")))
        return false;
    const QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS categories ("
                       " id %1,"
                       " category TEXT NOT NULL,"
                       " category_search TEXT NOT NULL,"
                       " created_at TEXT NOT NULL,"
                       " updated_at TEXT NOT NULL)").arg(pk),
        QStringLiteral("CREATE TABLE IF NOT EXISTS subcategories ("
                       " cate2_id %1,"
                       " cate2_cate1 BIGINT NOT NULL REFERENCES categories(id),"
                       " cate2_name TEXT NOT NULL,"
                       " cate2_search TEXT NOT NULL,"
                       " created_at TEXT NOT NULL)").arg(pk),
        QStringLiteral("CREATE INDEX IF NOT EXISTS subcategories_by_parent ON subcategories (cate2_cate1, cate2_id)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS books ("
                       " id %1,"
                       " category_id BIGINT NOT NULL REFERENCES subcategories(cate2_id),"
                       " category1_id BIGINT NOT NULL REFERENCES categories(id),"
                       " title TEXT NOT NULL,"
                       " author TEXT NOT NULL,"
                       " death_date TEXT NOT NULL,"
                       " death_order BIGINT NOT NULL,"
                       " drive_file_id TEXT NOT NULL,"
                       " created_at TEXT NOT NULL,"
                       " file_path TEXT NOT NULL,"
                       " search_text TEXT NOT NULL)").arg(pk),
        QStringLiteral("CREATE INDEX IF NOT EXISTS books_by_subcategory ON books (category_id, id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS books_by_death ON books (category_id, death_order, id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS books_by_created ON books (category_id, created_at, id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS books_by_category ON books (category1_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS books_by_file ON books (file_path)"),
    };
    for (const QString &sql : statements) {
        if (!exec(sql))
            return false;
    }
    // Trigram indexes let substring searches skip most rows; without them the searches still
    // work, by scanning.
    if (pg) {
        // Without the fast-update list: rows pending there are read by every search (with a
        // bulk load's worth pending, a search that matches nothing read 130 pages instead of 3).
        if (exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"))
            && exec(QStringLiteral("CREATE INDEX IF NOT EXISTS books_search_trgm ON books"
                                   " USING gin (search_text gin_trgm_ops) WITH (fastupdate = off)"))) {
            // An index made before keeps its setting: turn it off and merge what is pending.
            exec(QStringLiteral("ALTER INDEX books_search_trgm SET (fastupdate = off)"));
            exec(QStringLiteral("SELECT gin_clean_pending_list('books_search_trgm'::regclass)"));
        }
    } else {
        exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS books_search"
                            " USING fts5(search_text, content='', tokenize='trigram')"));
    }
    state()->searchIndex = -1;
    return true;
}

bool CatalogueStore::dropSchema()
{
    ThreadState *s = state();
    qDeleteAll(s->statements);   // statements must not outlive their tables
    s->statements.clear();
    if (s->pg)
        s->pg->forgetPrepared();
    s->searchIndex = -1;
    return (m_url.isPostgres() || exec(QStringLiteral("DROP TABLE IF EXISTS books_search")))
        && exec(QStringLiteral("DROP TABLE IF EXISTS books"))
        && exec(QStringLiteral("DROP TABLE IF EXISTS subcategories"))
        && exec(QStringLiteral("DROP TABLE IF EXISTS categories"));
}

bool CatalogueStore::hasSchema()
{
    QSqlDatabase db = connection();
    return db.isOpen() && db.tables().contains(QStringLiteral("books"));
}

bool CatalogueStore::hasSearchIndex()
{
    ThreadState *s = state();
    if (s->searchIndex < 0) {
        QSqlQuery query(s->db);
        const QString sql = m_url.isPostgres()
            ? QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = 'books_search_trgm'")
            : QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'books_search'");
        s->searchIndex = query.exec(sql) && query.next() ? 1 : 0;
    }
    return s->searchIndex == 1;
}

bool CatalogueStore::beginBulk()
{
    QSqlDatabase db = connection();
    if (!db.isOpen() || !db.transaction()) {
        t_lastError = db.lastError().text();
        return false;
    }
    return true;
}

bool CatalogueStore::endBulk()
{
    QSqlDatabase db = connection();
    if (!db.commit()) {
        t_lastError = db.lastError().text();
        return false;
    }
    // Fresh statistics for the planner. On PostgreSQL also the visibility of the rows just
    // written: until a vacuum (autovacuum's comes a minute or more later) searches work it out
    // row by row, and a search's scan of its window took 10 % longer.
    exec(m_url.isPostgres() ? QStringLiteral("VACUUM (ANALYZE) categories, subcategories, books")
                            : QStringLiteral("ANALYZE"));
    return true;
}

static std::optional<qint64> insertReturningId(QSqlQuery *query)
{
    if (!query)
        return std::nullopt;
    if (!query->exec() || !query->next()) {
        t_lastError = sqlError(*query);
        query->finish();
        return std::nullopt;
    }
    const qint64 id = query->value(0).toLongLong();
    query->finish();
    return id;
}

std::optional<qint64> CatalogueStore::addCategory(const QString &name, const QString &createdAt,
                                                  const QString &updatedAt)
{
    QSqlQuery *query = statement(QStringLiteral(
        "INSERT INTO categories (category, category_search, created_at, updated_at) VALUES (?, ?, ?, ?) RETURNING id"));
    if (!query)
        return std::nullopt;
    query->addBindValue(text(name));
    query->addBindValue(text(SearchText::normalise(name)));
    query->addBindValue(text(createdAt));
    query->addBindValue(text(updatedAt));
    return insertReturningId(query);
}

std::optional<qint64> CatalogueStore::addSubcategory(qint64 categoryId, const QString &name, const QString &createdAt)
{
    QSqlQuery *query = statement(QStringLiteral(
        "INSERT INTO subcategories (cate2_cate1, cate2_name, cate2_search, created_at) VALUES (?, ?, ?, ?)"
        " RETURNING cate2_id"));
    if (!query)
        return std::nullopt;
    query->addBindValue(categoryId);
    query->addBindValue(text(name));
    query->addBindValue(text(SearchText::normalise(name)));
    query->addBindValue(text(createdAt));
    return insertReturningId(query);
}

std::optional<qint64> CatalogueStore::addBook(const NewBook &book)
{
    QSqlQuery *query = statement(QStringLiteral(
        "INSERT INTO books (category_id, category1_id, title, author, death_date, death_order,"
        " drive_file_id, created_at, file_path, search_text)"
        " SELECT cate2_id, cate2_cate1, ?, ?, ?, ?, ?, ?, ?, ? FROM subcategories WHERE cate2_id = ?"
        " RETURNING id"));
    if (!query)
        return std::nullopt;
    // Title and author are searched together; the separator keeps a match from spanning both.
    const QString searchText = SearchText::normalise(book.title) + QChar(0x1F) + SearchText::normalise(book.author);
    query->addBindValue(text(book.title));
    query->addBindValue(text(book.author));
    query->addBindValue(text(book.deathDate));
    query->addBindValue(deathOrder(book.deathDate));
    query->addBindValue(text(book.filePath));   // the file's identifier within the store
    query->addBindValue(text(book.createdAt));
    query->addBindValue(text(book.filePath));
    query->addBindValue(searchText);
    query->addBindValue(book.subcategoryId);
    t_lastError.clear();
    auto id = insertReturningId(query);
    if (!id) {
        if (t_lastError.trimmed().isEmpty())
            t_lastError = QStringLiteral("no subcategory %1").arg(book.subcategoryId);
        return id;
    }
    if (!m_url.isPostgres() && hasSearchIndex()) {
        QSqlQuery *index = statement(QStringLiteral("INSERT INTO books_search (rowid, search_text) VALUES (?, ?)"));
        if (!index)
            return std::nullopt;
        index->addBindValue(*id);
        index->addBindValue(searchText);
        if (!index->exec()) {
            t_lastError = sqlError(*index);
            return std::nullopt;
        }
        index->finish();
    }
    return id;
}

QString CatalogueStore::containsCondition(const QString &column) const
{
    // SQLite: a plain substring search (instr) costs about two thirds of LIKE's pattern matcher
    // on Arabic text; both sides are normalised, so the two find the same rows. PostgreSQL: LIKE,
    // which its trigram index serves; the back slash that escapes wildcards in the pattern is
    // PostgreSQL's default escape character, and naming it (ESCAPE) would make a kept plan
    // rebuild the pattern for every row it tests.
    return m_url.isPostgres() ? column + QStringLiteral(" LIKE ?") : QStringLiteral("instr(%1, ?) > 0").arg(column);
}

QString CatalogueStore::positionCondition() const
{
    // A plain substring position: the same rows as the pattern, and no index serves it, so a
    // kept plan cannot turn to the trigram index (which a short or common pattern makes read
    // most of).
    return m_url.isPostgres() ? QStringLiteral("strpos(search_text, ?) > 0") : QStringLiteral("instr(search_text, ?) > 0");
}

QString CatalogueStore::containsValue(const QString &normalisedQuery) const
{
    return m_url.isPostgres() ? SearchText::containsPattern(normalisedQuery) : normalisedQuery;
}

std::optional<QList<CategoryRow>> CatalogueStore::categories(qint64 lastId, int limit, const QString &queryText)
{
    const QString normalised = SearchText::normalise(queryText);
    const QString sql = QStringLiteral(
        "SELECT c.id, c.category, c.created_at, c.updated_at,"
        " (SELECT COUNT(*) FROM subcategories s WHERE s.cate2_cate1 = c.id),"
        " (SELECT COUNT(*) FROM books b WHERE b.category1_id = c.id)"
        " FROM categories c WHERE c.id > ?%1 ORDER BY c.id LIMIT ?")
                            .arg(normalised.isEmpty() ? QString() : QStringLiteral(" AND ") + containsCondition(QStringLiteral("c.category_search")));
    QVariantList params{lastId};
    if (!normalised.isEmpty())
        params.append(containsValue(normalised));
    params.append(limit);
    return select<CategoryRow>(sql, params, [](const auto &result) {
        CategoryRow row;
        row.id = result.number(0);
        row.name = result.text(1);
        row.createdAt = result.text(2);
        row.updatedAt = result.text(3);
        row.subcategoryCount = result.number(4);
        row.bookCount = result.number(5);
        return row;
    });
}

std::optional<QList<SubcategoryRow>> CatalogueStore::subcategories(qint64 categoryId, qint64 lastId, int limit,
                                                                   const QString &queryText)
{
    const QString normalised = SearchText::normalise(queryText);
    const QString sql = QStringLiteral(
        "SELECT s.cate2_id, s.cate2_name, s.cate2_cate1, s.created_at,"
        " (SELECT COUNT(*) FROM books b WHERE b.category_id = s.cate2_id)"
        " FROM subcategories s WHERE s.cate2_cate1 = ? AND s.cate2_id > ?%1 ORDER BY s.cate2_id LIMIT ?")
                            .arg(normalised.isEmpty() ? QString() : QStringLiteral(" AND ") + containsCondition(QStringLiteral("s.cate2_search")));
    QVariantList params{categoryId, lastId};
    if (!normalised.isEmpty())
        params.append(containsValue(normalised));
    params.append(limit);
    return select<SubcategoryRow>(sql, params, [](const auto &result) {
        SubcategoryRow row;
        row.id = result.number(0);
        row.name = result.text(1);
        row.categoryId = result.number(2);
        row.createdAt = result.text(3);
        row.bookCount = result.number(4);
        return row;
    });
}

std::optional<QList<BookRow>> CatalogueStore::books(const BookListQuery &request)
{
    const QString columns = QString::fromLatin1(kBookColumns);
    const QString modern = request.contemporaryOnly ? QStringLiteral(" AND death_date = ?") : QString();
    if (request.order == BookOrder::Id) {
        QVariantList params{request.subcategoryId, request.lastId};
        if (request.contemporaryOnly)
            params.append(kContemporary);
        params.append(request.limit);
        return selectBooks(QStringLiteral("SELECT %1 FROM books WHERE category_id = ? AND id > ?%2 ORDER BY id LIMIT ?").arg(columns, modern),
                           params);
    }

    // A sorted list continues after (sort key, id) of the last book sent. Without a cursor value
    // but with a last id, the key is the one of that book.
    std::optional<QString> cursor = request.cursorValue;
    if (!cursor && request.lastId > 0) {
        auto found = selectBooks(QStringLiteral("SELECT %1 FROM books WHERE id = ? AND category_id = ?").arg(columns),
                                 {request.lastId, request.subcategoryId});
        if (!found)
            return std::nullopt;
        if (found->isEmpty())
            return QList<BookRow>();
        cursor = cursorValueFor(found->first(), request.order);
    }

    const bool byDeath = request.order == BookOrder::DeathDate;
    QString after;
    if (cursor)
        after = byDeath ? QStringLiteral(" AND (death_order, id) > (?, ?)") : QStringLiteral(" AND (created_at, id) < (?, ?)");
    const QString order = byDeath ? QStringLiteral("death_order, id") : QStringLiteral("created_at DESC, id DESC");
    QVariantList params{request.subcategoryId};
    if (request.contemporaryOnly)
        params.append(kContemporary);
    if (cursor) {
        if (byDeath)
            params.append(deathOrder(*cursor));
        else
            params.append(*cursor);
        // Newest first walks ids downwards; a last id of 0 then means "no tie to break".
        params.append(!byDeath && request.lastId == 0 ? std::numeric_limits<qint64>::max() : request.lastId);
    }
    params.append(request.limit);
    return selectBooks(QStringLiteral("SELECT %1 FROM books WHERE category_id = ?%2%3 ORDER BY %4 LIMIT ?").arg(columns, modern, after, order),
                       params);
}

std::optional<QList<BookRow>> CatalogueStore::searchBooks(qint64 subcategoryId, const QString &queryText,
                                                          qint64 lastId, int limit)
{
    const QString normalised = SearchText::normalise(queryText);
    const QString columns = QString::fromLatin1(kBookColumns);
    // Whole-catalogue searches: a common word fills a page within the next few thousand ids, so
    // those are scanned directly; the rest of the catalogue is searched through the trigram
    // index, which finds rare words without reading every row (but is slower for common ones).
    // A query whose window held nothing goes to the index first from then on.
    if (subcategoryId == 0 && normalised.size() >= kMinIndexedQuery && hasSearchIndex()) {
        QSet<QString> &sparse = state()->sparseQueries;
        if (sparse.contains(normalised))
            return searchIndexed(normalised, lastId, limit, true);
        QHash<QString, qint64> &widened = state()->widenedWindows;
        const qint64 window = widened.value(normalised, m_scanWindow);
        const qint64 windowEnd = lastId > std::numeric_limits<qint64>::max() - window
            ? std::numeric_limits<qint64>::max() : lastId + window;
        // The window walks its ids whatever the pattern, so its plan is kept.
        auto rows = selectBooks(QStringLiteral("SELECT %1 FROM books WHERE id > ? AND id <= ? AND %2 ORDER BY id LIMIT ?")
                                    .arg(columns, positionCondition()),
                                {lastId, windowEnd, normalised, limit});
        if (!rows || rows->size() >= limit || windowEnd == std::numeric_limits<qint64>::max())
            return rows;
        // Nothing lies past the window: the index would only be read to find that out (all
        // of a common word's matches, on PostgreSQL).
        const std::optional<qint64> highest = highestBookId();
        if (!highest)
            return std::nullopt;
        if (windowEnd >= *highest)
            return rows;
        if (rows->isEmpty()) {
            if (sparse.size() >= 4096)   // a bound on what hostile queries can make it hold
                sparse.clear();
            sparse.insert(normalised);
        } else if (const qint64 widest = kWidestWindowFactor * m_scanWindow; window < widest) {
            // Past a few windows' width a scan costs more than the index path it saves.
            if (widened.size() >= 4096)
                widened.clear();
            widened.insert(normalised, qMin(window * 2, widest));
        }
        auto rest = searchIndexed(normalised, windowEnd, limit - int(rows->size()), rows->isEmpty());
        if (!rest)
            return std::nullopt;
        rows->append(*rest);
        return rows;
    }
    QString where = QStringLiteral("id > ?");
    QVariantList params{lastId};
    if (subcategoryId > 0) {
        where += QStringLiteral(" AND category_id = ?");
        params.append(subcategoryId);
    }
    // The whole catalogue without the index (queries of one or two letters, which it cannot
    // serve) is walked in id order; in one subcategory the planner weighs the pattern: a kept
    // plan may take the trigram index, which a pattern of one or two letters makes read whole
    // (50 ms instead of 0.03 ms).
    const bool planForPattern = !normalised.isEmpty() && subcategoryId > 0;
    if (!normalised.isEmpty()) {
        where += QStringLiteral(" AND ") + (planForPattern ? containsCondition(QStringLiteral("search_text")) : positionCondition());
        params.append(planForPattern ? containsValue(normalised) : normalised);
    }
    params.append(limit);
    return selectBooks(QStringLiteral("SELECT %1 FROM books WHERE %2 ORDER BY id LIMIT ?").arg(columns, where), params,
                       planForPattern ? Plan::PerCall : Plan::Kept);
}

std::optional<QList<BookRow>> CatalogueStore::searchIndexed(const QString &normalised, qint64 afterId, int limit, bool rare)
{
    const QString columns = QString::fromLatin1(kBookColumns);
    if (m_url.isPostgres()) {
        if (rare) {
            // Few matches: all of them from the trigram index, then the first ones past afterId.
            // Written so that no plan can walk the ids instead (which reads every row for a
            // word that is nowhere). The pattern reaches the statement through a subquery, so
            // the planner does not weigh each pattern against its statistics (which cost several
            // times running this) and keeps one plan.
            return selectBooks(QStringLiteral("WITH matches AS MATERIALIZED (SELECT id FROM books WHERE search_text LIKE (SELECT ?::text))"
                                              " SELECT %1 FROM books WHERE id IN (SELECT id FROM matches WHERE id > ? ORDER BY id LIMIT ?)"
                                              " ORDER BY id")
                                   .arg(columns),
                               {containsValue(normalised), afterId, limit});
        }
        // Planned for each pattern: the planner chooses between the trigram index and walking
        // the ids (words a few hundred ids apart), which it can tell from its statistics only
        // when it sees the pattern; one window's matches are too few to tell.
        return selectBooks(QStringLiteral("SELECT %1 FROM books WHERE id > ? AND %2 ORDER BY id LIMIT ?")
                               .arg(columns, containsCondition(QStringLiteral("search_text"))),
                           {afterId, containsValue(normalised), limit}, Plan::PerCall);
    }
    return selectBooks(QStringLiteral("SELECT %1 FROM books WHERE id IN (SELECT rowid FROM books_search WHERE books_search MATCH ?"
                                      " AND rowid > ? ORDER BY rowid LIMIT ?) ORDER BY id").arg(columns),
                       {ftsPhrase(normalised), afterId, limit});
}

static std::optional<qint64> singleNumber(QSqlQuery *query)
{
    if (!query)
        return std::nullopt;
    if (!query->exec()) {
        t_lastError = sqlError(*query);
        query->finish();
        return std::nullopt;
    }
    const qint64 value = query->next() ? query->value(0).toLongLong() : 0;
    query->finish();
    return value;
}

std::optional<qint64> CatalogueStore::highestBookId()
{
    const auto rows = select<qint64>(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM books"), {},
                                     [](const auto &result) { return result.number(0); });
    if (!rows)
        return std::nullopt;
    return rows->value(0);
}

std::optional<qint64> CatalogueStore::bookCount()
{
    return singleNumber(statement(QStringLiteral("SELECT COUNT(*) FROM books")));
}

std::optional<qint64> CatalogueStore::categoryIdByName(const QString &name)
{
    QSqlQuery *query = statement(QStringLiteral("SELECT id FROM categories WHERE category = ? ORDER BY id LIMIT 1"));
    if (query)
        query->addBindValue(name);
    return singleNumber(query);
}

std::optional<qint64> CatalogueStore::subcategoryIdByName(qint64 categoryId, const QString &name)
{
    QSqlQuery *query = statement(QStringLiteral(
        "SELECT cate2_id FROM subcategories WHERE cate2_cate1 = ? AND cate2_name = ? ORDER BY cate2_id LIMIT 1"));
    if (query) {
        query->addBindValue(categoryId);
        query->addBindValue(name);
    }
    return singleNumber(query);
}

std::optional<bool> CatalogueStore::hasBookWithFile(const QString &filePath)
{
    QSqlQuery *query = statement(QStringLiteral("SELECT COUNT(*) FROM books WHERE file_path = ?"));
    if (query)
        query->addBindValue(filePath);
    const auto count = singleNumber(query);
    if (!count)
        return std::nullopt;
    return *count > 0;
}

qint64 CatalogueStore::deathOrder(const QString &deathDate)
{
    const QString text = deathDate.trimmed();
    if (text == kContemporary)
        return 100000;
    qint64 year = 0;
    bool digits = !text.isEmpty() && text.size() <= 5;
    for (QChar c : text) {
        const int value = c.digitValue();   // ASCII and Arabic-Indic digits alike
        if (value < 0) {
            digits = false;
            break;
        }
        year = year * 10 + value;
    }
    if (!digits || year == 0)
        return 200000;
    return year;
}

QString CatalogueStore::cursorValueFor(const BookRow &book, BookOrder order)
{
    switch (order) {
    case BookOrder::DeathDate:
        return book.deathDate;
    case BookOrder::NewestFirst:
        return book.createdAt;
    case BookOrder::Id:
        break;
    }
    return {};
}
