/*
 * Keeps the list model of catalogues for the Books tab: row 0 is a fixed entry, and each row from
 * 1 on is the element of m_added one place before it. The constructor loads the stored list from
 * the settings box and starts readPasswords, which may finish after the constructor returns; it
 * fills in passwords from the secret store and moves any password still in the box into the store.
 * add, remove and setPassword change the list, save it without passwords, and hand each
 * catalogue's credentials to SiteCredentials through publish. Store writes and removals run as
 * coroutines nobody awaits, and a failed write switches the model to keeping passwords for this
 * run only.
 */
#include "catalogue/opdscatalogues.h"
#include "platform/engineservices.h"

#include "catalogue/secretstore.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/logging.h"
#include "platform/sitecredentials.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

OpdsCatalogues::OpdsCatalogues(Box *settings, SecretStore *secrets, QObject *parent)
    : QAbstractListModel(parent)
    , m_settings(settings)
    , m_secrets(secrets)
{
    load();
}

QString OpdsCatalogues::secretKey(const QUrl &url)
{
    // The key is a fixed prefix followed by the fully encoded address, so each listed address has
    // exactly one store entry.
    return QStringLiteral("opds-catalogue ") + url.toString(QUrl::FullyEncoded);
}

OpdsCatalogues *OpdsCatalogues::create(QQmlEngine *engine, QJSEngine *)
{
    // The program's one object, handed to the engine by whoever built it.
    OpdsCatalogues *one = EngineServices::find<OpdsCatalogues>(engine);
    // CppOwnership keeps the QML engine from deleting an object it did not create.
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

void OpdsCatalogues::load()
{
    // Addresses whose passwords were found in the box: readPasswords writes these to the store and
    // then rewrites the box without them.
    QList<QUrl> moved;   // passwords an older version kept in the box
    if (m_settings) {
        const QVariantList stored = m_settings->get(settingsKey).toList();
        for (const QVariant &item : stored) {
            const BoxMap map = BoxMap::fromVariant(item);
            const QUrl url(map.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
            if (!url.isValid() || url.host().isEmpty())
                continue;   // a damaged entry is dropped, the others stay
            const QString password = map.value(QStringLiteral("password")).toString();
            // passwordGiven is true when the box still holds the password or when has_password
            // says one was given, so a later run knows to look it up in the store.
            m_added.append({map.value(QStringLiteral("name")).toString(), url,
                            {map.value(QStringLiteral("user_name")).toString(), password},
                            !password.isEmpty() || map.value(QStringLiteral("has_password")).toBool()});
            if (!password.isEmpty())
                moved.append(url);
            // Published at once with whatever password is known so far, so the user name reaches
            // SiteCredentials; a password read from the store is published again in readPasswords.
            publish(m_added.last());
        }
    }
    // Not awaited: the model is usable at once, and passwordsReady stays false until the reading
    // ends.
    readPasswords(moved);
}

QCoro::Task<> OpdsCatalogues::readPasswords(QList<QUrl> moved)
{
    // Tells whether the model was destroyed while a store call was pending; after each await
    // nothing is touched if it was.
    QPointer<OpdsCatalogues> self(this);
    // A copy is walked because add and remove may change m_added while the loop waits on the
    // store.
    const QList<Catalogue> listed = m_added;
    for (const Catalogue &c : listed) {
        if (moved.contains(c.url)) {
            const QString password = c.credentials.password;
            SecretStore::Outcome kept = SecretStore::Outcome::Unavailable;
            if (m_secrets)
                kept = co_await m_secrets->write(secretKey(c.url), password);
            if (!self)
                co_return;
            // Without a store, kept stays Unavailable, so each moved password makes the model
            // session-only; the password is already in memory and published.
            if (kept != SecretStore::Outcome::Done)
                setSessionOnly();
            continue;
        }
        if (!m_secrets || !c.passwordGiven)
            continue;
        const SecretStore::Read read = co_await m_secrets->read(secretKey(c.url));
        if (!self)
            co_return;
        // The row is looked up again after the await because rows may have moved; a catalogue
        // removed meanwhile gives -1 and is skipped by the row < 1 test.
        const int row = rowOf(c.url);
        if (read.outcome != SecretStore::Outcome::Done || row < 1)
            continue;
        Catalogue &added = m_added[row - 1];
        if (!added.credentials.password.isEmpty())
            continue;   // typed in meanwhile
        added.credentials.password = read.secret;
        publish(added);
        emit dataChanged(index(row), index(row));
    }
    // Out of the box once the store has it (or, without a store, for good: the box is a file).
    if (!moved.isEmpty())
        save();
    // Set only after every catalogue has been tried, so NeedsPasswordRole does not flag rows whose
    // lookup is still pending.
    m_passwordsReady = true;
    emit passwordsReadyChanged();
    // NeedsPasswordRole reads m_passwordsReady, so every added row may change at once; row 0
    // always answers false and is left out.
    if (!m_added.isEmpty())
        emit dataChanged(index(1), index(rowCount() - 1), {NeedsPasswordRole});
}

QCoro::Task<> OpdsCatalogues::keepPassword(QUrl url, QString password)
{
    QPointer<OpdsCatalogues> self(this);
    SecretStore::Outcome kept = SecretStore::Outcome::Unavailable;
    if (m_secrets)
        kept = co_await m_secrets->write(secretKey(url), password);
    if (self && kept != SecretStore::Outcome::Done)
        setSessionOnly();
}

QCoro::Task<> OpdsCatalogues::forgetPassword(QUrl url)
{
    if (m_secrets)
        co_await m_secrets->remove(secretKey(url));
}

void OpdsCatalogues::publish(const Catalogue &catalogue)
{
    SiteCredentials::shared().set({catalogue.url, catalogue.credentials.userName, catalogue.credentials.password});
}

void OpdsCatalogues::setSessionOnly()
{
    // Warns and signals only on the first failure; later ones change nothing.
    if (m_sessionOnly)
        return;
    qCWarning(lcCatalogue) << "no secret store: a catalogue password is kept until the program closes";
    m_sessionOnly = true;
    emit passwordsForSessionOnlyChanged();
}

int OpdsCatalogues::rowOf(const QUrl &url) const
{
    // A linear search comparing QUrl values; the result is the model row, one more than the index
    // in m_added, or -1 when the address is not listed.
    for (qsizetype i = 0; i < m_added.size(); ++i) {
        if (m_added.at(i).url == url)
            return int(i) + 1;
    }
    return -1;
}

bool OpdsCatalogues::save()
{
    // Without a box nothing is stored, and this counts as success.
    if (!m_settings)
        return true;
    QVariantList list;
    for (const Catalogue &c : std::as_const(m_added)) {
        QVariantMap map;
        map.insert(QStringLiteral("name"), c.name);
        map.insert(QStringLiteral("url"), c.url.toString(QUrl::FullyEncoded));
        map.insert(QStringLiteral("user_name"), c.credentials.userName);
        // Whether to look for a password in the secret store; never the password.
        map.insert(QStringLiteral("has_password"), c.passwordGiven);
        list.append(map);
    }
    QString error;
    if (!m_settings->put(settingsKey, list, &error)) {
        qCWarning(lcCatalogue) << "the catalogue list could not be kept:" << error;
        return false;
    }
    return true;
}

int OpdsCatalogues::rowCount(const QModelIndex &parent) const
{
    // The own catalogue always adds one row: with two added catalogues the count is 3. A valid
    // parent has no children, as the list is flat.
    return parent.isValid() ? 0 : 1 + int(m_added.size());
}

QVariant OpdsCatalogues::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    if (index.row() == 0) {
        switch (role) {
        case NameRole: return QString();   // the view names the own catalogue in its language
        case UrlRole: return QString();
        case UserNameRole: return QString();
        case HasPasswordRole: return false;
        case IsOwnRole: return true;
        case NeedsPasswordRole: return false;
        }
        return {};
    }
    const Catalogue &c = m_added.at(index.row() - 1);
    switch (role) {
    case NameRole: return c.name;
    case UrlRole: return c.url.toString();
    case UserNameRole: return c.credentials.userName;
    // QML learns only whether a password is known, never its text.
    case HasPasswordRole: return !c.credentials.password.isEmpty();
    case IsOwnRole: return false;
    case NeedsPasswordRole:
        // True only once the store has been read, for a catalogue given a password that is still
        // not known, for example one kept for a past run only.
        return m_passwordsReady && c.passwordGiven && c.credentials.password.isEmpty();
    }
    return {};
}

QHash<int, QByteArray> OpdsCatalogues::roleNames() const
{
    return {{NameRole, "name"}, {UrlRole, "url"}, {UserNameRole, "userName"}, {HasPasswordRole, "hasPassword"},
            {IsOwnRole, "isOwn"}, {NeedsPasswordRole, "needsPassword"}};
}

void OpdsCatalogues::setCurrent(int row)
{
    // Out-of-range rows and the row already current are ignored, so currentChanged fires only on a
    // real change.
    if (row < 0 || row >= rowCount() || row == m_current)
        return;
    m_current = row;
    emit currentChanged();
}

std::optional<OpdsCatalogues::Catalogue> OpdsCatalogues::catalogue(int row) const
{
    if (row < 1 || row > m_added.size())
        return std::nullopt;
    return m_added.at(row - 1);
}

QString OpdsCatalogues::add(const QString &name, const QString &url, const QString &userName, const QString &password)
{
    // fromUserInput turns text without a scheme into a URL, so a bare host name is accepted here
    // and then checked for an http(s) scheme and a host.
    QUrl address = QUrl::fromUserInput(url.trimmed());
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return QStringLiteral("catalogueUrlInvalid");
    OpdsCredentials credentials{userName.trimmed(), password};
    // Credentials typed into the address count only when the user name and password fields are
    // both empty.
    if (credentials.isEmpty() && !address.userName().isEmpty())
        credentials = {address.userName(), address.password()};
    address.setUserInfo(QString());   // never kept in the address, where a view would show it
    // Tested on the address without user info: credentials for plain http to another machine are
    // refused before anything is stored.
    if (!credentials.isEmpty() && !OpdsClient::mayCarryCredentials(address))
        return QStringLiteral("cataloguePasswordNeedsHttps");
    // The duplicate test compares the cleaned address, so the same address typed with and without
    // user info counts as one catalogue.
    for (const Catalogue &c : std::as_const(m_added)) {
        if (c.url == address)
            return QStringLiteral("catalogueExists");
    }
    const QString shownName = name.trimmed().isEmpty() ? address.host() : name.trimmed();
    beginInsertRows({}, rowCount(), rowCount());
    // passwordGiven follows the password, not the user name: a user name alone is never looked up
    // in the store later.
    m_added.append({shownName, address, credentials, !credentials.password.isEmpty()});
    endInsertRows();
    publish(m_added.last());
    save();
    // Not awaited; a failed write shows later through passwordsForSessionOnly.
    if (!credentials.password.isEmpty())
        keepPassword(address, credentials.password);
    emit countChanged();
    return {};
}

bool OpdsCatalogues::remove(int row)
{
    if (row < 1 || row > m_added.size())
        return false;
    // Copied before removal because its url and credentials are still needed after the row is
    // gone.
    const Catalogue gone = m_added.at(row - 1);
    beginRemoveRows({}, row, row);
    m_added.removeAt(row - 1);
    endRemoveRows();
    save();
    SiteCredentials::shared().remove(gone.url);
    // The store entry is removed only when the catalogue had a user name or a password.
    if (!gone.credentials.isEmpty())
        forgetPassword(gone.url);
    // current follows its row: removing the shown row returns to the own catalogue, and removing a
    // row above it shifts it down, so current 3 becomes 2 when row 2 goes.
    if (m_current == row) {
        m_current = 0;
        emit currentChanged();
    } else if (m_current > row) {
        --m_current;
        emit currentChanged();
    }
    emit countChanged();
    return true;
}

bool OpdsCatalogues::setPassword(int row, const QString &password)
{
    // Row 0, the own catalogue, takes no password, and an empty password is refused.
    if (row < 1 || row > m_added.size() || password.isEmpty())
        return false;
    Catalogue &c = m_added[row - 1];
    if (!OpdsClient::mayCarryCredentials(c.url))
        return false;
    // The password is set in memory and published before the store write, so requests can use it
    // even if that write fails.
    c.credentials.password = password;
    c.passwordGiven = true;
    publish(c);
    save();
    emit dataChanged(index(row), index(row));
    keepPassword(c.url, password);
    return true;
}
