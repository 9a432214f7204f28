// OPDS catalogues in the client: the feed reader on recorded feeds (the reference server's and
// calibre's), the catalogue list, and a catalogue browsed, paged, searched and downloaded from,
// first from recorded feeds on the scripted server, then from the running reference server.
#include "catalogue/opdscatalogues.h"
#include "catalogue/opdsclient.h"
#include "catalogue/opdsfeed.h"
#include "catalogue/opdsfeedmodel.h"
#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "platform/sitecredentials.h"
#include "reader/pdfviewerfromurlstate.h"

#include "catalogueserver.h"
#include "cataloguestore.h"
#include "pdfmaker.h"
#include "testhttpserver.h"

#include <QNetworkInterface>
#include <QPdfDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoro/QCoroTask>

#include <memory>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(ScriptedReply)

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(QALMOR_OPDS_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The reference server's recordings name the address they were made at; serve them from here.
QByteArray qalmorFixture(const QString &name, const QUrl &base)
{
    QByteArray body = fixture(name);
    body.replace("http://127.0.0.1:18631", base.toString(QUrl::StripTrailingSlash).toUtf8());
    return body;
}

ScriptedReply atom(const QByteArray &body)
{
    return ScriptedReply::withStatus(200, body, "application/atom+xml;profile=opds-catalog;charset=utf-8");
}

template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

bool waitUntilSettled(OpdsFeedModel &model)
{
    return QTest::qWaitFor([&] { return model.statusRequest() != StatusRequest::loading && !model.isLoadingMore(); }, 10000);
}

QStringList titles(const OpdsFeedModel &model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result.append(model.data(model.index(row), OpdsFeedModel::TitleRole).toString());
    return result;
}

} // namespace

class OpdsTest : public QObject {
    Q_OBJECT
    BoxStore m_store;  // the library of this test, in a temporary folder
private slots:
    void init();
    void cleanup();

    void readsRecordedFeeds();
    void brokenFeedsAreRefused_data();
    void brokenFeedsAreRefused();
    void searchTemplates();

    void catalogueListKeepsAddedCataloguesAndRefusesUnsafeOnes();

    void browsesPagesAndSearchesRecordedCalibreFeeds();
    void searchesThroughAnOpenSearchDescription();
    void brokenOrFailingFeedShowsTheServerError_data();
    void brokenOrFailingFeedShowsTheServerError();
    void sendsBasicCredentialsOnlyWhereSafe();
    void booksOfAPasswordCatalogueAreFetchedWithItsCredentialsFromItsOwnServerOnly();

    void browsesReadsAndDownloadsFromTheReferenceServer();

private:
    int addCatalogue(const QString &name, const QUrl &url, const QString &user = {}, const QString &password = {});

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestHttpServer> m_http;
    std::unique_ptr<OpdsCatalogues> m_catalogues;
};

void OpdsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QString error;
    QVERIFY2(m_store.initialise(m_dir->path(), &error), qPrintable(error));
    for (const QString &name : {QStringLiteral("settings"), LibraryRecords::booksBox, LibraryRecords::categoriesBox,
                                LibraryRecords::subcategoriesBox})
        QVERIFY(m_store.openBox(name));
    m_catalogues = std::make_unique<OpdsCatalogues>(m_store.box(QStringLiteral("settings")));
    m_http = std::make_unique<TestHttpServer>();
}

void OpdsTest::cleanup()
{
    m_http.reset();
    m_catalogues.reset();
    m_store.closeAll();
    m_dir.reset();
}

int OpdsTest::addCatalogue(const QString &name, const QUrl &url, const QString &user, const QString &password)
{
    const QString refused = m_catalogues->add(name, url.toString(), user, password);
    if (!refused.isEmpty())
        qWarning() << "not added:" << refused;
    return m_catalogues->rowCount() - 1;
}

