// The application root made in two steps (ApplicationRoot): the home screen before its window,
// and the QML plugins loaded before the graphics driver (QmlPluginPreload).
#include "platform/box.h"
#include "platform/boxstore.h"
#include "screenharness.h"
#include "ui/applicationroot.h"
#include "ui/qmlpluginpreload.h"
#include "ui/theme.h"
#include "ui/wafeqfont.h"

#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(QalmorPlugin)

class TestApplicationRoot : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    BoxStore store;

    // The QML plugin libraries this process has mapped (canonical paths).
    static QStringList mappedQmlPlugins()
    {
        const QString imports = QFileInfo(QLibraryInfo::path(QLibraryInfo::QmlImportsPath)).canonicalFilePath() + u'/';
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return {};
        QStringList plugins;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const qsizetype slash = line.indexOf('/');
            if (slash < 0)
                continue;
            const QString path = QFileInfo(QString::fromLocal8Bit(line.mid(slash))).canonicalFilePath();
            if (path.startsWith(imports) && path.endsWith(QLatin1String(".so")) && !plugins.contains(path))
                plugins << path;
        }
        return plugins;
    }

    static QStringList canonical(const QStringList &paths)
    {
        QStringList result;
        for (const QString &path : paths)
            result << QFileInfo(path).canonicalFilePath();
        return result;
    }

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        WafeqFont::registerAlias();
        QVERIFY(dir.isValid());
        QVERIFY(store.initialise(dir.path()));
        QVERIFY(store.openBox(QStringLiteral("settings")));
    }

    // First, while this process has loaded no QML yet: every plugin the first screen loads is
    // one the preload names. One left out would be loaded by the engine while the graphics
    // driver holds the dynamic loader, and the first screen's compile would wait for it again.
    void firstScreenLoadsOnlyPreloadedPlugins()
    {
        QVERIFY(mappedQmlPlugins().isEmpty());
        const QStringList preloaded = canonical(QmlPluginPreload::pluginFilesOf(QmlPluginPreload::firstScreenModules()));
        QVERIFY(!preloaded.isEmpty());
        AppServices services(store, CatalogueEndpoint{});
        QQmlApplicationEngine engine;
        QQuickWindow *window = ScreenHarness::loadApplicationRoot(engine, services);
        QVERIFY(window);
        const QStringList loaded = mappedQmlPlugins();
        QVERIFY(!loaded.isEmpty());
        QStringList notPreloaded;
        for (const QString &plugin : loaded) {
            if (!preloaded.contains(plugin))
                notPreloaded << plugin;
        }
        QVERIFY2(notPreloaded.isEmpty(), qPrintable(notPreloaded.join(u", ")));
        // And preloading them is what the engine would have done: they load, and load once.
        QCOMPARE(QmlPluginPreload::load(QmlPluginPreload::firstScreenModules()).size(), preloaded.size());
        QStringList notNeeded;
        for (const QString &plugin : mappedQmlPlugins()) {
            if (!loaded.contains(plugin))
                notNeeded << plugin;
        }
        QVERIFY2(notNeeded.isEmpty(), qPrintable(notNeeded.join(u", ")));
    }

    void pluginFilesFromQmldir_data()
    {
        QTest::addColumn<QByteArray>("qmldir");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("plugin") << QByteArray("module QtQuick.Shapes\nplugin qmlshapesplugin\ntypeinfo x.qmltypes\n")
                                << QStringList{"/m/Shapes/libqmlshapesplugin.so"};
        QTest::newRow("optional plugin") << QByteArray("module QtQuick\noptional plugin qtquick2plugin\n")
                                         << QStringList{"/m/Shapes/libqtquick2plugin.so"};
        QTest::newRow("plugin in a folder of its own")
            << QByteArray("plugin p ../lib\n  plugin   q   /abs  \n")
            << QStringList{"/m/lib/libp.so", "/abs/libq.so"};
        QTest::newRow("no plugin") << QByteArray("module Qalmor\nLabel 1.0 Label.qml\n# plugin not\n") << QStringList{};
        QTest::newRow("malformed lines") << QByteArray("plugin\noptional\nplugin a b c\nplugins x\n") << QStringList{};
    }

    void pluginFilesFromQmldir()
    {
        QFETCH(QByteArray, qmldir);
        QFETCH(QStringList, files);
        QCOMPARE(QmlPluginPreload::pluginFiles(qmldir, QStringLiteral("/m/Shapes")), files);
    }

    void unknownModulesLoadNothing()
    {
        QVERIFY(QmlPluginPreload::pluginFilesOf({QStringLiteral("No.Such.Module")}).isEmpty());
        QVERIFY(QmlPluginPreload::load({QStringLiteral("No.Such.Module")}).isEmpty());
    }

    // The home screen is made before its window. Joining the window must change nothing it has
    // (its direction, font, colours, size): each change would lay it out or draw it again.
    void homeScreenJoinsItsWindowUnchanged_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("theme");
        QTest::newRow("Arabic, light") << QStringLiteral("ar") << QStringLiteral("light");
        QTest::newRow("English, dark") << QStringLiteral("en") << QStringLiteral("dark");
        QTest::newRow("Kurdish, dark") << QStringLiteral("ur") << QStringLiteral("dark");
    }

    void homeScreenJoinsItsWindowUnchanged()
    {
        QFETCH(QString, language);
        QFETCH(QString, theme);
        Box *settings = store.box(QStringLiteral("settings"));
        QVERIFY(settings->put(QStringLiteral("locale"), language));
        QVERIFY(settings->put(QStringLiteral("theme_mode"), theme));
        // A window from an earlier row left the theme at its own width.
        Theme::instance()->setWindowWidth(640);

        AppServices services(store, CatalogueEndpoint{});
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        services.attachTo(&engine);
        ApplicationRoot root(engine, services);
        root.prepare();
        QQuickItem *home = root.homeScreen();
        QVERIFY(home);
        QVERIFY(!home->window());
        QCOMPARE(home->size(), QSizeF(ApplicationRoot::defaultWindowSize));
        QCOMPARE(home->property("mirrored").toBool(), language != QLatin1String("en"));
        QQuickItem *title = ScreenHarness::findVisible(home, QStringLiteral("appBarTitle"));
        QVERIFY(title);

        QSignalSpy fontChanged(home, SIGNAL(fontChanged()));
        QSignalSpy mirroredChanged(home, SIGNAL(mirroredChanged()));
        QSignalSpy localeChanged(home, SIGNAL(localeChanged()));
        QSignalSpy resized(home, SIGNAL(widthChanged()));
        QSignalSpy titleRecoloured(title, SIGNAL(colorChanged()));
        QSignalSpy titleRelaidOut(title, SIGNAL(contentSizeChanged()));
        QQuickWindow *window = root.load();
        QVERIFY(window);
        QCOMPARE(home->window(), window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(home->property("font").value<QFont>(), window->property("font").value<QFont>());
        QCOMPARE(fontChanged.size(), 0);
        QCOMPARE(mirroredChanged.size(), 0);
        QCOMPARE(localeChanged.size(), 0);
        QCOMPARE(resized.size(), 0);
        QCOMPARE(titleRecoloured.size(), 0);
        QCOMPARE(titleRelaidOut.size(), 0);

        // It then follows the window's size.
        window->resize(1300, 800);
        QTRY_COMPARE(home->width(), 1300.0);
    }
};

QTEST_MAIN(TestApplicationRoot)
#include "tst_applicationroot.moc"
