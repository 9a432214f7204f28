// Box store against SQLite on the records the program writes: book records, maps of eight
// short texts under decimal text keys. N = 1k, 10k, 100k.
//
// SQLite runs in two configurations: WAL with synchronous=OFF (no flush per write, the
// durability a box has) and its default settings (rollback journal, synchronous=FULL).
// Files live under $STORE_BENCH_DIR (default: the system's temporary folder).
#include "store/boxfile.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vell::BoxFile;
using vell::Key;
using vell::Value;

namespace {

// Field names of a book record, in the same order as Book::fields and as the columns after id in
// the SQLite table, so index f means the same field in both stores.
const char *const kFields[8] = {"title", "url", "category", "category2", "path", "author", "deathDate", "savedAt"};

// One book record as plain strings: key is the decimal record number and fields[f] holds the value
// of kFields[f].
struct Book {
    std::string key;
    std::string fields[8];
};

// Builds record i deterministically, so the box and SQLite files always hold the same data for the
// same N. Repeating parts cycle: for i = 1234, category2 is "Andalus 34" (1234 % 40), author is
// "Author 234" (1234 % 500) and deathDate is "1334" (1000 + 1234 % 900).
Book book(int i)
{
    const std::string n = std::to_string(i);
    return Book{n,
                {"Book title " + n, "https://books.example/pdf/" + n + ".pdf", "History", "Andalus " + std::to_string(i % 40),
                 "/home/reader/Documents/Book title " + n + ".pdf", "Author " + std::to_string(i % 500),
                 std::to_string(1000 + i % 900), "2024-05-01T10:00:00.000"}};
}

// Turns a record into a box map of eight text-to-text pairs, keyed in kFields order.
Value toValue(const Book &b)
{
    Value::Map map;
    for (int f = 0; f < 8; ++f) map.push_back({Value::text(kFields[f]), Value::text(b.fields[f])});
    return Value::map(std::move(map));
}

// Uses $STORE_BENCH_DIR when set, otherwise a fixed folder under the system temporary directory.
// The folder is created on every call, so callers can write into it at once.
fs::path benchRoot()
{
    const char *env = std::getenv("STORE_BENCH_DIR");
    fs::path root = env ? fs::path(env) : fs::temp_directory_path() / "qalmor-store-bench";
    fs::create_directories(root);
    return root;
}

// Turns an open failure into an exception carrying the box's error text, so setup code never
// continues with a null box.
std::unique_ptr<BoxFile> openBox(const fs::path &dir, const std::string &name)
{
    std::string error;
    auto box = BoxFile::open(dir, name, &error);
    if (!box) throw std::runtime_error(error);
    return box;
}

// A box holding N book records, written once; reused across benchmarks.
fs::path filledBox(int n)
{
    const fs::path dir = benchRoot() / ("box-" + std::to_string(n));
    // Whether books.vell exists decides reuse. When it is missing, the rest of the folder is
    // deleted first so a partly written earlier run leaves nothing behind. All of this is setup,
    // outside any timed region.
    if (!fs::exists(dir / "books.vell")) {
        fs::remove_all(dir);
        auto box = openBox(dir, "books");
        std::string error;
        for (int i = 0; i < n; ++i)
            if (!box->put(Key::text(book(i).key), toValue(book(i)), &error)) throw std::runtime_error(error);
    }
    return dir;
}

// ---- SQLite ----

enum class SqliteMode { WalSyncOff, Defaults };

// Runs SQL that returns no rows and throws on failure. The error text SQLite allocates is copied
// and freed before the throw, with a fixed text used when none was given.
void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "sqlite error";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

sqlite3 *openDb(const fs::path &file, SqliteMode mode)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open sqlite database");
    if (mode == SqliteMode::WalSyncOff) {
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "PRAGMA synchronous=OFF");
    }
    exec(db, "CREATE TABLE IF NOT EXISTS books (id TEXT PRIMARY KEY, title TEXT, url TEXT, category TEXT, "
             "category2 TEXT, path TEXT, author TEXT, deathDate TEXT, savedAt TEXT)");
    return db;
}

