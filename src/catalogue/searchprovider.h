#pragma once

#include <QJsonObject>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "catalogue/booklistmodel.h"
#include "catalogue/crud.h"
#include "catalogue/pagedlistengine.h"
#include "catalogue/statusrequest.h"
#include "catalogue/viewbooksmodel.h"

#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

// Global book search across the whole catalogue, paged by the server's
// cursor, 20 results a page. One instance lives for the whole run, so the
// results stay when the search tab is left and opened again.
// At most one request is in flight. A new query (or clearing it) while a
// request runs makes that request's reply stale: it is dropped, and the
// newest query is then sent from its first page. `searchResults` is the
// online list itself (seen by QML as a PagedListModel): the results view
// pages through it, and "Download all" pages through it to its end.
class SearchProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(StatusRequest::Value statusRequest READ statusRequest NOTIFY changed)
    Q_PROPERTY(PagedListModel *searchResults READ searchResults CONSTANT)
    Q_PROPERTY(qint64 lastId READ lastId NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY changed)
    Q_PROPERTY(bool laterPageFailed READ laterPageFailed NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)

public:
    static constexpr int kPageSize = 20;

    explicit SearchProvider(std::shared_ptr<Crud> crud, QObject *parent = nullptr);
    ~SearchProvider() override;
    static SearchProvider *create(QQmlEngine *, QJSEngine *);

    StatusRequest::Value statusRequest() const { return engine().status(); }
    BookListModel *searchResults() const { return m_results; }
    qint64 lastId() const { return engine().visible().lastId; }
    bool hasMore() const;
    bool isLoading() const { return engine().isLoading(); }
    bool isLoadingMore() const { return isLoading() && !engine().records().isEmpty(); }
    QString query() const { return engine().query(); }
    // The last later page failed; retry() or loadMore() asks for the same page again.
    bool laterPageFailed() const { return engine().laterPageFailed(); }

    QCoro::Task<> load(QString query, bool reset);
    QCoro::Task<> loadMore();
    Q_INVOKABLE void startLoad(const QString &query, bool reset) { load(query, reset); }
    Q_INVOKABLE void requestMore() { loadMore(); }
    Q_INVOKABLE void retry() { loadMore(); }

    // What a result's download control hands to the download manager; empty
    // when the result cannot be downloaded (no http(s) URL or no id).
    QVariantMap downloadArgs(int row, const QString &untitled) const;
    // The same with the language's text for a book without a title.
    Q_INVOKABLE QVariantMap downloadArgs(int row) const { return m_results->downloadArgs(row); }
    // The download arguments of every loaded result that can be downloaded.
    QVariantList downloadArgsOfAll(const QString &untitled) const;
    // The online reader's route arguments, or an empty map when the result
    // has no usable PDF URL.
    Q_INVOKABLE QVariantMap openArgs(int row) const;

signals:
    void changed();

private:
    using Engine = PagedListEngine<ViewBooksModel>;
    static PageReadResult readReply(Engine::Mode mode, const CrudResult &result);
    static QVariantMap argsFor(const ViewBooksModel &book, const QString &untitled);
    Engine &engine() { return m_results->engine(); }
    const Engine &engine() const { return m_results->engine(); }

    std::shared_ptr<Crud> m_crud;
    BookListModel *m_results;
};
