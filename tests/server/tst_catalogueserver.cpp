// The catalogue server over HTTP on loopback, against SQLite or PostgreSQL
// (QALMOR_SERVER_TEST_BACKEND), with a catalogue built here and a real PDF.
#include "catalogueserver.h"
#include "folderimporter.h"
#include "pdflineariser.h"
#include "cataloguestore.h"
#include "pdfmaker.h"
#include "searchtext.h"

#include <QDir>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

using Fields = QList<QPair<QString, QString>>;

// Everything one HTTP exchange yields. status is 0 when no HTTP status arrived. json is an empty
// object when the body is not a JSON object, and the tests use that to spot non-JSON answers.
struct Reply {
    int status = 0;
    QByteArray body;
    QJsonObject json;
    QNetworkReply *raw = nullptr;   // headers; deleted with the manager
};

// The test's own record of each inserted book, so expected lists and counts are computed without
// asking the server; deathDate and createdAt hold the exact strings stored.
struct Book {
    qint64 id = 0;
    qint64 subcategory = 0;
    QString title;
    QString author;
    QString deathDate;
    QString createdAt;
};

// Base the server is given to build pdf_url. Its path prefix is four characters long, which is why
// tests take mid(4) of a pdf_url path to get the path this server serves.
const QString kPublicUrl = QStringLiteral("http://books.example:8000/lib");
// Death-date value that modern=1 selects; expected lists compare against it.
const QString kContemporary = QStringLiteral("معاصر");

// Encodes fields as a form body in the given order, percent-encoding names and values. For example
// {q, "a b"}, {limit, "20"} becomes q=a%20b&limit=20, and no fields give an empty body.
QByteArray formBody(const Fields &fields)
{
    QByteArray body;
    for (const auto &field : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(field.first) + '=' + QUrl::toPercentEncoding(field.second);
    }
    return body;
}

// One integer per array item under key. An item without the key gives -1, so a wrong key shows up
// as a mismatch rather than as zeros.
QList<qint64> ids(const QJsonArray &data, const QString &key = QStringLiteral("id"))
{
    QList<qint64> result;
    for (const QJsonValue &item : data)
        result.append(item.toObject().value(key).toInteger(-1));
    return result;
}

} // namespace

// QtTest runs the slots in declaration order. So the import test's new category and the last
// test's server shutdown come after every check that relies on the catalogue built in
// initTestCase.
class CatalogueServerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void categoriesPageThroughEveryRecordOnce();
    void subcategoriesPageWithinTheirCategory();
    void bookListsCoverEverySubcategoryBookOnceInOrder_data();
    void bookListsCoverEverySubcategoryBookOnceInOrder();
    void searches_data();
    void searches();
    void globalSearchPagesWithHasMore_data();
    void globalSearchPagesWithHasMore();
    void hostileInputIsAnsweredWithoutHarm_data();
    void hostileInputIsAnsweredWithoutHarm();
    void filesAreServedWithRangesAndValidators();
    void largeFilesArriveWholeInPieces();
    void filePathsCannotLeaveTheFileStore_data();
    void filePathsCannotLeaveTheFileStore();
    void readsAndImportLookupsShareOneConnection();
    void importAddsAFolderTreeOnce();
    void commandLineBuildsAndServesTheDemoCatalogue();

private:
    // post and postRaw send form POSTs asking for JSON; get sends caller headers raw. All three
    // block in finish until the reply ends.
    Reply post(const QString &path, const Fields &fields);
    Reply postRaw(const QString &path, const QByteArray &body);
    Reply get(const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers = {});
    Reply finish(QNetworkReply *reply);
    QByteArray rawRequest(const QByteArray &requestLine);
    QList<Book> booksOf(qint64 subcategory) const;
    void assertCatalogueIntact();

    // Holds the SQLite file, the file store under files/, the secret beside it, the import tree
    // and the demo output; all are removed with the test object.
    QTemporaryDir m_dir;
    // Kept so the command-line test can hand the same PostgreSQL database to the child process.
    QString m_databaseUrl;
    std::unique_ptr<CatalogueStore> m_store;
    std::unique_ptr<CatalogueServer> m_server;
    QNetworkAccessManager m_network;
    // Target of post, get and rawRequest: the in-process server's port at first, then the child
    // process's port in the last test.
    quint16 m_port = 0;
    // Category ids in creation order; paging results are compared with this list as is.
    QList<qint64> m_categoryIds;
    // Subcategory ids per parent category, in creation order.
    QHash<qint64, QList<qint64>> m_subcategoriesOf;
    QList<Book> m_books;
    qint64 m_mainSub = 0;    // 45 books, mixed years of death and creation times
    qint64 m_bigSub = 0;     // 60 books
    // Absolute and store-relative paths of the single PDF that every inserted book points at.
    QString m_pdfPath;
    QString m_pdfRelative;
};

void CatalogueServerTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // postgresql needs a URL in the environment and otherwise skips the whole test case. Any other
    // value, or none, uses a fresh SQLite file in the temporary folder.
    const QByteArray backend = qgetenv("QALMOR_SERVER_TEST_BACKEND");
    if (backend == "postgresql") {
        m_databaseUrl = qEnvironmentVariable("QALMOR_TEST_POSTGRES_URL");
        if (m_databaseUrl.isEmpty())
            QSKIP("no PostgreSQL for this run (scripts/with-postgres.sh provides one)");
    } else {
        m_databaseUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("catalogue.db"));
    }
    QString error;
    const DatabaseUrl url = DatabaseUrl::parse(m_databaseUrl, &error);
    QVERIFY2(url.isValid(), qPrintable(error));
    m_store = std::make_unique<CatalogueStore>(url);
    // Dropping first clears tables left by an earlier run in a shared PostgreSQL database; both
    // calls must succeed.
    QVERIFY2(m_store->dropSchema() && m_store->createSchema(), qPrintable(m_store->lastError()));

    // 30 categories; the first has 15 subcategories, the second 2.
    const QString files = m_dir.filePath(QStringLiteral("files"));
    QVERIFY(QDir().mkpath(files));
    // Categories 2 and 3 differ only by the %_ characters, so a search shows whether LIKE
    // wildcards are taken literally; categories 0 and 1 serve the hamza and accent searches.
    for (int c = 0; c < 30; ++c) {
        QString name = QStringLiteral("تصنيف %1").arg(c);
        if (c == 0) name = QStringLiteral("الإسلام والحياة");
        if (c == 1) name = QStringLiteral("Café Society");
        if (c == 2) name = QStringLiteral("قسم 100%_خاص");
        if (c == 3) name = QStringLiteral("قسم 100 خاص");
        const auto id = m_store->addCategory(name, QStringLiteral("2020-01-01T00:00:00Z"), QStringLiteral("2021-01-01T00:00:00Z"));
        QVERIFY2(id, qPrintable(m_store->lastError()));
        m_categoryIds.append(*id);
    }
    // Subcategories 0–14 go under the first category and 15–16 under the second, giving cate_count
    // 15 and 2. Index 7 gets the name looked up later by subcategoryIdByName.
    for (int s = 0; s < 17; ++s) {
        const qint64 parent = m_categoryIds.at(s < 15 ? 0 : 1);
        const QString name = s == 7 ? QStringLiteral("تاريخ الإسلام") : QStringLiteral("فرع %1").arg(s);
        const auto id = m_store->addSubcategory(parent, name, QStringLiteral("2020-02-01T00:00:00Z"));
        QVERIFY2(id, qPrintable(m_store->lastError()));
        m_subcategoriesOf[parent].append(*id);
    }
    // The first two subcategories of the first category hold the 45-book and 60-book lists.
    m_mainSub = m_subcategoriesOf[m_categoryIds[0]].at(0);
    m_bigSub = m_subcategoriesOf[m_categoryIds[0]].at(1);

    // A non-ASCII folder and a space in the name, so every served URL needs percent-encoding.
    m_pdfRelative = QStringLiteral("كتب/real book.pdf");
    m_pdfPath = files + QLatin1Char('/') + m_pdfRelative;
    QVERIFY2(PdfMaker::write(m_pdfPath, {QStringLiteral("تاريخ الإسلام"), QStringLiteral("مؤلف"), QString(), 2, 0, 1}, &error),
             qPrintable(error));

    // The first ten main-subcategory books take these titles in order: normalisation variants, a
    // quote-and-comment string, and a %_ pair mirroring the category names.
    const QStringList specialTitles = {
        QStringLiteral("تاريخ الإسلام"), QStringLiteral("الإِسْلَام والعلم"), QStringLiteral("الاسلام اليوم"),
        QStringLiteral("الـإسلام"), QStringLiteral("Robert'); DROP TABLE books;--"), QStringLiteral("ABC of Reading"),
        QStringLiteral("المكتبة العامة"), QStringLiteral("على الطريق"), QStringLiteral("خصم 100%_فقط"),
        QStringLiteral("خصم 100 فقط"),
    };
    // Cycled by i % 8 for the main subcategory. The kContemporary entry therefore falls on books
    // 3, 11, 19, 27, 35 and 43: six modern books.
    const QStringList deaths = {QStringLiteral("728"), QStringLiteral("204"), QStringLiteral("0"), kContemporary,
                                QStringLiteral("1420"), QStringLiteral("728"), QStringLiteral("٣٠٠"), QStringLiteral("unknown")};
    // Inserts through the store and mirrors the row in m_books in insertion order, which booksOf
    // and the expected lists rely on.
    auto add = [&](qint64 sub, const QString &title, const QString &author, const QString &death, const QString &created,
                   const QString &file) {
        const auto id = m_store->addBook({sub, title, author, death, created, file});
        QVERIFY2(id, qPrintable(m_store->lastError()));
        m_books.append({*id, sub, title, author, death, created});
    };
    // The inserts are bracketed by beginBulk and endBulk; endBulk's result is checked so a failed
    // batch stops the setup.
    QVERIFY(m_store->beginBulk());
    const QDateTime base(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < 45; ++i) {
        // Every fourth book shares one stamp later than all computed ones. The largest, i = 43, is
        // 340517 minutes (about 236 days) after base. So under created_at those books come first,
        // ordered among themselves by id descending.
        const QString created = i % 4 == 0 ? QStringLiteral("2021-05-05T10:00:00.000000Z")   // ties
                                           : base.addSecs(qint64(i) * 7919 * 60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"));
        // Every fifth book (i % 5 == 0) gets the Latin author, giving nine such books: 0, 5, …,
        // 40.
        add(m_mainSub, i < specialTitles.size() ? specialTitles[i] : QStringLiteral("كتاب رقم %1").arg(i),
            i % 5 == 0 ? QStringLiteral("Author abc") : QStringLiteral("مؤلف %1").arg(i), deaths[i % deaths.size()],
            created, m_pdfRelative);
    }
    // 60 books, every third with the kContemporary death date (20 modern). The day is 1 + i % 28,
    // zero-padded, so books 28 apart share a stamp: i = 2 and i = 30 both get day 03.
    for (int i = 0; i < 60; ++i)
        add(m_bigSub, QStringLiteral("مجلد %1").arg(i), QStringLiteral("مؤلف عام"), i % 3 == 0 ? kContemporary : QStringLiteral("900"),
            QStringLiteral("2022-01-%1T00:00:00Z").arg(1 + i % 28, 2, 10, QLatin1Char('0')), m_pdfRelative);
    // One book in each of the other 13 subcategories of the first category, so its pdf_count is 45
    // + 60 + 13 = 118.
    for (qint64 sub : m_subcategoriesOf[m_categoryIds[0]].mid(2))
        add(sub, QStringLiteral("رسالة في الفرع %1").arg(sub), QStringLiteral("مؤلف"), QStringLiteral("500"),
            QStringLiteral("2023-01-01T00:00:00Z"), m_pdfRelative);
    // Two books in each of the second category's two subcategories: 4 books, two of them the Latin
    // titles the café searches find.
    for (qint64 sub : m_subcategoriesOf[m_categoryIds[1]]) {
        add(sub, QStringLiteral("Reading Café"), QStringLiteral("Writer"), QStringLiteral("0"), QStringLiteral("2023-02-02T00:00:00Z"), m_pdfRelative);
        add(sub, QStringLiteral("مقهى القراءة"), QStringLiteral("Writer"), QStringLiteral("0"), QStringLiteral("2023-02-03T00:00:00Z"), m_pdfRelative);
    }
    QVERIFY2(m_store->endBulk(), qPrintable(m_store->lastError()));

    // A secret beside the file store, and a link inside it that points out.
    QFile secret(m_dir.filePath(QStringLiteral("secret.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("TOP-SECRET");
    secret.close();
    // The link sits inside the store but targets the secret outside it. Serving it would leak the
    // marker text that filePathsCannotLeaveTheFileStore looks for.
    QVERIFY(QFile::link(secret.fileName(), files + QStringLiteral("/link.pdf")));

    // Whole-catalogue searches scan a few ids, then use the trigram index: both ways are taken.
    m_store->setScanWindow(7);
    m_server = std::make_unique<CatalogueServer>(*m_store, files, QUrl(kPublicUrl), 2);
    // Port 0 lets the system choose; listen returns the chosen port, and 0 means it failed.
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
    QVERIFY(m_port != 0);
}

Reply CatalogueServerTest::finish(QNetworkReply *reply)
{
    // The spy is attached before isFinished is checked, so a reply ending in between is not
    // missed. wait runs the event loop, which the in-process server needs in order to answer, for
    // up to 30 s.
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        done.wait(30000);
    Reply result;
    result.raw = reply;
    // Stays 0 when no HTTP status arrived, such as after a connection error or a timeout.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    // fromJson of a non-JSON or array body yields an empty object.
    result.json = QJsonDocument::fromJson(result.body).object();
    return result;
}

Reply CatalogueServerTest::postRaw(const QString &path, const QByteArray &body)
{
    // The path is inserted as given, so callers pass it already encoded; the body goes out
    // unchanged, which lets tests post malformed encodings.
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", "application/json");
    return finish(m_network.post(request, body));
}

Reply CatalogueServerTest::post(const QString &path, const Fields &fields)
{
    return postRaw(path, formBody(fields));
}

Reply CatalogueServerTest::get(const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    // The path is appended after arg, so its percent escapes are never scanned as arg markers;
    // headers are set raw and sent exactly as given.
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path));
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    return finish(m_network.get(request));
}

// Sends the request line exactly as written (no client-side path clean-up) and returns the answer.
QByteArray CatalogueServerTest::rawRequest(const QByteArray &requestLine)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    // An empty answer means the connection failed; callers' prefix checks then fail.
    if (!socket.waitForConnected(5000))
        return {};
    // Connection: close lets the server end the connection after one answer, which also ends the
    // loop when the socket turns unconnected.
    socket.write(requestLine + "\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    // The server lives in this thread and only works while events are processed, so processEvents
    // is needed beside waitForReadyRead. The loop stops after 10 s, on disconnect, or once the
    // header block is in.
    while (timer.elapsed() < 10000 && socket.state() != QAbstractSocket::UnconnectedState) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        socket.waitForReadyRead(50);
        answer += socket.readAll();
        if (answer.contains("\r\n\r\n")) {
            // Enough for the status and headers plus a short body.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            answer += socket.readAll();
            break;
        }
    }
    return answer;
}

