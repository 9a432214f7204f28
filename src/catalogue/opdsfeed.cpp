/*
 * Turns OPDS documents into OpdsFeed values with QXmlStreamReader. parseFeed reads the Atom feed's
 * own title, id, next link and search links, and hands each entry to readEntry. readEntry collects
 * the entry's fields and links, then picks either an acquisition link, which makes a book, or a
 * link to a further feed; parseFeed drops entries with neither. parseOpenSearchTemplate picks a
 * search template from an OpenSearch description, and fillSearchTemplate puts search terms into
 * one. Every link is resolved against the document's address and is kept only if it is http or
 * https.
 */
#include "catalogue/opdsfeed.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

const QString kAtom = QStringLiteral("http://www.w3.org/2005/Atom");
const QString kAcquisitionRel = QStringLiteral("http://opds-spec.org/acquisition");

struct Link {
    QString rel, href, type;
};

Link readLink(const QXmlStreamReader &xml)
{
    const QXmlStreamAttributes a = xml.attributes();
    // Values are trimmed and only the type is lowercased, so the later prefix tests are
    // case-insensitive for the type alone.
    return {a.value(QStringLiteral("rel")).toString().trimmed(), a.value(QStringLiteral("href")).toString().trimmed(),
            a.value(QStringLiteral("type")).toString().trimmed().toLower()};
}

bool isFeedType(const QString &type)
{
    // A prefix test, so a type with parameters such as ";profile=opds-catalog" also counts.
    return type.startsWith(QLatin1String("application/atom+xml"));
}

QUrl resolve(const QUrl &base, const QString &href)
{
    // An unparsable href gives an empty URL, and so does a resolved one with any scheme but http
    // or https; callers treat an empty URL as no link.
    const QUrl relative(href, QUrl::TolerantMode);
    if (!relative.isValid())
        return {};
    const QUrl url = base.resolved(relative);
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" ? url : QUrl();
}

// Resolves a search template without touching its {placeholders}.
QString resolveTemplate(const QUrl &base, const QString &href)
{
    // QUrl would percent-encode the braces of {searchTerms}, so a marker of plain letters stands
    // in while the template is resolved and is swapped back afterwards.
    const QString marker = QStringLiteral("QALMORSEARCHTERMS");
    QString prepared = href;
    prepared.replace(QStringLiteral("{searchTerms}"), marker);
    const QUrl url = resolve(base, prepared);
    if (url.isEmpty())
        return {};
    return url.toString(QUrl::FullyEncoded).replace(marker, QStringLiteral("{searchTerms}"));
}

// Text of the current element, markup of xhtml content included as its text only.
QString elementText(QXmlStreamReader &xml)
{
    return xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
}

void readEntry(QXmlStreamReader &xml, const QUrl &base, OpdsEntry &entry)
{
    QList<Link> links;
    // Reads the entry's child elements up to its end tag; each branch either reads the element's
    // text or skips it, so the reader never stops inside a child.
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        const bool atom = xml.namespaceUri() == kAtom;
        if (atom && name == u"link") {
            links.append(readLink(xml));
            xml.skipCurrentElement();
        } else if (atom && name == u"title") {
            entry.title = elementText(xml);
        } else if (atom && name == u"id") {
            entry.id = elementText(xml);
        } else if (atom && name == u"author") {
            // Only the first name inside author is kept; every other child is skipped.
            while (xml.readNextStartElement()) {
                if (xml.name() == u"name" && entry.author.isEmpty())
                    entry.author = elementText(xml);
                else
                    xml.skipCurrentElement();
            }
        } else if (atom && (name == u"content" || name == u"summary")) {
            const QString text = elementText(xml);
            if (entry.summary.isEmpty())
                entry.summary = text;
        } else if (name == u"deathDate") {
            entry.deathDate = elementText(xml);
        } else if ((name == u"issued" && !atom) || (atom && name == u"published")) {
            const QString text = elementText(xml);
            if (entry.issued.isEmpty())
                entry.issued = text;
        } else {
            xml.skipCurrentElement();
        }
    }
    // A book: its acquisition links, a PDF preferred. Otherwise the first link to another feed.
    for (const Link &link : links) {
        if (!link.rel.startsWith(kAcquisitionRel))
            continue;
        const QUrl url = resolve(base, link.href);
        if (url.isEmpty())
            continue;
        // The first usable acquisition link is taken; a later PDF link replaces it only while the
        // kept one is not PDF. For the links epub, pdf, pdf the first pdf link wins.
        if (entry.acquisitionUrl.isEmpty() || (!entry.isPdf() && link.type.startsWith(QLatin1String("application/pdf")))) {
            entry.acquisitionUrl = url;
            entry.acquisitionType = link.type;
        }
    }
    if (entry.isBook())
        return;
    for (const Link &link : links) {
        // The first link with one of these rels and a feed type that resolves becomes feedUrl;
        // links that fail to resolve are passed over.
        const bool navigates = link.rel.isEmpty() || link.rel == u"subsection" || link.rel == u"alternate"
            || link.rel.startsWith(QLatin1String("http://opds-spec.org/sort/")) || link.rel == u"http://opds-spec.org/featured"
            || link.rel == u"http://opds-spec.org/recommended" || link.rel == u"http://opds-spec.org/crawlable";
        if (navigates && isFeedType(link.type)) {
            entry.feedUrl = resolve(base, link.href);
            if (!entry.feedUrl.isEmpty())
                return;
        }
    }
}

} // namespace

