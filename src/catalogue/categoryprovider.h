#pragma once

#include "catalogue/categorymodel.h"
#include "catalogue/crud.h"
#include "catalogue/debouncer.h"
#include "catalogue/pagedlistengine.h"
#include "catalogue/recordlistmodel.h"
#include "catalogue/statusrequest.h"
#include "platform/timesource.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class QQmlEngine;
class QJSEngine;

// The online category list behind the catalogue tab: a browse list ("/api/categories") and a
// search list ("/api/searchCategory"), switched by whether a query is set. The browse list's first
// page counts as fresh for 300 s; query changes are debounced by 350 ms.
//
// Replies that no longer belong to their list are dropped: a first page replaced by a newer
// first-page load, a later page of a list reset since, a search page of an older query. When a
// search reply is dropped because a newer query is waiting, the newer query's page is sent.
//
// A later page that fails keeps the list and its status and sets `laterPageFailed`; retry() or
// loadMore() sends that page again.
//
// QML: the singleton CategoryProvider with the properties below, and the methods
// loadInitial(forceRefresh), refresh(), loadMore(), retry(), search(), onQueryChanged(text), which
// start the work and return at once. `categories` is a list model with these roles:
//   name              the category's name, "" when the server sent none
//   hasName           whether the server sent a name
//   subcategoryCount  the number of subcategories, 0 when the server sent none
//   bookCount         the number of books, undefined when the server sent none
//   record            the record's set fields under their JSON keys (for the next screen's route)
class CategoryProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(StatusRequest::Value statusRequest READ statusRequest NOTIFY changed)
    Q_PROPERTY(bool inSearchMode READ inSearchMode NOTIFY changed)
    Q_PROPERTY(bool isLoadingVisible READ isLoadingVisible NOTIFY changed)
    Q_PROPERTY(bool hasMoreVisible READ hasMoreVisible NOTIFY changed)
    Q_PROPERTY(bool laterPageFailed READ laterPageFailed NOTIFY changed)
    Q_PROPERTY(RecordListModel *categories READ categoriesModel CONSTANT)
public:
    static constexpr int pageSize = 12;
    static constexpr qint64 cacheLifetimeMs = 300'000;
    static constexpr int debounceMs = 350;

    explicit CategoryProvider(Crud *crud, TimeSource *time = TimeSource::system(), QObject *parent = nullptr);

    static CategoryProvider *instance();
    static CategoryProvider *create(QQmlEngine *, QJSEngine *);

    StatusRequest::Value statusRequest() const { return m_engine.status(); }
    bool inSearchMode() const { return m_engine.inSearchMode(); }
    bool isLoadingVisible() const { return m_engine.isLoading(); }
    bool hasMoreVisible() const { return m_engine.hasMore(); }
    // The visible list's last later page failed; retry() (or loadMore()) asks for it again.
    bool laterPageFailed() const { return m_engine.laterPageFailed(); }
    QList<CategoryModel> categories() const { return m_engine.records(); }  // of the current mode
    RecordListModel *categoriesModel() const { return m_model; }
    QString query() const { return m_engine.query(); }

    // Awaitable forms of the operations.
    QCoro::Task<> loadInitialAsync(bool forceRefresh = false);
    QCoro::Task<> refreshAsync();
    QCoro::Task<> loadMoreAsync();
    QCoro::Task<> retryAsync();
    QCoro::Task<> searchAsync();

    Q_INVOKABLE void loadInitial(bool forceRefresh = false);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void search();
    Q_INVOKABLE void onQueryChanged(const QString &text);

signals:
    void changed();
    void refreshFinished();  // after each refresh() has settled (ends a pull-to-refresh)

private:
    using Engine = PagedListEngine<CategoryModel>;
    bool _hasFreshCache() const;
    void notify();

    Crud *m_crud;
    TimeSource *m_time;
    Engine m_engine;
    Debouncer m_debounce;
    std::optional<qint64> m_lastFetch;
    RecordListModel *m_model;
};
