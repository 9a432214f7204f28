#pragma once

#include "catalogue/pagedlistengine.h"
#include "catalogue/pagedlistmodel.h"

#include <functional>

// What makes one online list: how a page is asked for and read, how records are paged and
// de-duplicated, and which roles a row has. Each list of the catalogue is one such description
// (see categoryprovider.cpp, category2provider.cpp, booksviewstate.cpp, searchprovider.cpp).
template <typename Record>
struct ListSource {
    using Engine = PagedListEngine<Record>;
    typename Engine::Policy policy;
    typename Engine::Fetch fetch;
    typename Engine::ReadReply read;
    typename PagedList<Record>::IdOf idOf;
    QList<QByteArray> roles;
    // The value of role number `role` (an index into `roles`) for a record.
    std::function<QVariant(const Record &, int role)> value;
};

// A paged online list of `Record`s as QML sees it: the list model over the engine that holds the
// records. The owner drives the engine (engine()) for what is special to its list; views page
// through the model.
template <typename Record>
class OnlineList : public PagedListModel {
public:
    using Engine = PagedListEngine<Record>;
    using Mode = typename Engine::Mode;

    explicit OnlineList(ListSource<Record> source, QObject *parent = nullptr)
        : PagedListModel(source.roles, parent)
        , m_engine(source.policy, std::move(source.fetch), std::move(source.read), std::move(source.idOf))
        , m_value(std::move(source.value))
    {
        follow(&m_engine);
    }

    Engine &engine() { return m_engine; }
    const Engine &engine() const { return m_engine; }
    const QList<Record> &records() const { return m_engine.records(); }
    // The record of a row views have been shown, or null.
    const Record *at(int row) const { return row >= 0 && row < count() ? &records().at(row) : nullptr; }

    StatusRequest::Value statusRequest() const override { return m_engine.status(); }
    bool isLoading() const override { return m_engine.isLoading(); }
    bool hasMore() const override { return m_engine.hasMore(); }
    bool laterPageFailed() const override { return m_engine.laterPageFailed(); }
    bool inSearchMode() const override { return m_engine.inSearchMode(); }
    QString query() const override { return m_engine.query(); }
    QCoro::Task<> retryAsync() override { co_await m_engine.retry(); }

protected:
    int recordCount() const override { return int(records().size()); }
    QVariant roleValue(int row, int role) const override { return m_value(records().at(row), role); }
    int shownMode() const override { return int(m_engine.mode()); }
    QCoro::Task<> engineReload() override { co_await m_engine.loadFirst(m_engine.mode()); }
    QCoro::Task<> engineMore() override { co_await m_engine.loadMore(); }

private:
    Engine m_engine;
    std::function<QVariant(const Record &, int)> m_value;
};
