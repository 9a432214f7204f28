/*
 * Holds what the saved-book lists share. reread() parses every record of the books box into
 * entries, keeps those belongs() accepts and caches each entry's title and search text. refilter()
 * sorts the entries once per read and sort choice into m_sorted. It then filters that order by the
 * favourite choice and the normalised query into m_order, and showVisible() copies the first
 * m_visible of those books into the shown rows. The card operations find the shown row and pass
 * its key to LibraryRecords or DownloadManager; they return false or an empty map when the row or
 * the service is missing.
 */
#include "library/savedbooksmodel.h"

#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "platform/engineservices.h"
#include "platform/searchnormalizer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <numeric>

namespace {

QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

bool fileMissing(const SavedBook &book)
{
    const QString path = text(book.path);
    // An absent or empty path counts as missing, as does one that is not a regular file; the disk
    // is checked each time the role is read.
    return path.isEmpty() || !QFileInfo(path).isFile();
}

// A book added from the reader has no category to be filed under again: it is not downloaded
// from here (the reader's "Add to my library" puts its file back).
bool canDownloadAgain(const SavedBook &book)
{
    const QUrl url(text(book.url));
    // Only http(s) addresses with a host pass, and a record without a category fails even with
    // such an address.
    const bool web = url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    return web && !url.host().isEmpty() && book.category.has_value();
}

} // namespace

SavedBooksModel::SavedBooksModel(BoxStore *store, LibraryRecords *records, QObject *parent)
    : SnapshotListModel<SavedBook>(store, LibraryRecords::booksBox, "books", 10, parent)
    , m_records(records)
{
}

void SavedBooksModel::takeServices(const EngineServices &services)
{
    // Overwrites whatever records the constructor was given; these QPointer members become null if
    // the service objects are destroyed.
    m_records = services.get<LibraryRecords>();
    m_downloads = services.get<DownloadManager>();
}

SavedBooksModel::~SavedBooksModel() = default;

void SavedBooksModel::setSortLabel(const QString &label)
{
    m_sortChoice = label;
    // Both are kept so that sortChoice() reports the label as given while sorting uses the parsed
    // choice.
    m_sort = LibrarySort::fromLabel(label);
}

QVariant SavedBooksModel::data(const QModelIndex &index, int role) const
{
    const SavedBook *book = rowAt(index.row());
    if (!book || index.parent().isValid())
        return {};
    switch (role) {
    case KeyRole: return book->key;
    case TitleRole: return text(book->title);
    case AuthorRole: return text(book->author);
    case CategoryRole: return text(book->category);
    case Category2Role: return text(book->category2);
    case PathRole: return text(book->path);
    case UrlRole: return text(book->url);
    case DeathDateRole: return text(book->deathDate);
    case SavedAtRole: return text(book->savedAtText);
    case FavoriteRole: return book->isFavorite();
    // The card lines are built on every read of the role, and the subtitle prefix is looked up by
    // translation id each time.
    case CardTitleRole: return book->cardTitle();
    case ShownCardTitleRole: return book->cardTitle(true);
    case CardSubtitleRole: return book->cardSubtitle(qtTrId("savedPrefix"));
    case FileMissingRole: return fileMissing(*book);
    case CanDownloadAgainRole: return canDownloadAgain(*book);
    default: return {};
    }
}

QHash<int, QByteArray> SavedBooksModel::roleNames() const
{
    return {{KeyRole, "key"},           {TitleRole, "title"},
            {AuthorRole, "author"},     {CategoryRole, "category"},
            {Category2Role, "category2"}, {PathRole, "path"},
            {UrlRole, "url"},           {DeathDateRole, "deathDate"},
            {SavedAtRole, "savedAt"},   {FavoriteRole, "isFavorite"},
            {CardTitleRole, "cardTitle"}, {CardSubtitleRole, "cardSubtitle"},
            {ShownCardTitleRole, "shownCardTitle"}, {FileMissingRole, "fileMissing"},
            {CanDownloadAgainRole, "canDownloadAgain"}};
}

bool SavedBooksModel::toggleFavorite(int row)
{
    const SavedBook *book = rowAt(row);
    // The current mark is passed with the key; false when the row is gone, no records service is
    // set, or the records call returns false.
    return book && m_records && m_records->toggleFavorite(book->key, book->isFavorite());
}

bool SavedBooksModel::deleteBook(int row)
{
    const SavedBook *book = rowAt(row);
    if (!book)
        return false;
    const QString key = book->key;  // the row goes with the record
    return m_records && m_records->deleteBook(key);
}

QVariantMap SavedBooksModel::openBook(int row)
{
    const SavedBook *book = rowAt(row);
    if (!book)
        return {};
    const QString key = book->key;
    return m_records ? m_records->openSavedBook(key) : QVariantMap();
}

