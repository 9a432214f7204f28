// The desktop's own file dialogs through xdg-desktop-portal: chosen only where a portal serves
// the session bus (a stand-in portal on the test's private bus here), never over a theme the
// user chose.
#include "app/desktopportal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QtTest>

class DesktopPortalTest : public QObject {
    Q_OBJECT

private slots:
    void themeForTheEnvironment_data()
    {
        QTest::addColumn<QString>("chosenTheme");
        QTest::addColumn<QString>("bus");
        QTest::addColumn<bool>("plugin");
        QTest::addColumn<bool>("portal");
        QTest::addColumn<QString>("expected");
        const QString bus = QStringLiteral("unix:path=/run/user/1000/bus");
        QTest::newRow("a portal serves") << "" << bus << true << true << "xdgdesktopportal";
        QTest::newRow("no portal") << "" << bus << true << false << "";
        QTest::newRow("no plug-in") << "" << bus << false << true << "";
        QTest::newRow("no session bus") << "" << "" << true << true << "";
        QTest::newRow("the user's own theme") << "gtk3" << bus << true << true << "";
    }
    void themeForTheEnvironment()
    {
        QFETCH(QString, chosenTheme);
        QFETCH(QString, bus);
        QFETCH(bool, plugin);
        QFETCH(bool, portal);
        QFETCH(QString, expected);
        QProcessEnvironment environment;
        if (!chosenTheme.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), chosenTheme);
        if (!bus.isEmpty())
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        QCOMPARE(DesktopPortal::themeFor(environment, plugin, portal), expected);
    }

    // On the session bus the test runs with: no portal at first, then one that takes the name.
    void portalOnTheSessionBus()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus (scripts/test.sh starts a private one)");
        const QString name = QStringLiteral("org.freedesktop.portal.Desktop");
        if (bus.interface()->isServiceRegistered(name).value()
            || bus.interface()->activatableServiceNames().value().contains(name))
            QSKIP("a real portal serves this bus");
        QVERIFY(!DesktopPortal::servesSession());
        QVERIFY(bus.registerService(name));
        QVERIFY(DesktopPortal::servesSession());
        QVERIFY(bus.unregisterService(name));
        QVERIFY(!DesktopPortal::servesSession());
    }
};

QTEST_GUILESS_MAIN(DesktopPortalTest)
#include "tst_desktopportal.moc"
