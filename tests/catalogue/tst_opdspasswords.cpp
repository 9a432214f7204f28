// Catalogue passwords and the desktop's secret store: kept there and never in the settings box,
// moved there from the box of an older version, and kept for the run only (with the view told
// so) where no secret service answers. The test starts its own session bus; with
// QALMOR_SECRET_SERVICE=keyring it also starts a keyring daemon on it, unlocked with a test
// password, otherwise the bus has no secret service at all.
#include "catalogue/opdscatalogues.h"
#include "catalogue/secretstore.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "platform/sitecredentials.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoro/QCoroTask>

#include <memory>

namespace {

const QString service = QStringLiteral("Qalmor Library test");

// A session bus that starts no service by itself (no service folders).
const char *busConfig = R"(<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

SecretStore::Read readNow(SecretStore &store, const QString &key)
{
    return QCoro::waitFor(store.read(key));
}

QList<BoxMap> keptEntries(Box *settings)
{
    QList<BoxMap> entries;
    for (const QVariant &item : settings->get(OpdsCatalogues::settingsKey).toList())
        entries.append(BoxMap::fromVariant(item));
    return entries;
}

} // namespace

class OpdsPasswordsTest : public QObject {
    Q_OBJECT
    BoxStore m_boxes;  // the library of this test, in a temporary folder
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void passwordGoesToTheStoreAndComesBackAtTheNextStart();
    void passwordLeftInTheBoxMovesToTheStore();

private:
    bool keyring() const { return m_keyring; }
    std::unique_ptr<OpdsCatalogues> newList() { return std::make_unique<OpdsCatalogues>(settings(), &m_store); }
    Box *settings() { return m_boxes.box(QStringLiteral("settings")); }

    bool m_keyring = false;
    QTemporaryDir m_home;
    QProcess m_bus;
    QProcess m_keyringDaemon;
    KeychainSecretStore m_store{service};
    std::unique_ptr<QTemporaryDir> m_dir;
};

