/*
 * Implements a list model over one OPDS feed. fetch() asks for a first page (the catalogue's root,
 * the `url` property, or a search through the browsed feed's template) or for the next page
 * through the stored rel="next" link, and setEntries() either replaces the rows or appends to
 * them. A generation counter and a cancel token let a newer first page win over any reply still
 * pending. The catalogue's name, root address and credentials are looked up by row on every call,
 * so they follow changes to the catalogue list. The *Args methods turn a row into route or
 * download maps keyed by bookKey().
 */
#include "catalogue/opdsfeedmodel.h"

#include "catalogue/opdscatalogues.h"
#include "platform/engineservices.h"

#include <QCryptographicHash>
#include <QQmlEngine>

#include <QCoro/QCoroSignal>

OpdsFeedModel::OpdsFeedModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_limits(OpdsClient::defaultLimits())
{
}

OpdsCatalogues *OpdsFeedModel::catalogueList() const
{
    // A list set through setCatalogueList wins; otherwise the one registered with this object's
    // QML engine, which is null when the object has no engine.
    return m_list ? m_list.data() : EngineServices::find<OpdsCatalogues>(qmlEngine(this));
}

void OpdsFeedModel::setCatalogue(int row)
{
    // Only notifies; nothing is fetched again until reload() is called.
    if (row == m_catalogue)
        return;
    m_catalogue = row;
    emit settingsChanged();
}

void OpdsFeedModel::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    emit settingsChanged();
}

QString OpdsFeedModel::catalogueName() const
{
    const OpdsCatalogues *list = catalogueList();
    const auto c = list ? list->catalogue(m_catalogue) : std::nullopt;
    return c ? c->name : QString();
}

OpdsCredentials OpdsFeedModel::credentials() const
{
    const OpdsCatalogues *list = catalogueList();
    const auto c = list ? list->catalogue(m_catalogue) : std::nullopt;
    // With no list, or no catalogue at this row, the credentials are default-constructed.
    if (!c)
        return {};
    OpdsCredentials credentials = c->credentials;
    credentials.site = c->url;
    return credentials;
}

QUrl OpdsFeedModel::rootUrl() const
{
    const OpdsCatalogues *list = catalogueList();
    const auto c = list ? list->catalogue(m_catalogue) : std::nullopt;
    return c ? c->url : QUrl();
}

int OpdsFeedModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

namespace {

// Parameters after ';' are dropped first, so "application/pdf; charset=binary" gives "PDF".
// Unknown types fall back to the subtype with every "x-" removed, cut to 12 characters and
// upper-cased: "application/x-fictionbook+xml" gives "FICTIONBOOK+"; a type with no '/' gives "?".
QString formatOf(const OpdsEntry &entry)
{
    QString type = entry.acquisitionType.section(QLatin1Char(';'), 0, 0).trimmed();
    if (type == u"application/pdf") return QStringLiteral("PDF");
    if (type == u"application/epub+zip") return QStringLiteral("EPUB");
    if (type == u"text/plain") return QStringLiteral("TXT");
    if (type.contains(QLatin1String("mobipocket"))) return QStringLiteral("MOBI");
    if (type.contains(QLatin1String("comicbook")) || type.contains(QLatin1String("cbz"))) return QStringLiteral("CBZ");
    const QString subtype = type.section(QLatin1Char('/'), 1).remove(QStringLiteral("x-"));
    return subtype.isEmpty() ? QStringLiteral("?") : subtype.left(12).toUpper();
}

} // namespace

QVariant OpdsFeedModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_entries.size())
        return {};
    const OpdsEntry &e = m_entries.at(index.row());
    switch (role) {
    case TitleRole: return e.title;
    // The subtitle changes meaning with the row kind: the author for a book, the summary for a
    // navigation link.
    case SubtitleRole: return e.isBook() ? e.author : e.summary;
    case IsBookRole: return e.isBook();
    case IsPdfRole: return e.isBook() && e.isPdf();
    case FormatRole: return e.isBook() ? formatOf(e) : QString();
    // The key is hashed again on every call and depends on the current catalogue's address.
    case KeyRole: return e.isBook() ? bookKey(rootUrl(), e) : QString();
    case UrlRole: return e.acquisitionUrl.toString(QUrl::FullyEncoded);
    case FeedUrlRole: return e.feedUrl.toString(QUrl::FullyEncoded);
    }
    return {};
}