void OpdsTest::readsRecordedFeeds()
{
    const QUrl calibre(QStringLiteral("http://127.0.0.1:8080/opds?library_id=lib"));
    {
        const OpdsParseResult root = OpdsParser::parseFeed(fixture("calibre-root.xml"), calibre);
        QVERIFY2(root.feed, qPrintable(root.error));
        QCOMPARE(root.feed->title, QStringLiteral("calibre Library"));
        QCOMPARE(root.feed->entries.size(), 4);
        QCOMPARE(root.feed->entries[1].title, QStringLiteral("By Title"));
        QVERIFY(!root.feed->entries[1].isBook());
        // Relative links resolve against the feed's address; the search template keeps its placeholder.
        QCOMPARE(root.feed->entries[1].feedUrl.toString(),
                 QStringLiteral("http://127.0.0.1:8080/opds/navcatalog/4f7469746c65?library_id=lib"));
        QCOMPARE(root.feed->searchTemplate, QStringLiteral("http://127.0.0.1:8080/opds/search/{searchTerms}?library_id=lib"));
        QVERIFY(root.feed->nextUrl.isEmpty());
    }
    {
        const OpdsParseResult page = OpdsParser::parseFeed(fixture("calibre-by-title.xml"), calibre);
        QVERIFY2(page.feed, qPrintable(page.error));
        QCOMPARE(page.feed->entries.size(), 2);
        const OpdsEntry &pdf = page.feed->entries[0];
        QCOMPARE(pdf.title, QStringLiteral("Notes & <Remarks>"));
        QCOMPARE(pdf.author, QStringLiteral("Jane Writer"));
        QVERIFY(pdf.isBook() && pdf.isPdf());
        QCOMPARE(pdf.acquisitionUrl.toString(), QStringLiteral("http://127.0.0.1:8080/get/pdf/3/lib"));
        const OpdsEntry &text = page.feed->entries[1];
        QVERIFY(text.isBook());
        QVERIFY(!text.isPdf());
        QCOMPARE(text.acquisitionType, QStringLiteral("text/plain"));
        QCOMPARE(page.feed->nextUrl.toString(),
                 QStringLiteral("http://127.0.0.1:8080/opds/navcatalog/4f7469746c65?library_id=lib&offset=2"));
    }
    {
        const QUrl base(QStringLiteral("http://127.0.0.1:18631/opds/categories/1/1"));
        const OpdsParseResult books = OpdsParser::parseFeed(fixture("qalmor-subcategory.xml"), base);
        QVERIFY2(books.feed, qPrintable(books.error));
        QCOMPARE(books.feed->title, QStringLiteral("متون - العقيدة"));
        QCOMPARE(books.feed->entries.size(), 20);
        QCOMPARE(books.feed->entries[0].title, QStringLiteral("ما هو الإسلام؟"));
        QCOMPARE(books.feed->entries[0].author, QStringLiteral("حسن بن إبراهيم الصنعاني"));
        QCOMPARE(books.feed->entries[0].deathDate, QStringLiteral("746"));
        QVERIFY(books.feed->entries[0].isPdf());
        QCOMPARE(books.feed->nextUrl.toString(), QStringLiteral("http://127.0.0.1:18631/opds/categories/1/1?after=20"));
        QCOMPARE(books.feed->openSearchDescription.toString(), QStringLiteral("http://127.0.0.1:18631/opds/opensearch.xml"));
    }
}

void OpdsTest::brokenFeedsAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    const QByteArray whole = fixture("calibre-by-title.xml");
    QTest::newRow("cut short") << whole.left(whole.size() / 2);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("an HTML page") << QByteArray("<!DOCTYPE html><html><body><p>Sign in</p></body></html>");
    QTest::newRow("a feed outside the Atom namespace") << QByteArray("<feed><title>x</title></feed>");
    QTest::newRow("JSON") << QByteArray(R"({"status":"success","data":[]})");
    QTest::newRow("an undeclared entity") << QByteArray("<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>&evil;</title></feed>");
    QTest::newRow("nested entities") << QByteArray(
        "<?xml version=\"1.0\"?><!DOCTYPE feed [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
        "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</title></feed>");
}

void OpdsTest::brokenFeedsAreRefused()
{
    QFETCH(QByteArray, body);
    const OpdsParseResult result = OpdsParser::parseFeed(body, QUrl(QStringLiteral("http://127.0.0.1/opds")));
    QVERIFY(!result.feed);
    QVERIFY(!result.error.isEmpty());
}

void OpdsTest::searchTemplates()
{
    const QUrl description(QStringLiteral("http://127.0.0.1:18631/opds/opensearch.xml"));
    const QString templ = OpdsParser::parseOpenSearchTemplate(fixture("qalmor-opensearch.xml"), description);
    QCOMPARE(templ, QStringLiteral("http://127.0.0.1:18631/opds/search?q={searchTerms}"));
    QCOMPARE(OpdsParser::fillSearchTemplate(templ, QStringLiteral("تاريخ & co")).toString(QUrl::FullyEncoded),
             QStringLiteral("http://127.0.0.1:18631/opds/search?q=%D8%AA%D8%A7%D8%B1%D9%8A%D8%AE%20%26%20co"));
    QCOMPARE(OpdsParser::fillSearchTemplate(QStringLiteral("http://h/s?q={searchTerms}&p={startPage?}"), QStringLiteral("a/b"))
                 .toString(QUrl::FullyEncoded),
             QStringLiteral("http://h/s?q=a%2Fb&p="));
}

