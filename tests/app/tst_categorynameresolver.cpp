// A book downloaded from the search tab, end to end against a scripted
// catalogue server on 127.0.0.1: the search result's download arguments, the
// download manager with the name resolver installed at start-up, and the
// records filed under the category's and subcategory's names (or their ids
// when the names cannot be had).
#include "catalogue/catalogueendpoint.h"
#include "library/downloadmanager.h"
#include "catalogue/categorynamelookup.h"
#include "catalogue/crud.h"
#include "catalogue/searchprovider.h"
#include "app/categorynameresolver.h"
#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "testhttpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

namespace {

ScriptedReply json(const QJsonObject &object)
{
    return ScriptedReply::json(QJsonDocument(object).toJson());
}

} // namespace

class CategoryNameResolverTest : public QObject {
    Q_OBJECT
    BoxStore m_store;  // the library of this test, in a temporary folder
    QTemporaryDir m_dir;
    std::unique_ptr<TestHttpServer> m_server;
    std::shared_ptr<Crud> m_crud;
    std::unique_ptr<CategoryNameLookup> m_lookup;
    std::unique_ptr<LibraryRecords> m_records;
    std::unique_ptr<DownloadManager> m_manager;

    BoxMap record(const QString &box, const QString &key)
    {
        return BoxMap::fromVariant(m_store.box(box)->get(key));
    }

    // Searches the scripted catalogue and downloads the first result as the search tab does.
    void downloadFirstResult(const QString &query)
    {
        SearchProvider search(m_crud);
        QCoro::waitFor(search.load(query, true));
        const QVariantMap args = search.downloadArgs(0, "Untitled");
        QVERIFY(!args.isEmpty());
        QCoro::waitFor(m_manager->downloadAndSave(BookDownload::fromVariantMap(args)));
    }

private slots:
    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        const QString pdf = m_server->url("/files/").toString();
        m_server->setHandler("POST", "/api/searchbooks", [pdf](const RecordedRequest &request) {
            const QString q = request.formValue("search");
            QJsonObject book{{"id", q == "one" ? 501 : 502}, {"title", "Book " + q}, {"author", "A"},
                             {"death_date", "0"}, {"category1_id", 1}, {"category_id", q == "one" ? 15 : 99},
                             {"pdf_url", pdf + q + ".pdf"}};
            return json({{"status", "success"}, {"data", QJsonArray{book}}, {"hasMore", false}});
        });
        m_server->setReply("POST", "/api/categories",
                           json({{"status", "success"},
                                 {"data", QJsonArray{QJsonObject{{"id", 1}, {"category", "Hadith"}}}}}));
        m_server->setReply("POST", "/api/categories2",
                           json({{"status", "success"},
                                 {"data", QJsonArray{QJsonObject{{"cate2_id", 15}, {"cate2_name", "Sahih"},
                                                                 {"cate2_cate1", 1}}}}}));
        for (const char *name : {"one", "two"})
            m_server->setReply("GET", QString("/files/%1.pdf").arg(name), ScriptedReply::generated(2000));

        QString error;
        QVERIFY2(m_store.initialise(m_dir.path(), &error), qPrintable(error));
        for (const QString &name : {LibraryRecords::booksBox, LibraryRecords::categoriesBox,
                                    LibraryRecords::subcategoriesBox})
            QVERIFY(m_store.openBox(name));
        m_crud = std::make_shared<Crud>(CatalogueEndpoint{m_server->baseUrl(), QStringLiteral("localhost")});
        m_lookup = std::make_unique<CategoryNameLookup>(*m_crud);
        m_records = std::make_unique<LibraryRecords>(m_store);
        m_manager = std::make_unique<DownloadManager>(*m_records, m_store);
        m_manager->setDocumentsFolder(m_dir.path());
        installCategoryNameResolver(*m_manager, *m_lookup);
    }

    void cleanup()
    {
        m_manager.reset();
        m_records.reset();
        m_lookup.reset();
        m_store.closeAll();
    }

    void searchDownloadsAreFiledUnderNames()
    {
        downloadFirstResult("one");
        QCOMPARE(record("mybooks", "501").value("category").toString(), QString("Hadith"));
        QCOMPARE(record("mybooks", "501").value("category2").toString(), QString("Sahih"));
        QCOMPARE(record("mycategory2", "Hadith|||Sahih").value("count").toLongLong(), 1);
        QCOMPARE(record("mycategory", "Hadith").value("count").toLongLong(), 1);
        QCOMPARE(m_server->requests("/api/categories").size(), 1);
        QCOMPARE(m_server->requests("/api/categories2").size(), 1);

        // A subcategory the server does not list keeps its id; the category name is cached.
        downloadFirstResult("two");
        QCOMPARE(record("mybooks", "502").value("category").toString(), QString("Hadith"));
        QCOMPARE(record("mybooks", "502").value("category2").toString(), QString("99"));
        QCOMPARE(m_server->requests("/api/categories").size(), 1);
        QCOMPARE(m_server->requests("/api/categories2").size(), 2);
        QCOMPARE(record("mycategory", "Hadith").value("count").toLongLong(), 2);
    }

    void unreachableNamesKeepTheIds()
    {
        m_server->setReply("POST", "/api/categories", ScriptedReply::withStatus(503));
        m_server->setReply("POST", "/api/categories2", ScriptedReply::withStatus(503));
        downloadFirstResult("one");
        QCOMPARE(record("mybooks", "501").value("category").toString(), QString("1"));
        QCOMPARE(record("mybooks", "501").value("category2").toString(), QString("15"));
        QVERIFY(m_store.box("mycategory")->containsKey("1"));
    }

    void bookListDownloadsAskForNoNames()
    {
        BookDownload book{"A", "Fiqh", "Salat", "0", "7", "Seven", m_server->url("/files/one.pdf").toString()};
        QCoro::waitFor(m_manager->downloadAndSave(book));
        QCOMPARE(record("mybooks", "7").value("category").toString(), QString("Fiqh"));
        QCOMPARE(m_server->requests("/api/categories").size(), 0);
    }
};

QTEST_GUILESS_MAIN(CategoryNameResolverTest)
#include "tst_categorynameresolver.moc"
