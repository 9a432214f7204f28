#pragma once

#include "catalogue/categorylistprovider.h"
#include "catalogue/categorymodel.h"
#include "catalogue/crud.h"
#include "catalogue/onlinelist.h"
#include "platform/timesource.h"

#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

// The online category list behind the catalogue tab: a browse list ("/api/categories") and a
// search list ("/api/searchCategory"), switched by whether a query is set. The browse list's first
// page counts as fresh for 300 s. A query takes effect at once: the search field waits for the user
// to pause typing (SearchBarDebounce), so the list does not wait again.
//
// Replies that no longer belong to their list are dropped: a first page replaced by a newer
// first-page load, a later page of a list reset since, a search page of an older query.
//
// A later page that fails keeps the list and its status and sets `laterPageFailed`; retry() or
// loadMore() sends that page again.
//
// QML: the singleton CategoryProvider with the properties of CategoryListProvider, and the methods
// loadInitial(forceRefresh), refresh(), loadMore(), retry(), search(), onQueryChanged(text), which
// start the work and return at once. `categories` is the online list (views page through it), with
// these roles:
//   name              the category's name, "" when the server sent none
//   hasName           whether the server sent a name
//   subcategoryCount  the number of subcategories, 0 when the server sent none
//   bookCount         the number of books, undefined when the server sent none
//   record            the record's set fields under their JSON keys (for the next screen's route)
class CategoryProvider : public CategoryListProvider {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr qint64 cacheLifetimeMs = 300'000;

    explicit CategoryProvider(Crud *crud, TimeSource *time = TimeSource::system(), QObject *parent = nullptr);
    static CategoryProvider *create(QQmlEngine *, QJSEngine *);

    QList<CategoryModel> categories() const { return m_categories->records(); }  // of the current mode

    // Awaitable forms of the operations.
    QCoro::Task<> loadInitialAsync(bool forceRefresh = false);
    QCoro::Task<> refreshAsync();
    QCoro::Task<> loadMoreAsync();
    QCoro::Task<> searchAsync();

    Q_INVOKABLE void loadInitial(bool forceRefresh = false);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void search();
    Q_INVOKABLE void onQueryChanged(const QString &text);

private:
    using List = OnlineList<CategoryModel>;
    static ListSource<CategoryModel> source(Crud *crud);
    bool _hasFreshCache() const;

    TimeSource *m_time;
    List *m_categories;
    std::optional<qint64> m_lastFetch;
};