void OpdsTest::catalogueListKeepsAddedCataloguesAndRefusesUnsafeOnes()
{
    QCOMPARE(m_catalogues->rowCount(), 1);
    QVERIFY(m_catalogues->data(m_catalogues->index(0), OpdsCatalogues::IsOwnRole).toBool());
    QCOMPARE(m_catalogues->current(), 0);

    struct Case {
        QString url, user, password, refusal;
    };
    const QList<Case> cases = {
        {QStringLiteral("ftp://books.example/opds"), {}, {}, QStringLiteral("catalogueUrlInvalid")},
        {QStringLiteral("http://"), {}, {}, QStringLiteral("catalogueUrlInvalid")},
        {QStringLiteral("http://books.example/opds"), QStringLiteral("reader"), QStringLiteral("secret"), QStringLiteral("cataloguePasswordNeedsHttps")},
        {QStringLiteral("http://reader:secret@books.example/opds"), {}, {}, QStringLiteral("cataloguePasswordNeedsHttps")},
        {QStringLiteral("https://books.example/opds"), QStringLiteral("reader"), QStringLiteral("secret"), {}},
        {QStringLiteral("http://127.0.0.1:8080/opds"), QStringLiteral("reader"), QStringLiteral("secret"), {}},
        {QStringLiteral("http://localhost:8080/opds"), {}, QStringLiteral("secret"), {}},
        {QStringLiteral("https://books.example/opds"), {}, {}, QStringLiteral("catalogueExists")},
        {QStringLiteral("books.example/other"), {}, {}, {}},
    };
    for (const Case &c : cases)
        QCOMPARE(m_catalogues->add({}, c.url, c.user, c.password), c.refusal);
    QCOMPARE(m_catalogues->rowCount(), 5);
    QCOMPARE(m_catalogues->data(m_catalogues->index(1), OpdsCatalogues::NameRole).toString(), QStringLiteral("books.example"));
    QCOMPARE(m_catalogues->data(m_catalogues->index(4), OpdsCatalogues::UrlRole).toString(), QStringLiteral("http://books.example/other"));

    // QML sees whether there is a password, never the password itself.
    const QHash<int, QByteArray> roles = m_catalogues->roleNames();
    for (int row = 0; row < m_catalogues->rowCount(); ++row) {
        for (auto role = roles.cbegin(); role != roles.cend(); ++role)
            QVERIFY(!m_catalogues->data(m_catalogues->index(row), role.key()).toString().contains(QLatin1String("secret")));
    }
    QVERIFY(m_catalogues->data(m_catalogues->index(1), OpdsCatalogues::HasPasswordRole).toBool());

    // Kept in the settings box: a new list reads them back with their user names; the
    // passwords never go to the box (without a secret store they last for this run only).
    m_catalogues->setCurrent(3);
    QVERIFY(m_catalogues->remove(2));
    QCOMPARE(m_catalogues->current(), 2);
    QVERIFY(m_catalogues->passwordsForSessionOnly());
    const QVariantList kept = m_store.box(QStringLiteral("settings"))->get(OpdsCatalogues::settingsKey).toList();
    QCOMPARE(kept.size(), 3);
    for (const QVariant &entry : kept) {
        const BoxMap map = BoxMap::fromVariant(entry);
        QVERIFY(map.value(QStringLiteral("password")).isNull());
        for (const QString &key : {QStringLiteral("name"), QStringLiteral("url"), QStringLiteral("user_name")})
            QVERIFY(!map.value(key).toString().contains(u"secret"));
    }
    OpdsCatalogues again(m_store.box(QStringLiteral("settings")));
    QCOMPARE(again.rowCount(), 4);
    QCOMPARE(again.current(), 0);   // the own catalogue at every start
    QCOMPARE(again.catalogue(1)->credentials.userName, QStringLiteral("reader"));
    QVERIFY(again.catalogue(1)->credentials.password.isEmpty());
    QVERIFY(again.data(again.index(1), OpdsCatalogues::NeedsPasswordRole).toBool());
    QVERIFY(!again.data(again.index(3), OpdsCatalogues::NeedsPasswordRole).toBool());   // never had one
    QVERIFY(again.setPassword(1, QStringLiteral("secret")));
    QCOMPARE(again.catalogue(1)->credentials.password, QStringLiteral("secret"));
    QVERIFY(!again.data(again.index(1), OpdsCatalogues::NeedsPasswordRole).toBool());
    QVERIFY(!again.setPassword(3, QStringLiteral("x")));   // plain http to another machine
    QCOMPARE(again.catalogue(2)->url.toString(), QStringLiteral("http://localhost:8080/opds"));
    QVERIFY(!again.catalogue(0));
}

