// CategoryNameLookup against a scripted catalogue server on 127.0.0.1: names
// found by id through the category and subcategory lists, the cache, and the
// ids kept as labels when the names cannot be had.
#include "catalogue/catalogueendpoint.h"
#include "catalogue/categorynamelookup.h"
#include "catalogue/crud.h"
#include "testhttpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <QCoro/QCoroTask>

namespace {

const QString kCategories = QStringLiteral("/api/categories");
const QString kSubcategories = QStringLiteral("/api/categories2");

// Wraps the records as {"status":"success","data":[...]}, the shape of a successful reply.
ScriptedReply reply(const QJsonArray &data)
{
    return ScriptedReply::json(QJsonDocument(QJsonObject{{"status", "success"}, {"data", data}}).toJson());
}

// The server's category list: ids 1 to 20, ordered by id, paged after lastID.
ScriptedReply categoriesAfter(const RecordedRequest &request)
{
    // Server paging: only ids after lastID, at most limit of them. For lastID 0 and limit 12 this
    // gives 1..6 and 8..13.
    const qint64 lastId = request.formValue("lastID").toLongLong();
    const int limit = request.formValue("limit").toInt();
    QJsonArray data;
    for (qint64 id = lastId + 1; id <= 20 && data.size() < limit; ++id) {
        if (id == 7)
            continue;  // a deleted category
        data.append(QJsonObject{{"id", id}, {"category", QString("Category %1").arg(id)}});
    }
    return reply(data);
}

// Subcategories 100 to 120 of category 1, and 15 of category 2.
ScriptedReply subcategoriesAfter(const RecordedRequest &request)
{
    const qint64 category = request.formValue("cate").toLongLong();
    const qint64 lastId = request.formValue("lastID").toLongLong();
    QJsonArray data;
    // Category 2 has the single subcategory 15, returned only while the cursor is below it.
    if (category == 2 && lastId < 15)
        data.append(QJsonObject{{"cate2_id", 15}, {"cate2_name", "Fifteen"}, {"cate2_cate1", 2}});
    // For category 1, ids start at lastID+1 but never below 100, up to 120 and at most 12. lastID
    // 104 gives 105..116.
    for (qint64 id = qMax<qint64>(lastId + 1, 100); category == 1 && id <= 120 && data.size() < 12; ++id)
        data.append(QJsonObject{{"cate2_id", id}, {"cate2_name", QString("Sub %1").arg(id)}, {"cate2_cate1", 1}});
    return reply(data);
}

} // namespace

// The server is built fresh in init, so handlers, queues and request counts start from zero in
// each test.
class CategoryNameLookupTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestHttpServer> m_server;

    // Runs the coroutine to completion in the event loop and returns its names.
    CategoryNameLookup::Names names(CategoryNameLookup &lookup, const QString &category, const QString &sub)
    {
        return QCoro::waitFor(lookup.names(category, sub));
    }

    // The scripted server, its host looked up by the connectivity check.
    CatalogueEndpoint endpoint() const { return {m_server->baseUrl(), QStringLiteral("localhost")}; }

