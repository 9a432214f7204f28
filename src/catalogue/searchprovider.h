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
// newest query is then sent from its first page.
class SearchProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(StatusRequest::Value statusRequest READ statusRequest NOTIFY changed)
    Q_PROPERTY(BookListModel *searchResults READ searchResults CONSTANT)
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

    static SearchProvider *instance();
    static SearchProvider *create(QQmlEngine *, QJSEngine *);

    StatusRequest::Value statusRequest() const { return m_engine.status(); }
    BookListModel *searchResults() const { return m_results; }
    qint64 lastId() const { return m_engine.visible().lastId; }
    bool hasMore() const;
    bool isLoading() const { return m_engine.isLoading(); }
    bool isLoadingMore() const { return isLoading() && !m_engine.records().isEmpty(); }
    QString query() const { return m_engine.query(); }
    // The last later page failed; retry() or loadMore() asks for the same page again.
    bool laterPageFailed() const { return m_engine.laterPageFailed(); }

    QCoro::Task<> load(QString query, bool reset);
    QCoro::Task<> loadMore();
    Q_INVOKABLE void startLoad(const QString &query, bool reset) { load(query, reset); }
    Q_INVOKABLE void requestMore() { loadMore(); }
    Q_INVOKABLE void retry() { loadMore(); }

    // What a result's download control hands to the download manager; empty
    // when the result cannot be downloaded (no http(s) URL or no id).
    Q_INVOKABLE QVariantMap downloadArgs(int row, const QString &untitled) const;
    // The download arguments of every loaded result that can be downloaded ("Download all").
    Q_INVOKABLE QVariantList downloadArgsOfAll(const QString &untitled) const;
    // The online reader's route arguments, or an empty map when the result
    // has no usable PDF URL.
    Q_INVOKABLE QVariantMap openArgs(int row) const;

signals:
    void changed();

private:
    using Engine = PagedListEngine<ViewBooksModel>;
    static PageReadResult readReply(Engine::Mode mode, const CrudResult &result);
    void syncResults();

    std::shared_ptr<Crud> m_crud;
    BookListModel *m_results;
    Engine m_engine;
};
