#pragma once

#include "catalogue/category2model.h"
#include "catalogue/categorylistprovider.h"
#include "catalogue/crud.h"
#include "catalogue/onlinelist.h"
#include "platform/timesource.h"

#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The subcategories of one category: a browse list ("/api/categories2") and a search list
// ("/api/searchCategory2"), switched by whether a query is set. No cache: every first page is
// requested. Every operation takes the category id as the screen received it (text); the last one
// named is the category the list's own paging (fetchMore(), reload()) works for.
//
// The query and the search list outlive a subcategory screen, but a list never mixes two
// categories: a later page is only fetched for the category its list was loaded for (paging the
// search list under another category starts that category's search from its first page), and
// replies whose list was reset after they were sent are dropped, as in CategoryProvider.
//
// A later page that fails keeps the list and sets `laterPageFailed`; retry() sends it again.
//
// QML: the singleton Category2Provider with the properties of CategoryListProvider, and
// loadInitial(cateId), refresh(cateId), loadMore(cateId), retry(), search(cateId),
// onQueryChanged(text, cateId). The roles of `categories`:
//   name       the subcategory's name, "" when the server sent none
//   hasName    whether the server sent a name
//   bookCount  the number of books, 0 when the server sent none
//   record     the record's set fields under their JSON keys (for the book list's route)
class Category2Provider : public CategoryListProvider {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // The time source is not used: the list keeps no cache and the search field does the waiting.
    explicit Category2Provider(Crud *crud, TimeSource *time = TimeSource::system(), QObject *parent = nullptr);
    static Category2Provider *create(QQmlEngine *, QJSEngine *);

    QList<Category2Model> categories() const { return m_categories->records(); }  // of the current mode

    QCoro::Task<> loadInitialAsync(QString cateId);
    QCoro::Task<> refreshAsync(QString cateId);
    QCoro::Task<> loadMoreAsync(QString cateId);
    QCoro::Task<> searchAsync(QString cateId);

    Q_INVOKABLE void loadInitial(const QString &cateId);
    Q_INVOKABLE void refresh(const QString &cateId);
    Q_INVOKABLE void loadMore(const QString &cateId);
    Q_INVOKABLE void search(const QString &cateId);
    Q_INVOKABLE void onQueryChanged(const QString &text, const QString &cateId);

private:
    using List = OnlineList<Category2Model>;
    ListSource<Category2Model> source(Crud *crud);

    List *m_categories;
    QString m_screenCateId;  // the category of the screen that spoke last
    QString m_browseCateId;  // the category the browse list was loaded for
    QString m_searchCateId;  // the category the search list was loaded for
};
