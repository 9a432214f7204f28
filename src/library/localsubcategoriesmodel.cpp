/*
 * Counts the subcategory labels of one category's saved books and shows them as a filtered, sorted
 * list that grows as it scrolls. reread() walks every record of the books box and keeps the books
 * whose category equals m_category. It tallies each non-empty category2 label in the order the
 * labels first appear. refilter() narrows that tally by the normalised query, sorts the rows left,
 * sets the empty state and hands the first m_visible rows to showRows(). setCategory() rereads the
 * box, while search() and chooseSort() call resetWindow() before refiltering.
 */
#include "library/localsubcategoriesmodel.h"

#include "library/libraryrecords.h"
#include "library/savedbook.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "platform/searchnormalizer.h"

#include <QHash>

#include <algorithm>

LocalSubcategoriesModel::LocalSubcategoriesModel(QObject *parent)
    : SnapshotListModel<LocalSubcategoryRow>(nullptr, LibraryRecords::booksBox, "subcategories", 12, parent)
{
}

LocalSubcategoriesModel::LocalSubcategoriesModel(BoxStore &store, QObject *parent)
    : SnapshotListModel<LocalSubcategoryRow>(&store, LibraryRecords::booksBox, "subcategories", 12, parent)
{
    // Called in this constructor, where this class's override is the one that runs, so the list is
    // filled before any change of the box arrives.
    reread();
}

QVariant LocalSubcategoriesModel::data(const QModelIndex &index, int role) const
{
    const LocalSubcategoryRow *row = rowAt(index.row());
    // A null row or a child index yields an invalid QVariant.
    if (!row || index.parent().isValid())
        return {};
    switch (role) {
    case LabelRole: return row->key;
    case CountRole: return row->count;
    default: return {};
    }
}

QHash<int, QByteArray> LocalSubcategoriesModel::roleNames() const
{
    return {{LabelRole, "label"}, {CountRole, "count"}};
}

void LocalSubcategoriesModel::setCategory(const QString &category)
{
    // An unchanged category neither signals nor rereads.
    if (category == m_category)
        return;
    m_category = category;
    emit categoryChanged();
    reread();
}

void LocalSubcategoriesModel::search(const QString &query)
{
    // Blanks around the query are dropped before it is stored, so query() returns the trimmed
    // text.
    m_query = query.trimmed();
    resetWindow();
    refilter();
    emit filterChanged();
}

void LocalSubcategoriesModel::chooseSort(const QVariant &label)
{
    // A null label means no sort; any other value goes through fromLabel.
    m_sort = label.isNull() ? LibrarySort::Choice::None : LibrarySort::fromLabel(label.toString());
    resetWindow();
    refilter();
    emit filterChanged();
}

void LocalSubcategoriesModel::growOnScroll()
{
    // Grows by one page step, capped at total(): with 30 rows and a step of 12, a visible count of
    // 24 becomes 30 and then stays there.
    m_visible = qMin(m_visible + pageStep(), total());
    showVisible();
}

QString LocalSubcategoriesModel::sortKey() const
{
    switch (m_sort) {
    case LibrarySort::Choice::MostBooks: return QStringLiteral("most");
    case LibrarySort::Choice::Least: return QStringLiteral("least");
    case LibrarySort::Choice::Alphabetical: return QStringLiteral("alpha");
    default: return {};  // the Books tab's choices: no sort here
    }
}

void LocalSubcategoriesModel::reread()
{
    m_read.clear();
    if (Box *books = box()) {
        // Maps each label to its row in m_read, so a repeated label adds to its first row's count
        // instead of appending a duplicate.
        QHash<QString, qsizetype> rowOfLabel;
        for (const QVariant &key : books->keys()) {
            const std::optional<SavedBook> book = SavedBook::fromRecord(key.toString(), books->get(key));
            // Non-map records and books of another category are skipped; a missing category
            // compares as empty text.
            if (!book || book->category.value_or(QString()) != m_category)
                continue;
            const QString label = book->category2.value_or(QString());
            // Books without a subcategory label are left out of the tally.
            if (label.isEmpty())
                continue;
            const auto found = rowOfLabel.constFind(label);
            if (found == rowOfLabel.constEnd()) {
                rowOfLabel.insert(label, m_read.size());
                // Example: three books of the category labelled A, B, A give row A with count 2,
                // then row B with count 1.
                m_read.append(LocalSubcategoryRow{label, 1});
            } else {
                ++m_read[*found].count;
            }
        }
    }
    refilter();
}

void LocalSubcategoriesModel::refilter()
{
    // The query and the labels are compared in the search normal form; an empty normalised query
    // keeps every row.
    const QString query = SearchNormalizer::normalise(m_query);
    m_left.clear();
    for (const LocalSubcategoryRow &row : std::as_const(m_read)) {
        if (query.isEmpty() || SearchNormalizer::normalise(row.key).contains(query))
            m_left.append(row);
    }
    // Stable sorts keep first-seen order among equal counts or labels; the alphabetical sort
    // compares QString code units.
    if (m_sort == LibrarySort::Choice::MostBooks) {
        std::stable_sort(m_left.begin(), m_left.end(),
                         [](const auto &a, const auto &b) { return a.count > b.count; });
    } else if (m_sort == LibrarySort::Choice::Least) {
        std::stable_sort(m_left.begin(), m_left.end(),
                         [](const auto &a, const auto &b) { return a.count < b.count; });
    } else if (m_sort == LibrarySort::Choice::Alphabetical) {
        std::stable_sort(m_left.begin(), m_left.end(),
                         [](const auto &a, const auto &b) { return a.key < b.key; });
    }
    // The empty state looks only at the unfiltered read, so a query that matches nothing shows an
    // empty list rather than NothingSaved.
    setEmptyState(m_read.isEmpty() ? LibraryListState::NothingSaved : LibraryListState::NotEmpty);
    showVisible();
}

void LocalSubcategoriesModel::showVisible()
{
    // A negative length to mid() means everything to the end, so qMax turns a negative visible
    // count into zero rows.
    showRows(m_left.mid(0, qMax(0, m_visible)));
    emit countChanged();
}
