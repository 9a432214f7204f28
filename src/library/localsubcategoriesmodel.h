#pragma once

#include "library/librarysort.h"
#include "library/snapshotlistmodel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class BoxStore;

// One subcategory label under a category, with the number of saved books filed there.
struct LocalSubcategoryRow {
    QString key;  // the label
    qint64 count = 0;
    bool operator==(const LocalSubcategoryRow &) const = default;
};

// The subcategories of one category label, counted from the book records of
// `mybooks` (the screen "/Category2PageLocal"): labels in the order in which
// they first occur in the store's order, books without a subcategory label left
// out. search() keeps the labels that contain the query (ignoring case, blanks
// around it dropped); chooseSort() takes a chip label in the current language
// ("Most Books", "Least", "Alphabetically"; anything else or null: no sort). The
// visible count starts at 12, grows by 12 up to the number of rows through
// growOnScroll(), and goes back to 12 on search() and chooseSort().
//
// Roles:
//   label  text  the subcategory label
//   count  int   the number of saved books with this category and subcategory
class LocalSubcategoriesModel : public SnapshotListModel<LocalSubcategoryRow> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(QString query READ query NOTIFY filterChanged)
    Q_PROPERTY(QString sortKey READ sortKey NOTIFY filterChanged)  // "most", "least", "alpha" or ""
public:
    enum Role { LabelRole = Qt::UserRole + 1, CountRole };
    Q_ENUM(Role)

    explicit LocalSubcategoriesModel(QObject *parent = nullptr);
    explicit LocalSubcategoriesModel(BoxStore &store, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString category() const { return m_category; }
    void setCategory(const QString &category);
    QString query() const { return m_query; }
    QString sortKey() const;
    int total() const override { return int(m_left.size()); }
    // The empty state is NothingSaved when no book of the category has a subcategory label; a
    // query that matches nothing leaves an empty list, not an empty state.

    Q_INVOKABLE void search(const QString &query);
    Q_INVOKABLE void chooseSort(const QVariant &label);
    Q_INVOKABLE void growOnScroll();

signals:
    void categoryChanged();
    void filterChanged();

private:
    void reread() override;
    void refilter();
    void showVisible();

    QString m_category;
    QList<LocalSubcategoryRow> m_read;
    QList<LocalSubcategoryRow> m_left;
    QString m_query;
    LibrarySort::Choice m_sort = LibrarySort::Choice::None;
};
