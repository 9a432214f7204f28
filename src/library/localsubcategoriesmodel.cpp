#include "library/localsubcategoriesmodel.h"

#include "library/librarylog.h"
#include "library/libraryrecords.h"
#include "library/savedbook.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "platform/searchnormalizer.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

namespace {

constexpr int pageStep = 12;

QString sortKeyFromLabel(const QString &label)
{
    if (label.isEmpty())
        return {};
    if (label == qtTrId("sortMostBooks"))
        return QStringLiteral("most");
    if (label == qtTrId("sortLeast"))
        return QStringLiteral("least");
    if (label == qtTrId("sortAlphabetically"))
        return QStringLiteral("alpha");
    return {};
}

} // namespace

LocalSubcategoriesModel::LocalSubcategoriesModel(QObject *parent)
    : LocalSubcategoriesModel(BoxStore::instance(), parent)
{
}

LocalSubcategoriesModel::LocalSubcategoriesModel(BoxStore &store, QObject *parent)
    : SnapshotListModel<LocalSubcategoryRow>(parent)
    , m_store(store)
{
    reread();
}

QVariant LocalSubcategoriesModel::data(const QModelIndex &index, int role) const
{
    const LocalSubcategoryRow *row = rowAt(index.row());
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
    if (category == m_category)
        return;
    m_category = category;
    emit categoryChanged();
    reread();
}

void LocalSubcategoriesModel::search(const QString &query)
{
    m_query = query.trimmed();
    m_visible = pageStep;
    refilter();
    emit filterChanged();
}

void LocalSubcategoriesModel::chooseSort(const QVariant &label)
{
    m_sortKey = label.isNull() ? QString() : sortKeyFromLabel(label.toString());
    m_visible = pageStep;
    refilter();
    emit filterChanged();
}

void LocalSubcategoriesModel::growOnScroll()
{
    m_visible = qMin(m_visible + pageStep, total());
    showVisible();
}

void LocalSubcategoriesModel::watchBox()
{
    if (m_box)
        return;
    QString error;
    m_box = m_store.box(LibraryRecords::booksBox);
    if (!m_box && !(m_box = m_store.openBox(LibraryRecords::booksBox, &error))) {
        qCWarning(lcLibrary) << "the saved subcategories cannot be listed:" << error;
        return;
    }
    connect(m_box, &Box::changed, this, &LocalSubcategoriesModel::reread);
}

void LocalSubcategoriesModel::reread()
{
    watchBox();
    m_read.clear();
    if (m_box) {
        QHash<QString, qsizetype> rowOfLabel;
        for (const QVariant &key : m_box->keys()) {
            const std::optional<SavedBook> book = SavedBook::fromRecord(key.toString(), m_box->get(key));
            if (!book || book->category.value_or(QString()) != m_category)
                continue;
            const QString label = book->category2.value_or(QString());
            if (label.isEmpty())
                continue;
            const auto found = rowOfLabel.constFind(label);
            if (found == rowOfLabel.constEnd()) {
                rowOfLabel.insert(label, m_read.size());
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
    const QString query = SearchNormalizer::normalise(m_query);
    m_left.clear();
    for (const LocalSubcategoryRow &row : std::as_const(m_read)) {
        if (query.isEmpty() || SearchNormalizer::normalise(row.key).contains(query))
            m_left.append(row);
    }
    if (m_sortKey == QLatin1String("most")) {
        std::stable_sort(m_left.begin(), m_left.end(),
                         [](const auto &a, const auto &b) { return a.count > b.count; });
    } else if (m_sortKey == QLatin1String("least")) {
        std::stable_sort(m_left.begin(), m_left.end(),
                         [](const auto &a, const auto &b) { return a.count < b.count; });
    } else if (m_sortKey == QLatin1String("alpha")) {
        std::stable_sort(m_left.begin(), m_left.end(),
                         [](const auto &a, const auto &b) { return a.key < b.key; });
    }
    m_empty = m_read.isEmpty() ? LibraryListState::NothingSaved : LibraryListState::NotEmpty;
    showVisible();
}

void LocalSubcategoriesModel::showVisible()
{
    showRows(m_left.mid(0, qMax(0, m_visible)));
    emit countChanged();
}
