#pragma once

#include "catalogue/category2model.h"
#include "catalogue/crud.h"
#include "catalogue/debouncer.h"
#include "catalogue/pagedlistengine.h"
#include "catalogue/recordlistmodel.h"
#include "catalogue/statusrequest.h"
#include "platform/timesource.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class QQmlEngine;
class QJSEngine;

// The subcategories of one category: a browse list ("/api/categories2") and a search list
// ("/api/searchCategory2"), switched by whether a query is set. No cache: every first page is
// requested. Every operation takes the category id as the screen received it (text).
//
// The query and the search list outlive a subcategory screen, but a list never mixes two
// categories: a later page is only fetched for the category its list was loaded for (paging the
// search list under another category starts that category's search from its first page), and
// replies whose list was reset after they were sent are dropped, as in CategoryProvider.
//
// A later page that fails keeps the list and sets `laterPageFailed`; retry() sends it again.
//
// QML: the singleton Category2Provider with statusRequest, inSearchMode, isLoadingVisible,
// hasMoreVisible, laterPageFailed, `categories`, and loadInitial(cateId), refresh(cateId),
// loadMore(cateId), retry(), search(cateId), onQueryChanged(text, cateId). The roles of
// `categories`:
//   name       the subcategory's name, "" when the server sent none
//   hasName    whether the server sent a name
//   bookCount  the number of books, 0 when the server sent none
//   record     the record's set fields under their JSON keys (for the book list's route)
class Category2Provider : public QObject {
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
    static constexpr int debounceMs = 350;

    explicit Category2Provider(Crud *crud, TimeSource *time = TimeSource::system(), QObject *parent = nullptr);

    static Category2Provider *instance();
    static Category2Provider *create(QQmlEngine *, QJSEngine *);

    StatusRequest::Value statusRequest() const { return m_engine.status(); }
    bool inSearchMode() const { return m_engine.inSearchMode(); }
    bool isLoadingVisible() const { return m_engine.isLoading(); }
    bool hasMoreVisible() const { return m_engine.hasMore(); }
    // The visible list's last later page failed; retry() (or loadMore()) asks for it again.
    bool laterPageFailed() const { return m_engine.laterPageFailed(); }
    QList<Category2Model> categories() const { return m_engine.records(); }  // of the current mode
    RecordListModel *categoriesModel() const { return m_model; }
    QString query() const { return m_engine.query(); }

    QCoro::Task<> loadInitialAsync(QString cateId);
    QCoro::Task<> refreshAsync(QString cateId);
    QCoro::Task<> loadMoreAsync(QString cateId);
    QCoro::Task<> retryAsync();
    QCoro::Task<> searchAsync(QString cateId);

    Q_INVOKABLE void loadInitial(const QString &cateId);
    Q_INVOKABLE void refresh(const QString &cateId);
    Q_INVOKABLE void loadMore(const QString &cateId);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void search(const QString &cateId);
    Q_INVOKABLE void onQueryChanged(const QString &text, const QString &cateId);

signals:
    void changed();
    void refreshFinished();

private:
    using Engine = PagedListEngine<Category2Model>;
    void notify();

    Crud *m_crud;
    Engine m_engine;
    Debouncer m_debounce;
    QString m_browseCateId;  // the category the browse list was loaded for
    QString m_searchCateId;  // the category the search list was loaded for
    RecordListModel *m_model;
};
