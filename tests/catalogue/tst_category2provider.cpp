// Category2Provider against a scripted server on 127.0.0.1: no cache, paging per category, the
// search list across categories, the debounce with its category id, and stale replies.
#include "catalogue/catalogueendpoint.h"
#include "cataloguereplies.h"
#include "catalogue/category2provider.h"
#include "manualtimesource.h"

#include <QSignalSpy>
#include <QTest>

using namespace CatalogueReplies;

namespace {

// Subcategory paths: kBrowse pages through one category's subcategories, and kSearch searches
// them.
const QString kBrowse = QStringLiteral("/api/categories2");
const QString kSearch = QStringLiteral("/api/searchCategory2");

// Builds a page whose records carry cate2_id and cate2_name, with names such as "s-3" for id 3
// under the default prefix.
ScriptedReply subPage(const QList<qint64> &ids, const QString &prefix = "s")
{
    return categoryPage(ids, "cate2_id", "cate2_name", prefix);
}

QList<qint64> ids(const QList<Category2Model> &records)
{
    QList<qint64> out;
    for (const Category2Model &r : records)
        out.append(r.cate2_id.value_or(kNoId));
    return out;
}

} // namespace

// The server, Crud and clock are shared by every test; init resets them before each one.
class Category2ProviderTest : public QObject {
    Q_OBJECT
private:
    TestHttpServer m_server;
    Crud m_crud;
    ManualTimeSource m_clock;

    // Needs at least one recorded request on the path, because last() on an empty list is not
    // allowed.
    RecordedRequest last(const QString &path) { return m_server.requests(path).last(); }

private slots:
    void init()
    {
        // Queued replies and recorded requests are cleared so one test's leftovers never answer
        // another test's calls.
        m_crud.setEndpoint({m_server.baseUrl(), QStringLiteral("localhost")});
        m_server.clearReplies();
        m_server.clearRequests();
    }

    // A full page of 12 records means more may follow. An empty next page ends paging and leaves
    // the 12 records in place. The loadMore cursor is the last record's id, 12.
    void everyFirstPageIsRequestedAndPagingEndsOnAnEmptyPage()
    {
        Category2Provider p(&m_crud, &m_clock);
        m_server.enqueueReply("POST", kBrowse, subPage(range(1, 12)));
        m_server.enqueueReply("POST", kBrowse, subPage({}));
        // This page has two id-less records; only the first is kept.
        m_server.enqueueReply("POST", kBrowse, subPage(QList<qint64>{kNoId, kNoId, 3}));
        QCoro::waitFor(p.loadInitialAsync("7"));
        QCOMPARE(p.statusRequest(), StatusRequest::success);
        QVERIFY(p.hasMoreVisible());
        QCoro::waitFor(p.loadMoreAsync("7"));
        QCOMPARE(last(kBrowse).formFields, (FormFields{{"cate", "7"}, {"limit", "12"}, {"lastID", "12"}}));
        QVERIFY(!p.hasMoreVisible());
        QCOMPARE(p.categories().size(), 12);

        // No cache: a new first page replaces the list instead of being served again.
        QCoro::waitFor(p.loadInitialAsync("7"));  // no cache: asks again, from the first page
        QCOMPARE(m_server.requests(kBrowse).size(), 3);
        QCOMPARE(last(kBrowse).formValue("lastID"), QStringLiteral("0"));
        QCOMPARE(ids(p.categories()), (QList<qint64>{kNoId, 3}));
        QCOMPARE(p.categoriesModel()->get(1).value("name").toString(), QStringLiteral("s-3"));
    }

    // A reply whose status is not success gives failure, and HTTP 503 gives serverfailure. A later
    // page that cannot be parsed keeps the status and the 12 records but stops paging.
    void failuresAsOnTheCategoryList()
    {
        Category2Provider p(&m_crud, &m_clock);
        m_server.enqueueReply("POST", kBrowse, ScriptedReply::json(R"({"status":"fail"})"));
        QCoro::waitFor(p.loadInitialAsync("7"));
        QCOMPARE(p.statusRequest(), StatusRequest::failure);
        m_server.enqueueReply("POST", kBrowse, ScriptedReply::withStatus(503));
        QCoro::waitFor(p.loadInitialAsync("7"));
        QCOMPARE(p.statusRequest(), StatusRequest::serverfailure);

        m_server.enqueueReply("POST", kBrowse, subPage(range(1, 12)));
        m_server.enqueueReply("POST", kBrowse, ScriptedReply::json("not json"));
        QCoro::waitFor(p.loadInitialAsync("7"));
        QCoro::waitFor(p.loadMoreAsync("7"));
        QCOMPARE(p.statusRequest(), StatusRequest::success);
        QCOMPARE(p.categories().size(), 12);
        QVERIFY(!p.hasMoreVisible());
    }

