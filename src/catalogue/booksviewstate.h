#pragma once

#include "catalogue/booklistmodel.h"
#include "catalogue/booksort.h"
#include "catalogue/booktexts.h"
#include "catalogue/crud.h"
#include "catalogue/pagedlistengine.h"
#include "catalogue/statusrequest.h"
#include "catalogue/viewbooksmodel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// The state of the online book list of one subcategory: it pages through the
// subcategory's books (browse mode) or through a search among them (search
// mode) with server cursors, a page size chosen from the window width when
// the screen starts, and the choice chips that pick the server's sort.
// Every first-page load supersedes the requests before it: their replies are
// dropped when they arrive, and so is any reply after the screen has closed.
// `books` is the online list itself (a BookListModel, seen by QML as a
// PagedListModel): views page through it, and "Download all" pages through it
// to its end.
class BooksViewState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(StatusRequest::Value statusRequest READ statusRequest NOTIFY changed)
    Q_PROPERTY(PagedListModel *books READ books CONSTANT)
    Q_PROPERTY(BookSort::Value sort READ sort NOTIFY changed)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY changed)
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(QString filter READ filter NOTIFY changed)
    Q_PROPERTY(bool modern READ modern NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool showProgressRow READ showProgressRow NOTIFY changed)
    Q_PROPERTY(bool laterPageFailed READ laterPageFailed NOTIFY changed)
    Q_PROPERTY(bool refreshing READ isRefreshing NOTIFY changed)
    Q_PROPERTY(bool hasCategoryId READ hasCategoryId NOTIFY changed)
    // The route's title in its text form, or null when the route gave none.
    Q_PROPERTY(QVariant title READ title NOTIFY changed)

public:
    // Made by QML: it sends its requests through the request object of its engine.
    explicit BooksViewState(QObject *parent = nullptr);
    BooksViewState(std::shared_ptr<Crud> crud, QObject *parent = nullptr);
    ~BooksViewState() override;

    void classBegin() override;
    void componentComplete() override {}

    static int responsivePageSize(qreal windowWidth);

    StatusRequest::Value statusRequest() const { return engine().status(); }
    BookListModel *books() const { return m_books; }
    int pageSize() const { return engine().policy().pageSize; }
    QString mode() const;
    QString query() const { return m_query; }
    QString filter() const { return m_filter.value_or(QString()); }
    BookSort::Value sort() const { return m_sort; }
    bool modern() const { return m_modern; }
    bool hasMore() const { return engine().hasMore(); }
    bool isLoading() const { return engine().isLoading(); }
    bool showProgressRow() const { return hasMore() || isLoading(); }
    // The last later page failed; retry() or scrolling to the end again asks for it again.
    bool laterPageFailed() const { return engine().laterPageFailed(); }
    bool isRefreshing() const { return m_refreshCount > 0; }
    bool hasCategoryId() const { return extractCategoryId().has_value(); }
    QVariant title() const;

    // Start of the screen, once its window is shown: fixes the page size from
    // the window width and loads the first browse page.
    Q_INVOKABLE void start(const QVariantMap &routeArgs, qreal windowWidth);
    // The end of the list was reached: the next page, or the failed page again.
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void retry();
    // The search bar's reports.
    Q_INVOKABLE void searchChanged(const QString &text);
    // A chip by its label (null: deselected), `newestLabel` being the language's text for Newest.
    Q_INVOKABLE void chipSelected(const QVariant &label, const QString &newestLabel);
    // The labels of the sort chips, in their order (see BookSort).
    Q_INVOKABLE QStringList chipLabels(const QString &newestLabel) const;
    // Reloads the browse list in `sort`'s order; nothing while searching.
    Q_INVOKABLE void chooseSort(BookSort::Value sort);
    Q_INVOKABLE void searchCleared();
    // What a tap on a row's download control hands to the download manager;
    // empty when the book cannot be downloaded (no http(s) URL or no id). The
    // route's category names, or `categoryFallback` where it gave none.
    QVariantMap downloadArgs(int row, const QString &categoryFallback, const QString &untitled) const;
    // The same with the fallbacks of the language shown ("category", "untitled").
    Q_INVOKABLE QVariantMap downloadArgs(int row) const { return m_books->downloadArgs(row); }
    // The download arguments of every loaded row that can be downloaded.
    QVariantList downloadArgsOfAll(const QString &categoryFallback, const QString &untitled) const;
    // The route arguments of the online reader for a row.
    Q_INVOKABLE QVariantMap openArgs(int row) const;

    std::optional<qint64> extractCategoryId() const;

    QCoro::Task<> startTask(QVariantMap routeArgs, qreal windowWidth);
    QCoro::Task<> loadFirstPageBrowse(qint64 id);
    QCoro::Task<> loadFirstPageSearch(qint64 id, QString query);
    QCoro::Task<> loadMoreBrowse(qint64 id);
    QCoro::Task<> loadMoreSearch(qint64 id);
    QCoro::Task<> refreshTask();
    QCoro::Task<> onSearchChanged(QString text);
    QCoro::Task<> onChipSelected(QVariant label, QString newestLabel);
    QCoro::Task<> onSortChosen(BookSort::Value sort);
    QCoro::Task<> onClear();

signals:
    void changed();

private:
    using Engine = PagedListEngine<ViewBooksModel>;
    QCoro::Task<> loadFirstPage(qint64 id, bool search, QString query);
    QCoro::Task<> loadMore(qint64 id, bool search);
    QCoro::Task<CrudResult> fetch(Engine::Mode mode, PageRequest request) const;
    static PageReadResult readReply(Engine::Mode mode, const CrudResult &result);
    QVariantMap argsFor(const ViewBooksModel &book, const QString &categoryFallback,
                        const QString &untitled) const;
    Engine &engine() { return m_books->engine(); }
    const Engine &engine() const { return m_books->engine(); }

    std::shared_ptr<Crud> m_crud;
    QVariantMap m_routeArgs;
    BookListModel *m_books;
    qint64 m_categoryId = 0; // the subcategory whose books are paged
    QString m_query;
    std::optional<QString> m_filter;
    bool m_modern = false;
    BookSort::Value m_sort = BookSort::Default;
    int m_refreshCount = 0;
};
