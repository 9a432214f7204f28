/*
 * Builds OPDS catalogue replies as Atom XML. handle() routes a request path to one of five
 * replies: the root feed of categories, a category feed of subcategories, a subcategory feed of
 * books, a search feed, or the OpenSearch description. Every list is paged by id: the query's
 * after value is the last id already shown, and kPageSize + 1 rows are asked of the store so the
 * extra row can decide whether a next link is written. FeedWriter streams one feed into a byte
 * array, passing free text through xmlSafe, and every link is the public base URL joined with a
 * path. Bad input gets a plain-text 400 or 404, and a store failure a logged 500.
 */
#include "opdsfeeds.h"

#include "catalogueapi.h"
#include "cataloguestore.h"
#include "formdata.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <QXmlStreamWriter>
#include <cstdio>

namespace {

const QString kAtomNs = QStringLiteral("http://www.w3.org/2005/Atom");
const QString kDcNs = QStringLiteral("http://purl.org/dc/terms/");
const QString kOpdsNs = QStringLiteral("http://opds-spec.org/2010/catalog");
const QString kOpenSearchNs = QStringLiteral("http://a9.com/-/spec/opensearch/1.1/");
// A namespace for catalogue fields Atom has no element of its own for, such as the author's death
// date.
const QString kQalmorNs = QStringLiteral("urn:qalmor:opds");
const QString kNavigationType = QStringLiteral("application/atom+xml;profile=opds-catalog;kind=navigation");
const QString kAcquisitionType = QStringLiteral("application/atom+xml;profile=opds-catalog;kind=acquisition");
const QString kOpenSearchType = QStringLiteral("application/opensearchdescription+xml");
// Used as the root feed's title, as the author name of every feed and as the OpenSearch short
// name.
const QString kLibraryName = QStringLiteral("مكتبة قلمور");

// Plain-text replies always end with a newline.
OpdsReply plainError(int status, const QString &message)
{
    return {status, QByteArrayLiteral("text/plain; charset=utf-8"), message.toUtf8() + '\n'};
}

// Catalogue timestamps are UTC texts such as 2021-05-05T10:00:00.000000Z; Atom wants RFC 3339.
QString atomDate(const QString &stored)
{
    // Only the first 19 characters are read, so the fraction and zone suffix are ignored: a stored
    // text ending in T10:00:00.000000Z is written ending in T10:00:00Z.
    QDateTime time = QDateTime::fromString(stored.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!time.isValid())
        time = QDateTime::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!time.isValid())
        return QStringLiteral("1970-01-01T00:00:00Z");
    // Marks the parsed wall time as UTC without shifting it, since stored texts are already UTC.
    time.setTimeZone(QTimeZone::utc());
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

// A feed's updated time is the time of the request, not of any catalogue change.
QString nowDate()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

// `after` of a page request: absent is 0; anything but a decimal id is refused.
std::optional<qint64> afterId(const FormData &query)
{
    // after= with an empty value counts as present and then fails the pattern, so it is refused.
    if (!query.contains(QStringLiteral("after")))
        return 0;
    const QString text = query.value(QStringLiteral("after"));
    // At most 18 digits keep toLongLong inside the qint64 range. Leading zeros are accepted, so
    // "007" gives 7.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,18}$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

// Path ids have no leading zero and are at least 1, so "0" and "012" get 404. It also keeps the id
// - 1 used by the owner lookups below from going negative.
std::optional<qint64> pathId(const QString &segment)
{
    static const QRegularExpression decimal(QStringLiteral("^[1-9][0-9]{0,17}$"));
    if (!decimal.match(segment).hasMatch())
        return std::nullopt;
    return segment.toLongLong();
}

// One Atom feed, written as it is built.
class FeedWriter {
public:
    // m_body is declared before m_xml, so it already exists when the writer is given its address.
    FeedWriter() : m_xml(&m_body)
    {
        m_xml.setAutoFormatting(true);
        m_xml.setAutoFormattingIndent(1);
    }

    void begin(const QString &id, const QString &title, const QString &updated)
    {
        // The namespace declarations come before the feed element, so the writer puts them on it.
        // begin must be called once, before any link, entry or finish.
        m_xml.writeStartDocument();
        m_xml.writeDefaultNamespace(kAtomNs);
        m_xml.writeNamespace(kDcNs, QStringLiteral("dc"));
        m_xml.writeNamespace(kOpdsNs, QStringLiteral("opds"));
        m_xml.writeNamespace(kOpenSearchNs, QStringLiteral("opensearch"));
        m_xml.writeNamespace(kQalmorNs, QStringLiteral("qalmor"));
        m_xml.writeStartElement(kAtomNs, QStringLiteral("feed"));
        text(QStringLiteral("id"), id);
        text(QStringLiteral("title"), title);
        text(QStringLiteral("updated"), updated);
        // Every feed's author is the library name.
        m_xml.writeStartElement(kAtomNs, QStringLiteral("author"));
        text(QStringLiteral("name"), kLibraryName);
        m_xml.writeEndElement();
    }

    void link(const QString &rel, const QString &href, const QString &type, const QString &title = {})
    {
        m_xml.writeEmptyElement(kAtomNs, QStringLiteral("link"));
        m_xml.writeAttribute(QStringLiteral("rel"), rel);
        // rel and type are fixed constants; only href and title, which carry catalogue text, go
        // through xmlSafe.
        m_xml.writeAttribute(QStringLiteral("href"), OpdsFeeds::xmlSafe(href));
        m_xml.writeAttribute(QStringLiteral("type"), type);
        if (!title.isEmpty())
            m_xml.writeAttribute(QStringLiteral("title"), OpdsFeeds::xmlSafe(title));
    }

    // Elements default to the Atom namespace; ns selects dc or the catalogue's own.
    void text(const QString &name, const QString &value, const QString &ns = kAtomNs)
    {
        m_xml.writeTextElement(ns, name, OpdsFeeds::xmlSafe(value));
    }

    // Opens an entry that the caller closes with endElement after adding its content and links.
    void beginEntry(const QString &id, const QString &title, const QString &updated)
    {
        m_xml.writeStartElement(kAtomNs, QStringLiteral("entry"));
        text(QStringLiteral("title"), title);
        text(QStringLiteral("id"), id);
        text(QStringLiteral("updated"), updated);
    }

    // type="text" tells readers the content is plain text, not HTML.
    void content(const QString &value)
    {
        m_xml.writeStartElement(kAtomNs, QStringLiteral("content"));
        m_xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text"));
        m_xml.writeCharacters(OpdsFeeds::xmlSafe(value));
        m_xml.writeEndElement();
    }

    void author(const QString &name)
    {
        m_xml.writeStartElement(kAtomNs, QStringLiteral("author"));
        text(QStringLiteral("name"), name);
        m_xml.writeEndElement();
    }

    void endElement() { m_xml.writeEndElement(); }

    OpdsReply finish(const QString &feedType)
    {
        // writeEndDocument closes every element still open, here the feed itself.
        m_xml.writeEndDocument();
        return {200, (feedType + QStringLiteral(";charset=utf-8")).toUtf8(), m_body};
    }

    QXmlStreamWriter &xml() { return m_xml; }

private:
    QByteArray m_body;
    QXmlStreamWriter m_xml;
};

} // namespace

// Stripping the trailing slash lets link() append paths that start with '/' without doubling the
// slash.
OpdsFeeds::OpdsFeeds(CatalogueStore &store, const CatalogueApi &api, const QUrl &publicUrl)
    : m_store(store)
    , m_api(api)
    , m_base(publicUrl.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash))
{
}

