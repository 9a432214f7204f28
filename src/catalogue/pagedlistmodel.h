#pragma once

#include "catalogue/statusrequest.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class CancelToken;
class PagedListNotifier;

// The one list model of every paged online list (categories, subcategories, the books of a
// subcategory, the global search): what QML sees of a list. Its rows are the records of the list
// its PagedListEngine shows (nothing is copied); the engine reports what it appended, and the model
// turns that into row inserts, so a view keeps its place. Views page through canFetchMore() and
// fetchMore(): a ListView asks for more when it creates the delegate of the last row, so no screen
// works out a distance to the end.
//
// The records and their roles live in OnlineList<Record> (onlinelist.h); this base holds what does
// not depend on the record type. QML: count, statusRequest, loading, hasMore, laterPageFailed,
// inSearchMode, query, showProgressRow (more may follow, a page loads, or a later page failed),
// reload(), retry() and get(row).
class PagedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("An online list belongs to its provider or screen state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(StatusRequest::Value statusRequest READ statusRequest NOTIFY changed)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool laterPageFailed READ laterPageFailed NOTIFY changed)
    Q_PROPERTY(bool inSearchMode READ inSearchMode NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool showProgressRow READ showProgressRow NOTIFY changed)
public:
    // How the owner reloads the list shown and asks for its next page, where that is more than the
    // engine's own step (a cache, a scope such as the category shown).
    using Step = std::function<QCoro::Task<>()>;

    int count() const { return m_published; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

    virtual StatusRequest::Value statusRequest() const = 0;
    virtual bool isLoading() const = 0;
    virtual bool hasMore() const = 0;
    virtual bool laterPageFailed() const = 0;
    virtual bool inSearchMode() const = 0;
    virtual QString query() const = 0;
    bool showProgressRow() const { return hasMore() || isLoading() || laterPageFailed(); }

    // Every role of a row.
    Q_INVOKABLE QVariantMap get(int row) const;
    // Loads the list shown from its first page again.
    Q_INVOKABLE void reload();
    // Asks for the later page that failed again; nothing when none failed.
    Q_INVOKABLE void retry();

    void setReloadStep(Step step) { m_reload = std::move(step); }
    void setMoreStep(Step step) { m_more = std::move(step); }
    QCoro::Task<> reloadAsync();
    QCoro::Task<> loadMoreAsync();
    virtual QCoro::Task<> retryAsync() = 0;

    // Pages through the rest of the list shown until the server has no more, a page fails, the list
    // is reset (a newer query, a reload) or `cancel` is cancelled. `pageArrived(first, count)` is
    // called with the rows each page added. Completes with true when the whole list is loaded.
    QCoro::Task<bool> loadRemaining(std::shared_ptr<CancelToken> cancel,
                                    std::function<void(int first, int count)> pageArrived = {});

signals:
    void changed();
    void countChanged();

protected:
    PagedListModel(QList<QByteArray> roles, QObject *parent);
    // Connects the engine's news to the model; called once by OnlineList.
    void follow(PagedListNotifier *engine);
    virtual int recordCount() const = 0;
    virtual QVariant roleValue(int row, int roleIndex) const = 0;
    virtual int shownMode() const = 0;
    virtual QCoro::Task<> engineReload() = 0;
    virtual QCoro::Task<> engineMore() = 0;

private:
    void resetRows();
    void insertRows(int mode, int first, int rowCount);

    QList<QByteArray> m_roles;
    int m_published = 0;  // the rows views have been told of
    Step m_reload;
    Step m_more;
};