bool SavedBooksModel::downloadAgain(int row)
{
    const SavedBook *book = rowAt(row);
    // The same check as the canDownloadAgain role guards the call, so a row whose role is false is
    // never downloaded.
    if (!book || !canDownloadAgain(*book) || !m_downloads)
        return false;
    m_downloads->downloadAndSave(
        QVariantMap{{QStringLiteral("id"), book->key}, {QStringLiteral("title"), text(book->title)},
                    {QStringLiteral("url"), text(book->url)}, {QStringLiteral("author"), text(book->author)},
                    {QStringLiteral("category"), text(book->category)},
                    {QStringLiteral("category2"), text(book->category2)},
                    {QStringLiteral("deathDate"), text(book->deathDate)}});
    // True means the download was handed to the manager, not that it finished.
    return true;
}

void SavedBooksModel::reread()
{
    m_entries.clear();
    if (Box *books = box()) {
        const QVariantList keys = books->keys();
        m_entries.reserve(keys.size());
        for (const QVariant &key : keys) {
            std::optional<SavedBook> book = SavedBook::fromRecord(key.toString(), books->get(key));
            // Non-map values and books the subclass does not take are skipped before any sort or
            // filter.
            if (!book || !belongs(*book))
                continue;
            // Title and search text are computed once per read, so sorting and the filter on each
            // keystroke reuse them.
            Entry entry{std::move(*book), {}, {}};
            entry.title = text(entry.book.title);
            entry.searchText = searchText(entry.book);
            m_entries.append(std::move(entry));
        }
    }
    // Clearing the cached sort forces sortAll on the next refilter, because m_sorted indexes the
    // old entries.
    m_sortedFor.reset();
    refilter();
}

void SavedBooksModel::sortAll(LibrarySort::Choice sort)
{
    m_sorted.resize(m_entries.size());
    // Starts from store order 0..n-1; choices without a branch below keep that order.
    std::iota(m_sorted.begin(), m_sorted.end(), qsizetype(0));
    if (sort == LibrarySort::Choice::Alphabetical) {
        std::stable_sort(m_sorted.begin(), m_sorted.end(), [this](qsizetype a, qsizetype b) {
            // Stable by title in code units; absent titles are "" and come first.
            return m_entries.at(a).title < m_entries.at(b).title;
        });
    } else if (sort == LibrarySort::Choice::Newest) {
        const qint64 missing = missingSavedAt();
        // Newest first. A book without a time counts as missingSavedAt(), so where it lands
        // depends on the subclass; ties keep store order.
        std::stable_sort(m_sorted.begin(), m_sorted.end(), [this, missing](qsizetype a, qsizetype b) {
            return m_entries.at(a).book.savedAtMsecs.value_or(missing)
                > m_entries.at(b).book.savedAtMsecs.value_or(missing);
        });
    }
    m_sortedFor = sort;
}

void SavedBooksModel::refilter()
{
    // The categories' choices leave the store's order here.
    const LibrarySort::Choice sort = m_sort;
    // m_sortedFor matches only after a sortAll for this read, so changing only the query skips
    // sorting.
    if (m_sortedFor != sort)
        sortAll(sort);
    // Filtering keeps the sorted order, so sorting first gives the same list.
    const QString query = SearchNormalizer::normalise(m_query);
    m_order.clear();
    for (const qsizetype i : std::as_const(m_sorted)) {
        const Entry &entry = m_entries.at(i);
        // The Favorite choice keeps store order, since sortAll has no branch for it, and drops
        // books whose mark is not true.
        if (sort == LibrarySort::Choice::Favorite && !entry.book.isFavorite())
            continue;
        // An empty query is contained in every text, so every book passes.
        if (!entry.searchText.contains(query))
            continue;
        m_order.append(i);
    }
    // Receives both the number of books left and the number read.
    setEmptyState(m_order.size(), m_entries.size());
    // Runs before showing, so a subclass can bring m_visible to the new total first.
    fitVisible();
    showVisible();
}

void SavedBooksModel::showVisible()
{
    // Clamped to the books left: a visible count of 10 with 4 books left shows 4, and a negative
    // count shows none.
    const qsizetype shown = std::clamp<qsizetype>(m_visible, 0, m_order.size());
    QList<SavedBook> rows;
    rows.reserve(shown);
    for (qsizetype i = 0; i < shown; ++i)
        rows.append(m_entries.at(m_order.at(i)).book);
    showRows(std::move(rows));
    emit countChanged();
}

void SavedBooksModel::setVisible(int count)
{
    // Not bounded here; showVisible clamps the value.
    m_visible = count;
    showVisible();
}
