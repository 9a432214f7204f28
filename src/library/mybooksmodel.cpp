#include "library/mybooksmodel.h"

#include "library/libraryrecords.h"
#include "platform/boxstore.h"
#include "platform/searchnormalizer.h"

namespace {

// Milliseconds from 1970 back to the start of the year 0 (proleptic Gregorian).
constexpr qint64 yearZeroMsecs = -62'167'219'200'000;

} // namespace

MyBooksModel::MyBooksModel(QObject *parent)
    : SavedBooksModel(nullptr, nullptr, parent)
{
}

MyBooksModel::MyBooksModel(BoxStore &store, LibraryRecords &records, QObject *parent)
    : SavedBooksModel(&store, &records, parent)
{
    reread();
}

void MyBooksModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    resetWindow();
    refilter();
    emit queryChanged();
}

void MyBooksModel::setSortChoice(const QString &label)
{
    if (label == m_sortChoice)
        return;
    setSortLabel(label);
    resetWindow();
    refilter();
    emit sortChoiceChanged();
}

void MyBooksModel::loadMore()
{
    if (m_visible < total())
        setVisible(qBound(0, m_visible + pageStep(), total()));
}

QString MyBooksModel::searchText(const SavedBook &book) const
{
    // One text for the three fields: a query (typed, so without this separator) found in
    // it lies within one of them.
    const QChar separator(0x1F);
    return SearchNormalizer::normalise(book.title.value_or(QString())) + separator
        + SearchNormalizer::normalise(book.author.value_or(QString())) + separator
        + SearchNormalizer::normalise(book.category.value_or(QString()));
}

qint64 MyBooksModel::missingSavedAt() const
{
    return yearZeroMsecs;
}

void MyBooksModel::fitVisible()
{
    // Lowered to what is there; a book saved later shows after the next loadMore().
    if (!m_order.isEmpty() && m_visible > total())
        m_visible = total();
}
