/*
 * Keeps the personal library in three boxes of a BoxStore: book records, subcategory records that
 * count saves per category and category2 pair, and category records that count the subcategory
 * records filed under each category. It also manages the book files on disk. A downloaded book is
 * written book, then subcategory, then category, and each failure undoes the earlier writes. A
 * delete marks the record, removes the file, then removes the record and lowers the counts. At
 * start-up repairAtStartup finishes marked deletes, rebuilds the counts from the book records, and
 * calls removeStrayPartialFiles. step() reports each stage to an optional hook, and m_clock
 * supplies the saved time in microseconds.
 */
#include "library/libraryrecords.h"
#include "platform/engineservices.h"
#include "library/strayfiles.h"

#include "library/bookfilename.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "library/librarylog.h"
#include "library/savedbook.h"
#include "library/recordkey.h"
#include "platform/filecopy.h"
#include "platform/filedownloader.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QQmlEngine>

#include <chrono>

namespace {

// The count field of the category and subcategory records; their label
// fields share the book record's names.
const QString countField = QStringLiteral("count");
const QString &categoryField = SavedBook::categoryField;
const QString &category2Field = SavedBook::category2Field;
// Set on a book record while its delete is under way (see deleteBook).
const QString deletingField = QStringLiteral("deleting");

qint64 systemMicroseconds()
{
    using namespace std::chrono;
    // The default for m_clock: microseconds since the Unix epoch from the system clock.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Paths name the same file when equal; Windows and macOS ignore letter case.
bool samePath(const QString &a, const QString &b)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// This is a linear scan rather than QSet::contains, because the set's lookup is exact and would
// miss paths that samePath treats as equal by case.
bool containsPath(const QSet<QString> &paths, const QString &path)
{
    for (const QString &p : paths) {
        if (samePath(p, path))
            return true;
    }
    return false;
}

// The labels a subcategory record files under: its `category` and
// `category2` fields. Records written before the fields were read back (none
// are known, but a library may hold one) fall back on the key split at the
// first separator.
std::pair<QString, QString> subcategoryLabels(const QVariant &key, const QVariant &value)
{
    const BoxMap record = BoxMap::fromVariant(value);
    const QVariant category = record.value(categoryField);
    // The fields are used only when `category` is stored as a string. Otherwise the key text is
    // split at the first separator: "a" + separator + "b" gives {"a", "b"}, and a key with no
    // separator gives {key, ""}.
    if (category.typeId() == QMetaType::QString)
        return {category.toString(), record.value(category2Field).toString()};
    const QString text = key.toString();
    const qsizetype at = text.indexOf(LibraryRecords::subcategorySeparator);
    if (at < 0)
        return {text, QString()};
    return {text.left(at), text.mid(at + LibraryRecords::subcategorySeparator.size())};
}

// The label of a category record: its `category` field, else its key.
QString categoryLabel(const QVariant &key, const QVariant &value)
{
    const QVariant category = BoxMap::fromVariant(value).value(categoryField);
    return category.typeId() == QMetaType::QString ? category.toString() : key.toString();
}

// The number of subcategory records filed under a category, by their fields.
qint64 countSubcategories(const Box &subcategories, const QString &category)
{
    // Reads every subcategory record on each call, and matches only on the first label.
    qint64 count = 0;
    for (const QVariant &k : subcategories.keys()) {
        if (subcategoryLabels(k, subcategories.get(k)).first == category)
            ++count;
    }
    return count;
}

qint64 recordCount(const QVariant &value)
{
    // A non-map or a record without a count gives 0, so a pair with no record yet starts at 0 + 1
    // = 1 when a book is saved.
    return BoxMap::isMap(value) ? BoxMap::fromVariant(value).value(countField).toLongLong() : 0;
}

} // namespace

BookDownload BookDownload::fromVariantMap(const QVariantMap &map)
{
    // Any key absent from the map yields an empty string rather than a failure.
    auto text = [&map](const char *key) { return map.value(QLatin1String(key)).toString(); };
    return BookDownload{text("author"), text("category"),   text("category2"),  text("deathDate"),
                        text("id"),     text("title"),      text("url"),        text("categoryId"),
                        text("category2Id"), text("source")};
}

LibraryRecords::LibraryRecords(BoxStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(systemMicroseconds)
{
}

LibraryRecords *LibraryRecords::create(QQmlEngine *engine, QJSEngine *)
{
    // The program's one object, handed to the engine by whoever built it.
    LibraryRecords *one = EngineServices::find<LibraryRecords>(engine);
    // C++ ownership keeps the QML garbage collector from deleting the shared object when scripts
    // drop it.
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

// Produces local time with millisecond precision, plus three more digits when the microseconds are
// not whole. For example, 1234567 µs splits into 1234 ms and 567 µs, ending "…01.234567", and 5
// leftover µs append "005".
QString LibraryRecords::savedAtText(qint64 usecsSinceEpoch)
{
    // Floor division, so that times before 1970 split correctly too.
    qint64 msecs = usecsSinceEpoch / 1000;
    qint64 micros = usecsSinceEpoch % 1000;
    // C++ division truncates toward zero: -1500 µs gives -1 ms and -500 µs. This step turns that
    // into -2 ms and 500 µs, so the time still adds up to -1.5 ms.
    if (micros < 0) {
        micros += 1000;
        msecs -= 1;
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

QString LibraryRecords::subcategoryKey(const QString &category, const QString &category2)
{
    // The pair is joined with the separator before keying, so subcategoryLabels can split a key
    // back when a record lacks its fields.
    return RecordKey::forLabel(category + subcategorySeparator + category2);
}

QString LibraryRecords::categoryKey(const QString &category)
{
    return RecordKey::forLabel(category);
}

// Picks a free file path in `folder` for the book. Paths named by other book records, plus
// `reservedByOthers`, count as taken. The book's own current path is kept apart so that it can be
// reused or replaced. Returns an empty string when every name is used up.
QString LibraryRecords::pathForBook(const QString &folder, const QString &key, const QString &title,
                                    const QSet<QString> &reservedByOthers) const
{
    QSet<QString> taken = reservedByOthers;
    QString ownPath;
    if (Box *books = m_store.box(booksBox)) {
        for (const QVariant &k : books->keys()) {
            const QString path = BoxMap::fromVariant(books->get(k)).value(SavedBook::pathField).toString();
            if (path.isEmpty())
                continue;
            // Only a string key can be the book's own, so a non-string key whose text matches is
            // still treated as another record.
            if (k.toString() == key && k.typeId() == QMetaType::QString)
                ownPath = path;
            else
                taken.insert(path);
        }
    }
    const QString dir = folder + QLatin1Char('/');
    QStringList candidates{dir + BookFileName::fromTitle(title, key), dir + BookFileName::withKey(title, key)};
    // The same book downloaded again keeps the name it got before.
    for (const QString &candidate : candidates) {
        if (!ownPath.isEmpty() && samePath(candidate, ownPath) && !containsPath(taken, candidate))
            return ownPath;
    }
    // Adds the withKey variants with suffixes _2 to _99 after the two base names, giving 100
    // candidates in all.
    for (int n = 2; n < 100; ++n)
        candidates << dir + BookFileName::withKey(title, key + QStringLiteral("_%1").arg(n));
    // A file no record owns is the user's: it is left alone and the next free name is taken.
    // The book's own earlier file is its to replace.
    auto onDisk = [&ownPath](const QString &path) {
        return QFileInfo::exists(path) && !(!ownPath.isEmpty() && samePath(path, ownPath));
    };
    for (const QString &candidate : candidates) {
        if (containsPath(taken, candidate))
            continue;
        if (!onDisk(candidate))
            return candidate;
        // If the file "X.pdf" exists and no record owns it, the names "X (2).pdf" to "X (999).pdf"
        // are tried before the next candidate.
        const QString base = candidate.chopped(4);  // without ".pdf"
        for (int n = 2; n < 1000; ++n) {
            const QString numbered = base + QStringLiteral(" (%1).pdf").arg(n);
            if (!containsPath(taken, numbered) && !onDisk(numbered))
                return numbered;
        }
    }
    return {};
}

// `why` points at the caller's error string when one is given, so every failure message reaches
// the caller.
bool LibraryRecords::saveDownloadedBook(const BookDownload &book, const QString &path, QString *error)
{
    QString localError;
    QString &why = error ? *error : localError;
    Box *books = m_store.openBox(booksBox, &why);
    if (!books) {
        qCWarning(lcLibrary) << "book" << book.id << "not saved, its box cannot be opened:" << why;
        return false;
    }
    SavedBook record;
    record.key = book.id;
    record.title = book.title;
    record.url = book.url;
    record.category = book.category;
    record.category2 = book.category2;
    record.path = path;
    record.author = book.author;
    record.deathDate = book.deathDate;
    record.savedAtText = savedAtText(m_clock());
    // Captured before the put, so that an undo restores an earlier record of the same id (a
    // re-download) or removes the key when none existed.
    const QVariant previousBook = books->get(book.id);
    bool bookWritten = false;
    const QString subKey = subcategoryKey(book.category, book.category2);
    // Set only after a successful put, so a subcategory write that itself failed is not undone.
    std::optional<QVariant> subcategoryBefore;  // set once the subcategory record is written
    Box *subcategories = nullptr;
    // Undoes what this save wrote before the failing step, newest first.
    auto fail = [&](const char *what) {
        qCWarning(lcLibrary) << what << "of book" << book.id << "not written:" << why;
        if (subcategoryBefore)
            undoPut(*subcategories, subKey, *subcategoryBefore, QStringLiteral("subcategory record"));
        if (bookWritten)
            undoPut(*books, book.id, previousBook, QStringLiteral("book record"));
        // Runs after the book record is undone. If a restored earlier record, or an undo that
        // failed, still names the path, the file is kept.
        removeUnlessNamed(path);
        return false;
    };
    if (!books->put(book.id, QVariant::fromValue(record.toRecord()), &why))
        return fail("the book record");
    bookWritten = true;
    step(1);

    subcategories = m_store.openBox(subcategoriesBox, &why);
    if (!subcategories)
        return fail("the subcategory record");
    const QVariant previous = subcategories->get(subKey);
    // Adds one to the count on every save, a re-download included. That is why lowerCounts cannot
    // rely on the count alone.
    const BoxMap subRecord{{categoryField, book.category},
                           {category2Field, book.category2},
                           {countField, recordCount(previous) + 1}};
    if (!subcategories->put(subKey, QVariant::fromValue(subRecord), &why))
        return fail("the subcategory record");
    subcategoryBefore = previous;
    step(2);

    Box *categories = m_store.openBox(categoriesBox, &why);
    if (!categories)
        return fail("the category record");
    // The category count is derived from the subcategory records after this write, not
    // incremented: it counts pairs, not books.
    const BoxMap categoryRecord{{categoryField, book.category},
                                {countField, countSubcategories(*subcategories, book.category)}};
    if (!categories->put(categoryKey(book.category), QVariant::fromValue(categoryRecord), &why))
        return fail("the category record");
    step(3);
    return true;
}

void LibraryRecords::undoPut(Box &box, const QString &key, const QVariant &previous, const QString &what)
{
    QString error;
    // An invalid `previous` means the key was absent before the write, so it is removed rather
    // than written back.
    const bool undone = previous.isValid() ? box.put(key, previous, &error) : box.remove(key, &error);
    if (!undone)
        qCWarning(lcLibrary) << "the" << what << key << "could not be put back (the next start repairs it):"
                             << error;
}

void LibraryRecords::removeUnlessNamed(const QString &path)
{
    Box *books = m_store.box(booksBox);
    // Passes an empty key rather than the book's id, so that no record is skipped and any record
    // still naming the path keeps the file.
    if (path.isEmpty() || !books || otherBookUsesPath(QString(), path) || !QFileInfo(path).isFile())
        return;
    if (QFile::remove(path))
        qCWarning(lcLibrary) << "removed the downloaded file" << path << "of the book that was not saved";
    else
        qCWarning(lcLibrary) << "could not remove the downloaded file" << path << "of the book that was not saved";
}

// Stages reported: 0 a book record removed, 1 the book record written, 2 its subcategory record
// written, 3 its category record written, 4 a deleted book's file removed.
void LibraryRecords::step(int n) const
{
    if (m_stepHook)
        m_stepHook(n);
}

bool LibraryRecords::Repair::changedSomething() const
{
    // Errors alone do not count as a change, so a repair that only failed logs its warnings but no
    // summary.
    return subcategoriesWritten || subcategoriesRemoved || categoriesWritten || categoriesRemoved
        || partialFilesRemoved || deletesFinished;
}

// `errors` must not be null. Only records whose `deleting` field is a bool set to true are
// handled.
int LibraryRecords::finishInterruptedDeletes(QStringList *errors)
{
    QString error;
    Box *books = m_store.openBox(booksBox, &error);
    if (!books) {
        *errors << error;
        return 0;
    }
    int finished = 0;
    for (const QVariant &k : books->keys()) {
        const BoxMap record = BoxMap::fromVariant(books->get(k));
        if (record.value(deletingField).typeId() != QMetaType::Bool || !record.value(deletingField).toBool())
            continue;
        const QString key = k.toString();
        const QString path = record.value(SavedBook::pathField).toString();
        // The file is left when another record names it. The record is removed even when the file
        // could not be, with the failure added to `errors`. Counts are not lowered here, because
        // repairCounts recomputes them right after.
        if (!path.isEmpty() && QFileInfo(path).isFile() && !otherBookUsesPath(key, path) && !QFile::remove(path))
            *errors << QStringLiteral("cannot remove %1").arg(path);
        if (books->remove(k, &error))
            ++finished;
        else
            *errors << error;
    }
    return finished;
}

LibraryRecords::Repair LibraryRecords::repairAtStartup(const QString &documentsFolder,
                                                      const QSet<QString> &partialFilesToKeep)
{
    // A delete cut short is finished first; the counts are then brought in line with what is left.
    QStringList deleteErrors;
    // Run first so that the count repair sees only the books that remain.
    const int deletesFinished = finishInterruptedDeletes(&deleteErrors);
    Repair repair = repairCounts();
    repair.deletesFinished = deletesFinished;
    repair.errors << deleteErrors;
    repair.partialFilesRemoved = removeStrayPartialFiles(documentsFolder, partialFilesToKeep, &repair.errors);
    for (const QString &error : std::as_const(repair.errors))
        qCWarning(lcLibrary) << "start-up repair:" << error;
    if (repair.changedSomething())
        qCInfo(lcLibrary) << "start-up repair: subcategory records written" << repair.subcategoriesWritten
                          << "removed" << repair.subcategoriesRemoved << "; category records written"
                          << repair.categoriesWritten << "removed" << repair.categoriesRemoved
                          << "; partial downloads removed" << repair.partialFilesRemoved
                          << "; interrupted deletes finished" << repair.deletesFinished;
    return repair;
}

LibraryRecords::Repair LibraryRecords::repairCounts()
{
    Repair repair;
    QString error;
    Box *books = m_store.openBox(booksBox, &error);
    Box *subcategories = books ? m_store.openBox(subcategoriesBox, &error) : nullptr;
    Box *categories = subcategories ? m_store.openBox(categoriesBox, &error) : nullptr;
    // The boxes open in order and stop at the first failure, whose message is recorded. Nothing is
    // changed in that case.
    if (!categories) {
        repair.errors << error;
        return repair;
    }
    // `failure` is bound by reference to `error`, so by the time the body runs it holds the
    // message that the just-finished call set.
    auto note = [&repair](bool ok, int &counter, const QString &failure) {
        if (ok)
            ++counter;
        else
            repair.errors << failure;
    };

    // Books per category and subcategory pair; books added from the reader carry no category.
    QMap<std::pair<QString, QString>, qint64> booksOfPair;
    for (const QVariant &k : books->keys()) {
        const std::optional<SavedBook> book = SavedBook::fromRecord(k.toString(), books->get(k));
        if (book && book->category)
            ++booksOfPair[{*book->category, book->category2.value_or(QString())}];
    }

    QSet<std::pair<QString, QString>> pairsWithRecord;
    for (const QVariant &k : subcategories->keys()) {
        const QVariant value = subcategories->get(k);
        const auto labels = subcategoryLabels(k, value);
        const qint64 bookCount = booksOfPair.value(labels, 0);
        // A record whose pair has no books is removed, and so is a second record for a pair
        // already seen; only the first record kept for a pair survives.
        if (bookCount == 0 || pairsWithRecord.contains(labels)) {
            note(subcategories->remove(k, &error), repair.subcategoriesRemoved, error);
            continue;
        }
        pairsWithRecord.insert(labels);
        // Counts are only raised, never lowered, because re-downloads can leave a count above the
        // number of books. For example, (A,x) stored as 1 is rewritten to 2, and 3 stays as it is.
        if (recordCount(value) < bookCount) {
            const BoxMap fixed{{categoryField, labels.first}, {category2Field, labels.second}, {countField, bookCount}};
            note(subcategories->put(k, QVariant::fromValue(fixed), &error), repair.subcategoriesWritten, error);
        }
    }
    // Pairs that have books but no surviving record get a new record keyed by subcategoryKey.
    for (auto it = booksOfPair.cbegin(); it != booksOfPair.cend(); ++it) {
        if (pairsWithRecord.contains(it.key()))
            continue;
        const BoxMap added{{categoryField, it.key().first}, {category2Field, it.key().second}, {countField, it.value()}};
        note(subcategories->put(subcategoryKey(it.key().first, it.key().second), QVariant::fromValue(added), &error),
             repair.subcategoriesWritten, error);
    }

    // A category record counts the subcategory records filed under it.
    QMap<QString, qint64> subcategoriesOf;
    // Recomputed after the subcategory edits, so removals and additions that succeeded are
    // reflected in the category counts.
    for (const QVariant &k : subcategories->keys())
        ++subcategoriesOf[subcategoryLabels(k, subcategories->get(k)).first];
    QSet<QString> categoriesWithRecord;
    for (const QVariant &k : categories->keys()) {
        const QVariant value = categories->get(k);
        const QString label = categoryLabel(k, value);
        const qint64 expected = subcategoriesOf.value(label, 0);
        if (expected == 0 || categoriesWithRecord.contains(label)) {
            note(categories->remove(k, &error), repair.categoriesRemoved, error);
            continue;
        }
        categoriesWithRecord.insert(label);
        const QVariant count = BoxMap::fromVariant(value).value(countField);
        // Rewritten when the count differs either way, or when the record lacks its category field
        // (its label came from the key).
        if (count.toLongLong() != expected || !BoxMap::fromVariant(value).contains(categoryField)) {
            const BoxMap fixed{{categoryField, label}, {countField, expected}};
            note(categories->put(k, QVariant::fromValue(fixed), &error), repair.categoriesWritten, error);
        }
    }
    for (auto it = subcategoriesOf.cbegin(); it != subcategoriesOf.cend(); ++it) {
        if (categoriesWithRecord.contains(it.key()))
            continue;
        const BoxMap added{{categoryField, it.key()}, {countField, it.value()}};
        note(categories->put(categoryKey(it.key()), QVariant::fromValue(added), &error), repair.categoriesWritten,
             error);
    }
    return repair;
}

bool LibraryRecords::isSaved(const QString &key) const
{
    // Uses box() rather than openBox(), so it answers false while the books box is not yet open.
    Box *books = m_store.box(booksBox);
    return books && books->containsKey(key);
}

bool LibraryRecords::toggleFavorite(const QString &key, bool shownFavorite)
{
    Box *books = m_store.openBox(booksBox);
    if (!books)
        return false;
    const QVariant value = books->get(key);
    if (!BoxMap::isMap(value))
        return false;
    // The rest of the record is kept as stored, fields this program does not know included.
    BoxMap record = BoxMap::fromVariant(value);
    // Sets the opposite of what the user saw, not of what is stored, so the outcome matches the
    // tap even when the shown state is stale.
    record.insert(SavedBook::favoriteField, !shownFavorite);
    return books->put(key, QVariant::fromValue(record));
}

bool LibraryRecords::deleteBook(const QString &key)
{
    Box *books = m_store.openBox(booksBox);
    if (!books)
        return false;
    const QVariant record = books->get(key);
    // A record that cannot be read yields an empty path, so only the record and its counts go.
    const QString path = SavedBook::fromRecord(key, record).value_or(SavedBook()).path.value_or(QString());
    // Two records may point at one file (books saved before names were kept
    // apart); the file goes only with the last of them.
    if (!path.isEmpty() && QFileInfo(path).isFile() && !otherBookUsesPath(key, path)) {
        // The record is marked before its file goes: a delete cut short between the file and
        // the record leaves the mark, and the next start finishes it.
        if (BoxMap::isMap(record)) {
            // When the record is not a map, no mark can be stored and the file is removed without
            // one.
            BoxMap marked = BoxMap::fromVariant(record);
            marked.insert(deletingField, true);
            QString error;
            if (!books->put(key, QVariant::fromValue(marked), &error)) {
                qCWarning(lcLibrary) << "book" << key << "not deleted, its record cannot be written:" << error;
                return false;
            }
        }
        QFile::remove(path);
        step(4);
    }
    return removeRecordAndCounts(key, record);
}

// Opens nothing and changes nothing. Returns an empty map when the box is not open, the key is
// empty, or the file is gone.
QVariantMap LibraryRecords::savedCopy(const QString &key) const
{
    Box *books = m_store.box(booksBox);
    if (!books || key.isEmpty())
        return {};
    const std::optional<SavedBook> book = SavedBook::fromRecord(key, books->get(key));
    const QString path = book ? book->path.value_or(QString()) : QString();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    return QVariantMap{{SavedBook::pathField, path},
                       {SavedBook::titleField, book->title.value_or(QString())},
                       {SavedBook::urlField, book->url.value_or(QString())}};
}

QVariantMap LibraryRecords::openSavedBook(const QString &key)
{
    Box *books = m_store.openBox(booksBox);
    if (!books)
        return {};
    const QVariant record = books->get(key);
    const SavedBook book = SavedBook::fromRecord(key, record).value_or(SavedBook());
    const QString path = book.path.value_or(QString());
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        return QVariantMap{{SavedBook::pathField, path},
                           {SavedBook::titleField, book.title.value_or(QString())},
                           {SavedBook::urlField, book.url.value_or(QString())}};
    }
    // A record whose file has gone is dropped with its counts, so the list stops offering a book
    // that cannot open. The caller gets an empty map.
    removeRecordAndCounts(key, record);
    return {};
}

bool LibraryRecords::removeRecordAndCounts(const QString &key, const QVariant &record)
{
    QString error;
    Box *books = m_store.openBox(booksBox, &error);
    // A record that cannot be removed returns false. Count failures below are only logged and
    // still return true, because repairAtStartup recomputes the counts.
    if (!books || !books->remove(key, &error)) {
        qCWarning(lcLibrary) << "could not remove the book record" << key << ":" << error;
        return false;
    }
    step(0);
    const BoxMap book = BoxMap::fromVariant(record);
    // Books added from the reader carry no category and were never counted.
    if (!book.contains(categoryField))
        return true;
    if (!lowerCounts(book.value(categoryField).toString(), book.value(category2Field).toString(), &error))
        qCWarning(lcLibrary) << "could not lower the counts of" << book.value(categoryField).toString()
                             << book.value(category2Field).toString() << "(the next start repairs them):" << error;
    return true;
}

bool LibraryRecords::lowerCounts(const QString &category, const QString &category2, QString *error)
{
    Box *books = m_store.openBox(booksBox, error);
    Box *subcategories = books ? m_store.openBox(subcategoriesBox, error) : nullptr;
    Box *categories = subcategories ? m_store.openBox(categoriesBox, error) : nullptr;
    if (!categories)
        return false;

    const QString subKey = subcategoryKey(category, category2);
    // A pair without a subcategory record skips straight to the category step.
    const QVariant previous = subcategories->get(subKey);
    if (BoxMap::isMap(previous)) {
        const qint64 count = recordCount(previous) - 1;
        // The count also grows when a book is downloaded again, so it can stay
        // above zero after the last book of the pair is gone.
        bool pairStillHasBooks = false;
        // Runs after the book record is already removed, so only other books of the pair are
        // found.
        for (const QVariant &k : books->keys()) {
            const BoxMap other = BoxMap::fromVariant(books->get(k));
            if (other.contains(categoryField) && other.value(categoryField).toString() == category
                && other.value(category2Field).toString() == category2) {
                pairStillHasBooks = true;
                break;
            }
        }
        bool ok = true;
        // For example, a count of 3 from three downloads drops to 2. If no book of the pair
        // remains, the record is still removed.
        if (count <= 0 || !pairStillHasBooks) {
            ok = subcategories->remove(subKey, error);
        } else {
            const BoxMap subRecord{{categoryField, category}, {category2Field, category2}, {countField, count}};
            ok = subcategories->put(subKey, QVariant::fromValue(subRecord), error);
        }
        if (!ok)
            return false;
    }

    const QString catKey = categoryKey(category);
    const qint64 subcategoryCount = countSubcategories(*subcategories, category);
    // Once no subcategory record is filed under the category, its record goes too.
    if (subcategoryCount == 0)
        return categories->remove(catKey, error);
    const QVariant existing = categories->get(catKey);
    // Skips the write when the stored count already matches.
    if (BoxMap::isMap(existing) && recordCount(existing) == subcategoryCount)
        return true;
    const BoxMap categoryRecord{{categoryField, category}, {countField, subcategoryCount}};
    return categories->put(catKey, QVariant::fromValue(categoryRecord), error);
}

bool LibraryRecords::otherBookUsesPath(const QString &key, const QString &path) const
{
    Box *books = m_store.box(booksBox);
    if (!books)
        return false;
    for (const QVariant &k : books->keys()) {
        // Only a string key can match, so a non-string key is never skipped.
        if (k.typeId() == QMetaType::QString && k.toString() == key)
            continue;
        if (samePath(BoxMap::fromVariant(books->get(k)).value(SavedBook::pathField).toString(), path))
            return true;
    }
    return false;
}

QString LibraryRecords::readerBookKey(const QString &id, const QString &url)
{
    if (!id.isEmpty())
        return id;
    // One key per address, made only of letters and digits so that it also serves in a file name.
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256);
    // Takes the first 32 hex digits (128 bits) of the SHA-256 of the UTF-8 address, prefixed
    // "url-". The same address always yields the same key.
    return QStringLiteral("url-") + QString::fromLatin1(digest.toHex().left(32));
}

LibraryRecords::ReaderBookResult LibraryRecords::addBookFromReader(const QString &id, const QString &title,
                                                                   const QString &url, const QString &sourceFile,
                                                                   const QString &documentsFolder)
{
    ReaderBookResult result;
    if (documentsFolder.isEmpty()) {
        result.error = QStringLiteral("no documents folder");
        return result;
    }
    Box *books = m_store.openBox(booksBox, &result.error);
    if (!books)
        return result;
    const QString key = readerBookKey(id, url);
    const QVariant previous = books->get(key);
    // An existing record keeps every field; only its path is replaced when its file has gone.
    if (BoxMap::isMap(previous)) {
        // Already saved (by a download or an earlier add): the record stays as it is, with its
        // category, author and favourite mark. Only a file that has gone is put back.
        BoxMap record = BoxMap::fromVariant(previous);
        const QString savedPath = record.value(SavedBook::pathField).toString();
        result.alreadySaved = true;
        result.key = key;
        if (!savedPath.isEmpty() && QFileInfo(savedPath).isFile()) {
            result.ok = true;
            result.path = savedPath;
            return result;
        }
        const QString path = pathForBook(documentsFolder, key, title);
        if (path.isEmpty()) {
            result.error = QStringLiteral("no free file name for this title");
            return result;
        }
        if (!FileCopy::copyReplacing(sourceFile, path, &result.error))
            return result;
        record.insert(SavedBook::pathField, path);
        if (!books->put(key, QVariant::fromValue(record), &result.error)) {
            // The copy is removed when the record could not be written, unless another record
            // names the same path.
            if (!otherBookUsesPath(key, path))
                QFile::remove(path);
            return result;
        }
        result.ok = true;
        result.path = path;
        return result;
    }
    const QString path = pathForBook(documentsFolder, key, title);
    if (path.isEmpty()) {
        result.error = QStringLiteral("no free file name for this title");
        return result;
    }
    if (!FileCopy::copyReplacing(sourceFile, path, &result.error))
        return result;
    // No category is set, so no counts are touched and removeRecordAndCounts will later skip
    // lowering them.
    SavedBook added;
    added.key = key;
    added.title = title;
    added.url = url;
    added.path = path;
    added.savedAtText = savedAtText(m_clock());
    const BoxMap record = added.toRecord();
    if (!books->put(key, QVariant::fromValue(record), &result.error))
        return result;
    result.ok = true;
    result.key = key;
    result.path = path;
    return result;
}