QHash<int, QByteArray> OpdsFeedModel::roleNames() const
{
    return {{TitleRole, "entryTitle"}, {SubtitleRole, "entrySubtitle"}, {IsBookRole, "isBook"}, {IsPdfRole, "isPdf"},
            {FormatRole, "format"}, {KeyRole, "key"}, {UrlRole, "url"}, {FeedUrlRole, "feedUrl"}};
}

// SHA-256 of the catalogue address, a newline and the entry id (or the acquisition address when
// the id is empty), cut to 24 hex digits, so every key is "opds-" plus 24 characters. The same id
// in two catalogues gives two keys.
QString OpdsFeedModel::bookKey(const QUrl &catalogueUrl, const OpdsEntry &entry)
{
    // Entry ids are unique only within their catalogue; the key must not meet a server id.
    const QString identity = catalogueUrl.toString(QUrl::FullyEncoded) + QLatin1Char('\n')
        + (entry.id.isEmpty() ? entry.acquisitionUrl.toString(QUrl::FullyEncoded) : entry.id);
    return QStringLiteral("opds-")
        + QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

// Replacing resets the whole model. Appending 10 entries to 20 rows inserts rows 20 to 29; an
// empty append returns early, because it would give a last row below the first.
void OpdsFeedModel::setEntries(const QList<OpdsEntry> &entries, bool append)
{
    if (!append) {
        beginResetModel();
        m_entries = entries;
        endResetModel();
        return;
    }
    if (entries.isEmpty())
        return;
    beginInsertRows({}, int(m_entries.size()), int(m_entries.size() + entries.size() - 1));
    m_entries += entries;
    endInsertRows();
}

void OpdsFeedModel::reload()
{
    // Leaves search mode before the feed itself is asked for again.
    m_inSearch = false;
    fetch(Page::First, QString());
}

void OpdsFeedModel::search(const QString &text)
{
    // A blank text goes back to the feed only while a search is shown; otherwise nothing happens.
    if (text.trimmed().isEmpty()) {
        if (m_inSearch)
            reload();
        return;
    }
    // m_searchSource is set only by a successful browse first page, so a search before any feed
    // has loaded does nothing.
    if (!canSearch())
        return;
    m_inSearch = true;
    fetch(Page::First, text);
}

bool OpdsFeedModel::canFetchMore(const QModelIndex &parent) const
{
    // The first page is the owner's to ask for (reload()).
    return !parent.isValid() && !m_entries.isEmpty() && !m_loading && !m_next.isEmpty();
}

void OpdsFeedModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        loadMore();
}

void OpdsFeedModel::loadMore()
{
    // m_next survives a failed later page, so this asks for the same address again.
    if (m_loading || m_next.isEmpty())
        return;
    fetch(Page::Next, QString());
}