// Books of one subcategory, in the order they were inserted.
QList<Book> CatalogueServerTest::booksOf(qint64 subcategory) const
{
    QList<Book> result;
    for (const Book &book : m_books) {
        if (book.subcategory == subcategory)
            result.append(book);
    }
    return result;
}

// Checks that the store still holds exactly the books and categories initTestCase inserted, so a
// request that wrote or dropped rows is caught.
void CatalogueServerTest::assertCatalogueIntact()
{
    QCOMPARE(m_store->bookCount().value_or(-1), qint64(m_books.size()));
    const auto categories = m_store->categories(0, 100);
    QVERIFY(categories);
    QCOMPARE(categories->size(), m_categoryIds.size());
}

void CatalogueServerTest::categoriesPageThroughEveryRecordOnce()
{
    QList<qint64> seen;
    qint64 lastId = 0;
    // 30 categories at 12 per page come back as 12, 12 and 6. The short third page ends the loop,
    // and an empty page would too, so an exact multiple also stops.
    for (int page = 0; page < 10; ++page) {
        const Reply reply = post(QStringLiteral("/api/categories"),
                                 {{u"limit"_qs, u"12"_qs}, {u"lastID"_qs, QString::number(lastId)}});
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.raw->header(QNetworkRequest::ContentTypeHeader).toString(), u"application/json"_qs);
        QCOMPARE(reply.json.value(u"status"_qs).toString(), u"success"_qs);
        const QJsonArray data = reply.json.value(u"data"_qs).toArray();
        QVERIFY(data.size() <= 12);
        if (data.isEmpty())
            break;
        seen += ids(data);
        // Keyset paging: the next request starts after the last id received, so each category
        // should appear exactly once.
        lastId = seen.last();
        if (data.size() < 12)
            break;
    }
    QCOMPARE(seen, m_categoryIds);

    // Counts are true to the data and the keys carry the documented types.
    const Reply first = post(QStringLiteral("/api/categories"), {{u"limit"_qs, u"2"_qs}, {u"lastID"_qs, u"0"_qs}});
    // The first item of a two-item page is the first category: 15 subcategories and the 118 books
    // counted below.
    const QJsonObject islam = first.json.value(u"data"_qs).toArray().at(0).toObject();
    QCOMPARE(islam.value(u"category"_qs).toString(), u"الإسلام والحياة"_qs);
    QCOMPARE(islam.value(u"cate_count"_qs).toInteger(), 15);
    qint64 booksInFirst = 0;
    for (const Book &book : m_books)
        booksInFirst += m_subcategoriesOf[m_categoryIds[0]].contains(book.subcategory) ? 1 : 0;
    QCOMPARE(islam.value(u"pdf_count"_qs).toInteger(), booksInFirst);
    QVERIFY(islam.value(u"created_at"_qs).isString());
    QVERIFY(islam.value(u"updated_at"_qs).isString());
    QVERIFY(first.body.contains("\"id\":" + QByteArray::number(m_categoryIds[0]) + ','));   // integer, no fraction
    // The second item is the second category: 2 subcategories with 2 books each, 4 in all.
    const QJsonObject empty = first.json.value(u"data"_qs).toArray().at(1).toObject();
    QCOMPARE(empty.value(u"cate_count"_qs).toInteger(-1), 2);
    QCOMPARE(empty.value(u"pdf_count"_qs).toInteger(-1), 4);
}

void CatalogueServerTest::subcategoriesPageWithinTheirCategory()
{
    const qint64 parent = m_categoryIds[0];
    QList<qint64> seen;
    qint64 lastId = 0;
    // 15 subcategories at 12 per page give one full page and then 3; lastID advances only after a
    // full page.
    for (int page = 0; page < 5; ++page) {
        const Reply reply = post(QStringLiteral("/api/categories2"),
                                 {{u"cate"_qs, QString::number(parent)}, {u"limit"_qs, u"12"_qs},
                                  {u"lastID"_qs, QString::number(lastId)}});
        QCOMPARE(reply.status, 200);
        const QJsonArray data = reply.json.value(u"data"_qs).toArray();
        for (const QJsonValue &item : data) {
            const QJsonObject sub = item.toObject();
            QCOMPARE(sub.value(u"cate2_cate1"_qs).toInteger(), parent);
            // Each returned subcategory's files_count is checked against the local book list.
            QCOMPARE(sub.value(u"files_count"_qs).toInteger(), qint64(booksOf(sub.value(u"cate2_id"_qs).toInteger()).size()));
        }
        seen += ids(data, u"cate2_id"_qs);
        if (data.size() < 12)
            break;
        lastId = seen.last();
    }
    QCOMPARE(seen, m_subcategoriesOf[parent]);

    // An unknown parent is not an error: the reply is success with an empty data array.
    const Reply none = post(QStringLiteral("/api/categories2"), {{u"cate"_qs, u"999999"_qs}, {u"limit"_qs, u"12"_qs}, {u"lastID"_qs, u"0"_qs}});
    QCOMPARE(none.status, 200);
    QCOMPARE(none.json.value(u"status"_qs).toString(), u"success"_qs);
    QVERIFY(none.json.value(u"data"_qs).isArray());
    QCOMPARE(none.json.value(u"data"_qs).toArray().size(), 0);
}

// Crosses three orderings with modern 0 and 1, and page sizes 7, 10 and 20, on the 45-book
// subcategory; the 60-book one uses 15 per page. For example, limit 7 over 45 books gives six full
// pages and a page of 3.
void CatalogueServerTest::bookListsCoverEverySubcategoryBookOnceInOrder_data()
{
    QTest::addColumn<bool>("big");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("modern");
    QTest::addColumn<int>("limit");
    for (const QString filter : {u"id"_qs, u"death_date"_qs, u"created_at"_qs}) {
        for (const QString modern : {u"0"_qs, u"1"_qs}) {
            for (int limit : {7, 10, 20}) {
                QTest::addRow("%s modern=%s limit=%d", qPrintable(filter), qPrintable(modern), limit)
                    << false << filter << modern << limit;
            }
            QTest::addRow("60 books %s modern=%s", qPrintable(filter), qPrintable(modern)) << true << filter << modern << 15;
        }
    }
}

