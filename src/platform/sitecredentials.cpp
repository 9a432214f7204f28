/*
 * Ties HTTP Basic credentials to the origin of the site they belong to and keeps them in one
 * process-wide table in memory. authorizationFor builds a header only for a request with the
 * site's scheme, host and effective port that also goes over https or to a loopback host. The
 * table's key drops the user info and fragment from the site URL, so set, remove and forSite agree
 * on URLs that differ only there.
 */
#include "platform/sitecredentials.h"

#include <QHostAddress>

namespace {

int effectivePort(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

QString siteKey(const QUrl &site)
{
    return site.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

} // namespace

bool BasicCredentials::maySendTo(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host().toLower();
    if (host == u"localhost")
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool BasicCredentials::sameOrigin(const QUrl &a, const QUrl &b)
{
    // An empty host never matches, so URLs without a host never share credentials.
    return a.isValid() && b.isValid() && !a.host().isEmpty()
        && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

QByteArray BasicCredentials::authorizationFor(const QUrl &request) const
{
    if (isEmpty() || !sameOrigin(site, request) || !maySendTo(request))
        return {};
    // user:password is encoded as UTF-8 and then Base64; for example, user "a" and password "b"
    // give "Basic YTpi".
    return "Basic " + (userName + QLatin1Char(':') + password).toUtf8().toBase64();
}

SiteCredentials &SiteCredentials::shared()
{
    static SiteCredentials credentials;
    return credentials;
}

void SiteCredentials::set(const BasicCredentials &credentials)
{
    // Setting empty credentials removes the site's entry instead of storing an empty one.
    if (credentials.isEmpty())
        remove(credentials.site);
    else
        m_bySite.insert(siteKey(credentials.site), credentials);
}

void SiteCredentials::remove(const QUrl &site)
{
    m_bySite.remove(siteKey(site));
}

BasicCredentials SiteCredentials::forSite(const QUrl &site) const
{
    // The fallback carries the requested site with an empty name and password, so isEmpty() is
    // true for it.
    return m_bySite.value(siteKey(site), BasicCredentials{site, {}, {}});
}