void OpdsTest::browsesPagesAndSearchesRecordedCalibreFeeds()
{
    m_http->setReply("GET", "/opds", atom(fixture("calibre-root.xml")));
    m_http->setHandler("GET", "/opds/navcatalog/4f7469746c65", [](const RecordedRequest &request) {
        return atom(fixture(request.target.contains("offset=2") ? "calibre-by-title-2.xml" : "calibre-by-title.xml"));
    });
    m_http->setReply("GET", QStringLiteral("/opds/search/الإسلام"), atom(fixture("calibre-search.xml")));
    const int row = addCatalogue(QStringLiteral("Calibre"), m_http->url(QStringLiteral("/opds?library_id=lib")));

    OpdsFeedModel root;
    root.setCatalogueList(m_catalogues.get());
    root.setCatalogue(row);
    root.reload();
    QVERIFY(waitUntilSettled(root));
    QCOMPARE(root.statusRequest(), StatusRequest::success);
    QCOMPARE(titles(root), (QStringList{"By Newest", "By Title", "By Authors", "Library: lib"}));
    QVERIFY(!root.data(root.index(1), OpdsFeedModel::IsBookRole).toBool());
    QVERIFY(root.canSearch());
    const QVariantMap next = root.feedArgs(1);
    QCOMPARE(next.value("title").toString(), QStringLiteral("By Title"));

    OpdsFeedModel books;
    books.setCatalogueList(m_catalogues.get());
    books.setCatalogue(next.value("catalogue").toInt());
    books.setUrl(next.value("url").toString());
    books.reload();
    QVERIFY(waitUntilSettled(books));
    QCOMPARE(books.statusRequest(), StatusRequest::success);
    QCOMPARE(books.title(), QStringLiteral("calibre Library :: By Title"));
    QVERIFY(books.hasMore());
    QVERIFY(!root.canFetchMore({}));   // a feed without a next page
    // A view asks for the next page as for any online list, one request at a time.
    QVERIFY(books.canFetchMore({}));
    books.fetchMore({});
    QVERIFY(!books.canFetchMore({}));
    QVERIFY(waitUntilSettled(books));
    QVERIFY(!books.hasMore());
    QVERIFY(!books.canFetchMore({}));
    QCOMPARE(titles(books), (QStringList{"Notes & <Remarks>", "Plain Text Notes", "Principles of Reading", "تاريخ الإسلام"}));

    // A PDF is offered for reading and download, filed under the catalogue and the feed.
    const QVariantMap download = books.downloadArgs(3);
    QCOMPARE(download.value("category").toString(), QStringLiteral("Calibre"));
    QCOMPARE(download.value("category2").toString(), QStringLiteral("calibre Library :: By Title"));
    QCOMPARE(download.value("url").toString(), m_http->url(QStringLiteral("/get/pdf/1/lib")).toString());
    QCOMPARE(download.value("author").toString(), QStringLiteral("ابن كثير"));
    QCOMPARE(download.value("deathDate").toString(), QStringLiteral("0"));
    QVERIFY(download.value("id").toString().startsWith(QLatin1String("opds-")));
    QCOMPARE(books.readArgs(3).value("url"), download.value("url"));
    QCOMPARE(books.data(books.index(3), OpdsFeedModel::KeyRole), download.value("id"));
    // The plain-text book is shown, not offered.
    QVERIFY(books.data(books.index(1), OpdsFeedModel::IsBookRole).toBool());
    QVERIFY(!books.data(books.index(1), OpdsFeedModel::IsPdfRole).toBool());
    QCOMPARE(books.data(books.index(1), OpdsFeedModel::FormatRole).toString(), QStringLiteral("TXT"));
    QVERIFY(books.downloadArgs(1).isEmpty());
    QVERIFY(books.readArgs(1).isEmpty());

    // Search through the feed's own template, in the path as calibre has it.
    root.search(QStringLiteral("الإسلام"));
    QVERIFY(waitUntilSettled(root));
    QCOMPARE(root.statusRequest(), StatusRequest::success);
    QVERIFY(root.inSearchMode());
    QCOMPARE(titles(root), QStringList{QStringLiteral("تاريخ الإسلام")});
    QCOMPARE(m_http->lastRequest().target,
             QByteArray("/opds/search/%D8%A7%D9%84%D8%A5%D8%B3%D9%84%D8%A7%D9%85?library_id=lib"));
    root.search(QString());   // back to the feed
    QVERIFY(waitUntilSettled(root));
    QCOMPARE(root.rowCount(), 4);
    QVERIFY(!root.inSearchMode());
}

