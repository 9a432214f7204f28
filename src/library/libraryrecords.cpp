#include "library/libraryrecords.h"

#include "library/bookfilename.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "library/librarylog.h"
#include "library/savedbook.h"
#include "platform/filecopy.h"

#include <QDateTime>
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

qint64 systemMicroseconds()
{
    using namespace std::chrono;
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

bool containsPath(const QSet<QString> &paths, const QString &path)
{
    for (const QString &p : paths) {
        if (samePath(p, path))
            return true;
    }
    return false;
}

// The number of subcategory records filed under a category: the text keys of
// `mycategory2` that begin with the label and the separator.
qint64 countSubcategories(const Box &subcategories, const QString &category)
{
    const QString prefix = LibraryRecords::subcategoryKey(category, QString());
    qint64 count = 0;
    for (const QVariant &k : subcategories.keys()) {
        if (k.typeId() == QMetaType::QString && k.toString().startsWith(prefix))
            ++count;
    }
    return count;
}

} // namespace

BookDownload BookDownload::fromVariantMap(const QVariantMap &map)
{
    auto text = [&map](const char *key) { return map.value(QLatin1String(key)).toString(); };
    return BookDownload{text("author"), text("category"),   text("category2"),  text("deathDate"),
                        text("id"),     text("title"),      text("url"),        text("categoryId"),
                        text("category2Id")};
}

LibraryRecords::LibraryRecords(BoxStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(systemMicroseconds)
{
}

LibraryRecords *LibraryRecords::instance()
{
    static LibraryRecords *records = new LibraryRecords(BoxStore::instance());
    return records;
}

LibraryRecords *LibraryRecords::create(QQmlEngine *, QJSEngine *)
{
    LibraryRecords *records = instance();
    QJSEngine::setObjectOwnership(records, QJSEngine::CppOwnership);
    return records;
}

QString LibraryRecords::savedAtText(qint64 usecsSinceEpoch)
{
    // Floor division, so that times before 1970 split correctly too.
    qint64 msecs = usecsSinceEpoch / 1000;
    qint64 micros = usecsSinceEpoch % 1000;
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
    return category + subcategorySeparator + category2;
}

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
            if (k.toString() == key && k.typeId() == QMetaType::QString)
                ownPath = path;
            else
                taken.insert(path);
        }
    }
    const QString dir = folder + QLatin1Char('/');
    QStringList candidates{dir + BookFileName::fromTitle(title), dir + BookFileName::withKey(title, key)};
    // The same book downloaded again keeps the name it got before.
    for (const QString &candidate : candidates) {
        if (!ownPath.isEmpty() && samePath(candidate, ownPath) && !containsPath(taken, candidate))
            return ownPath;
    }
    for (int n = 2; n < 100; ++n)
        candidates << dir + BookFileName::withKey(title, key + QStringLiteral("_%1").arg(n));
    for (const QString &candidate : candidates) {
        if (!containsPath(taken, candidate))
            return candidate;
    }
    return {};
}

bool LibraryRecords::saveDownloadedBook(const BookDownload &book, const QString &path, QString *error)
{
    QString localError;
    QString &why = error ? *error : localError;
    Box *books = m_store.openBox(booksBox, &why);
    if (!books)
        return false;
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
    if (!books->put(book.id, QVariant::fromValue(record.toRecord()), &why)) {
        qCWarning(lcLibrary) << "book record" << book.id << "not written:" << why;
        return false;
    }

    Box *subcategories = m_store.openBox(subcategoriesBox, &why);
    if (!subcategories)
        return false;
    const QString subKey = subcategoryKey(book.category, book.category2);
    const QVariant previous = subcategories->get(subKey);
    const qint64 previousCount =
        BoxMap::isMap(previous) ? BoxMap::fromVariant(previous).value(countField).toLongLong() : 0;
    const BoxMap subRecord{{categoryField, book.category},
                           {category2Field, book.category2},
                           {countField, previousCount + 1}};
    if (!subcategories->put(subKey, QVariant::fromValue(subRecord), &why)) {
        qCWarning(lcLibrary) << "subcategory record of" << book.id << "not written:" << why;
        return false;
    }

    Box *categories = m_store.openBox(categoriesBox, &why);
    if (!categories)
        return false;
    const BoxMap categoryRecord{{categoryField, book.category},
                                {countField, countSubcategories(*subcategories, book.category)}};
    if (!categories->put(book.category, QVariant::fromValue(categoryRecord), &why)) {
        qCWarning(lcLibrary) << "category record of" << book.id << "not written:" << why;
        return false;
    }
    return true;
}

bool LibraryRecords::isSaved(const QString &key) const
{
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
    record.insert(SavedBook::favoriteField, !shownFavorite);
    return books->put(key, QVariant::fromValue(record));
}

