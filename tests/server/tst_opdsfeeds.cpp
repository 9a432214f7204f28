// The OPDS catalogue of the reference server over HTTP on loopback (SQLite): the feeds are read
// as Atom with a namespace-aware reader, and every link they hold is followed.
#include "catalogueserver.h"
#include "cataloguestore.h"
#include "pdfmaker.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <memory>

namespace {

// Atom namespace URI; the parser matches elements against it, so an element with the same local
// name in another namespace is skipped rather than read as Atom.
const QString kAtom = QStringLiteral("http://www.w3.org/2005/Atom");
// Used as a category name, a book title, a book author and a search query; it holds markup, an
// entity, both quote kinds, a CDATA terminator and U+0001, which XML 1.0 cannot carry, so every
// expectation swaps U+0001 for U+FFFD.
const QString kHostile = QStringLiteral("<b>&amp; \"q\" 'a'</b> ]]> \u0001 end");

struct Link {
    QString rel, href, type;
};

struct Entry {
    QString id, title, updated, author, deathDate;
    QList<Link> links;
};

struct Feed {
    bool ok = false;
    QString error;
    QString id, title, updated;
    QList<Link> links;
    QList<Entry> entries;

    // Returns the href of the first link whose rel matches, or an empty string; the paging loops
    // treat that empty string as the end of the pages.
    QString link(const QString &rel) const
    {
        for (const Link &l : links)
            if (l.rel == rel)
                return l.href;
        return {};
    }
};

// Absent attributes come back as empty strings; the caller still has to skip the element, since
// only its attributes are consumed here.
Link readLink(const QXmlStreamReader &xml)
{
    const auto a = xml.attributes();
    return {a.value(QStringLiteral("rel")).toString(), a.value(QStringLiteral("href")).toString(),
            a.value(QStringLiteral("type")).toString()};
}

// Reads an Atom feed strictly: the root must be atom:feed, and the reader must end without error.
Feed parseFeed(const QByteArray &body)
{
    Feed feed;
    QXmlStreamReader xml(body);
    // The first start element must be feed in the Atom namespace; anything else fails at once with
    // ok still false.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("feed") || xml.namespaceUri() != kAtom) {
        feed.error = QStringLiteral("root is not atom:feed");
        return feed;
    }
    // Walks the children of feed; readNextStartElement returns false at the closing feed tag or on
    // a reader error.
    while (xml.readNextStartElement()) {
        const bool atom = xml.namespaceUri() == kAtom;
        if (atom && xml.name() == QLatin1String("entry")) {
            Entry entry;
            // Every branch below must consume its element completely, through readElementText or
            // skipCurrentElement, or the loops lose track of nesting.
            while (xml.readNextStartElement()) {
                const QString name = xml.name().toString();
                const bool inAtom = xml.namespaceUri() == kAtom;
                if (inAtom && name == QLatin1String("link")) {
                    entry.links.append(readLink(xml));
                    xml.skipCurrentElement();
                } else if (inAtom && name == QLatin1String("author")) {
                    // Reads each child of author, such as a name element, and keeps the last one's
                    // text; the loop stops at the closing author tag.
                    while (xml.readNextStartElement())
                        entry.author = xml.readElementText();
                } else if (inAtom && name == QLatin1String("id")) {
                    entry.id = xml.readElementText();
                } else if (inAtom && name == QLatin1String("title")) {
                    entry.title = xml.readElementText();
                } else if (inAtom && name == QLatin1String("updated")) {
                    entry.updated = xml.readElementText();
                } else if (name == QLatin1String("deathDate")) {
                    entry.deathDate = xml.readElementText();
                } else {
                    xml.skipCurrentElement();
                }
            }
            feed.entries.append(entry);
        } else if (atom && xml.name() == QLatin1String("link")) {
            feed.links.append(readLink(xml));
            xml.skipCurrentElement();
        } else if (atom && xml.name() == QLatin1String("id")) {
            feed.id = xml.readElementText();
        } else if (atom && xml.name() == QLatin1String("title")) {
            feed.title = xml.readElementText();
        } else if (atom && xml.name() == QLatin1String("updated")) {
            feed.updated = xml.readElementText();
        } else {
            xml.skipCurrentElement();
        }
    }
    // Keeps reading past the closing feed tag to the end of the document, so trailing content or a
    // second root is reported as an error; if the loops above stopped on an error, hasError is
    // already true and nothing more is read.
    xml.readNext();
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    feed.ok = !xml.hasError();
    if (xml.hasError())
        feed.error = xml.errorString();
    return feed;
}

