#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

// The HTTP Basic user name and password of one site (a catalogue), bound to the site's origin:
// they are sent only to the same scheme, host and port, and only where they cannot be read on
// the way (https, or a loopback host).
struct BasicCredentials {
    QUrl site;
    QString userName;
    QString password;

    bool isEmpty() const { return userName.isEmpty() && password.isEmpty(); }
    // The value of the Authorization header for a request to `request`, or empty where these
    // credentials must not go there.
    QByteArray authorizationFor(const QUrl &request) const;

    // https, or a loopback host (plain http is read by anyone on the way to another machine).
    static bool maySendTo(const QUrl &url);
    static bool sameOrigin(const QUrl &a, const QUrl &b);
};

// The credentials of the sites the user keeps a password for, held in memory only, so that a
// book found in a catalogue can be fetched with that catalogue's credentials by the layers that
// do not know catalogues (downloads, the online reader). Filled by the catalogue list.
class SiteCredentials {
public:
    static SiteCredentials &shared();

    void set(const BasicCredentials &credentials);
    void remove(const QUrl &site);
    // The credentials kept for `site`; empty ones for an unknown site.
    BasicCredentials forSite(const QUrl &site) const;

private:
    QHash<QString, BasicCredentials> m_bySite;
};