    // Category c answers ids c*100+1 to c*100+12; category 2, for example, gives 201..212. Replies
    // are held so their arrival order can be chosen. The newer reply (index 1) lands first, and
    // the older one, released afterwards, is dropped.
    void staleFirstPageOfAnotherCategoryIsDropped()
    {
        Category2Provider p(&m_crud, &m_clock);
        m_server.setHandler("POST", kBrowse, [](const RecordedRequest &r) {
            const qint64 base = r.formValue("cate").toLongLong() * 100;
            return held(subPage(range(base + 1, base + 12), "cat" + r.formValue("cate")));
        });
        p.loadInitial("1");
        QTRY_COMPARE(m_server.heldCount(), 1);
        p.loadInitial("2");  // a quick back-and-forth between two categories
        QTRY_COMPARE(m_server.heldCount(), 2);
        m_server.releaseHeld(1);
        QTRY_COMPARE(p.statusRequest(), StatusRequest::success);
        m_server.releaseHeld(0);
        QTest::qWait(50);
        QCOMPARE(ids(p.categories()), range(201, 212));

        // A later page of another category than the list's is not appended.
        QCoro::waitFor(p.loadMoreAsync("1"));
        QCOMPARE(m_server.requests(kBrowse).size(), 2);
    }

    void searchListFollowsTheQueryAcrossCategoriesWithoutMixingThem()
    {
        Category2Provider p(&m_crud, &m_clock);
        m_server.setHandler("POST", kSearch, [](const RecordedRequest &r) {
            // The base is id*100 plus lastID mod 100. Category 1 starting at lastID 0 gives
            // 101..112; the next page, at lastID 112, gives 113..124.
            const qint64 base = r.formValue("id").toLongLong() * 100 + r.formValue("lastID").toLongLong() % 100;
            return subPage(range(base + 1, base + 12), "cat" + r.formValue("id"));
        });
        // The search field waits for the pause in typing; the list takes the query at once.
        p.onQueryChanged(QStringLiteral(" tafsir"), "1");
        QVERIFY(p.inSearchMode());
        QTRY_COMPARE(p.statusRequest(), StatusRequest::success);
        QCOMPARE(last(kSearch).formFields,
                 (FormFields{{"id", "1"}, {"q", " tafsir"}, {"limit", "12"}, {"lastID", "0"}}));
        QCoro::waitFor(p.loadMoreAsync("1"));
        QCOMPARE(last(kSearch).formValue("lastID"), QStringLiteral("112"));
        QCOMPARE(p.categories().size(), 24);

        // Another subcategory screen: the query and its list are still in force ...
        QCoro::waitFor(p.loadInitialAsync("2"));
        QVERIFY(p.inSearchMode());
        QCOMPARE(p.categories().size(), 24);
        // ... but paging there searches category 2 from its first page instead of appending.
        QCoro::waitFor(p.loadMoreAsync("2"));
        QCOMPARE(last(kSearch).formFields,
                 (FormFields{{"id", "2"}, {"q", " tafsir"}, {"limit", "12"}, {"lastID", "0"}}));
        QCOMPARE(ids(p.categories()), range(201, 212));
        QSignalSpy refreshed(&p, &Category2Provider::refreshFinished);
        QCoro::waitFor(p.refreshAsync("2"));  // a pull-down searches the new category again
        QCOMPARE(refreshed.size(), 1);
        QCOMPARE(last(kSearch).formValue("id"), QStringLiteral("2"));
        QCOMPARE(ids(p.categories()), range(201, 212));
    }

    // Query "a" is answered with 1..12 and any other query with {50}. Both replies are held until
    // released.
    void newerQueryGoesOutAtOnceAndTheOlderReplyIsDropped()
    {
        Category2Provider p(&m_crud, &m_clock);
        m_server.setHandler("POST", kSearch, [](const RecordedRequest &r) {
            return held(subPage(r.formValue("q") == "a" ? range(1, 12) : QList<qint64>{50}, r.formValue("q")));
        });
        p.onQueryChanged("a", "3");
        QTRY_COMPARE(m_server.heldCount(), 1);
        p.onQueryChanged("b", "3");
        QTRY_COMPARE(m_server.heldCount(), 2);
        QCOMPARE(last(kSearch).formValue("q"), QStringLiteral("b"));
        // The client closed the first connection, so only the newer request is still connected.
        QTRY_COMPARE(m_server.connectedHeldCount(), 1);  // the older request was closed
        m_server.releaseHeld(1);
        QTRY_COMPARE(p.statusRequest(), StatusRequest::success);
        QCOMPARE(ids(p.categories()), QList<qint64>{50});
        // The older reply comes after the newer one and is dropped, so the list stays {50}.
        m_server.releaseHeld(0);
        QTest::qWait(20);
        QCOMPARE(ids(p.categories()), QList<qint64>{50});

        // Cleared while nothing is in flight: back to the (empty) browse list, search list kept.
        p.onQueryChanged(" ", "3");
        QVERIFY(!p.inSearchMode());
        QVERIFY(p.categories().isEmpty());
    }
};

QTEST_GUILESS_MAIN(Category2ProviderTest)
#include "tst_category2provider.moc"
