#pragma once

#include "library/savedbooksmodel.h"

// Every saved book, whatever its category (the first tab of My Library). The
// query matches the title, the author or the category label. The visible count
// starts at 10, is lowered to the number of books left whenever that is
// smaller, grows by 10 through loadMore() and goes back to 10 when the query
// or the sort choice changes.
class MyBooksModel : public SavedBooksModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString sortChoice READ sortChoice WRITE setSortChoice NOTIFY sortChoiceChanged)
public:
    explicit MyBooksModel(QObject *parent = nullptr);
    MyBooksModel(BoxStore &store, LibraryRecords &records, QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString sortChoice() const { return m_sortChoice; }
    void setSortChoice(const QString &label);

    // The list reached its end: 10 more, up to the number of books left.
    Q_INVOKABLE void loadMore();

signals:
    void queryChanged();
    void sortChoiceChanged();

protected:
    QString searchText(const SavedBook &book) const override;
    qint64 missingSavedAt() const override;
    void fitVisible() override;
};