// Owns one prepared statement and finalizes it on scope exit. Callers scope it in braces so it is
// finalized before sqlite3_close, which refuses to close a connection that still has unfinalized
// statements.
struct Stmt {
    sqlite3_stmt *s = nullptr;
    Stmt(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(s); }
};

// Binds the key to parameter 1 and field f to parameter f + 2, matching the table's column order.
// SQLITE_STATIC makes SQLite use the strings in place, so b must outlive the step. The reset
// afterwards lets the same statement run again for the next record.
void insertBook(sqlite3_stmt *insert, const Book &b)
{
    sqlite3_bind_text(insert, 1, b.key.data(), static_cast<int>(b.key.size()), SQLITE_STATIC);
    for (int f = 0; f < 8; ++f)
        sqlite3_bind_text(insert, f + 2, b.fields[f].data(), static_cast<int>(b.fields[f].size()), SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error("insert failed");
    sqlite3_reset(insert);
}

// OR REPLACE lets a second write of an existing id replace its row instead of failing on the
// primary key; the compaction benchmark depends on this.
const char *kInsert = "INSERT OR REPLACE INTO books VALUES (?,?,?,?,?,?,?,?,?)";

fs::path filledDb(int n, SqliteMode mode)
{
    // The name encodes both mode and N, for example sqlite-wal-10000.db, so each configuration
    // gets its own reusable file.
    const fs::path file =
        benchRoot() / ("sqlite-" + std::string(mode == SqliteMode::WalSyncOff ? "wal-" : "default-") + std::to_string(n) + ".db");
    if (!fs::exists(file)) {
        sqlite3 *db = openDb(file, mode);
        // All N inserts share one transaction, so filling costs one commit rather than N.
        exec(db, "BEGIN");
        {
            Stmt insert(db, kInsert);
            for (int i = 0; i < n; ++i) insertBook(insert.s, book(i));
        }
        exec(db, "COMMIT");
        sqlite3_close(db);
    }
    return file;
}

// Removes the database and every side file either journal mode may leave. std::filesystem::remove
// returns false rather than throwing for a file that does not exist.
void removeDb(const fs::path &file)
{
    fs::remove(file);
    fs::remove(file.string() + "-wal");
    fs::remove(file.string() + "-shm");
    fs::remove(file.string() + "-journal");
}

// ---- puts, one per call ----

void BM_BoxPut(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    // Records and their box values are built before timing starts, so only the puts are measured.
    std::vector<Book> books;
    for (int i = 0; i < n; ++i) books.push_back(book(i));
    std::vector<Value> values;
    for (const auto &b : books) values.push_back(toValue(b));
    const fs::path dir = benchRoot() / "box-put";
    // Each iteration starts from an empty folder and a freshly opened box, both prepared with
    // timing paused, so the measured time covers exactly n puts into a new file.
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        auto box = openBox(dir, "books");
        std::string error;
        state.ResumeTiming();
        for (int i = 0; i < n; ++i)
            if (!box->put(Key::text(books[i].key), values[i], &error)) state.SkipWithError(error.c_str());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void sqlitePut(benchmark::State &state, SqliteMode mode)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<Book> books;
    for (int i = 0; i < n; ++i) books.push_back(book(i));
    const fs::path file = benchRoot() / "sqlite-put.db";
    // Deleting the old file, opening, preparing and closing all run with timing paused; only the n
    // inserts are timed.
    for (auto _ : state) {
        state.PauseTiming();
        removeDb(file);
        sqlite3 *db = openDb(file, mode);
        {
            Stmt insert(db, kInsert);
            state.ResumeTiming();
            for (int i = 0; i < n; ++i) insertBook(insert.s, books[i]);  // autocommit: one transaction per put
            state.PauseTiming();
        }
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    // The scratch database is deleted after the last iteration, unlike the filled files, which are
    // kept for reuse.
    removeDb(file);
}

void BM_SqlitePut_WalSyncOff(benchmark::State &state) { sqlitePut(state, SqliteMode::WalSyncOff); }
void BM_SqlitePut_Defaults(benchmark::State &state) { sqlitePut(state, SqliteMode::Defaults); }

// ---- open and load all ----

// Open only: the box reads and checks every frame and builds its index.
void BM_BoxOpen(benchmark::State &state)
{
    const fs::path dir = filledBox(static_cast<int>(state.range(0)));
    // The file size turns the timing into bytes per second, comparable with BM_ReadAndCrc32 on the
    // same file.
    const auto bytes = fs::file_size(dir / "books.vell");
    for (auto _ : state) {
        auto box = openBox(dir, "books");
        // Passing count() to DoNotOptimize keeps the open from being optimised away.
        benchmark::DoNotOptimize(box->count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The yardstick for opening: read the same file in 1 MiB chunks and CRC-32 it.
void BM_ReadAndCrc32(benchmark::State &state)
{
    const fs::path file = filledBox(static_cast<int>(state.range(0))) / "books.vell";
    const auto bytes = fs::file_size(file);
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        // crc32 with a null buffer returns zlib's starting value.
        uLong crc = crc32(0L, Z_NULL, 0);
        // The loop ends after the read that comes up short. That read still passes its partial
        // chunk to crc32 through gcount, which is zero when the file size is a multiple of 1 MiB.
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.data()), static_cast<uInt>(in.gcount()));
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Open and decode every record, in key order.
void BM_BoxOpenLoadAll(benchmark::State &state)
{
    const fs::path dir = filledBox(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto box = openBox(dir, "books");
        std::size_t total = 0;
        // Every record holds eight pairs, so total ends as 8 × N; summing gives the loop a result
        // the compiler must keep.
        for (const Key &k : box->keys()) total += box->get(k)->asMap().size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sqliteOpenLoadAll(benchmark::State &state, SqliteMode mode)
{
    const fs::path file = filledDb(static_cast<int>(state.range(0)), mode);
    for (auto _ : state) {
        sqlite3 *db = openDb(file, mode);
        {
            // ORDER BY id sorts the decimal keys as text, so "10" comes before "9".
            Stmt select(db, "SELECT * FROM books ORDER BY id");
            std::vector<std::string> row(9);
            std::size_t total = 0;
            while (sqlite3_step(select.s) == SQLITE_ROW) {
                // sqlite3_column_text is called before sqlite3_column_bytes, the order in which
                // the byte count refers to the text form. Each of the nine columns is copied into
                // a std::string.
                for (int c = 0; c < 9; ++c)
                    row[c].assign(reinterpret_cast<const char *>(sqlite3_column_text(select.s, c)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(select.s, c)));
                // total grows by nine per row.
                total += row.size();
            }
            benchmark::DoNotOptimize(total);
        }
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SqliteOpenLoadAll_WalSyncOff(benchmark::State &state) { sqliteOpenLoadAll(state, SqliteMode::WalSyncOff); }
void BM_SqliteOpenLoadAll_Defaults(benchmark::State &state) { sqliteOpenLoadAll(state, SqliteMode::Defaults); }

// ---- point reads ----

std::vector<std::string> randomKeys(int n)
{
    // The fixed seed gives every run, and both stores, the same key sequence.
    std::mt19937 rng(42);
    // pick ranges over 0 to n − 1, so every key exists in the filled store; n must be at least 1.
    std::uniform_int_distribution<int> pick(0, n - 1);
    // 4096 is a power of two, so the i & 4095 below wraps the index without a modulo.
    std::vector<std::string> keys(4096);
    for (auto &k : keys) k = std::to_string(pick(rng));
    return keys;
}

void BM_BoxPointRead(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    // The box is opened outside the loop, so only get is timed.
    auto box = openBox(filledBox(n), "books");
    const auto keys = randomKeys(n);
    std::size_t i = 0;
    for (auto _ : state) {
        auto v = box->get(Key::text(keys[i++ & 4095]));
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}

void sqlitePointRead(benchmark::State &state, SqliteMode mode)
{
    const int n = static_cast<int>(state.range(0));
    // The database is opened and the statement prepared once, outside the timed loop.
    sqlite3 *db = openDb(filledDb(n, mode), mode);
    const auto keys = randomKeys(n);
    {
        Stmt select(db, "SELECT * FROM books WHERE id = ?");
        std::vector<std::string> row(9);
        std::size_t i = 0;
        for (auto _ : state) {
            const std::string &k = keys[i++ & 4095];
            sqlite3_bind_text(select.s, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
            if (sqlite3_step(select.s) == SQLITE_ROW)
                for (int c = 0; c < 9; ++c)
                    row[c].assign(reinterpret_cast<const char *>(sqlite3_column_text(select.s, c)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(select.s, c)));
            // Resetting after each step makes the statement runnable for the next key, whose bind
            // replaces the previous one.
            sqlite3_reset(select.s);
            benchmark::DoNotOptimize(row);
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

void BM_SqlitePointRead_WalSyncOff(benchmark::State &state) { sqlitePointRead(state, SqliteMode::WalSyncOff); }
void BM_SqlitePointRead_Defaults(benchmark::State &state) { sqlitePointRead(state, SqliteMode::Defaults); }

// ---- compaction: N records, each written twice, then compacted ----

void BM_BoxCompact(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const fs::path source = filledBox(n);
    const fs::path dir = benchRoot() / "box-compact";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(source / "books.vell", dir / "books.vell");
        {
            // Append every record a second time without triggering the automatic rule:
            // copy the file onto itself once more (all frames superseded).
            std::ifstream in(source / "books.vell", std::ios::binary);
            std::ofstream out(dir / "books.vell", std::ios::binary | std::ios::app);
            out << in.rdbuf();
        }
        // Opening the box over 2N frames happens with timing paused; only compact is measured.
        auto box = openBox(dir, "books");
        std::string error;
        state.ResumeTiming();
        if (!box->compact(&error)) state.SkipWithError(error.c_str());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void sqliteCompact(benchmark::State &state, SqliteMode mode)
{
    const int n = static_cast<int>(state.range(0));
    const fs::path file = benchRoot() / "sqlite-compact.db";
    for (auto _ : state) {
        state.PauseTiming();
        removeDb(file);
        sqlite3 *db = openDb(file, mode);
        exec(db, "BEGIN");
        {
            Stmt insert(db, kInsert);
            // Two rounds over the same N keys: the second replaces every row written by the first,
            // so the file has been written twice for N live rows before VACUUM rebuilds it.
            for (int round = 0; round < 2; ++round)
                for (int i = 0; i < n; ++i) insertBook(insert.s, book(i));
        }
        exec(db, "COMMIT");
        state.ResumeTiming();
        // Only VACUUM lies inside the timed region.
        exec(db, "VACUUM");
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    removeDb(file);
}

void BM_SqliteVacuum_WalSyncOff(benchmark::State &state) { sqliteCompact(state, SqliteMode::WalSyncOff); }
void BM_SqliteVacuum_Defaults(benchmark::State &state) { sqliteCompact(state, SqliteMode::Defaults); }

// Shared argument list: N = 1k, 10k and 100k, reported in milliseconds.
void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

}  // namespace

// Write and compaction benchmarks run a fixed three iterations, each rebuilding its files from
// scratch. The read benchmarks below run until at least their minimum time has passed.
BENCHMARK(BM_BoxPut)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_SqlitePut_WalSyncOff)->Apply(sizes)->Iterations(3);
// One flush per commit: bounded to the two smaller sizes.
BENCHMARK(BM_SqlitePut_Defaults)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_ReadAndCrc32)->Apply(sizes)->MinTime(0.3);
BENCHMARK(BM_BoxOpen)->Apply(sizes)->MinTime(0.3);
BENCHMARK(BM_BoxOpenLoadAll)->Apply(sizes)->MinTime(0.3);
BENCHMARK(BM_SqliteOpenLoadAll_WalSyncOff)->Apply(sizes)->MinTime(0.3);
BENCHMARK(BM_SqliteOpenLoadAll_Defaults)->Apply(sizes)->MinTime(0.3);

// Each point-read iteration is one lookup, reported in microseconds.
BENCHMARK(BM_BoxPointRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_SqlitePointRead_WalSyncOff)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_SqlitePointRead_Defaults)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(0.2);

BENCHMARK(BM_BoxCompact)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_SqliteVacuum_WalSyncOff)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_SqliteVacuum_Defaults)->Apply(sizes)->Iterations(3);

BENCHMARK_MAIN();