QCoro::Task<> OpdsFeedModel::fetch(Page page, QString searchText)
{
    QPointer<OpdsFeedModel> self(this);
    if (page == Page::First) {
        if (m_inFlight)
            m_inFlight->cancel();   // a newer first page replaces the request in flight
        // Bumping the generation makes any suspended older call return without touching the model
        // when it resumes.
        ++m_generation;
        m_next.clear();
        m_laterPageFailed = false;
        m_credentialsRefused = false;
        // Rows are cleared at once, so the old feed is not shown under the loading status.
        setEntries({}, false);
        m_status = StatusRequest::loading;
        m_loadingMore = false;
    } else {
        m_loadingMore = true;
    }
    m_loading = true;
    emit changed();

    const quint64 generation = m_generation;
    auto token = std::make_shared<CancelToken>();
    m_inFlight = token;
    // The passwords of the catalogue list come from the secret store a moment after start.
    if (OpdsCatalogues *list = catalogueList(); list && !list->passwordsReady()) {
        // A reload during this wait bumps the generation, so the check that follows drops this
        // call.
        co_await qCoro(list, &OpdsCatalogues::passwordsReadyChanged);
        if (!self || generation != m_generation)
            co_return;
    }
    // Read after the wait, so the login includes the passwords from the secret store.
    const OpdsCredentials login = credentials();
    OpdsFetch result;
    if (page == Page::Next) {
        result = co_await OpdsClient::fetchFeed(m_next, login, m_limits, token);
    } else if (!searchText.isEmpty()) {
        // The search runs through the last browsed feed's template or OpenSearch description, not
        // through the result page shown.
        result = co_await OpdsClient::search(m_searchSource, searchText, login, m_limits, token);
    } else {
        // An empty url means the catalogue's own address.
        const QUrl address = m_url.isEmpty() ? rootUrl() : QUrl(m_url, QUrl::StrictMode);
        result = co_await OpdsClient::fetchFeed(address, login, m_limits, token);
    }
    if (!self || generation != m_generation)
        co_return;   // reset since: a newer request owns the list
    m_loading = false;
    m_loadingMore = false;
    m_inFlight.reset();
    // Taken from every reply that is applied, whether it succeeded or failed.
    m_credentialsRefused = result.credentialsRefused;

    if (result.status != StatusRequest::success) {
        // A failed first page shows its status; a failed later page keeps the status and the rows.
        if (page == Page::Next)
            m_laterPageFailed = true;   // what is shown stays; retry() asks again
        else
            m_status = result.status;
        emit changed();
        co_return;
    }
    m_laterPageFailed = false;
    // An empty next link ends paging: hasMore and canFetchMore both become false.
    m_next = result.feed.nextUrl;
    if (page == Page::First) {
        m_status = StatusRequest::success;
        // Search results never become the search source, so a second search still uses the browsed
        // feed's template.
        if (searchText.isEmpty())
            m_searchSource = result.feed;
        // Title order: the feed's own title, then the search text, then the catalogue's name.
        m_title = !result.feed.title.isEmpty() ? result.feed.title : !searchText.isEmpty() ? searchText : catalogueName();
    }
    setEntries(result.feed.entries, page == Page::Next);
    emit changed();
}

QString OpdsFeedModel::shelfName() const
{
    // Search results are filed under the feed that was searched.
    const QString title = m_inSearch ? m_searchSource.title : m_title;
    return title.isEmpty() ? catalogueName() : title;
}

QVariantMap OpdsFeedModel::feedArgs(int row) const
{
    // Only navigation rows lead to another feed; the catalogue row is passed on so the next screen
    // uses the same catalogue and credentials.
    if (row < 0 || row >= m_entries.size() || m_entries.at(row).isBook())
        return {};
    const OpdsEntry &e = m_entries.at(row);
    return {{QStringLiteral("catalogue"), m_catalogue},
            {QStringLiteral("url"), e.feedUrl.toString(QUrl::FullyEncoded)},
            {QStringLiteral("title"), e.title}};
}

QVariantMap OpdsFeedModel::readArgs(int row) const
{
    // Only books whose acquisition is a PDF can be opened.
    if (row < 0 || row >= m_entries.size() || !m_entries.at(row).isBook() || !m_entries.at(row).isPdf())
        return {};
    const OpdsEntry &e = m_entries.at(row);
    return {{QStringLiteral("url"), e.acquisitionUrl.toString(QUrl::FullyEncoded)},
            {QStringLiteral("title"), e.title},
            {QStringLiteral("id"), bookKey(rootUrl(), e)},
            {QStringLiteral("source"), rootUrl().toString(QUrl::FullyEncoded)}};
}

QVariantMap OpdsFeedModel::downloadArgs(int row) const
{
    if (row < 0 || row >= m_entries.size() || !m_entries.at(row).isBook() || !m_entries.at(row).isPdf())
        return {};
    const OpdsEntry &e = m_entries.at(row);
    // Feeds of other servers carry no year of death: "0" shows none.
    return {{QStringLiteral("author"), e.author},
            {QStringLiteral("category"), catalogueName()},
            {QStringLiteral("category2"), shelfName()},
            {QStringLiteral("deathDate"), e.deathDate.isEmpty() ? QStringLiteral("0") : e.deathDate},
            {QStringLiteral("id"), bookKey(rootUrl(), e)},
            {QStringLiteral("title"), e.title},
            {QStringLiteral("url"), e.acquisitionUrl.toString(QUrl::FullyEncoded)},
            {QStringLiteral("source"), rootUrl().toString(QUrl::FullyEncoded)}};
}
