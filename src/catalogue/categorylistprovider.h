#pragma once

#include "catalogue/crud.h"
#include "catalogue/onlinelist.h"
#include "catalogue/pagedlistmodel.h"
#include "catalogue/statusrequest.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

// What the category and subcategory providers share: their online list (`categories`, a
// PagedListModel) and the list's state under the names the screens have always used. The
// subclasses add how their list is scoped (a cache, a category) and the operations with their own
// arguments.
class CategoryListProvider : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(StatusRequest::Value statusRequest READ statusRequest NOTIFY changed)
    Q_PROPERTY(bool inSearchMode READ inSearchMode NOTIFY changed)
    Q_PROPERTY(bool isLoadingVisible READ isLoadingVisible NOTIFY changed)
    Q_PROPERTY(bool hasMoreVisible READ hasMoreVisible NOTIFY changed)
    Q_PROPERTY(bool laterPageFailed READ laterPageFailed NOTIFY changed)
    Q_PROPERTY(PagedListModel *categories READ categoriesModel CONSTANT)
public:
    static constexpr int pageSize = 12;

    StatusRequest::Value statusRequest() const { return m_list->statusRequest(); }
    bool inSearchMode() const { return m_list->inSearchMode(); }
    bool isLoadingVisible() const { return m_list->isLoading(); }
    bool hasMoreVisible() const { return m_list->hasMore(); }
    // The visible list's last later page failed; retry() (or loadMore()) asks for it again.
    bool laterPageFailed() const { return m_list->laterPageFailed(); }
    PagedListModel *categoriesModel() const { return m_list; }
    QString query() const { return m_list->query(); }

    QCoro::Task<> retryAsync() { co_await m_list->retryAsync(); }
    Q_INVOKABLE void retry() { m_list->retry(); }

signals:
    void changed();
    void refreshFinished();  // after each refresh() has settled (ends a pull-to-refresh)

protected:
    CategoryListProvider(PagedListModel *list, QObject *parent);

    PagedListModel *m_list;
};

// The source description of a category list: the path and form of its request (`form`, told whether
// the search list asks), posted through `crud` with the page's canceller; replies read as category
// pages (a failed search page is a plain failure); 12 records a page.
struct CategoryRequest {
    QString path;
    FormFields fields;
};
template <typename Record>
ListSource<Record> categorySource(Crud *crud, std::function<CategoryRequest(bool search, const PageRequest &)> form,
                                  typename PagedList<Record>::IdOf idOf, QList<QByteArray> roles,
                                  std::function<QVariant(const Record &, int)> value)
{
    using Mode = typename PagedListEngine<Record>::Mode;
    return {
        .policy = {CategoryListProvider::pageSize},
        .fetch =
            [crud, form](Mode mode, PageRequest request) {
                const CategoryRequest asked = form(mode == Mode::Search, request);
                return crud->postData(crud->apiUrl(asked.path), asked.fields, request.canceller);
            },
        .read = [](Mode mode, const CrudResult &result) { return readCategoryPage(result, mode == Mode::Search); },
        .idOf = std::move(idOf),
        .roles = std::move(roles),
        .value = std::move(value),
    };
}
