#include "library/localcategoriesmodel.h"

#include "library/librarylog.h"
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "platform/searchnormalizer.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int pageStep = 10;

enum class Sort { None, MostBooks, Least, Alphabetical };

Sort sortFromLabel(const QString &label)
{
    if (label.isEmpty())
        return Sort::None;
    if (label == qtTrId("sortMostBooks"))
        return Sort::MostBooks;
    if (label == qtTrId("sortLeast"))
        return Sort::Least;
    if (label == qtTrId("sortAlphabetically"))
        return Sort::Alphabetical;
    return Sort::None;
}

} // namespace

LocalCategoriesModel::LocalCategoriesModel(QObject *parent)
    : LocalCategoriesModel(BoxStore::instance(), parent)
{
}

LocalCategoriesModel::LocalCategoriesModel(BoxStore &store, QObject *parent)
    : SnapshotListModel<LocalCategoryRow>(parent)
    , m_store(store)
{
    reread();
}

QVariant LocalCategoriesModel::data(const QModelIndex &index, int role) const
{
    const LocalCategoryRow *row = rowAt(index.row());
    if (!row || index.parent().isValid())
        return {};
    switch (role) {
    case KeyRole: return row->key;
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
    if (query == m_query)
        return;
    m_query = query;
    m_visible = pageStep;
    refilter();
    emit queryChanged();
}

void LocalCategoriesModel::setSortChoice(const QString &label)
{
    if (label == m_sortChoice)
        return;
    m_sortChoice = label;
    m_visible = pageStep;
    refilter();
    emit sortChoiceChanged();
}

void LocalCategoriesModel::growOnScroll()
{
    m_visible = qMin(m_visible + pageStep, total());
    showVisible();
}

void LocalCategoriesModel::watchBox()
{
    if (m_box)
        return;
    QString error;
    m_box = m_store.box(LibraryRecords::categoriesBox);
    if (!m_box && !(m_box = m_store.openBox(LibraryRecords::categoriesBox, &error))) {
        qCWarning(lcLibrary) << "the saved categories cannot be listed:" << error;
        return;
    }
    connect(m_box, &Box::changed, this, &LocalCategoriesModel::reread);
}

void LocalCategoriesModel::reread()
{
    watchBox();
    m_read.clear();
    if (m_box) {
        for (const QVariant &key : m_box->keys()) {
            const QVariant value = m_box->get(key);
            if (!BoxMap::isMap(value))
                continue;
            const BoxMap record = BoxMap::fromVariant(value);
            LocalCategoryRow row{key.toString(), std::nullopt, std::nullopt};
            const QVariant label = record.value(QStringLiteral("category"));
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
        if (SearchNormalizer::normalise(row.label.value_or(QString())).contains(query))
            m_left.append(row);
    }
    const auto count = [](const LocalCategoryRow &row) { return row.count.value_or(0); };
    switch (sortFromLabel(m_sortChoice)) {
    case Sort::MostBooks:
        std::stable_sort(m_left.begin(), m_left.end(),
                         [&](const auto &a, const auto &b) { return count(a) > count(b); });
        break;
    case Sort::Least:
        std::stable_sort(m_left.begin(), m_left.end(),
                         [&](const auto &a, const auto &b) { return count(a) < count(b); });
        break;
    case Sort::Alphabetical:
        std::stable_sort(m_left.begin(), m_left.end(), [](const auto &a, const auto &b) {
            return a.label.value_or(QString()) < b.label.value_or(QString());
        });
        break;
    case Sort::None:
        break;
    }
    if (!m_left.isEmpty())
        m_empty = LibraryListState::NotEmpty;
    else
        m_empty = m_read.isEmpty() ? LibraryListState::NothingSaved : LibraryListState::NothingFound;
    showVisible();
}

void LocalCategoriesModel::showVisible()
{
    showRows(m_left.mid(0, qMax(0, m_visible)));
    emit countChanged();
}