bool isRfc3339(const QString &text)
{
    // Needs date, T, time, an optional fraction and Z or a ±hh:mm offset:
    // "2021-01-01T00:00:00.000000Z" matches, while "2020-01-01 00:00:00" fails on the space.
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?(Z|[+-]\\d\\d:\\d\\d)$"));
    return pattern.match(text).hasMatch();
}

} // namespace

// Runs an OPDS catalogue server against a temporary SQLite store and checks its feeds from the
// client side. initTestCase runs first and builds the fixture that every test reads: categories,
// subcategories, books, one PDF and a server on a loopback port. get fetches a URL, and feedAt
// parses the body as Atom and also requires status 200 and an Atom content type. The tests then
// walk the feeds through their next, subsection and search links.
class OpdsFeedsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rootFeedIsAtomAndPagesThroughEveryCategory();
    void everyLinkResolves();
    void subcategoryBooksPageInOrderWithAcquisitionLinks();
    void searchGoesThroughTheOpenSearchTemplate();
    void arabicAndHostileTextRoundTrip();
    void badRequestsAreRefused_data();
    void badRequestsAreRefused();

private:
    // status stays 0 when there is no HTTP status, as after a connection failure or a timeout.
    struct Reply {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
    };
    Reply get(const QString &url);
    Feed feedAt(const QString &url);
    QString url(const QString &path) const { return m_base + path; }

    QTemporaryDir m_dir;
    std::unique_ptr<CatalogueStore> m_store;
    std::unique_ptr<CatalogueServer> m_server;
    QNetworkAccessManager m_network;
    QString m_base;
    // Category names in insertion order, which the root pages are expected to reproduce.
    QStringList m_categoryNames;
    qint64 m_firstCategory = 0;
    // Id of the subcategory that holds all 45 books.
    qint64 m_bigSub = 0;
    QStringList m_bigSubTitles;
};

void OpdsFeedsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    // The database file lives inside the temporary directory and goes away with it.
    const DatabaseUrl dbUrl = DatabaseUrl::parse(QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("c.db")), &error);
    QVERIFY2(dbUrl.isValid(), qPrintable(error));
    m_store = std::make_unique<CatalogueStore>(dbUrl);
    // Dropping before creating means every run starts from an empty schema.
    QVERIFY2(m_store->dropSchema() && m_store->createSchema(), qPrintable(m_store->lastError()));

    const QString files = m_dir.filePath(QStringLiteral("files"));
    // The one PDF lies under a directory with an Arabic name and has a space in its file name, so
    // its URL has to be percent-encoded; every book points to it.
    QVERIFY(PdfMaker::write(files + QStringLiteral("/كتب/book one.pdf"),
                            {QStringLiteral("تاريخ"), QStringLiteral("مؤلف"), QString(), 1, 0, 1}, &error));

    // 25 categories (two pages of 20); the first holds 22 subcategories, one of which holds 45 books.
    for (int c = 0; c < 25; ++c) {
        // Category 0 has a plain Arabic name, category 1 the hostile text, and the rest numbered
        // names.
        const QString name = c == 1 ? kHostile : c == 0 ? QStringLiteral("الإسلام والحياة") : QStringLiteral("تصنيف %1").arg(c);
        const auto id = m_store->addCategory(name, QStringLiteral("2020-01-01T00:00:00Z"), QStringLiteral("2021-01-01T00:00:00.000000Z"));
        QVERIFY(id);
        m_categoryNames.append(name);
        if (c == 0)
            m_firstCategory = *id;
    }
    QVERIFY(m_store->beginBulk());
    for (int s = 0; s < 22; ++s) {
        const auto id = m_store->addSubcategory(m_firstCategory, QStringLiteral("فرع %1").arg(s), QStringLiteral("2020-02-01T00:00:00Z"));
        QVERIFY(id);
        if (s == 0)
            m_bigSub = *id;
    }
    for (int i = 0; i < 45; ++i) {
        // Book 0 carries diacritics for the search test, and book 1 carries the hostile text as
        // both title and author.
        const QString title = i == 0 ? QStringLiteral("الإِسْلَام والعلم") : i == 1 ? kHostile : QStringLiteral("كتاب الاسلام %1").arg(i);
        QVERIFY(m_store->addBook({m_bigSub, title, i == 1 ? kHostile : QStringLiteral("مؤلف %1").arg(i),
                                  i % 2 ? QStringLiteral("728") : QStringLiteral("معاصر"), QStringLiteral("2021-05-05T10:00:00.000000Z"),
                                  QStringLiteral("كتب/book one.pdf")}));
        m_bigSubTitles.append(title);
    }
    QVERIFY(m_store->endBulk());

    // The port has to be known before the server exists, because the server is given the public
    // base URL that all feed links are built from.
    QTcpServer probe;   // a free port, so that the public URL can name it
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    m_base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    m_server = std::make_unique<CatalogueServer>(*m_store, files, QUrl(m_base), 2);
    // Checks that the server got the same port that went into m_base.
    QCOMPARE(m_server->listen(QHostAddress::LocalHost, port), port);
}