private slots:
    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        m_server->setHandler("POST", kCategories, categoriesAfter);
        m_server->setHandler("POST", kSubcategories, subcategoriesAfter);
    }

    void namesFoundByIdAndCached()
    {
        Crud crud(endpoint());
        CategoryNameLookup lookup(crud);
        CategoryNameLookup::Names found = names(lookup, "1", "105");
        QCOMPARE(found.category, QString("Category 1"));
        QCOMPARE(found.category2, QString("Sub 105"));
        QCOMPARE(m_server->requestCount(), 2);
        const RecordedRequest categories = m_server->requests(kCategories).first();
        // The category list is read from its first page, with limit 12 and lastID 0.
        QCOMPARE(categories.formFields, (QList<std::pair<QString, QString>>{{"limit", "12"}, {"lastID", "0"}}));
        const RecordedRequest subcategories = m_server->requests(kSubcategories).first();
        // The subcategory cursor is the id minus one (105 − 1 = 104), so the page starts at the
        // wanted id.
        QCOMPARE(subcategories.formFields,
                 (QList<std::pair<QString, QString>>{{"cate", "1"}, {"limit", "12"}, {"lastID", "104"}}));

        // The same ids again, and neighbours of the first pages, cost nothing more.
        found = names(lookup, "1", "105");
        QCOMPARE(found.category2, QString("Sub 105"));
        // Id 12 was in the cached category page 1..13, and 116 in the cached subcategory page
        // 105..116, so no request is made.
        found = names(lookup, "12", "116");
        QCOMPARE(found.category, QString("Category 12"));
        QCOMPARE(found.category2, QString("Sub 116"));
        QCOMPARE(m_server->requestCount(), 2);

        // A subcategory beyond the cached page is asked for once more.
        found = names(lookup, "2", "15");
        QCOMPARE(found.category, QString("Category 2"));
        QCOMPARE(found.category2, QString("Fifteen"));
        QCOMPARE(m_server->requestCount(), 3);
    }

    void idsStayWhereNoNameIsFound_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("subcategory");
        QTest::addColumn<QString>("expectedCategory");
        QTest::addColumn<QString>("expectedSubcategory");
        QTest::addColumn<int>("requests");
        // Even when the category name is not found, the subcategory is still looked up, which
        // makes two requests.
        QTest::newRow("deleted category") << "7" << "300" << "7" << "300" << 2;
        QTest::newRow("unknown subcategory") << "1" << "99" << "Category 1" << "99" << 2;
        // The page of category 2 holds 15 only; 16 is no subcategory of it.
        QTest::newRow("id past the page") << "2" << "16" << "Category 2" << "16" << 2;
        // Empty ids and a category id that is not a number send no request, and each label is the
        // id as given.
        QTest::newRow("no ids") << "" << "" << "" << "" << 0;
        QTest::newRow("not a number") << "x1" << "0" << "x1" << "0" << 0;
        QTest::newRow("category only") << "3" << "" << "Category 3" << "" << 1;
    }

    void idsStayWhereNoNameIsFound()
    {
        QFETCH(QString, category);
        QFETCH(QString, subcategory);
        Crud crud(endpoint());
        CategoryNameLookup lookup(crud);
        const CategoryNameLookup::Names found = names(lookup, category, subcategory);
        // QTEST compares the value against the current row's column of that name.
        QTEST(found.category, "expectedCategory");
        QTEST(found.category2, "expectedSubcategory");
        QTEST(m_server->requestCount(), "requests");
    }

    void failuresKeepTheIdsAndAreNotCached()
    {
        Crud crud(endpoint());
        CategoryNameLookup lookup(crud);
        // These queued replies answer the first request on each path. The next requests fall to
        // the handlers set in init.
        m_server->enqueueReply("POST", kCategories, ScriptedReply::withStatus(500));
        m_server->enqueueReply("POST", kSubcategories, ScriptedReply::json("{\"status\":\"failure\",\"data\":[]}"));
        CategoryNameLookup::Names found = names(lookup, "1", "100");
        QCOMPARE(found.category, QString("1"));
        QCOMPARE(found.category2, QString("100"));
        // The next download asks again and gets the names.
        found = names(lookup, "1", "100");
        QCOMPARE(found.category, QString("Category 1"));
        QCOMPARE(found.category2, QString("Sub 100"));

        // The second endpoint field is the host the connectivity check looks up; a name under
        // ".invalid" never resolves.
        crud.setEndpoint({m_server->baseUrl(), QStringLiteral("no-such-host.invalid")});
        // A new lookup holds no names from the lookups above, so the ids are kept as labels.
        CategoryNameLookup offline(crud);
        found = names(offline, "4", "100");
        QCOMPARE(found.category, QString("4"));
        QCOMPARE(found.category2, QString("100"));
    }
};

QTEST_GUILESS_MAIN(CategoryNameLookupTest)
#include "tst_categorynamelookup.moc"
