#pragma once

#include "library/librarysort.h"
#include "library/snapshotlistmodel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class BoxStore;

// One category record of `mycategory`, read into a row.
struct LocalCategoryRow {
    QString key;                     // the record's key in the box
    std::optional<QString> label;    // the record's `category`
    std::optional<qint64> count;     // the record's `count`
    bool operator==(const LocalCategoryRow &) const = default;
};

// The category records of `mycategory` (the second tab of My Library), in the
// store's key order. The query keeps the labels that contain it (ignoring
// case); the sort choice, a chip label in the current language, sorts by count
// ("Most Books" descending, "Least" ascending; no count counts as 0) or by label
// ("Alphabetically", code units); any other text leaves the store's order, and
// equal keys keep it. The visible count starts at 10, grows by 10 up to the
// number of rows left through growOnScroll(), and goes back to 10 when the
// query or the sort choice changes; changes of the box keep it.
//
// Roles:
//   categoryKey  text      the record's key
//   category     var       the record's label (text), or undefined when absent
//   count        int       the record's count (0 when absent)
class LocalCategoriesModel : public SnapshotListModel<LocalCategoryRow> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString sortChoice READ sortChoice WRITE setSortChoice NOTIFY sortChoiceChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, CategoryRole, CountRole };
    Q_ENUM(Role)

    explicit LocalCategoriesModel(QObject *parent = nullptr);
    explicit LocalCategoriesModel(BoxStore &store, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString sortChoice() const { return m_sortChoice; }
    void setSortChoice(const QString &label);
    int total() const override { return int(m_left.size()); }

    // The list was scrolled near its end.
    Q_INVOKABLE void growOnScroll();

signals:
    void queryChanged();
    void sortChoiceChanged();

private:
    void reread() override;
    void refilter();
    void showVisible();

    QList<LocalCategoryRow> m_read;  // the last read of the box
    QList<LocalCategoryRow> m_left;  // filtered and sorted
    QString m_query;
    QString m_sortChoice;
    LibrarySort::Choice m_sort = LibrarySort::Choice::None;
};