OpdsFeedsTest::Reply OpdsFeedsTest::get(const QString &address)
{
    // StrictMode makes a malformed href from a feed give an invalid URL and a failed request,
    // instead of being silently repaired.
    QNetworkReply *reply = m_network.get(QNetworkRequest(QUrl(address, QUrl::StrictMode)));
    QSignalSpy done(reply, &QNetworkReply::finished);
    // Waits at most ten seconds; on a timeout the reply is read unfinished and its status is 0.
    if (!reply->isFinished())
        done.wait(10000);
    Reply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    // The reply belongs to the caller and is freed once control returns to the event loop.
    reply->deleteLater();
    return result;
}

Feed OpdsFeedsTest::feedAt(const QString &address)
{
    const Reply reply = get(address);
    Feed feed = parseFeed(reply.body);
    // Overrides a successful parse, so a valid Atom body sent with a wrong status or content type
    // still fails, and the error names both.
    if (reply.status != 200 || !reply.contentType.startsWith("application/atom+xml")) {
        feed.ok = false;
        feed.error = QStringLiteral("HTTP %1 %2").arg(reply.status).arg(QString::fromLatin1(reply.contentType));
    }
    return feed;
}

void OpdsFeedsTest::rootFeedIsAtomAndPagesThroughEveryCategory()
{
    QStringList titles;
    QString next = url(QStringLiteral("/opds"));
    int pages = 0;
    // Follows next links until none is left; 25 categories at 20 a page give pages of 20 and 5.
    while (!next.isEmpty()) {
        const Feed feed = feedAt(next);
        QVERIFY2(feed.ok, qPrintable(feed.error));
        QCOMPARE(feed.id, QStringLiteral("urn:qalmor:opds:root"));
        QVERIFY(isRfc3339(feed.updated));
        // self must equal the exact URL fetched, query included.
        QCOMPARE(feed.link(QStringLiteral("self")), next);
        QCOMPARE(feed.link(QStringLiteral("start")), url(QStringLiteral("/opds")));
        QCOMPARE(feed.link(QStringLiteral("search")), url(QStringLiteral("/opds/opensearch.xml")));
        QVERIFY(feed.entries.size() <= 20);
        for (const Entry &entry : feed.entries) {
            QVERIFY(entry.id.startsWith(QLatin1String("urn:qalmor:category:")));
            QVERIFY2(isRfc3339(entry.updated), qPrintable(entry.updated));
            QCOMPARE(entry.links.size(), 1);
            QCOMPARE(entry.links[0].rel, QStringLiteral("subsection"));
            QVERIFY(entry.links[0].type.contains(QLatin1String("kind=navigation")));
            titles.append(entry.title);
        }
        next = feed.link(QStringLiteral("next"));
        // Stops a next chain that loops or runs away.
        QVERIFY(++pages < 5);
    }
    QCOMPARE(pages, 2);
    QStringList expected = m_categoryNames;
    expected[1].replace(QChar(1), QChar(0xFFFD));
    QCOMPARE(titles, expected);
}

