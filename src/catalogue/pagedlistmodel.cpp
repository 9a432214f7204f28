#include "catalogue/pagedlistmodel.h"

#include "catalogue/pagedlistengine.h"
#include "platform/canceltoken.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

#include <chrono>

namespace {
constexpr int kFirstRole = Qt::UserRole + 1;
}

PagedListModel::PagedListModel(QList<QByteArray> roles, QObject *parent)
    : QAbstractListModel(parent)
    , m_roles(std::move(roles))
{
}

void PagedListModel::follow(PagedListNotifier *engine)
{
    connect(engine, &PagedListNotifier::listReset, this, [this](int mode) {
        if (mode == shownMode() || recordCount() != m_published)
            resetRows();
    });
    connect(engine, &PagedListNotifier::appended, this, &PagedListModel::insertRows);
    connect(engine, &PagedListNotifier::changed, this, [this] {
        // The shown list may have been switched without a reset of its own (show()).
        if (recordCount() < m_published)
            resetRows();
        emit changed();
    });
}

void PagedListModel::resetRows()
{
    const int old = m_published;
    beginResetModel();
    m_published = recordCount();
    endResetModel();
    if (old != m_published)
        emit countChanged();
}

void PagedListModel::insertRows(int mode, int first, int rows)
{
    if (mode != shownMode())
        return;
    if (first != m_published) {
        resetRows();
        return;
    }
    beginInsertRows({}, first, first + rows - 1);
    m_published = first + rows;
    endInsertRows();
    emit countChanged();
}

int PagedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_published;
}

QVariant PagedListModel::data(const QModelIndex &index, int role) const
{
    const int at = role - kFirstRole;
    if (!index.isValid() || index.row() >= m_published || at < 0 || at >= m_roles.size())
        return {};
    return roleValue(index.row(), at);
}

QHash<int, QByteArray> PagedListModel::roleNames() const
{
    QHash<int, QByteArray> roles;
    for (int i = 0; i < m_roles.size(); ++i)
        roles.insert(kFirstRole + i, m_roles[i]);
    return roles;
}

QVariantMap PagedListModel::get(int row) const
{
    QVariantMap all;
    if (row < 0 || row >= m_published)
        return all;
    for (int i = 0; i < m_roles.size(); ++i)
        all.insert(QString::fromUtf8(m_roles[i]), roleValue(row, i));
    return all;
}

bool PagedListModel::canFetchMore(const QModelIndex &parent) const
{
    // The first page is the owner's to ask for (a view asks as soon as it has a model). A failed
    // later page is asked for again when the user reaches the end again: the view lays out its
    // last row anew only then, never on its own.
    return !parent.isValid() && m_published > 0 && !isLoading() && (hasMore() || laterPageFailed());
}

void PagedListModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        auto task = loadMoreAsync();
}

QCoro::Task<> PagedListModel::reloadAsync()
{
    if (m_reload)
        co_await m_reload();
    else
        co_await engineReload();
}

QCoro::Task<> PagedListModel::loadMoreAsync()
{
    if (m_more)
        co_await m_more();
    else
        co_await engineMore();
}

void PagedListModel::reload() { auto task = reloadAsync(); }
void PagedListModel::retry() { auto task = retryAsync(); }

QCoro::Task<bool> PagedListModel::loadRemaining(std::shared_ptr<CancelToken> cancel,
                                                std::function<void(int, int)> pageArrived)
{
    QPointer<PagedListModel> self(this);
    const int mode = shownMode();
    int reported = m_published;
    int emptyPages = 0;  // pages in a row that added nothing (a server repeating itself)
    while (emptyPages < 3) {
        if (!self || cancel->isCancelled() || shownMode() != mode)
            co_return false;
        if (m_published < reported)
            co_return false;  // the list was reset meanwhile (a reload, a newer query)
        if (m_published > reported) {
            if (pageArrived)
                pageArrived(reported, m_published - reported);
            reported = m_published;
        }
        if (laterPageFailed())
            co_return false;
        if (!hasMore() && !isLoading())
            co_return true;
        if (isLoading()) {
            // A page is on its way already (a view asked for it): wait for the list to change.
            auto pageOnItsWay = qCoro(this, &PagedListModel::changed, std::chrono::milliseconds(500));
            co_await pageOnItsWay;
        } else {
            const int before = m_published;
            co_await loadMoreAsync();
            emptyPages = self && m_published == before ? emptyPages + 1 : 0;
        }
    }
    co_return false;
}