void OpdsPasswordsTest::initTestCase()
{
    m_keyring = qgetenv("QALMOR_SECRET_SERVICE") == "keyring";
    QVERIFY(m_home.isValid());
    // Nothing of the user's own desktop is touched: a home, runtime folder and bus of our own.
    const QString runtime = m_home.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");

    QFile config(m_home.filePath(QStringLiteral("bus.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QString::fromLatin1(busConfig).arg(runtime).toUtf8());
    config.close();
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                 QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon is not installed");
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    if (!m_keyring)
        return;
    m_keyringDaemon.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    m_keyringDaemon.start(QStringLiteral("gnome-keyring-daemon"),
                          {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    QVERIFY2(m_keyringDaemon.waitForStarted(), "gnome-keyring-daemon is not installed");
    m_keyringDaemon.write("test keyring password");
    m_keyringDaemon.closeWriteChannel();
    // Ready once a secret can be written and read back.
    QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(m_store.write(QStringLiteral("probe"), QStringLiteral("x")))
                                 == SecretStore::Outcome::Done, 15000);
    QCOMPARE(readNow(m_store, QStringLiteral("probe")).secret, QStringLiteral("x"));
}

void OpdsPasswordsTest::cleanupTestCase()
{
    for (QProcess *process : {&m_keyringDaemon, &m_bus}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished(5000);
    }
}

void OpdsPasswordsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QString error;
    QVERIFY2(m_boxes.initialise(m_dir->path(), &error), qPrintable(error));
    QVERIFY(m_boxes.openBox(QStringLiteral("settings")));
}

void OpdsPasswordsTest::cleanup()
{
    m_boxes.closeAll();
    m_dir.reset();
}

void OpdsPasswordsTest::passwordGoesToTheStoreAndComesBackAtTheNextStart()
{
    const QUrl url(QStringLiteral("https://books.example/opds"));
    const QString key = OpdsCatalogues::secretKey(url);
    {
        auto list = newList();
        QTRY_VERIFY(list->passwordsReady());
        QSignalSpy sessionOnly(list.get(), &OpdsCatalogues::passwordsForSessionOnlyChanged);
        QCOMPARE(list->add(QStringLiteral("Private"), url.toString(), QStringLiteral("reader"), QStringLiteral("sésame")), QString());
        // Usable at once, for the feeds and for the downloads of its books.
        QCOMPARE(list->catalogue(1)->credentials.password, QStringLiteral("sésame"));
        QCOMPARE(SiteCredentials::shared().forSite(url).password, QStringLiteral("sésame"));
        if (keyring()) {
            QTRY_COMPARE(readNow(m_store, key).secret, QStringLiteral("sésame"));
            QVERIFY(!list->passwordsForSessionOnly());
        } else {
            QTRY_VERIFY(list->passwordsForSessionOnly());   // the view tells the user
            QCOMPARE(sessionOnly.count(), 1);
            QCOMPARE(readNow(m_store, key).outcome, SecretStore::Outcome::Unavailable);
        }
    }
    const QList<BoxMap> kept = keptEntries(settings());
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.first().value(QStringLiteral("password")).isNull());
    QCOMPARE(kept.first().value(QStringLiteral("user_name")).toString(), QStringLiteral("reader"));

    // The next start.
    SiteCredentials::shared().remove(url);
    auto again = newList();
    QTRY_VERIFY(again->passwordsReady());
    if (keyring()) {
        QCOMPARE(again->catalogue(1)->credentials.password, QStringLiteral("sésame"));
        QCOMPARE(SiteCredentials::shared().forSite(url).password, QStringLiteral("sésame"));
        QVERIFY(!again->data(again->index(1), OpdsCatalogues::NeedsPasswordRole).toBool());
        // Removing the catalogue removes its password from the store.
        QVERIFY(again->remove(1));
        QTRY_COMPARE(readNow(m_store, key).outcome, SecretStore::Outcome::NotFound);
    } else {
        // Asked for again.
        QVERIFY(again->catalogue(1)->credentials.password.isEmpty());
        QVERIFY(again->data(again->index(1), OpdsCatalogues::NeedsPasswordRole).toBool());
        QVERIFY(again->setPassword(1, QStringLiteral("sésame")));
        QCOMPARE(SiteCredentials::shared().forSite(url).password, QStringLiteral("sésame"));
        QVERIFY(again->remove(1));
    }
    QVERIFY(SiteCredentials::shared().forSite(url).isEmpty());
}

void OpdsPasswordsTest::passwordLeftInTheBoxMovesToTheStore()
{
    // What an older version kept: the password in the clear beside the address.
    const QUrl url(QStringLiteral("http://127.0.0.1:8080/opds"));
    const QString key = OpdsCatalogues::secretKey(url);
    QVariantMap old{{QStringLiteral("name"), QStringLiteral("Old")},
                    {QStringLiteral("url"), url.toString()},
                    {QStringLiteral("user_name"), QStringLiteral("reader")},
                    {QStringLiteral("password"), QStringLiteral("open sesame")}};
    QVERIFY(settings()->put(OpdsCatalogues::settingsKey, QVariantList{old}));

    auto list = newList();
    // In use at once, for this run in any case.
    QCOMPARE(list->catalogue(1)->credentials.password, QStringLiteral("open sesame"));
    QTRY_VERIFY(list->passwordsReady());
    const QList<BoxMap> kept = keptEntries(settings());
    QCOMPARE(kept.size(), 1);
    QVERIFY(kept.first().value(QStringLiteral("password")).isNull());
    QCOMPARE(kept.first().value(QStringLiteral("name")).toString(), QStringLiteral("Old"));
    QCOMPARE(list->catalogue(1)->credentials.password, QStringLiteral("open sesame"));
    QCOMPARE(list->passwordsForSessionOnly(), !keyring());
    if (keyring()) {
        QCOMPARE(readNow(m_store, key).secret, QStringLiteral("open sesame"));
        list.reset();
        auto again = newList();
        QTRY_VERIFY(again->passwordsReady());
        QCOMPARE(again->catalogue(1)->credentials.password, QStringLiteral("open sesame"));
        QVERIFY(again->remove(1));
        QTRY_COMPARE(readNow(m_store, key).outcome, SecretStore::Outcome::NotFound);
    }
}

QTEST_GUILESS_MAIN(OpdsPasswordsTest)
#include "tst_opdspasswords.moc"