void OpdsFeedsTest::everyLinkResolves()
{
    // Walks the catalogue from /opds, following every link of every feed reached (up to a bound).
    QStringList queue{url(QStringLiteral("/opds"))};
    // The start URL is marked seen so the root is never queued a second time; every href is
    // followed at most once.
    QSet<QString> seen{queue.first()};
    int feeds = 0, pdfs = 0, descriptions = 0;
    // Breadth-first walk, capped at 80 feeds.
    while (!queue.isEmpty() && feeds < 80) {
        const QString address = queue.takeFirst();
        const Feed feed = feedAt(address);
        QVERIFY2(feed.ok, qPrintable(address + QLatin1String(": ") + feed.error));
        ++feeds;
        QList<Link> links = feed.links;
        for (const Entry &entry : feed.entries)
            links += entry.links;
        for (const Link &link : links) {
            QVERIFY2(link.href.startsWith(m_base + QLatin1String("/")), qPrintable(link.href));
            if (seen.contains(link.href))
                continue;
            seen.insert(link.href);
            // Atom links are queued, PDF links are fetched and checked, and any other type has to
            // be the OpenSearch description.
            if (link.type.startsWith(QLatin1String("application/atom+xml"))) {
                queue.append(link.href);
            } else if (link.type == QLatin1String("application/pdf")) {
                QCOMPARE(link.rel, QStringLiteral("http://opds-spec.org/acquisition"));
                const Reply pdf = get(link.href);
                QCOMPARE(pdf.status, 200);
                QVERIFY(pdf.body.startsWith("%PDF"));
                ++pdfs;
            } else {
                QCOMPARE(link.type, QStringLiteral("application/opensearchdescription+xml"));
                const Reply description = get(link.href);
                QCOMPARE(description.status, 200);
                ++descriptions;
            }
        }
    }
    // Two root pages, 25 category feeds and the subcategory pages give at least 25.
    QVERIFY(feeds >= 25);   // root pages, category feeds, subcategory feeds and their pages
    QCOMPARE(pdfs, 1);      // every book shares the one file
    QCOMPARE(descriptions, 1);
}

void OpdsFeedsTest::subcategoryBooksPageInOrderWithAcquisitionLinks()
{
    QStringList titles;
    QString next = url(QStringLiteral("/opds/categories/%1/%2").arg(m_firstCategory).arg(m_bigSub));
    // Fetched once more inside the loop below; this first fetch only checks the title and the up
    // link.
    const Feed first = feedAt(next);
    QVERIFY2(first.ok, qPrintable(first.error));
    QCOMPARE(first.title, QStringLiteral("فرع 0"));
    QCOMPARE(first.link(QStringLiteral("up")), url(QStringLiteral("/opds/categories/%1").arg(m_firstCategory)));
    while (!next.isEmpty()) {
        const Feed feed = feedAt(next);
        QVERIFY2(feed.ok, qPrintable(feed.error));
        QVERIFY(feed.entries.size() <= 20);
        for (const Entry &entry : feed.entries) {
            titles.append(entry.title);
            QCOMPARE(entry.links.size(), 1);
            QCOMPARE(entry.links[0].type, QStringLiteral("application/pdf"));
            // All books share one file, so every entry has the same percent-encoded href.
            QCOMPARE(entry.links[0].href, m_base + QStringLiteral("/files/%D9%83%D8%AA%D8%A8/book%20one.pdf"));
            // Books with odd indexes were stored with 728 and the others with the Arabic value, so
            // either is accepted.
            QVERIFY(entry.deathDate == QLatin1String("728") || entry.deathDate == QStringLiteral("معاصر"));
        }
        next = feed.link(QStringLiteral("next"));
    }
    QStringList expected = m_bigSubTitles;
    expected[1].replace(QChar(1), QChar(0xFFFD));
    QCOMPARE(titles, expected);   // 20 + 20 + 5, each once, in id order
}