void OpdsTest::searchesThroughAnOpenSearchDescription()
{
    const QUrl base = m_http->baseUrl();
    m_http->setReply("GET", "/opds", atom(qalmorFixture("qalmor-root.xml", base)));
    m_http->setReply("GET", "/opds/opensearch.xml",
                     ScriptedReply::withStatus(200, qalmorFixture("qalmor-opensearch.xml", base), "application/opensearchdescription+xml"));
    m_http->setReply("GET", "/opds/search", atom(qalmorFixture("qalmor-search.xml", base)));
    const int row = addCatalogue(QStringLiteral("قلمور"), m_http->url(QStringLiteral("/opds")));

    OpdsFeedModel model;
    model.setCatalogueList(m_catalogues.get());
    model.setCatalogue(row);
    model.reload();
    QVERIFY(waitUntilSettled(model));
    QCOMPARE(model.rowCount(), 20);
    QVERIFY(model.hasMore());
    QVERIFY(model.canSearch());
    model.search(QStringLiteral("الإسلام"));
    QVERIFY(waitUntilSettled(model));
    QCOMPARE(model.statusRequest(), StatusRequest::success);
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(m_http->lastRequest().target, QByteArray("/opds/search?q=%D8%A7%D9%84%D8%A5%D8%B3%D9%84%D8%A7%D9%85"));
    QVERIFY(model.data(model.index(0), OpdsFeedModel::IsPdfRole).toBool());
}

void OpdsTest::brokenOrFailingFeedShowsTheServerError_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<int>("status");
    const QByteArray whole = fixture("calibre-root.xml");
    QTest::newRow("cut-off XML") << atom(whole.left(700)) << int(StatusRequest::serverException);
    QTest::newRow("an HTML page") << ScriptedReply::withStatus(200, "<html><body>Welcome</body></html>", "text/html")
                                  << int(StatusRequest::serverException);
    QTest::newRow("HTTP 500") << ScriptedReply::withStatus(500, whole, "application/atom+xml") << int(StatusRequest::serverfailure);
    QTest::newRow("a redirect") << ScriptedReply::redirect("/elsewhere") << int(StatusRequest::serverfailure);
    ScriptedReply cut = atom(whole);
    cut.cutAfterBodyBytes = 300;
    QTest::newRow("connection cut") << cut << int(StatusRequest::serverException);
    QTest::newRow("larger than the cap") << ScriptedReply::generated(300 * 1024, "application/atom+xml")
                                         << int(StatusRequest::serverfailure);
    ScriptedReply stalled = atom(whole);
    stalled.held = true;
    QTest::newRow("no answer") << stalled << int(StatusRequest::serverfailure);
}

void OpdsTest::brokenOrFailingFeedShowsTheServerError()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(int, status);
    m_http->setReply("GET", "/opds", reply);
    OpdsFeedModel model;
    model.setCatalogueList(m_catalogues.get());
    model.setLimits({1500ms, 256 * 1024});
    model.setCatalogue(addCatalogue(QStringLiteral("Broken"), m_http->url(QStringLiteral("/opds"))));
    model.reload();
    QVERIFY(waitUntilSettled(model));
    QCOMPARE(int(model.statusRequest()), status);
    QCOMPARE(model.rowCount(), 0);
    m_http->releaseAllHeld();
}