// Matches "/opds" and paths below it, but not "/opdsx".
bool OpdsFeeds::isOpdsPath(const QString &path)
{
    return path == QLatin1String("/opds") || path.startsWith(QLatin1String("/opds/"));
}

QString OpdsFeeds::xmlSafe(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            safe.append(c).append(text.at(++i));
            continue;
        }
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0xD800)
            || (u >= 0xE000 && u <= 0xFFFD);
        safe.append(allowed ? c : QChar(0xFFFD));
    }
    return safe;
}

// An empty query adds no '?'. Path "/opds/categories/3" with "after=40" gives the base followed by
// "/opds/categories/3?after=40".
QString OpdsFeeds::link(const QString &path, const QString &query) const
{
    return query.isEmpty() ? m_base + path : m_base + path + QLatin1Char('?') + query;
}

namespace {

// The first page (after 0) gets no query, so its self link is the bare path.
QString afterQuery(qint64 id)
{
    return id > 0 ? QStringLiteral("after=%1").arg(id) : QString();
}

// Percent-encodes everything outside the unreserved characters, so '&', '=' and spaces in search
// text cannot cut the q value short.
QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

OpdsReply OpdsFeeds::handle(const QString &path, const QByteArray &rawQuery) const
{
    // The query is parsed once here; the feeds read only after and q from it.
    const FormData query = FormData::parse(rawQuery);
    if (path == QLatin1String("/opds") || path == QLatin1String("/opds/"))
        return root(query);
    if (path == QLatin1String("/opds/opensearch.xml"))
        return openSearchDescription();
    if (path == QLatin1String("/opds/search"))
        return search(query);
    // Empty parts are skipped, so "/opds/categories/3/" and "/opds//categories/3" route like
    // "/opds/categories/3". The first part is not compared.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);   // opds, categories, C[, S]
    if ((parts.size() == 3 || parts.size() == 4) && parts.at(1) == QLatin1String("categories")) {
        const auto categoryId = pathId(parts.at(2));
        // Without a fourth part the subcategory check passes with 0, so only the category id can
        // fail.
        const auto subcategoryId = parts.size() == 4 ? pathId(parts.at(3)) : std::optional<qint64>(0);
        if (!categoryId || !subcategoryId)
            return plainError(404, QStringLiteral("no such feed"));
        return parts.size() == 3 ? category(*categoryId, query) : subcategory(*categoryId, *subcategoryId, query);
    }
    return plainError(404, QStringLiteral("no such feed"));
}

OpdsReply OpdsFeeds::root(const FormData &query) const
{
    const auto after = afterId(query);
    if (!after)
        return plainError(400, QStringLiteral("after must be a whole number"));
    // One row more than a page is asked for, and only its presence decides the next link.
    auto rows = m_store.categories(*after, kPageSize + 1);
    if (!rows) {
        std::fprintf(stderr, "qalmor-server: database error: %s\n", qPrintable(m_store.lastError()));
        return plainError(500, QStringLiteral("the catalogue is not available"));
    }
    const bool more = rows->size() > kPageSize;
    if (more)
        rows->removeLast();

    FeedWriter feed;
    feed.begin(QStringLiteral("urn:qalmor:opds:root"), kLibraryName, nowDate());
    feed.link(QStringLiteral("self"), link(QStringLiteral("/opds"), afterQuery(*after)), kNavigationType);
    feed.link(QStringLiteral("start"), link(QStringLiteral("/opds")), kNavigationType);
    feed.link(QStringLiteral("search"), link(QStringLiteral("/opds/opensearch.xml")), kOpenSearchType);
    if (more) {
        // The next page starts after the last row kept, not after the extra one.
        feed.link(QStringLiteral("next"),
                  link(QStringLiteral("/opds"), afterQuery(rows->last().id)),
                  kNavigationType);
    }
    for (const CategoryRow &row : *rows) {
        feed.beginEntry(QStringLiteral("urn:qalmor:category:%1").arg(row.id), row.name,
                        atomDate(row.updatedAt.isEmpty() ? row.createdAt : row.updatedAt));
        // The content shows the subcategory count and the book count, separated by a bullet.
        feed.content(QStringLiteral("%1 • %2").arg(row.subcategoryCount).arg(row.bookCount));
        feed.link(QStringLiteral("subsection"), link(QStringLiteral("/opds/categories/%1").arg(row.id)),
                  kNavigationType);
        feed.endElement();
    }
    return feed.finish(kNavigationType);
}

OpdsReply OpdsFeeds::category(qint64 categoryId, const FormData &query) const
{
    const auto after = afterId(query);
    if (!after)
        return plainError(400, QStringLiteral("after must be a whole number"));
    // Finds the category as the first one with an id above categoryId - 1. If that row is missing
    // or has another id, the category does not exist: categoryId 12 with next existing id 14 is a
    // 404. Both queries run before either result is checked.
    const auto parent = m_store.categories(categoryId - 1, 1);
    auto rows = m_store.subcategories(categoryId, *after, kPageSize + 1);
    if (!parent || !rows) {
        std::fprintf(stderr, "qalmor-server: database error: %s\n", qPrintable(m_store.lastError()));
        return plainError(500, QStringLiteral("the catalogue is not available"));
    }
    // Store errors are checked before a missing category, so a failing store gives 500, not 404.
    if (parent->isEmpty() || parent->first().id != categoryId)
        return plainError(404, QStringLiteral("no such category"));
    const bool more = rows->size() > kPageSize;
    if (more)
        rows->removeLast();

    const QString path = QStringLiteral("/opds/categories/%1").arg(categoryId);
    FeedWriter feed;
    feed.begin(QStringLiteral("urn:qalmor:category:%1").arg(categoryId), parent->first().name, nowDate());
    feed.link(QStringLiteral("self"), link(path, afterQuery(*after)), kNavigationType);
    feed.link(QStringLiteral("start"), link(QStringLiteral("/opds")), kNavigationType);
    // start and up both lead to the root feed, since categories sit directly below it.
    feed.link(QStringLiteral("up"), link(QStringLiteral("/opds")), kNavigationType);
    feed.link(QStringLiteral("search"), link(QStringLiteral("/opds/opensearch.xml")), kOpenSearchType);
    if (more) {
        feed.link(QStringLiteral("next"), link(path, afterQuery(rows->last().id)),
                  kNavigationType);
    }
    for (const SubcategoryRow &row : *rows) {
        feed.beginEntry(QStringLiteral("urn:qalmor:subcategory:%1").arg(row.id), row.name, atomDate(row.createdAt));
        feed.content(QString::number(row.bookCount));
        // Subcategory entries point at acquisition feeds, the kind that lists books.
        feed.link(QStringLiteral("subsection"), link(path + QStringLiteral("/%1").arg(row.id)), kAcquisitionType);
        feed.endElement();
    }
    return feed.finish(kNavigationType);
}

namespace {

void writeBookEntry(FeedWriter &feed, const BookRow &book, const QString &pdfUrl)
{
    // Entries are titled by the book title and dated by its creation time. The issued element
    // takes only the date part, the first 10 characters of createdAt.
    feed.beginEntry(QStringLiteral("urn:qalmor:book:%1").arg(book.id), book.title, atomDate(book.createdAt));
    if (!book.author.isEmpty())
        feed.author(book.author);
    feed.text(QStringLiteral("issued"), book.createdAt.left(10), kDcNs);
    // The author's year of death as the catalogue holds it ("0" unknown, "معاصر" contemporary).
    feed.text(QStringLiteral("deathDate"), book.deathDate, kQalmorNs);
    feed.link(QStringLiteral("http://opds-spec.org/acquisition"), pdfUrl, QStringLiteral("application/pdf"));
    feed.endElement();
}

} // namespace

OpdsReply OpdsFeeds::subcategory(qint64 categoryId, qint64 subcategoryId, const FormData &query) const
{
    const auto after = afterId(query);
    if (!after)
        return plainError(400, QStringLiteral("after must be a whole number"));
    // The owner lookup is restricted to categoryId, so a subcategory that exists under another
    // category gives 404. This matters because the book query itself uses only the subcategory id.
    const auto owner = m_store.subcategories(categoryId, subcategoryId - 1, 1);
    BookListQuery request;
    request.subcategoryId = subcategoryId;
    request.lastId = *after;
    request.limit = kPageSize + 1;
    auto rows = m_store.books(request);
    if (!owner || !rows) {
        std::fprintf(stderr, "qalmor-server: database error: %s\n", qPrintable(m_store.lastError()));
        return plainError(500, QStringLiteral("the catalogue is not available"));
    }
    if (owner->isEmpty() || owner->first().id != subcategoryId)
        return plainError(404, QStringLiteral("no such subcategory"));
    const bool more = rows->size() > kPageSize;
    if (more)
        rows->removeLast();

    const QString path = QStringLiteral("/opds/categories/%1/%2").arg(categoryId).arg(subcategoryId);
    FeedWriter feed;
    feed.begin(QStringLiteral("urn:qalmor:subcategory:%1").arg(subcategoryId), owner->first().name, nowDate());
    feed.link(QStringLiteral("self"), link(path, afterQuery(*after)), kAcquisitionType);
    feed.link(QStringLiteral("start"), link(QStringLiteral("/opds")), kNavigationType);
    // up goes back to the category feed this subcategory belongs to.
    feed.link(QStringLiteral("up"), link(QStringLiteral("/opds/categories/%1").arg(categoryId)), kNavigationType);
    feed.link(QStringLiteral("search"), link(QStringLiteral("/opds/opensearch.xml")), kOpenSearchType);
    if (more) {
        feed.link(QStringLiteral("next"), link(path, afterQuery(rows->last().id)),
                  kAcquisitionType);
    }
    for (const BookRow &book : *rows)
        writeBookEntry(feed, book, m_api.pdfUrl(book.filePath));
    return feed.finish(kAcquisitionType);
}

OpdsReply OpdsFeeds::search(const FormData &query) const
{
    const auto after = afterId(query);
    if (!after)
        return plainError(400, QStringLiteral("after must be a whole number"));
    const QString text = query.value(QStringLiteral("q"));
    // The length is checked on the raw text, before trimming.
    if (text.size() > CatalogueApi::kMaxQueryLength)
        return plainError(400, QStringLiteral("q is longer than %1 characters").arg(CatalogueApi::kMaxQueryLength));
    // An empty query finds nothing here (a catalogue-wide list is what browsing is for).
    auto rows = text.trimmed().isEmpty() ? std::optional<QList<BookRow>>(QList<BookRow>())
                                         : m_store.searchBooks(0, text, *after, kPageSize + 1);
    if (!rows) {
        std::fprintf(stderr, "qalmor-server: database error: %s\n", qPrintable(m_store.lastError()));
        return plainError(500, QStringLiteral("the catalogue is not available"));
    }
    // Search pages like browsing, by the id of the last book shown.
    const bool more = rows->size() > kPageSize;
    if (more)
        rows->removeLast();

    // q is repeated in the self and next links so paging keeps the search; after is added only
    // past the first page.
    const QString self = QStringLiteral("q=") + encoded(text);
    FeedWriter feed;
    // The feed id holds the percent-encoded text, and the title holds the text as typed.
    feed.begin(QStringLiteral("urn:qalmor:search:") + encoded(text), text, nowDate());
    feed.link(QStringLiteral("self"),
              link(QStringLiteral("/opds/search"), *after > 0 ? self + QLatin1Char('&') + afterQuery(*after) : self),
              kAcquisitionType);
    feed.link(QStringLiteral("start"), link(QStringLiteral("/opds")), kNavigationType);
    feed.link(QStringLiteral("search"), link(QStringLiteral("/opds/opensearch.xml")), kOpenSearchType);
    if (more) {
        feed.link(QStringLiteral("next"),
                  link(QStringLiteral("/opds/search"), self + QLatin1Char('&') + afterQuery(rows->last().id)),
                  kAcquisitionType);
    }
    for (const BookRow &book : *rows)
        writeBookEntry(feed, book, m_api.pdfUrl(book.filePath));
    return feed.finish(kAcquisitionType);
}

// Written without FeedWriter and without xmlSafe, since only fixed texts and the base URL go into
// it. Clients fill {searchTerms} in the template, which leads to search().
OpdsReply OpdsFeeds::openSearchDescription() const
{
    QByteArray body;
    QXmlStreamWriter xml(&body);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(kOpenSearchNs);
    xml.writeStartElement(kOpenSearchNs, QStringLiteral("OpenSearchDescription"));
    xml.writeTextElement(kOpenSearchNs, QStringLiteral("ShortName"), kLibraryName);
    xml.writeTextElement(kOpenSearchNs, QStringLiteral("Description"), QStringLiteral("البحث في الكتب"));
    xml.writeTextElement(kOpenSearchNs, QStringLiteral("InputEncoding"), QStringLiteral("UTF-8"));
    xml.writeTextElement(kOpenSearchNs, QStringLiteral("OutputEncoding"), QStringLiteral("UTF-8"));
    xml.writeEmptyElement(kOpenSearchNs, QStringLiteral("Url"));
    xml.writeAttribute(QStringLiteral("type"), kAcquisitionType);
    xml.writeAttribute(QStringLiteral("template"), m_base + QStringLiteral("/opds/search?q={searchTerms}"));
    xml.writeEndDocument();
    return {200, QByteArrayLiteral("application/opensearchdescription+xml;charset=utf-8"), body};
}