bool LibraryRecords::deleteBook(const QString &key)
{
    Box *books = m_store.openBox(booksBox);
    if (!books)
        return false;
    const QVariant record = books->get(key);
    const QString path = SavedBook::fromRecord(key, record).value_or(SavedBook()).path.value_or(QString());
    // Two records may point at one file (books saved before names were kept
    // apart); the file goes only with the last of them.
    if (!path.isEmpty() && QFileInfo(path).isFile() && !otherBookUsesPath(key, path))
        QFile::remove(path);
    return removeRecordAndCounts(key, record);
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
    removeRecordAndCounts(key, record);
    return {};
}

bool LibraryRecords::removeRecordAndCounts(const QString &key, const QVariant &record)
{
    QString error;
    Box *books = m_store.openBox(booksBox, &error);
    if (!books || !books->remove(key, &error)) {
        qCWarning(lcLibrary) << "could not remove the book record" << key << ":" << error;
        return false;
    }
    const BoxMap book = BoxMap::fromVariant(record);
    // Books added from the reader carry no category and were never counted.
    if (!book.contains(categoryField))
        return true;
    if (!lowerCounts(book.value(categoryField).toString(), book.value(category2Field).toString()))
        qCWarning(lcLibrary) << "could not lower the counts of" << book.value(categoryField).toString()
                             << book.value(category2Field).toString();
    return true;
}

bool LibraryRecords::lowerCounts(const QString &category, const QString &category2)
{
    Box *books = m_store.openBox(booksBox);
    Box *subcategories = m_store.openBox(subcategoriesBox);
    Box *categories = m_store.openBox(categoriesBox);
    if (!books || !subcategories || !categories)
        return false;

    const QString subKey = subcategoryKey(category, category2);
    const QVariant previous = subcategories->get(subKey);
    if (BoxMap::isMap(previous)) {
        const qint64 count = BoxMap::fromVariant(previous).value(countField).toLongLong() - 1;
        // The count also grows when a book is downloaded again, so it can stay
        // above zero after the last book of the pair is gone.
        bool pairStillHasBooks = false;
        for (const QVariant &k : books->keys()) {
            const BoxMap other = BoxMap::fromVariant(books->get(k));
            if (other.contains(categoryField) && other.value(categoryField).toString() == category
                && other.value(category2Field).toString() == category2) {
                pairStillHasBooks = true;
                break;
            }
        }
        bool ok = true;
        if (count <= 0 || !pairStillHasBooks) {
            ok = subcategories->remove(subKey);
        } else {
            const BoxMap subRecord{{categoryField, category}, {category2Field, category2}, {countField, count}};
            ok = subcategories->put(subKey, QVariant::fromValue(subRecord));
        }
        if (!ok)
            return false;
    }

    const qint64 subcategoryCount = countSubcategories(*subcategories, category);
    if (subcategoryCount == 0)
        return categories->remove(category);
    const QVariant existing = categories->get(category);
    if (BoxMap::isMap(existing)
        && BoxMap::fromVariant(existing).value(countField).toLongLong() == subcategoryCount)
        return true;
    const BoxMap categoryRecord{{categoryField, category}, {countField, subcategoryCount}};
    return categories->put(category, QVariant::fromValue(categoryRecord));
}

bool LibraryRecords::otherBookUsesPath(const QString &key, const QString &path) const
{
    Box *books = m_store.box(booksBox);
    if (!books)
        return false;
    for (const QVariant &k : books->keys()) {
        if (k.typeId() == QMetaType::QString && k.toString() == key)
            continue;
        if (samePath(BoxMap::fromVariant(books->get(k)).value(SavedBook::pathField).toString(), path))
            return true;
    }
    return false;
}

LibraryRecords::ReaderBookResult LibraryRecords::addBookFromReader(const QString &key, const QString &title,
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
    const QString path = pathForBook(documentsFolder, key, title);
    if (path.isEmpty()) {
        result.error = QStringLiteral("no free file name for this title");
        return result;
    }
    if (!FileCopy::copyReplacing(sourceFile, path, &result.error))
        return result;
    const QVariant previous = books->get(key);
    SavedBook added;
    added.key = key;
    added.title = title;
    added.url = url;
    added.path = path;
    added.savedAtText = savedAtText(m_clock());
    const BoxMap record = added.toRecord();
    if (!books->put(key, QVariant::fromValue(record), &result.error))
        return result;
    // The replaced record no longer files a book under its pair.
    const BoxMap old = BoxMap::fromVariant(previous);
    if (old.contains(categoryField) && old.contains(category2Field))
        lowerCounts(old.value(categoryField).toString(), old.value(category2Field).toString());
    result.ok = true;
    result.path = path;
    return result;
}