void OpdsTest::sendsBasicCredentialsOnlyWhereSafe()
{
    const QByteArray expected = "Basic " + QByteArray("reader:sésame").toBase64();
    m_http->setHandler("GET", "/opds", [expected](const RecordedRequest &request) {
        if (request.header("Authorization") != expected)
            return ScriptedReply::withStatus(401).header("WWW-Authenticate", "Basic realm=\"books\"");
        return atom(fixture("calibre-root.xml"));
    });
    OpdsFeedModel model;
    model.setCatalogueList(m_catalogues.get());
    model.setCatalogue(addCatalogue(QStringLiteral("Private"), m_http->url(QStringLiteral("/opds")),
                                    QStringLiteral("reader"), QStringLiteral("sésame")));
    model.reload();
    QVERIFY(waitUntilSettled(model));
    QCOMPARE(model.statusRequest(), StatusRequest::success);
    QCOMPARE(model.rowCount(), 4);

    OpdsFeedModel wrong;
    wrong.setCatalogueList(m_catalogues.get());
    wrong.setCatalogue(addCatalogue(QStringLiteral("Wrong"), QUrl(m_http->url(QStringLiteral("/opds")).toString() + "?x"),
                                    QStringLiteral("reader"), QStringLiteral("guess")));
    wrong.reload();
    QVERIFY(waitUntilSettled(wrong));
    QCOMPARE(wrong.statusRequest(), StatusRequest::serverfailure);

    // Plain http to another machine: the password is not sent at all (nothing connects).
    QVERIFY(!OpdsClient::mayCarryCredentials(QUrl(QStringLiteral("http://books.example/opds"))));
    QVERIFY(!OpdsClient::mayCarryCredentials(QUrl(QStringLiteral("http://192.168.1.20:8080/opds"))));
    QVERIFY(OpdsClient::mayCarryCredentials(QUrl(QStringLiteral("https://books.example/opds"))));
    QVERIFY(OpdsClient::mayCarryCredentials(QUrl(QStringLiteral("http://[::1]:8080/opds"))));
    QHostAddress own;   // this machine under an address that is not loopback
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            own = address;
    }
    if (own.isNull())
        QSKIP("no non-loopback address on this machine");
    QTcpServer elsewhere;
    QVERIFY(elsewhere.listen(own, 0));
    const OpdsFetch refused = QCoro::waitFor(OpdsClient::fetchFeed(
        QUrl(QStringLiteral("http://%1:%2/opds").arg(own.toString()).arg(elsewhere.serverPort())),
        {QStringLiteral("reader"), QStringLiteral("x")}, {2s, 1024 * 1024}));
    QVERIFY(refused.credentialsRefused);
    QCOMPARE(refused.status, StatusRequest::serverException);
    QTest::qWait(100);
    QVERIFY(!elsewhere.hasPendingConnections());
}

