#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One entry of an OPDS (Atom) feed: a link to another feed (navigation) or a book.
struct OpdsEntry {
    QString id;
    QString title;
    QString author;       // the first author's name
    QString summary;      // content or summary text
    QString deathDate;    // the author's year of death, where the catalogue gives one
    QString issued;       // dc:issued or published, as sent
    QUrl feedUrl;         // navigation: the feed this entry leads to
    QUrl acquisitionUrl;  // book: the preferred acquisition link (a PDF when there is one)
    QString acquisitionType;

    bool isBook() const { return !acquisitionUrl.isEmpty(); }
    bool isPdf() const { return acquisitionType.startsWith(QLatin1String("application/pdf")); }
};

// A feed as the client uses it. Every URL is absolute (resolved against the feed's own address).
struct OpdsFeed {
    QString id;
    QString title;
    QUrl nextUrl;                 // rel="next"
    QString searchTemplate;       // an Atom search URL with {searchTerms}, absolute
    QUrl openSearchDescription;   // or a description that holds the template
    QList<OpdsEntry> entries;

    bool canSearch() const { return !searchTemplate.isEmpty() || !openSearchDescription.isEmpty(); }
};

struct OpdsParseResult {
    std::optional<OpdsFeed> feed;
    QString error;   // why the body is not a feed
};

// Reads OPDS 1.x catalogues (Atom feeds and OpenSearch descriptions) with QXmlStreamReader.
// Safe to run on any thread. A body that is not well-formed XML, or whose root is not atom:feed,
// is an error; elements the client does not use are skipped.
namespace OpdsParser {

// Entries at most kept from one feed; a page beyond it is cut (the size cap bounds it anyway).
inline constexpr int kMaxEntries = 1000;

OpdsParseResult parseFeed(const QByteArray &body, const QUrl &feedUrl);
// The Atom search template of an OpenSearch description, absolute; "" when it holds none.
QString parseOpenSearchTemplate(const QByteArray &body, const QUrl &descriptionUrl);
// `searchTemplate` with its {searchTerms} filled by `terms` (percent-encoded, UTF-8); other
// optional parameters ({startPage?} …) are dropped.
QUrl fillSearchTemplate(const QString &searchTemplate, const QString &terms);

} // namespace OpdsParser