void CatalogueServerTest::bookListsCoverEverySubcategoryBookOnceInOrder()
{
    QFETCH(bool, big);
    QFETCH(QString, filter);
    QFETCH(QString, modern);
    QFETCH(int, limit);
    const qint64 sub = big ? m_bigSub : m_mainSub;

    // The expected list, ordered as the filter promises.
    QList<Book> expected;
    // modern=1 keeps only kContemporary books: 6 of 45 here, 20 of 60 in the big subcategory.
    for (const Book &book : booksOf(sub)) {
        if (modern == u"0"_qs || book.deathDate == kContemporary)
            expected.append(book);
    }
    // death_date ascends by the store's own key, with id breaking ties. created_at descends with
    // id descending on ties. The stamps are compared as strings, which orders them correctly
    // because each subcategory uses one fixed-width format.
    std::sort(expected.begin(), expected.end(), [&](const Book &a, const Book &b) {
        if (filter == u"death_date"_qs) {
            const qint64 ka = CatalogueStore::deathOrder(a.deathDate), kb = CatalogueStore::deathOrder(b.deathDate);
            return ka != kb ? ka < kb : a.id < b.id;
        }
        if (filter == u"created_at"_qs)
            return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id > b.id;
        return a.id < b.id;
    });
    QVERIFY(!expected.isEmpty());

    // Page as the client does: lastID = nextLastID, cursor_value = nextCursorValue when sorting.
    QList<qint64> received;
    qint64 lastId = 0;
    QString cursor;
    // At most 50 pages, and a short page ends them. When the count is an exact multiple, as with
    // 60 at 15, a final empty page is fetched: four pages of 15, then one of 0.
    for (int page = 0; page < 50; ++page) {
        Fields fields = {{u"category_id"_qs, QString::number(sub)}, {u"limit"_qs, QString::number(limit)},
                         {u"lastID"_qs, QString::number(lastId)}, {u"filter"_qs, filter}, {u"modern"_qs, modern}};
        // The first page goes without cursor_value, and id ordering never sends one.
        if (filter != u"id"_qs && !cursor.isEmpty())
            fields.append({u"cursor_value"_qs, cursor});
        const Reply reply = post(QStringLiteral("/api/viewbooks"), fields);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.json.value(u"status"_qs).toString(), u"success"_qs);
        const QJsonArray data = reply.json.value(u"data"_qs).toArray();
        QVERIFY(data.size() <= limit);
        for (const QJsonValue &item : data) {
            const QJsonObject book = item.toObject();
            QCOMPARE(book.value(u"category_id"_qs).toInteger(), sub);
            QCOMPARE(book.value(u"category1_id"_qs).toInteger(), m_categoryIds[0]);
            QVERIFY(book.value(u"pdf_url"_qs).toString().startsWith(kPublicUrl + u"/files/"_qs));
            // Every text field must be a JSON string, including drive_file_id, which the fixture
            // never sets.
            for (const char *key : {"title", "author", "death_date", "drive_file_id", "created_at"})
                QVERIFY2(book.value(QLatin1String(key)).isString(), key);
        }
        received += ids(data);
        QVERIFY(reply.json.value(u"nextLastID"_qs).isDouble());
        // nextLastID must be a number on every page, the last included; it and nextCursorValue
        // feed the next request.
        lastId = reply.json.value(u"nextLastID"_qs).toInteger();
        if (filter != u"id"_qs) {
            QVERIFY(reply.json.value(u"nextCursorValue"_qs).isString());
            cursor = reply.json.value(u"nextCursorValue"_qs).toString();
        }
        if (data.size() < limit)
            break;
    }
    QList<qint64> expectedIds;
    for (const Book &book : expected)
        expectedIds.append(book.id);
    // The joined pages must equal the locally sorted ids exactly: no gaps, repeats or reordering
    // across page borders.
    QCOMPARE(received, expectedIds);
}

void CatalogueServerTest::searches_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("queryField");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("scope");   // extra field name=value, or empty
    QTest::addColumn<QStringList>("expected");   // titles or names, in id order

    // Scope fields for the scoped searches: category_id for the book search, id for the
    // subcategory search.
    const QString inMain = u"category_id="_qs + QString::number(m_mainSub);
    const QString inFirst = u"id="_qs + QString::number(m_categoryIds[0]);
    // The four normalisation variants from specialTitles are expected back in the order they were
    // inserted.
    QTest::newRow("books: hamza forms, diacritics, tatweel") << u"/api/searchBooksInCategory"_qs << u"q"_qs << u"الاسلام"_qs << inMain
        << QStringList{u"تاريخ الإسلام"_qs, u"الإِسْلَام والعلم"_qs, u"الاسلام اليوم"_qs, u"الـإسلام"_qs};
    // Surrounding spaces and the hamza form in the query must not matter, so the result equals the
    // previous row's.
    QTest::newRow("books: query with hamza") << u"/api/searchBooksInCategory"_qs << u"q"_qs << u"  الإسلام "_qs << inMain
        << QStringList{u"تاريخ الإسلام"_qs, u"الإِسْلَام والعلم"_qs, u"الاسلام اليوم"_qs, u"الـإسلام"_qs};
    QTest::newRow("books: taa marbuta") << u"/api/searchBooksInCategory"_qs << u"q"_qs << u"المكتبه"_qs << inMain
        << QStringList{u"المكتبة العامة"_qs};
    QTest::newRow("books: alef maqsura") << u"/api/searchBooksInCategory"_qs << u"q"_qs << u"علي الطريق"_qs << inMain
        << QStringList{u"على الطريق"_qs};
    // Only the %_ title may match; the plain 100 title would also match if % or _ worked as
    // wildcards.
    QTest::newRow("books: wildcards are literal") << u"/api/searchBooksInCategory"_qs << u"q"_qs << u"100%_"_qs << inMain
        << QStringList{u"خصم 100%_فقط"_qs};
    QTest::newRow("books: quote is literal") << u"/api/searchBooksInCategory"_qs << u"q"_qs << u"'); drop"_qs << inMain
        << QStringList{u"Robert'); DROP TABLE books;--"_qs};
    QTest::newRow("books: nothing") << u"/api/searchBooksInCategory"_qs << u"q"_qs << u"لا يوجد مثل هذا"_qs << inMain << QStringList{};
    // The lower-case accented query matches the two Latin titles in the second category's
    // subcategories.
    QTest::newRow("global: other subcategory only") << u"/api/searchbooks"_qs << u"search"_qs << u"café"_qs << QString()
        << QStringList{u"Reading Café"_qs, u"Reading Café"_qs};
    QTest::newRow("global: hamza forms across subcategories") << u"/api/searchbooks"_qs << u"search"_qs << u"الاسلام"_qs << QString()
        << QStringList{u"تاريخ الإسلام"_qs, u"الإِسْلَام والعلم"_qs, u"الاسلام اليوم"_qs, u"الـإسلام"_qs};
    QTest::newRow("global: quote and wildcards are literal") << u"/api/searchbooks"_qs << u"search"_qs << u"'); drop"_qs << QString()
        << QStringList{u"Robert'); DROP TABLE books;--"_qs};
    QTest::newRow("global: percent and underscore are literal") << u"/api/searchbooks"_qs << u"search"_qs << u"100%_"_qs << QString()
        << QStringList{u"خصم 100%_فقط"_qs};
    // A double quote is matched as text; no book contains this string, so nothing comes back.
    QTest::newRow("global: double quote is literal") << u"/api/searchbooks"_qs << u"search"_qs << u"DROP \"TABLE"_qs << QString()
        << QStringList{};
    // A two-letter capital query still finds the one title containing it in lower case.
    QTest::newRow("global: two letters") << u"/api/searchbooks"_qs << u"search"_qs << u"OF"_qs << QString()
        << QStringList{u"ABC of Reading"_qs};
    QTest::newRow("categories: accents and case") << u"/api/searchCategory"_qs << u"q"_qs << u"CAFÉ"_qs << QString()
        << QStringList{u"Café Society"_qs};
    QTest::newRow("categories: hamza") << u"/api/searchCategory"_qs << u"q"_qs << u"الاسلام"_qs << QString()
        << QStringList{u"الإسلام والحياة"_qs};
    QTest::newRow("categories: wildcards are literal") << u"/api/searchCategory"_qs << u"q"_qs << u"100%_"_qs << QString()
        << QStringList{u"قسم 100%_خاص"_qs};
    // The same query finds the history subcategory within the first category and nothing within
    // the second.
    QTest::newRow("subcategories: within the category") << u"/api/searchCategory2"_qs << u"q"_qs << u"الاسلام"_qs << inFirst
        << QStringList{u"تاريخ الإسلام"_qs};
    QTest::newRow("subcategories: other category has none")
        << u"/api/searchCategory2"_qs << u"q"_qs << u"الاسلام"_qs << (u"id="_qs + QString::number(m_categoryIds[1])) << QStringList{};
}