void OpdsTest::booksOfAPasswordCatalogueAreFetchedWithItsCredentialsFromItsOwnServerOnly()
{
    // A catalogue whose feed and files need the password, and another server its feed links to.
    const QByteArray expected = "Basic " + QByteArray("reader:sésame").toBase64();
    QTemporaryDir pdfDir;
    QString error;
    QVERIFY(PdfMaker::write(pdfDir.filePath(QStringLiteral("b.pdf")), {QStringLiteral("كتاب"), QStringLiteral("مؤلف"), QString(), 2, 0, 1}, &error));
    QFile pdfFile(pdfDir.filePath(QStringLiteral("b.pdf")));
    QVERIFY(pdfFile.open(QIODevice::ReadOnly));
    const QByteArray pdf = pdfFile.readAll();
    auto guarded = [expected, pdf](const RecordedRequest &request) {
        if (request.header("Authorization") != expected)
            return ScriptedReply::withStatus(401).header("WWW-Authenticate", "Basic realm=\"books\"");
        return ScriptedReply::withStatus(200, pdf, "application/pdf");
    };
    TestHttpServer other;
    other.setReply("GET", "/other.pdf", ScriptedReply::withStatus(200, pdf, "application/pdf"));
    const QByteArray feed = R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom">
  <id>urn:private</id><title>Private shelf</title><updated>2026-01-01T00:00:00Z</updated>
  <entry><id>urn:kept</id><title>Kept</title><updated>2026-01-01T00:00:00Z</updated><author><name>A</name></author>
    <link rel="http://opds-spec.org/acquisition" type="application/pdf" href="/files/kept.pdf"/></entry>
  <entry><id>urn:elsewhere</id><title>Elsewhere</title><updated>2026-01-01T00:00:00Z</updated>
    <link rel="http://opds-spec.org/acquisition" type="application/pdf" href=")" + other.url(QStringLiteral("/other.pdf")).toEncoded() + R"("/></entry>
  <entry><id>urn:moved</id><title>Moved</title><updated>2026-01-01T00:00:00Z</updated>
    <link rel="http://opds-spec.org/acquisition" type="application/pdf" href="/files/moved.pdf"/></entry>
</feed>)";
    m_http->setHandler("GET", "/opds", [expected, feed](const RecordedRequest &request) {
        if (request.header("Authorization") != expected)
            return ScriptedReply::withStatus(401);
        return atom(feed);
    });
    m_http->setHandler("GET", "/files/kept.pdf", guarded);
    m_http->setReply("GET", "/files/moved.pdf", ScriptedReply::redirect(other.url(QStringLiteral("/other.pdf")).toString()));

    OpdsFeedModel model;
    model.setCatalogueList(m_catalogues.get());
    model.setCatalogue(addCatalogue(QStringLiteral("Private"), m_http->url(QStringLiteral("/opds")),
                                    QStringLiteral("reader"), QStringLiteral("sésame")));
    model.reload();
    QVERIFY(waitUntilSettled(model));
    QCOMPARE(titles(model), (QStringList{QStringLiteral("Kept"), QStringLiteral("Elsewhere"), QStringLiteral("Moved")}));

    // Read online: the reader fetches the book with the catalogue's password.
    QTemporaryDir readDir;
    PdfViewerFromUrlState::setTemporaryFolder(readDir.path());
    {
        PdfViewerFromUrlState reader;
        reader.setRouteArgs(model.readArgs(0));
        reader.start();
        QTRY_VERIFY_WITH_TIMEOUT(!reader.localPath().isEmpty() || !reader.error().isEmpty(), 10000);
        QCOMPARE(reader.error(), QString());
        QFile copy(reader.localPath());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), pdf);
    }
    {
        PdfViewerFromUrlState reader;
        reader.setRouteArgs(model.readArgs(1));
        reader.start();
        QTRY_VERIFY_WITH_TIMEOUT(!reader.localPath().isEmpty() || !reader.error().isEmpty(), 10000);
        QVERIFY(!reader.localPath().isEmpty());
    }

    // Downloaded into the personal library: each with the password only where it belongs.
    LibraryRecords records(m_store);
    DownloadManager manager(records, m_store);
    manager.setDocumentsFolder(m_dir->path());
    for (int row = 0; row < 3; ++row) {
        const QVariantMap args = model.downloadArgs(row);
        QCoro::waitFor(manager.downloadAndSave(BookDownload::fromVariantMap(args)));
        QVERIFY2(manager.isSaved(args.value("id").toString()), qPrintable(args.value("url").toString()));
    }
    int guardedFetches = 0;
    for (const RecordedRequest &request : m_http->requests()) {
        QCOMPARE(request.header("Authorization"), expected);
        guardedFetches += request.path == u"/files/kept.pdf";
    }
    QCOMPARE(guardedFetches, 2);
    QCOMPARE(other.requests().size(), 3);   // the read of "Elsewhere", its download, the download redirected
    for (const RecordedRequest &request : other.requests())
        QVERIFY2(request.header("Authorization").isEmpty(), request.target.constData());

    // Without the catalogue (the program's own books) no credentials go anywhere.
    QVERIFY(SiteCredentials::shared().forSite(QUrl()).isEmpty());
    QVariantMap anonymous = model.readArgs(0);
    anonymous.remove(QStringLiteral("source"));
    PdfViewerFromUrlState reader;
    reader.setRouteArgs(anonymous);
    reader.start();
    QTRY_VERIFY_WITH_TIMEOUT(!reader.error().isEmpty(), 10000);
    QVERIFY(m_http->requests().constLast().header("Authorization").isEmpty());
}

