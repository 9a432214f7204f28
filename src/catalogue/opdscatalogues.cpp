#include "catalogue/opdscatalogues.h"

#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "platform/logging.h"

#include <QCoreApplication>
#include <QQmlEngine>

OpdsCatalogues::OpdsCatalogues(Box *settings, QObject *parent)
    : QAbstractListModel(parent)
    , m_settings(settings)
{
    load();
}

OpdsCatalogues *OpdsCatalogues::instance()
{
    static OpdsCatalogues *catalogues = new OpdsCatalogues(BoxStore::instance().box(QStringLiteral("settings")),
                                                           QCoreApplication::instance());
    return catalogues;
}

OpdsCatalogues *OpdsCatalogues::create(QQmlEngine *, QJSEngine *)
{
    OpdsCatalogues *catalogues = instance();
    QQmlEngine::setObjectOwnership(catalogues, QQmlEngine::CppOwnership);
    return catalogues;
}

void OpdsCatalogues::load()
{
    if (!m_settings)
        return;
    const QVariantList stored = m_settings->get(settingsKey).toList();
    for (const QVariant &item : stored) {
        const BoxMap map = BoxMap::fromVariant(item);
        const QUrl url(map.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            continue;   // a damaged entry is dropped, the others stay
        m_added.append({map.value(QStringLiteral("name")).toString(), url,
                        {map.value(QStringLiteral("user_name")).toString(), map.value(QStringLiteral("password")).toString()}});
    }
}

bool OpdsCatalogues::save()
{
    if (!m_settings)
        return true;
    QVariantList list;
    for (const Catalogue &c : std::as_const(m_added)) {
        QVariantMap map;
        map.insert(QStringLiteral("name"), c.name);
        map.insert(QStringLiteral("url"), c.url.toString(QUrl::FullyEncoded));
        map.insert(QStringLiteral("user_name"), c.credentials.userName);
        map.insert(QStringLiteral("password"), c.credentials.password);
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
        }
        return {};
    }
    const Catalogue &c = m_added.at(index.row() - 1);
    switch (role) {
    case NameRole: return c.name;
    case UrlRole: return c.url.toString();
    case UserNameRole: return c.credentials.userName;
    case HasPasswordRole: return !c.credentials.password.isEmpty();
    case IsOwnRole: return false;
    }
    return {};
}

QHash<int, QByteArray> OpdsCatalogues::roleNames() const
{
    return {{NameRole, "name"}, {UrlRole, "url"}, {UserNameRole, "userName"}, {HasPasswordRole, "hasPassword"},
            {IsOwnRole, "isOwn"}};
}

void OpdsCatalogues::setCurrent(int row)
{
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
    QUrl address = QUrl::fromUserInput(url.trimmed());
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return QStringLiteral("catalogueUrlInvalid");
    OpdsCredentials credentials{userName.trimmed(), password};
    if (credentials.isEmpty() && !address.userName().isEmpty())
        credentials = {address.userName(), address.password()};
    address.setUserInfo(QString());   // never kept in the address, where a view would show it
    if (!credentials.isEmpty() && !OpdsClient::mayCarryCredentials(address))
        return QStringLiteral("cataloguePasswordNeedsHttps");
    for (const Catalogue &c : std::as_const(m_added)) {
        if (c.url == address)
            return QStringLiteral("catalogueExists");
    }
    const QString shownName = name.trimmed().isEmpty() ? address.host() : name.trimmed();
    beginInsertRows({}, rowCount(), rowCount());
    m_added.append({shownName, address, credentials});
    endInsertRows();
    save();
    emit countChanged();
    return {};
}

bool OpdsCatalogues::remove(int row)
{
    if (row < 1 || row > m_added.size())
        return false;
    beginRemoveRows({}, row, row);
    m_added.removeAt(row - 1);
    endRemoveRows();
    save();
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