namespace OpdsParser {

OpdsParseResult parseFeed(const QByteArray &body, const QUrl &feedUrl)
{
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement())
        return {std::nullopt, xml.hasError() ? xml.errorString() : QStringLiteral("empty document")};
    // The root must be an Atom feed element; anything else is rejected before any entry is read.
    if (xml.name() != u"feed" || xml.namespaceUri() != kAtom)
        return {std::nullopt, QStringLiteral("not an Atom feed")};

    OpdsFeed feed;
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        const bool atom = xml.namespaceUri() == kAtom;
        if (atom && name == u"entry") {
            OpdsEntry entry;
            readEntry(xml, feedUrl, entry);
            // Entries past kMaxEntries are still read, which keeps the reader in step, but they
            // are not kept.
            if ((entry.isBook() || !entry.feedUrl.isEmpty()) && feed.entries.size() < kMaxEntries)
                feed.entries.append(entry);
        } else if (atom && name == u"link") {
            const Link link = readLink(xml);
            xml.skipCurrentElement();
            // Only the first next link is used.
            if (link.rel == u"next" && feed.nextUrl.isEmpty()) {
                feed.nextUrl = resolve(feedUrl, link.href);
            } else if (link.rel == u"search") {
                if (link.type.startsWith(QLatin1String("application/opensearchdescription+xml")))
                    feed.openSearchDescription = resolve(feedUrl, link.href);
                else if (isFeedType(link.type) && link.href.contains(QLatin1String("{searchTerms}")))
                    feed.searchTemplate = resolveTemplate(feedUrl, link.href);
            }
        } else if (atom && name == u"title") {
            feed.title = elementText(xml);
        } else if (atom && name == u"id") {
            feed.id = elementText(xml);
        } else {
            xml.skipCurrentElement();
        }
    }
    // The rest of the document must be well-formed too: a cut or broken feed is not shown.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return {std::nullopt, QStringLiteral("%1 (line %2)").arg(xml.errorString()).arg(xml.lineNumber())};
    return {feed, {}};
}

QString parseOpenSearchTemplate(const QByteArray &body, const QUrl &descriptionUrl)
{
    QXmlStreamReader xml(body);
    // The root is matched by local name only; any other root gives no template.
    if (!xml.readNextStartElement() || xml.name() != u"OpenSearchDescription")
        return {};
    QString found;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"Url") {
            const QXmlStreamAttributes a = xml.attributes();
            const QString type = a.value(QStringLiteral("type")).toString().toLower();
            const QString templ = a.value(QStringLiteral("template")).toString().trimmed();
            // The first feed-type template is taken, and a later one whose type mentions
            // acquisition replaces it.
            if (isFeedType(type) && templ.contains(QLatin1String("{searchTerms}"))
                && (found.isEmpty() || type.contains(QLatin1String("acquisition"))))
                found = resolveTemplate(descriptionUrl, templ);
        }
        xml.skipCurrentElement();
    }
    // A template found before a parse error is discarded.
    return xml.hasError() ? QString() : found;
}

QUrl fillSearchTemplate(const QString &searchTemplate, const QString &terms)
{
    QString filled = searchTemplate;
    // Terms are UTF-8 percent-encoded, so "war and peace" becomes war%20and%20peace.
    filled.replace(QStringLiteral("{searchTerms}"), QString::fromLatin1(QUrl::toPercentEncoding(terms)));
    static const QRegularExpression optional(QStringLiteral("\\{[^}]*\\?\\}"));
    // Optional placeholders, those ending in '?', are removed with their braces: {startPage?}
    // becomes empty.
    filled.remove(optional);
    return QUrl(filled, QUrl::TolerantMode);
}

} // namespace OpdsParser