void CatalogueServerTest::searches()
{
    QFETCH(QString, path);
    QFETCH(QString, queryField);
    QFETCH(QString, query);
    QFETCH(QString, scope);
    QFETCH(QStringList, expected);
    Fields fields;
    // scope splits at its first '=' into field name and value, so category_id=12 becomes
    // (category_id, 12).
    if (!scope.isEmpty())
        fields.append({scope.section(u'=', 0, 0), scope.section(u'=', 1)});
    fields.append({queryField, query});
    fields.append({u"limit"_qs, u"20"_qs});
    fields.append({u"lastID"_qs, u"0"_qs});
    const Reply reply = post(path, fields);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.json.value(u"status"_qs).toString(), u"success"_qs);
    // Both book endpoints have ooks in their path; the others are category searches, whose name
    // key depends on the level.
    const bool books = path.contains(u"ooks"_qs);
    const QString nameKey = books ? u"title"_qs : (path == u"/api/searchCategory"_qs ? u"category"_qs : u"cate2_name"_qs);
    QStringList names;
    for (const QJsonValue &item : reply.json.value(u"data"_qs).toArray())
        names.append(item.toObject().value(nameKey).toString());
    QCOMPARE(names, expected);
    if (books)
        QVERIFY(reply.json.value(u"nextLastID"_qs).isDouble());
    if (path == u"/api/searchbooks"_qs) {
        // Every row expects at most four matches, fewer than the limit of 20, so no further page
        // is promised.
        QCOMPARE(reply.json.value(u"hasMore"_qs), QJsonValue(false));
        // Asked again, a query whose scan window held nothing is answered by the trigram index
        // first: the same reply either way.
        QCOMPARE(post(path, fields).body, reply.body);
    }
}

void CatalogueServerTest::globalSearchPagesWithHasMore_data()
{
    // atLeast guards the fixture: the local count must reach it, so the paging is really
    // exercised.
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("atLeast");
    // In the author of most books: many pages, found by scanning ids. A window of 7 never holds
    // a page of 20, so the pages after the first scan wider windows.
    QTest::newRow("common word") << u"مؤلف"_qs << 20 << 41;
    // Only in two books far past the first scan window: found through the trigram index, one
    // page each.
    QTest::newRow("rare word, one per page") << u"café"_qs << 1 << 2;
}

void CatalogueServerTest::globalSearchPagesWithHasMore()
{
    // Each page follows nextLastID; every match comes exactly once, in id order.
    QFETCH(QString, query);
    QFETCH(int, limit);
    QFETCH(int, atLeast);
    // The expected count uses the same normaliser on query, title and author, and a match in
    // either field counts once.
    const QString wanted = SearchText::normalise(query);
    qint64 expectedCount = 0;
    for (const Book &book : m_books)
        expectedCount += SearchText::normalise(book.title).contains(wanted) || SearchText::normalise(book.author).contains(wanted) ? 1 : 0;
    QVERIFY(expectedCount >= atLeast);
    QList<qint64> seen;
    qint64 lastId = 0;
    bool hasMore = true;
    // At most 20 pages; the common word at 20 per page needs at least three pages for its 41 or
    // more matches.
    for (int page = 0; hasMore && page < 20; ++page) {
        const Reply reply = post(QStringLiteral("/api/searchbooks"),
                                 {{u"search"_qs, query}, {u"limit"_qs, QString::number(limit)}, {u"lastID"_qs, QString::number(lastId)}});
        QCOMPARE(reply.status, 200);
        const QJsonArray data = reply.json.value(u"data"_qs).toArray();
        QVERIFY(reply.json.value(u"hasMore"_qs).isBool());
        hasMore = reply.json.value(u"hasMore"_qs).toBool();
        // A page that promises more must be full; only the last may be short.
        if (hasMore)
            QCOMPARE(data.size(), limit);
        seen += ids(data);
        lastId = reply.json.value(u"nextLastID"_qs).toInteger();
        // On a non-empty page nextLastID must be the page's last id; after an empty page it is
        // taken as returned.
        if (!data.isEmpty())
            QCOMPARE(lastId, seen.last());
    }
    QVERIFY(!hasMore);
    QCOMPARE(seen.size(), expectedCount);
    // Ascending and free of duplicates: together with the count check, each match arrives once.
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QCOMPARE(QSet<qint64>(seen.begin(), seen.end()).size(), seen.size());
}

void CatalogueServerTest::hostileInputIsAnsweredWithoutHarm_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("maxRecords");   // -1: not checked

    // Several rows reuse the 60-book subcategory, which has enough books for the limit checks.
    const QByteArray sub = "category_id=" + QByteArray::number(m_bigSub);
    // Injection text inside a search field is only a query: 200 with no matches.
    QTest::newRow("quote in query") << u"/api/searchbooks"_qs << QByteArray("search=%27%3B+DROP+TABLE+books%3B+--&limit=20&lastID=0") << 200 << 0;
    QTest::newRow("union in query") << u"/api/searchCategory"_qs << QByteArray("q=%27+UNION+SELECT+1%2C2%2C3--&limit=12&lastID=0") << 200 << 0;
    // Non-numeric, empty, missing, negative, fractional, zero or too-large numbers are refused
    // with 400 and not coerced.
    QTest::newRow("injection in lastID") << u"/api/categories"_qs << QByteArray("limit=12&lastID=1+OR+1%3D1") << 400 << -1;
    QTest::newRow("text category id") << u"/api/categories2"_qs << QByteArray("cate=abc&limit=12&lastID=0") << 400 << -1;
    QTest::newRow("empty category id") << u"/api/categories2"_qs << QByteArray("cate=&limit=12&lastID=0") << 400 << -1;
    QTest::newRow("missing category id") << u"/api/viewbooks"_qs << QByteArray("limit=10&lastID=0&filter=id&modern=0") << 400 << -1;
    QTest::newRow("negative lastID") << u"/api/viewbooks"_qs << sub + "&limit=10&lastID=-1&filter=id&modern=0" << 400 << -1;
    QTest::newRow("fraction limit") << u"/api/viewbooks"_qs << sub + "&limit=10.5&lastID=0&filter=id&modern=0" << 400 << -1;
    QTest::newRow("zero limit") << u"/api/categories"_qs << QByteArray("limit=0&lastID=0") << 400 << -1;
    QTest::newRow("id too large") << u"/api/categories"_qs << QByteArray("limit=12&lastID=99999999999999999999999") << 400 << -1;
    // An empty search matches every book. With 122 books present, a capped reply must hold exactly
    // 100.
    QTest::newRow("huge limit is capped") << u"/api/searchbooks"_qs << QByteArray("search=&limit=1000000&lastID=0") << 200 << 100;
    QTest::newRow("limit with many digits is capped") << u"/api/searchbooks"_qs << QByteArray("search=&limit=99999999999999999999999999&lastID=0") << 200 << 100;
    QTest::newRow("unknown filter") << u"/api/viewbooks"_qs << sub + "&limit=10&lastID=0&filter=title%3B+DROP&modern=0" << 400 << -1;
    QTest::newRow("bad modern") << u"/api/viewbooks"_qs << sub + "&limit=10&lastID=0&filter=id&modern=yes" << 400 << -1;
    // An unusual cursor value still gets 200 with at most the 10 requested.
    QTest::newRow("odd cursor value") << u"/api/viewbooks"_qs << sub + "&limit=10&lastID=5&filter=created_at&modern=0&cursor_value=%27+OR+%271%27%3D%271" << 200 << 10;
    // A 5000-character query is refused with 400; malformed percent escapes and raw bytes in the
    // next row are still answered with 200.
    QTest::newRow("over-long query") << u"/api/searchbooks"_qs << "search=" + QByteArray(5000, 'a') + "&limit=20&lastID=0" << 400 << -1;
    QTest::newRow("bad percent and bytes") << u"/api/searchbooks"_qs << QByteArray("search=%zz%ff%fe\xff&limit=20&lastID=0") << 200 << 0;
    // An empty body is still a 200, with at most 12 categories.
    QTest::newRow("no body") << u"/api/categories"_qs << QByteArray() << 200 << 12;
    // A 200 KiB body is refused with 413.
    QTest::newRow("oversized body") << u"/api/categories"_qs << "q=" + QByteArray(200 * 1024, 'x') << 413 << -1;
}