void OpdsFeedsTest::searchGoesThroughTheOpenSearchTemplate()
{
    const Reply description = get(url(QStringLiteral("/opds/opensearch.xml")));
    QCOMPARE(description.status, 200);
    QXmlStreamReader xml(description.body);
    QString templ;
    // The root OpenSearchDescription element is not skipped, so its children are visited; the
    // template of the last Url element wins.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Url"))
            templ = xml.attributes().value(QStringLiteral("template")).toString();
        else if (xml.name() != QLatin1String("OpenSearchDescription"))
            xml.skipCurrentElement();
    }
    QVERIFY(!xml.hasError());
    QVERIFY(templ.contains(QLatin1String("{searchTerms}")));

    // "الإسلام" with hamza and diacritics finds the plain spelling too (the search normalises).
    QString next = templ.replace(QStringLiteral("{searchTerms}"), QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("الإسلام"))));
    QStringList titles;
    int pages = 0;
    while (!next.isEmpty()) {
        const Feed feed = feedAt(next);
        QVERIFY2(feed.ok, qPrintable(feed.error));
        for (const Entry &entry : feed.entries)
            titles.append(entry.title);
        next = feed.link(QStringLiteral("next"));
        ++pages;
    }
    // 44 hits give pages of 20, 20 and 4.
    QCOMPARE(pages, 3);
    QCOMPARE(titles.size(), 44);   // every book but the hostile one
    QVERIFY(titles.contains(QStringLiteral("الإِسْلَام والعلم")));
    QVERIFY(titles.contains(QStringLiteral("كتاب الاسلام 44")));

    // A blank is sent as '+' by form-minded clients and as %20 by others.
    QCOMPARE(feedAt(url(QStringLiteral("/opds/search?q=%D9%83%D8%AA%D8%A7%D8%A8+%D8%A7%D9%84%D8%A7%D8%B3%D9%84%D8%A7%D9%85+44"))).entries.size(), 1);
    QCOMPARE(feedAt(url(QStringLiteral("/opds/search?q=%D9%83%D8%AA%D8%A7%D8%A8%20%D8%A7%D9%84%D8%A7%D8%B3%D9%84%D8%A7%D9%85%2044"))).entries.size(), 1);
    // An empty query still has to return a well-formed feed, with no entries.
    const Feed empty = feedAt(url(QStringLiteral("/opds/search?q=")));
    QVERIFY(empty.ok);
    QVERIFY(empty.entries.isEmpty());
}

void OpdsFeedsTest::arabicAndHostileTextRoundTrip()
{
    const Reply raw = get(url(QStringLiteral("/opds/categories/%1/%2").arg(m_firstCategory).arg(m_bigSub)));
    // The raw body is checked before parsing, so escaping is verified on the bytes actually sent.
    QVERIFY(raw.contentType.contains("charset=utf-8"));
    QVERIFY(raw.body.contains(QStringLiteral("الإِسْلَام والعلم").toUtf8()));   // UTF-8, not character references
    // No literal tag, CDATA terminator or U+0001 byte may appear: the text has to be escaped and
    // the control character replaced.
    QVERIFY(!raw.body.contains("<b>"));
    QVERIFY(!raw.body.contains("]]>"));
    QVERIFY(!raw.body.contains('\x01'));
    const Feed feed = parseFeed(raw.body);
    QVERIFY2(feed.ok, qPrintable(feed.error));
    QString hostile = kHostile;
    hostile.replace(QChar(1), QChar(0xFFFD));
    // Entry 1 is book 1, the hostile one, because books come back in id order.
    QCOMPARE(feed.entries.at(1).title, hostile);
    QCOMPARE(feed.entries.at(1).author, hostile);

    // A query full of markup comes back as the feed's title, as text.
    const Feed search = feedAt(url(QStringLiteral("/opds/search?q=") + QString::fromLatin1(QUrl::toPercentEncoding(kHostile))));
    QVERIFY2(search.ok, qPrintable(search.error));
    QCOMPARE(search.title, hostile);
    QCOMPARE(search.entries.size(), 1);
}

void OpdsFeedsTest::badRequestsAreRefused_data()
{
    // Each row pairs a request path with its expected status: 400 for a malformed parameter, 404
    // for an unknown path or id.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("after not a number") << QStringLiteral("/opds?after=1%20OR%201=1") << 400;
    QTest::newRow("negative after") << QStringLiteral("/opds/categories/1?after=-5") << 400;
    QTest::newRow("unknown category") << QStringLiteral("/opds/categories/9999") << 404;
    QTest::newRow("category zero") << QStringLiteral("/opds/categories/0") << 404;
    QTest::newRow("subcategory of another category") << QStringLiteral("/opds/categories/2/1") << 404;
    QTest::newRow("not an id") << QStringLiteral("/opds/categories/abc") << 404;
    QTest::newRow("too deep") << QStringLiteral("/opds/categories/1/1/1") << 404;
    QTest::newRow("unknown feed") << QStringLiteral("/opds/other") << 404;
    // A query of 201 characters is refused.
    QTest::newRow("query too long") << QStringLiteral("/opds/search?q=") + QString(201, QLatin1Char('a')) << 400;
}

void OpdsFeedsTest::badRequestsAreRefused()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QCOMPARE(get(url(path)).status, status);
    // After every refused request, the root feed must still be served.
    QVERIFY(feedAt(url(QStringLiteral("/opds"))).ok);   // the server goes on answering
}

// Generates main, which runs the private slots in declaration order, starting with initTestCase.
QTEST_MAIN(OpdsFeedsTest)
#include "tst_opdsfeeds.moc"
