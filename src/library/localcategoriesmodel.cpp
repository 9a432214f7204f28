/*
 * Lists the category records of `mycategory` for the personal-library screen. reread loads every
 * record into m_read. refilter keeps the rows whose normalised label contains the normalised query
 * and sorts them into m_left. showVisible hands the first m_visible rows of m_left to the base
 * model. A change of query or sort resets the window and then refilters; growOnScroll widens the
 * window by one page.
 */
#include "library/localcategoriesmodel.h"

#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "platform/searchnormalizer.h"

#include <algorithm>

// With no store, nothing is read here.
LocalCategoriesModel::LocalCategoriesModel(QObject *parent)
    : SnapshotListModel<LocalCategoryRow>(nullptr, LibraryRecords::categoriesBox, "categories", 10, parent)
{
}

LocalCategoriesModel::LocalCategoriesModel(BoxStore &store, QObject *parent)
    : SnapshotListModel<LocalCategoryRow>(&store, LibraryRecords::categoriesBox, "categories", 10, parent)
{
    reread();
}

QVariant LocalCategoriesModel::data(const QModelIndex &index, int role) const
{
    const LocalCategoryRow *row = rowAt(index.row());
    // The list is flat: an index with a parent gives nothing.
    if (!row || index.parent().isValid())
        return {};
    switch (role) {
    case KeyRole: return row->key;
    // A record without a string label gives an invalid value, and one without a count shows 0.
    case CategoryRole: return row->label ? QVariant(*row->label) : QVariant();
    case CountRole: return row->count.value_or(0);
    default: return {};
    }
}

QHash<int, QByteArray> LocalCategoriesModel::roleNames() const
{
    return {{KeyRole, "categoryKey"}, {CategoryRole, "category"}, {CountRole, "count"}};
}

void LocalCategoriesModel::setQuery(const QString &query)
{
    // Setting the same query does not reset the window.
    if (query == m_query)
        return;
    m_query = query;
    resetWindow();
    refilter();
    emit queryChanged();
}

void LocalCategoriesModel::setSortChoice(const QString &label)
{
    if (label == m_sortChoice)
        return;
    m_sortChoice = label;
    // A label that is not a category choice gives None, or a Books-tab choice, and either leaves
    // the rows in read order.
    m_sort = LibrarySort::fromLabel(label);
    resetWindow();
    refilter();
    emit sortChoiceChanged();
}

void LocalCategoriesModel::growOnScroll()
{
    // Each scroll adds one page, never going past total().
    m_visible = qMin(m_visible + pageStep(), total());
    showVisible();
}

void LocalCategoriesModel::reread()
{
    m_read.clear();
    if (Box *categories = box()) {
        for (const QVariant &key : categories->keys()) {
            const QVariant value = categories->get(key);
            // Values that are not maps are skipped, so they never become rows.
            if (!BoxMap::isMap(value))
                continue;
            const BoxMap record = BoxMap::fromVariant(value);
            LocalCategoryRow row{key.toString(), std::nullopt, std::nullopt};
            const QVariant label = record.value(QStringLiteral("category"));
            // A field is taken only when its type matches. A count stored as a double stays unset
            // and shows as 0.
            if (label.typeId() == QMetaType::QString)
                row.label = label.toString();
            const QVariant count = record.value(QStringLiteral("count"));
            if (count.typeId() == QMetaType::LongLong || count.typeId() == QMetaType::Int)
                row.count = count.toLongLong();
            m_read.append(row);
        }
    }
    refilter();
}

void LocalCategoriesModel::refilter()
{
    // Letter variants, marks and case as the online search treats them ("الاسلام" finds "الإسلام").
    const QString query = SearchNormalizer::normalise(m_query);
    m_left.clear();
    for (const LocalCategoryRow &row : std::as_const(m_read)) {
        // An empty query matches every row. A row with no label is compared as empty text.
        if (SearchNormalizer::normalise(row.label.value_or(QString())).contains(query))
            m_left.append(row);
    }
    const auto count = [](const LocalCategoryRow &row) { return row.count.value_or(0); };
    switch (m_sort) {
    case LibrarySort::Choice::MostBooks:
        // Each sort is stable, so rows with equal counts or labels keep their read order.
        std::stable_sort(m_left.begin(), m_left.end(),
                         [&](const auto &a, const auto &b) { return count(a) > count(b); });
        break;
    case LibrarySort::Choice::Least:
        std::stable_sort(m_left.begin(), m_left.end(),
                         [&](const auto &a, const auto &b) { return count(a) < count(b); });
        break;
    case LibrarySort::Choice::Alphabetical:
        std::stable_sort(m_left.begin(), m_left.end(), [](const auto &a, const auto &b) {
            // QString's < compares UTF-16 code units, not locale order.
            return a.label.value_or(QString()) < b.label.value_or(QString());
        });
        break;
    default:  // the Books tab's choices: no sort here
        break;
    }
    // Passes both the filtered size and the read size, so "nothing saved" and "nothing matches"
    // can be told apart.
    setEmptyState(m_left.size(), m_read.size());
    showVisible();
}

void LocalCategoriesModel::showVisible()
{
    // qMax keeps a negative window from reaching mid().
    showRows(m_left.mid(0, qMax(0, m_visible)));
    emit countChanged();
}
