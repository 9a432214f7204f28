/*
 * Picks Qt's portal platform theme before the application object exists. chooseBeforeStart first
 * asks themeFor with a portal assumed present and, only when that answer would pick the theme,
 * queries the session bus through servesSession. themeFor takes every input as an argument and
 * reads nothing itself.
 */
#include "app/desktopportal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QLibraryInfo>

namespace DesktopPortal {

namespace {
const char *const portalService = "org.freedesktop.portal.Desktop";
const char *const probeName = "qalmor-portal-probe";
} // namespace

bool servesSession()
{
    bool serves = false;
    {
        // A privately named connection, so the probe can be closed afterwards without touching the
        // default session-bus connection.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QLatin1String(probeName));
        if (bus.isConnected() && bus.interface()) {
            const QString name = QLatin1String(portalService);
            // A portal registered now or one D-Bus can start on demand both count.
            serves = bus.interface()->isServiceRegistered(name).value()
                     || bus.interface()->activatableServiceNames().value().contains(name);
        }
    }
    // The inner scope has already destroyed the connection object, so the named connection can be
    // dropped here.
    QDBusConnection::disconnectFromBus(QLatin1String(probeName));
    return serves;
}

QString themeFor(const QProcessEnvironment &environment, bool pluginInstalled, bool portalServes)
{
    // A theme the user set, even one other than the portal, is left alone.
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORMTHEME")).isEmpty())
        return {};
    if (environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).isEmpty() || !pluginInstalled || !portalServes)
        return {};
    return QStringLiteral("xdgdesktopportal");
}

void chooseBeforeStart()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The plug-in is looked for as a shared library in Qt's own plugin folder.
    const bool plugin = QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath)
                                          + QStringLiteral("/platformthemes/libqxdgdesktopportal.so"));
    // The bus is asked only when the answer can matter.
    if (!themeFor(environment, plugin, true).isEmpty()) {
        const QString theme = themeFor(environment, plugin, servesSession());
        if (!theme.isEmpty())
            qputenv("QT_QPA_PLATFORMTHEME", theme.toLatin1());
    }
}

} // namespace DesktopPortal
