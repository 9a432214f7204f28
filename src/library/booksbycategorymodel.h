#pragma once

#include "library/savedbooksmodel.h"

#include <optional>

// The saved books filed under one category label and, when given, one
// subcategory label (the screen "/booksByCategory"). The query matches the
// title. The visible count starts at 10 and grows by 10 on every growOnScroll()
// without bound (the list shows at most the books left); search(), chooseSort()
// and clear() set it back to 10. Changes of the box keep it.
class BooksByCategoryModel : public SavedBooksModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString category READ category NOTIFY routeChanged)
    Q_PROPERTY(QVariant category2 READ category2 NOTIFY routeChanged)  // text, or null for any
    Q_PROPERTY(QString title READ title NOTIFY routeChanged)
    Q_PROPERTY(QString query READ query NOTIFY filterChanged)
    Q_PROPERTY(QString sortChoice READ sortChoice NOTIFY filterChanged)
public:
    explicit BooksByCategoryModel(QObject *parent = nullptr);
    BooksByCategoryModel(BoxStore &store, LibraryRecords &records, QObject *parent = nullptr);

    QString category() const { return m_category; }
    QVariant category2() const { return m_category2 ? QVariant(*m_category2) : QVariant(); }
    QString title() const { return m_title; }
    QString query() const { return m_query; }
    QString sortChoice() const { return m_sortChoice; }

    // Takes the route's arguments: "category" (text; otherwise the current
    // language's "Category"), "category2" (text, or any subcategory) and
    // "title" (text; otherwise category2, then category). Values that are not
    // text count as absent.
    Q_INVOKABLE void setRouteArgs(const QVariantMap &args);

    Q_INVOKABLE void search(const QString &query);
    Q_INVOKABLE void chooseSort(const QVariant &label);  // null: the chip was deselected
    Q_INVOKABLE void clear();
    // The list was scrolled near its end: 10 more.
    Q_INVOKABLE void growOnScroll();

signals:
    void routeChanged();
    void filterChanged();

protected:
    bool belongs(const SavedBook &book) const override;
    QString searchText(const SavedBook &book) const override;
    qint64 missingSavedAt() const override;

private:
    QString m_category;
    std::optional<QString> m_category2;
    QString m_title;
};
