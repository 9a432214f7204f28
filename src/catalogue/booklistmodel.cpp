/*
 * Shows ViewBooksModel rows to QML through the OnlineList base. The constructor installs the role
 * names and a value function that maps a column index to a role. The model also builds per-row
 * argument maps for downloading and opening a book. remainingBooks() returns a function that loads
 * the remaining pages and hands the download arguments of each new batch to a callback.
 */
#include "catalogue/booklistmodel.h"

#include <QPointer>

namespace {
// A missing value becomes an invalid QVariant, not an empty string.
QVariant optionalText(const std::optional<QString> &v)
{
    return v ? QVariant(*v) : QVariant();
}
// A missing number becomes an empty string.
QString optionalNumberText(const std::optional<qint64> &v)
{
    return v ? QString::number(*v) : QString();
}

ListSource<ViewBooksModel> withRoles(ListSource<ViewBooksModel> source, YearMarkStyle style)
{
    // A name's position in roleNameList is its offset from KeyRole, so the list and the role
    // enumeration must keep the same order.
    source.roles = BookListModel::roleNameList();
    source.value = [style](const ViewBooksModel &book, int index) {
        return BookListModel::roleValue(book, BookListModel::KeyRole + index, style);
    };
    return source;
}
} // namespace

BookListModel::BookListModel(YearMarkStyle style, ListSource<ViewBooksModel> source, QObject *parent)
    : OnlineList<ViewBooksModel>(withRoles(std::move(source), style), parent)
{
}

QList<QByteArray> BookListModel::roleNameList()
{
    return {"key",       "hasId",     "bookId",    "title",        "hasTitle",
            "author",    "deathDate", "createdAt", "url",          "openable",
            "titleLine", "subtitleLine", "categoryId", "category1Id", "shownTitleLine"};
}

QVariant BookListModel::roleValue(const ViewBooksModel &book, int role, YearMarkStyle style)
{
    // Any role not listed returns an invalid QVariant.
    switch (role) {
    case KeyRole:
        return BookTexts::bookKey(book);
    case HasIdRole:
        return book.id.has_value();
    case BookIdRole:
        // A missing id gives an invalid value; HasIdRole tells that case apart.
        return book.id ? QVariant(*book.id) : QVariant();
    case TitleRole:
        return optionalText(book.title);
    case HasTitleRole:
        return book.title.has_value();
    case AuthorRole:
        return optionalText(book.author);
    case DeathDateRole:
        return optionalText(book.death_date);
    case CreatedAtRole:
        return optionalText(book.created_at);
    case UrlRole:
        // Unlike the title, a missing URL gives an empty string.
        return book.pdf_url.value_or(QString());
    case OpenableRole:
        return BookTexts::isOpenableUrl(book.pdf_url.value_or(QString()));
    case TitleLineRole:
        return BookTexts::titleLine(book, style);
    case ShownTitleLineRole:
        return BookTexts::titleLine(book, style, BookTexts::Isolated::Pieces);
    case SubtitleLineRole:
        return BookTexts::subtitleLine(book);
    case CategoryIdRole:
        return optionalNumberText(book.category_id);
    case Category1IdRole:
        return optionalNumberText(book.category1_id);
    default:
        return {};
    }
}

QVariantMap BookListModel::downloadArgs(int row) const
{
    const ViewBooksModel *book = at(row);
    // Gives an empty map for a row out of range, a book without an id, a URL that cannot be
    // opened, or no download callback set.
    if (!book || !book->id || !BookTexts::isOpenableUrl(book->pdf_url.value_or(QString())) || !m_downloadArgs)
        return {};
    return m_downloadArgs(*book);
}

QVariantList BookListModel::downloadArgsOf(int first, int count) const
{
    QVariantList all;
    // Empty maps are skipped, so the list can be shorter than count. A count of zero or less gives
    // an empty list.
    for (int row = first; row < first + count; ++row) {
        const QVariantMap args = downloadArgs(row);
        if (!args.isEmpty())
            all.append(args);
    }
    return all;
}

QVariantMap BookListModel::openArgs(int row) const
{
    const ViewBooksModel *book = at(row);
    if (!book)
        return {};
    // Only the keys that have a value are set, and the URL only when it can be opened.
    QVariantMap args;
    const QString url = book->pdf_url.value_or(QString());
    if (BookTexts::isOpenableUrl(url))
        args.insert(QStringLiteral("url"), url);
    if (book->title)
        args.insert(QStringLiteral("title"), *book->title);
    if (book->id)
        args.insert(QStringLiteral("id"), *book->id);
    return args;
}

namespace {
// A coroutine of its own with every argument by value (no lambda coroutine, no temporary in the
// co_await): the list may go while it waits.
QCoro::Task<> loadRemainingBooks(QPointer<PagedListModel> list, std::shared_ptr<CancelToken> stop,
                                 BookListModel::AddBooks add)
{
    // The model is already gone, so nothing loads.
    if (!list)
        co_return;
    // Checked again on each batch, because batches arrive after the coroutine has been suspended.
    // The cast holds because remainingBooks() builds the pointer from a BookListModel.
    std::function<void(int, int)> arrived = [list, add](int first, int count) {
        if (list)
            add(static_cast<BookListModel *>(list.data())->downloadArgsOf(first, count));
    };
    co_await list->loadRemaining(std::move(stop), std::move(arrived));
}
} // namespace

BookListModel::RemainingBooks BookListModel::remainingBooks()
{
    // A guarded pointer lets the returned function outlive the model. Called after the model is
    // gone, it gives a task that ends at once.
    QPointer<PagedListModel> list(this);
    return [list](std::shared_ptr<CancelToken> stop, AddBooks add) {
        return loadRemainingBooks(list, std::move(stop), std::move(add));
    };
}
