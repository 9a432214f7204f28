#include "catalogue/booklistmodel.h"

namespace {
QVariant optionalText(const std::optional<QString> &v)
{
    return v ? QVariant(*v) : QVariant();
}
QString optionalNumberText(const std::optional<qint64> &v)
{
    return v ? QString::number(*v) : QString();
}
} // namespace

BookListModel::BookListModel(YearMarkStyle style, QObject *parent)
    : QAbstractListModel(parent), m_style(style)
{
}

int BookListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_books.size());
}

const ViewBooksModel *BookListModel::at(int row) const
{
    if (row < 0 || row >= m_books.size())
        return nullptr;
    return &m_books.at(row);
}

QVariant BookListModel::data(const QModelIndex &index, int role) const
{
    const ViewBooksModel *book = index.isValid() ? at(index.row()) : nullptr;
    if (!book)
        return {};
    switch (role) {
    case KeyRole:
        return BookTexts::bookKey(*book);
    case HasIdRole:
        return book->id.has_value();
    case BookIdRole:
        return book->id ? QVariant(*book->id) : QVariant();
    case TitleRole:
        return optionalText(book->title);
    case HasTitleRole:
        return book->title.has_value();
    case AuthorRole:
        return optionalText(book->author);
    case DeathDateRole:
        return optionalText(book->death_date);
    case CreatedAtRole:
        return optionalText(book->created_at);
    case UrlRole:
        return book->pdf_url.value_or(QString());
    case OpenableRole:
        return BookTexts::isOpenableUrl(book->pdf_url.value_or(QString()));
    case TitleLineRole:
        return BookTexts::titleLine(*book, m_style);
    case ShownTitleLineRole:
        return BookTexts::titleLine(*book, m_style, BookTexts::Isolated::Pieces);
    case SubtitleLineRole:
        return BookTexts::subtitleLine(*book);
    case CategoryIdRole:
        return optionalNumberText(book->category_id);
    case Category1IdRole:
        return optionalNumberText(book->category1_id);
    default:
        return {};
    }
}

QHash<int, QByteArray> BookListModel::roleNames() const
{
    return {
        {KeyRole, "key"},
        {HasIdRole, "hasId"},
        {BookIdRole, "bookId"},
        {TitleRole, "title"},
        {HasTitleRole, "hasTitle"},
        {AuthorRole, "author"},
        {DeathDateRole, "deathDate"},
        {CreatedAtRole, "createdAt"},
        {UrlRole, "url"},
        {OpenableRole, "openable"},
        {TitleLineRole, "titleLine"},
        {SubtitleLineRole, "subtitleLine"},
        {CategoryIdRole, "categoryId"},
        {Category1IdRole, "category1Id"},
        {ShownTitleLineRole, "shownTitleLine"},
    };
}

void BookListModel::append(const QList<ViewBooksModel> &books)
{
    if (books.isEmpty())
        return;
    const int first = int(m_books.size());
    beginInsertRows({}, first, first + int(books.size()) - 1);
    m_books.append(books);
    endInsertRows();
    emit countChanged();
}

void BookListModel::clear()
{
    if (m_books.isEmpty())
        return;
    beginResetModel();
    m_books.clear();
    endResetModel();
    emit countChanged();
}
