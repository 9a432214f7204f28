#pragma once

#include "library/libraryliststate.h"
#include "library/snapshotlistmodel.h"

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Box;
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
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int total READ total NOTIFY countChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY countChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY countChanged)
    Q_PROPERTY(LibraryListState::EmptyState emptyState READ emptyState NOTIFY countChanged)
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
    QString sortKey() const { return m_sortKey; }
    int count() const { return rowCount(); }
    int total() const { return int(m_left.size()); }
    int visibleCount() const { return m_visible; }
    bool hasMore() const { return m_visible < total(); }
    // NothingSaved when no book of the category has a subcategory label; a
    // query that matches nothing leaves an empty list, not an empty state.
    LibraryListState::EmptyState emptyState() const { return m_empty; }

    Q_INVOKABLE void search(const QString &query);
    Q_INVOKABLE void chooseSort(const QVariant &label);
    Q_INVOKABLE void growOnScroll();

signals:
    void categoryChanged();
    void filterChanged();
    void countChanged();

private:
    void watchBox();
    void reread();
    void refilter();
    void showVisible();

    BoxStore &m_store;
    QPointer<Box> m_box;
    QString m_category;
    QList<LocalSubcategoryRow> m_read;
    QList<LocalSubcategoryRow> m_left;
    QString m_query;
    QString m_sortKey;
    int m_visible = 12;
    LibraryListState::EmptyState m_empty = LibraryListState::NothingSaved;
};