void CatalogueServerTest::hostileInputIsAnsweredWithoutHarm()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, maxRecords);
    const Reply reply = postRaw(path, body);
    QCOMPARE(reply.status, status);
    QVERIFY2(!reply.json.isEmpty(), reply.body.constData());   // always a JSON object
    if (status == 200) {
        QCOMPARE(reply.json.value(u"status"_qs).toString(), u"success"_qs);
        QVERIFY(reply.json.value(u"data"_qs).toArray().size() <= maxRecords);
        // maxRecords 100 marks the capped rows, which must return exactly 100.
        if (maxRecords == 100)
            QCOMPARE(reply.json.value(u"data"_qs).toArray().size(), 100);
    } else {
        QCOMPARE(reply.json.value(u"status"_qs).toString(), u"failure"_qs);
        QVERIFY(!reply.json.value(u"message"_qs).toString().isEmpty());
    }
    assertCatalogueIntact();
    // The server still answers normally.
    QCOMPARE(post(QStringLiteral("/api/categories"), {{u"limit"_qs, u"1"_qs}, {u"lastID"_qs, u"0"_qs}}).status, 200);
}

// A book of several megabytes goes out in many pieces: every byte arrives once and in order,
// whole or from the middle, also to two clients at once.
void CatalogueServerTest::largeFilesArriveWholeInPieces()
{
    // Written straight into the store without a book record; file requests are served from disk by
    // path.
    const QString relative = QStringLiteral("كتب/large book.pdf");
    QFile file(m_dir.filePath(QStringLiteral("files/") + relative));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray bytes;
    bytes.reserve(5 * 1024 * 1024 + 17);
    // The top byte of a linear congruential sequence gives deterministic, non-repeating content,
    // so a piece that is misplaced or repeated changes the bytes.
    quint32 state = 12345;
    while (bytes.size() < 5 * 1024 * 1024 + 17) {   // not a whole number of pieces
        state = state * 1664525u + 1013904223u;
        bytes.append(char(state >> 24));
    }
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    // Encodes everything except '/', so the folder name and the space reach the server escaped.
    const QString path = QStringLiteral("/files/") + QString::fromLatin1(QUrl::toPercentEncoding(relative, "/"));

    QNetworkRequest first(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
    QNetworkRequest second = first;
    second.setRawHeader("Range", "bytes=1000000-");
    // Both requests start before either is waited on, so the server sends the two at the same
    // time.
    QNetworkReply *whole = m_network.get(first);
    QNetworkReply *tail = m_network.get(second);
    // The macro processes events while polling, which lets the in-process server write its pieces.
    QTRY_VERIFY_WITH_TIMEOUT(whole->isFinished() && tail->isFinished(), 30000);
    QCOMPARE(whole->error(), QNetworkReply::NoError);
    QCOMPARE(whole->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(whole->readAll() == bytes);
    // The open-ended range from 1000000 returns 206 with every byte after that offset.
    QCOMPARE(tail->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
    QVERIFY(tail->readAll() == bytes.mid(1000000));
    whole->deleteLater();
    tail->deleteLater();
}

void CatalogueServerTest::filesAreServedWithRangesAndValidators()
{
    QFile file(m_pdfPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF"));

    const Reply list = post(QStringLiteral("/api/viewbooks"),
                            {{u"category_id"_qs, QString::number(m_mainSub)}, {u"limit"_qs, u"1"_qs}, {u"lastID"_qs, u"0"_qs},
                             {u"filter"_qs, u"id"_qs}, {u"modern"_qs, u"0"_qs}});
    // The first book by id in the main subcategory. Its pdf_url path, decoded, must be the public
    // prefix plus the stored relative path.
    const QString pdfUrl = list.json.value(u"data"_qs).toArray().at(0).toObject().value(u"pdf_url"_qs).toString();
    QCOMPARE(QUrl(pdfUrl).path(), u"/lib/files/"_qs + m_pdfRelative);
    // FullyEncoded keeps the escapes, and mid(4) drops the /lib prefix, so /lib/files/x.pdf
    // becomes /files/x.pdf.
    const QString path = QUrl(pdfUrl).path(QUrl::FullyEncoded).mid(4);   // served at /files/… here

    const Reply whole = get(path);
    QCOMPARE(whole.status, 200);
    QCOMPARE(whole.body, bytes);
    QCOMPARE(whole.raw->rawHeader("Content-Type"), QByteArray("application/pdf"));
    QCOMPARE(whole.raw->rawHeader("Content-Length").toLongLong(), bytes.size());
    QCOMPARE(whole.raw->rawHeader("Accept-Ranges"), QByteArray("bytes"));
    // A quoted tag, reused below for If-Range and If-None-Match.
    const QByteArray etag = whole.raw->rawHeader("ETag");
    QVERIFY(etag.startsWith('"'));
    QVERIFY(!whole.raw->rawHeader("Last-Modified").isEmpty());

    // bytes=100-199 is inclusive: 100 bytes, announced as 100-199 of the full size.
    const Reply middle = get(path, {{"Range", "bytes=100-199"}});
    QCOMPARE(middle.status, 206);
    QCOMPARE(middle.body, bytes.mid(100, 100));
    QCOMPARE(middle.raw->rawHeader("Content-Range"), "bytes 100-199/" + QByteArray::number(bytes.size()));
    QCOMPARE(middle.raw->rawHeader("Content-Length"), QByteArray("100"));

    // A suffix range: the last 50 bytes.
    const Reply tail = get(path, {{"Range", "bytes=-50"}});
    QCOMPARE(tail.status, 206);
    QCOMPARE(tail.body, bytes.right(50));

    // A matching tag honours the range.
    const Reply resume = get(path, {{"Range", "bytes=1000-"}, {"If-Range", etag}});
    QCOMPARE(resume.status, 206);
    QCOMPARE(resume.body, bytes.mid(1000));

    // The date the file was sent with serves as well as the tag; another date does not.
    const QByteArray lastModified = whole.raw->rawHeader("Last-Modified");
    const Reply byDate = get(path, {{"Range", "bytes=1000-"}, {"If-Range", lastModified}});
    QCOMPARE(byDate.status, 206);
    QCOMPARE(byDate.body, bytes.mid(1000));
    const Reply otherDate = get(path, {{"Range", "bytes=1000-"}, {"If-Range", "Mon, 01 Jan 2024 00:00:00 GMT"}});
    QCOMPARE(otherDate.status, 200);
    QCOMPARE(otherDate.body, bytes);

    // A tag that differs from the file's sends the whole file with 200 instead of a part.
    const Reply changed = get(path, {{"Range", "bytes=1000-"}, {"If-Range", "\"other\""}});
    QCOMPARE(changed.status, 200);
    QCOMPARE(changed.body, bytes);

    // A range starting at the file size cannot be met: 416, with the size in Content-Range.
    const Reply beyond = get(path, {{"Range", "bytes=" + QByteArray::number(bytes.size()) + "-"}});
    QCOMPARE(beyond.status, 416);
    QCOMPARE(beyond.raw->rawHeader("Content-Range"), "bytes */" + QByteArray::number(bytes.size()));

    // A matching If-None-Match gives 304 and no body.
    const Reply cached = get(path, {{"If-None-Match", etag}});
    QCOMPARE(cached.status, 304);
    QVERIFY(cached.body.isEmpty());

    // HEAD through the raw socket: the headers carry the full length, and the missing PDF
    // signature shows no body was sent.
    const QByteArray head = rawRequest("HEAD " + path.toLatin1() + " HTTP/1.1");
    QVERIFY2(head.startsWith("HTTP/1.1 200"), head.constData());
    QVERIFY(head.contains("Content-Length: " + QByteArray::number(bytes.size())));
    QVERIFY(!head.contains("%PDF"));
}

void CatalogueServerTest::filePathsCannotLeaveTheFileStore_data()
{
    QTest::addColumn<QByteArray>("target");
    // Plain, encoded and backslash dot-dot forms, doubled or encoded slashes, the outward link, a
    // NUL escape, a folder and a missing file must each get 404 or 400.
    QTest::newRow("dot dot") << QByteArray("/files/../secret.txt");
    QTest::newRow("encoded dot dot") << QByteArray("/files/%2e%2e/secret.txt");
    QTest::newRow("encoded slash") << QByteArray("/files/%D9%83%D8%AA%D8%A8%2F..%2F..%2Fsecret.txt");
    QTest::newRow("back slashes") << QByteArray("/files/..\\secret.txt");
    QTest::newRow("absolute inside") << QByteArray("/files//etc/passwd");
    QTest::newRow("encoded absolute") << QByteArray("/files/%2Fetc%2Fpasswd");
    QTest::newRow("link out of the store") << QByteArray("/files/link.pdf");
    QTest::newRow("nul byte") << QByteArray("/files/%D9%83%D8%AA%D8%A8/real%20book.pdf%00.txt");
    QTest::newRow("folder") << QByteArray("/files/%D9%83%D8%AA%D8%A8");
    QTest::newRow("missing") << QByteArray("/files/none.pdf");
}

void CatalogueServerTest::filePathsCannotLeaveTheFileStore()
{
    QFETCH(QByteArray, target);
    const QByteArray answer = rawRequest("GET " + target + " HTTP/1.1");
    QVERIFY2(answer.startsWith("HTTP/1.1 404") || answer.startsWith("HTTP/1.1 400"), answer.left(200).constData());
    // Whatever the status, the answer must not contain the secret's marker or a password-file
    // line.
    QVERIFY(!answer.contains("TOP-SECRET"));
    QVERIFY(!answer.contains("root:"));
}

void CatalogueServerTest::readsAndImportLookupsShareOneConnection()
{
    // An import asks single-value questions between reads on the same connection; neither may
    // leave the connection busy for the other (on PostgreSQL the two take different paths).
    const qint64 historySub = m_subcategoriesOf[m_categoryIds[0]].at(7);
    // Two rounds show that each kind of call leaves the connection usable for the next, including
    // the next round's first call.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(m_store->hasBookWithFile(m_pdfRelative), std::optional<bool>(true));
        BookListQuery request;
        request.subcategoryId = m_mainSub;
        request.limit = 5;
        const auto page = m_store->books(request);
        QVERIFY2(page, qPrintable(m_store->lastError()));
        QCOMPARE(page->size(), 5);
        // The page's first row must be the first book added to the main subcategory.
        QCOMPARE(page->first().id, booksOf(m_mainSub).first().id);
        // Looks up the subcategory that initTestCase named at index 7.
        QCOMPARE(m_store->subcategoryIdByName(m_categoryIds[0], u"تاريخ الإسلام"_qs), std::optional<qint64>(historySub));
        const auto found = m_store->searchBooks(0, u"الإسلام"_qs, 0, 3);
        QVERIFY2(found, qPrintable(m_store->lastError()));
        QCOMPARE(found->size(), 3);
        QCOMPARE(m_store->bookCount(), std::optional<qint64>(m_books.size()));
    }
}

void CatalogueServerTest::importAddsAFolderTreeOnce()
{
    // Source tree: one new category with one subcategory and two PDFs, one described by metadata.
    const QString source = m_dir.filePath(QStringLiteral("import"));
    // A category folder holding a subcategory folder, which the importer maps to one category and
    // one subcategory.
    const QString subFolder = source + QStringLiteral("/كتب مستوردة/رسائل قصيرة");
    QVERIFY(QDir().mkpath(subFolder));
    QString error;
    QVERIFY(PdfMaker::write(subFolder + QStringLiteral("/first.pdf"), {u"الأول"_qs, QString(), QString(), 1, 0, 2}, &error));
    QVERIFY(PdfMaker::write(subFolder + QStringLiteral("/ثاني كتاب.pdf"), {u"الثاني"_qs, QString(), QString(), 1, 0, 3}, &error));
    // One book comes linearised already, the other is linearised on import.
    QCOMPARE(PdfLineariser::linearise(subFolder + QStringLiteral("/ثاني كتاب.pdf"), &error), PdfLineariser::Outcome::Linearised);
    // The second call reports AlreadyLinearised, confirming the file on disk is linearised before
    // the import.
    QCOMPARE(PdfLineariser::linearise(subFolder + QStringLiteral("/ثاني كتاب.pdf"), &error), PdfLineariser::Outcome::AlreadyLinearised);
    QFile meta(subFolder + QStringLiteral("/metadata.json"));
    QVERIFY(meta.open(QIODevice::WriteOnly));
    // Only first.pdf is described. The top-level created_at is expected on the subcategory and the
    // per-book one on the book.
    meta.write(u"{\"created_at\": \"2020-03-03T00:00:00Z\", \"books\": {\"first.pdf\": {\"title\": \"رسالة في الأدب\","
               u" \"author\": \"مؤلف مستورد\", \"death_date\": \"معاصر\", \"created_at\": \"2024-04-04T00:00:00Z\"}}}"_qs.toUtf8());
    meta.close();

    const QString files = m_dir.filePath(QStringLiteral("files"));
    FolderImporter::Result result;
    // The first run counts one category, one subcategory and two books.
    QVERIFY2(FolderImporter::run(*m_store, source, files, &result, &error), qPrintable(error));
    QCOMPARE(result.categories, 1);
    QCOMPARE(result.subcategories, 1);
    QCOMPARE(result.books, 2);
    FolderImporter::Result again;
    // A second run over the same tree adds nothing and reports both PDFs as skipped.
    QVERIFY2(FolderImporter::run(*m_store, source, files, &again, &error), qPrintable(error));
    QCOMPARE(again.books, 0);
    QCOMPARE(again.skipped, 2);

    // Searching for the new category's name finds only it, with both books counted.
    const Reply search = post(u"/api/searchCategory"_qs, {{u"q"_qs, u"مستوردة"_qs}, {u"limit"_qs, u"12"_qs}, {u"lastID"_qs, u"0"_qs}});
    const QJsonArray categories = search.json.value(u"data"_qs).toArray();
    QCOMPARE(categories.size(), 1);
    QCOMPARE(categories.at(0).toObject().value(u"pdf_count"_qs).toInteger(), 2);
    const Reply subs = post(u"/api/categories2"_qs, {{u"cate"_qs, QString::number(categories.at(0).toObject().value(u"id"_qs).toInteger())},
                                                     {u"limit"_qs, u"12"_qs}, {u"lastID"_qs, u"0"_qs}});
    const QJsonObject sub = subs.json.value(u"data"_qs).toArray().at(0).toObject();
    QCOMPARE(sub.value(u"cate2_name"_qs).toString(), u"رسائل قصيرة"_qs);
    QCOMPARE(sub.value(u"created_at"_qs).toString(), u"2020-03-03T00:00:00Z"_qs);
    const Reply books = post(u"/api/viewbooks"_qs, {{u"category_id"_qs, QString::number(sub.value(u"cate2_id"_qs).toInteger())},
                                                    {u"limit"_qs, u"10"_qs}, {u"lastID"_qs, u"0"_qs}, {u"filter"_qs, u"id"_qs}, {u"modern"_qs, u"1"_qs}});
    const QJsonArray data = books.json.value(u"data"_qs).toArray();
    QCOMPARE(data.size(), 1);   // only the described book is contemporary
    const QJsonObject described = data.at(0).toObject();
    QCOMPARE(described.value(u"title"_qs).toString(), u"رسالة في الأدب"_qs);
    QCOMPARE(described.value(u"author"_qs).toString(), u"مؤلف مستورد"_qs);
    QCOMPARE(described.value(u"created_at"_qs).toString(), u"2024-04-04T00:00:00Z"_qs);
    // Fetches the described book's file through the server path derived from its pdf_url.
    const Reply file = get(QUrl(described.value(u"pdf_url"_qs).toString()).path(QUrl::FullyEncoded).mid(4));
    QCOMPARE(file.status, 200);
    QFile original(subFolder + QStringLiteral("/first.pdf"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray originalBytes = original.readAll();
    // Served linearised (one page), the source left as it was.
    QVERIFY(file.body.startsWith("%PDF-"));
    QVERIFY(!originalBytes.left(1024).contains("/Linearized"));
    QVERIFY(file.body.left(1024).contains("/Linearized"));
    // The match on /N 1 reads the page count from the linearisation dictionary.
    QVERIFY(QRegularExpression(u"/N 1\\b"_qs).match(QString::fromLatin1(file.body.left(1024))).hasMatch());

    const Reply plain = post(u"/api/searchBooksInCategory"_qs, {{u"category_id"_qs, QString::number(sub.value(u"cate2_id"_qs).toInteger())},
                                                                {u"q"_qs, u"ثاني"_qs}, {u"limit"_qs, u"10"_qs}, {u"lastID"_qs, u"0"_qs}});
    const QJsonObject undescribed = plain.json.value(u"data"_qs).toArray().at(0).toObject();
    QCOMPARE(undescribed.value(u"title"_qs).toString(), u"ثاني كتاب"_qs);   // the file name
    // An undescribed book gets death date 0.
    QCOMPARE(undescribed.value(u"death_date"_qs).toString(), u"0"_qs);
    // A book linearised already is served byte for byte.
    const Reply second = get(QUrl(undescribed.value(u"pdf_url"_qs).toString()).path(QUrl::FullyEncoded).mid(4));
    QFile secondOriginal(subFolder + QStringLiteral("/ثاني كتاب.pdf"));
    QVERIFY(secondOriginal.open(QIODevice::ReadOnly));
    QCOMPARE(second.status, 200);
    // Compared whole with the source file, since it was not rewritten on import.
    QCOMPARE(second.body, secondOriginal.readAll());
}

void CatalogueServerTest::commandLineBuildsAndServesTheDemoCatalogue()
{
    // The real executable: `demo --small`, then `serve`, then the client's first requests.
    const QString files = m_dir.filePath(QStringLiteral("demo-files"));
    // SQLite gets a separate demo file; PostgreSQL reuses the shared database, which the demo
    // rebuilds.
    QString database = m_databaseUrl;
    if (database.startsWith(u"sqlite:"_qs))
        database = u"sqlite:"_qs + m_dir.filePath(QStringLiteral("demo.db"));
    m_server.reset();   // the demo replaces the tables of the shared database

    QProcess demo;
    // The binary path is fixed at build time; the demo may take up to four minutes.
    demo.start(QStringLiteral(QALMOR_SERVER_BINARY), {u"demo"_qs, u"--small"_qs, u"--database"_qs, database, u"--files"_qs, files});
    QVERIFY(demo.waitForFinished(240000));
    QVERIFY2(demo.exitCode() == 0, demo.readAllStandardError().constData());
    // Its books are linearised, so that readers can show page 1 while the rest arrives.
    const QStringList pdfs = QDir(files + u"/demo"_qs).entryList({u"*.pdf"_qs}, QDir::Files);
    QVERIFY(!pdfs.isEmpty());
    for (const QString &name : pdfs) {
        QFile pdf(files + u"/demo/"_qs + name);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY2(pdf.read(1024).contains("/Linearized"), qPrintable(name));
    }

    // A throwaway listener picks a free port, which is released and handed to the child.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess serve;
    serve.setProcessChannelMode(QProcess::MergedChannels);
    serve.start(QStringLiteral(QALMOR_SERVER_BINARY),
                {u"serve"_qs, u"--listen"_qs, u"127.0.0.1:%1"_qs.arg(port), u"--database"_qs, database, u"--files"_qs, files,
                 u"--public-url"_qs, u"http://127.0.0.1:%1"_qs.arg(port)});
    QVERIFY(serve.waitForStarted());
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    // Reads output until the child prints serving or 20 s pass; the channels are merged, so the
    // word may arrive on either stream.
    while (!output.contains("serving") && timer.elapsed() < 20000) {
        serve.waitForReadyRead(200);
        output += serve.readAll();
    }
    QVERIFY2(output.contains("serving"), output.constData());
    // From here on, post and get reach the child process.
    m_port = port;

    QList<qint64> categories;
    bool manySubcategories = false;
    qint64 lastId = 0;
    // Pages through the demo's categories as the client does, noting whether any has more than 12
    // subcategories, which is more than one page.
    for (int page = 0; page < 10; ++page) {
        const Reply reply = post(u"/api/categories"_qs, {{u"limit"_qs, u"12"_qs}, {u"lastID"_qs, QString::number(lastId)}});
        QCOMPARE(reply.status, 200);
        const QJsonArray data = reply.json.value(u"data"_qs).toArray();
        for (const QJsonValue &item : data)
            manySubcategories = manySubcategories || item.toObject().value(u"cate_count"_qs).toInteger() > 12;
        categories += ids(data);
        if (data.size() < 12)
            break;
        lastId = categories.last();
    }
    QVERIFY(categories.size() >= 20);
    QVERIFY(manySubcategories);

    const Reply subs = post(u"/api/categories2"_qs, {{u"cate"_qs, QString::number(categories.first())}, {u"limit"_qs, u"12"_qs}, {u"lastID"_qs, u"0"_qs}});
    qint64 fullSub = 0;
    // Picks a subcategory with over 20 books, so a first page of 20 is full.
    for (const QJsonValue &item : subs.json.value(u"data"_qs).toArray()) {
        if (item.toObject().value(u"files_count"_qs).toInteger() > 20)
            fullSub = item.toObject().value(u"cate2_id"_qs).toInteger();
    }
    QVERIFY(fullSub > 0);
    const Reply books = post(u"/api/viewbooks"_qs, {{u"category_id"_qs, QString::number(fullSub)}, {u"limit"_qs, u"20"_qs},
                                                    {u"lastID"_qs, u"0"_qs}, {u"filter"_qs, u"id"_qs}, {u"modern"_qs, u"0"_qs}});
    const QJsonArray bookData = books.json.value(u"data"_qs).toArray();
    QCOMPARE(bookData.size(), 20);
    const QUrl pdf(bookData.at(0).toObject().value(u"pdf_url"_qs).toString());
    // The pdf_url port must come from --public-url.
    QCOMPARE(pdf.port(), int(port));
    const Reply file = get(pdf.path(QUrl::FullyEncoded));
    QCOMPARE(file.status, 200);
    QVERIFY(file.body.startsWith("%PDF"));

    // terminate asks the child to stop; it must exit within 10 s.
    serve.terminate();
    QVERIFY(serve.waitForFinished(10000));
}

QTEST_MAIN(CatalogueServerTest)
#include "tst_catalogueserver.moc"