void OpdsTest::browsesReadsAndDownloadsFromTheReferenceServer()
{
    // The reference server with a small catalogue and a real PDF.
    QTemporaryDir serverDir;
    QString error;
    const DatabaseUrl dbUrl = DatabaseUrl::parse(QStringLiteral("sqlite:") + serverDir.filePath(QStringLiteral("c.db")), &error);
    CatalogueStore store(dbUrl);
    QVERIFY2(store.dropSchema() && store.createSchema(), qPrintable(store.lastError()));
    const QString files = serverDir.filePath(QStringLiteral("files"));
    QVERIFY(PdfMaker::write(files + QStringLiteral("/book.pdf"), {QStringLiteral("تاريخ"), QStringLiteral("مؤلف"), QString(), 2, 0, 1}, &error));
    const auto category = store.addCategory(QStringLiteral("التاريخ"), QStringLiteral("2020-01-01T00:00:00Z"), QStringLiteral("2020-01-01T00:00:00Z"));
    const auto subcategory = store.addSubcategory(*category, QStringLiteral("تراجم"), QStringLiteral("2020-01-01T00:00:00Z"));
    for (int i = 0; i < 23; ++i)
        QVERIFY(store.addBook({*subcategory, QStringLiteral("سيرة %1").arg(i), QStringLiteral("الذهبي"), QStringLiteral("748"),
                               QStringLiteral("2020-01-01T00:00:00Z"), QStringLiteral("book.pdf")}));
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    CatalogueServer server(store, files, QUrl(base), 1);
    QCOMPARE(server.listen(QHostAddress::LocalHost, port), port);

    const int row = addCatalogue(QStringLiteral("قلمور"), QUrl(base + QStringLiteral("/opds")));
    OpdsFeedModel categories;
    categories.setCatalogueList(m_catalogues.get());
    categories.setCatalogue(row);
    categories.reload();
    QVERIFY(waitUntilSettled(categories));
    QCOMPARE(titles(categories), QStringList{QStringLiteral("التاريخ")});

    OpdsFeedModel subcategories;
    subcategories.setCatalogueList(m_catalogues.get());
    subcategories.setCatalogue(row);
    subcategories.setUrl(categories.feedArgs(0).value("url").toString());
    subcategories.reload();
    QVERIFY(waitUntilSettled(subcategories));
    QCOMPARE(titles(subcategories), QStringList{QStringLiteral("تراجم")});

    OpdsFeedModel books;
    books.setCatalogueList(m_catalogues.get());
    books.setCatalogue(row);
    books.setUrl(subcategories.feedArgs(0).value("url").toString());
    books.reload();
    QVERIFY(waitUntilSettled(books));
    QCOMPARE(books.rowCount(), 20);
    QVERIFY(books.hasMore());
    books.loadMore();
    QVERIFY(waitUntilSettled(books));
    QCOMPARE(books.rowCount(), 23);
    QVERIFY(!books.hasMore());
    QCOMPARE(books.title(), QStringLiteral("تراجم"));

    books.search(QStringLiteral("سيرة 22"));
    QVERIFY(waitUntilSettled(books));
    QCOMPARE(titles(books), QStringList{QStringLiteral("سيرة 22")});

    // Read online: the reader is handed an address that serves the PDF.
    const QVariantMap read = books.readArgs(0);
    QCOMPARE(read.value("title").toString(), QStringLiteral("سيرة 22"));
    QTemporaryDir readDir;
    FileDownloader fetcher;
    const QString readPath = readDir.filePath(QStringLiteral("read.pdf"));
    const FileDownloader::Result fetched = QCoro::waitFor(fetcher.download(QUrl(read.value("url").toString()), readPath));
    QCOMPARE(fetched.outcome, FileDownloader::Outcome::Completed);
    QPdfDocument pdf;
    QCOMPARE(pdf.load(readPath), QPdfDocument::Error::None);
    QCOMPARE(pdf.pageCount(), 2);

    // Download into the personal library, filed under the catalogue's name and the feed's title.
    LibraryRecords records(m_store);
    DownloadManager manager(records, m_store);
    manager.setDocumentsFolder(m_dir->path());
    const QVariantMap args = books.downloadArgs(0);
    QCoro::waitFor(manager.downloadAndSave(BookDownload::fromVariantMap(args)));
    QVERIFY(manager.isSaved(args.value("id").toString()));
    const BoxMap saved = BoxMap::fromVariant(m_store.box(LibraryRecords::booksBox)->get(args.value("id")));
    QCOMPARE(saved.value("category").toString(), QStringLiteral("قلمور"));
    QCOMPARE(saved.value("category2").toString(), QStringLiteral("تراجم"));   // the feed searched in
    QCOMPARE(saved.value("deathDate").toString(), QStringLiteral("748"));
    QFile file(saved.value("path").toString());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5).startsWith("%PDF"));
}

QTEST_MAIN(OpdsTest)
#include "tst_opds.moc"
