#include "app/appconfigparser.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Flags beat environment variables, which beat the config file, which beats the defaults.
class TestAppConfig : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString writeConfig(const QByteArray &text)
    {
        const QString path = dir.filePath(QStringLiteral("qalmor.conf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the config file");
        file.write(text);
        return path;
    }

    static QProcessEnvironment env(const QList<std::pair<QString, QString>> &vars)
    {
        QProcessEnvironment e;
        for (const auto &[name, value] : vars)
            e.insert(name, value);
        return e;
    }

private slots:
    void defaultsWithoutAnySource()
    {
        const auto r = AppConfigParser::parse({QStringLiteral("qalmor")}, {}, dir.filePath(QStringLiteral("absent.conf")));
        QCOMPARE(r.action, AppConfigParser::Action::Run);
        QCOMPARE(r.config.apiBaseUrl, QUrl(QStringLiteral("http://127.0.0.1:8000")));
        QCOMPARE(r.config.effectiveConnectivityHost(), QStringLiteral("127.0.0.1"));
        QVERIFY(r.config.documentsDir.isEmpty());
        QVERIFY(!r.config.effectiveDocumentsDir().isEmpty());
        QVERIFY(r.configFile.isEmpty());
    }

    void precedence_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QProcessEnvironment>("environment");
        QTest::addColumn<QString>("expectedUrl");
        QTest::addColumn<QString>("expectedHost");
        QTest::addColumn<QString>("expectedDocuments");

        // The config file (always present here) says http://file.example:1/, host file-host, /file/docs.
        QTest::newRow("file only") << QStringList{} << env({})
            << "http://file.example:1/" << "file-host" << "/file/docs";
        QTest::newRow("env over file") << QStringList{}
            << env({{"QALMOR_API_BASE_URL", "https://env.example"}, {"QALMOR_DOCUMENTS_DIR", "/env/docs"}})
            << "https://env.example" << "file-host" << "/env/docs";
        QTest::newRow("flags over env") << QStringList{"--api-base-url", "http://flag.example:9", "--connectivity-host=flag-host"}
            << env({{"QALMOR_API_BASE_URL", "https://env.example"}, {"QALMOR_CONNECTIVITY_HOST", "env-host"}})
            << "http://flag.example:9" << "flag-host" << "/file/docs";
        QTest::newRow("empty env value counts as unset") << QStringList{}
            << env({{"QALMOR_CONNECTIVITY_HOST", ""}})
            << "http://file.example:1/" << "file-host" << "/file/docs";
    }

    void precedence()
    {
        QFETCH(QStringList, flags);
        QFETCH(QProcessEnvironment, environment);
        const QString config = writeConfig("api_base_url=http://file.example:1/\nconnectivity_host=file-host\ndocuments_dir=/file/docs\n");
        const auto r = AppConfigParser::parse(QStringList{QStringLiteral("qalmor")} + flags, environment, config);
        QCOMPARE(r.action, AppConfigParser::Action::Run);
        QTEST(r.config.apiBaseUrl.toString(), "expectedUrl");
        QTEST(r.config.effectiveConnectivityHost(), "expectedHost");
        QTEST(r.config.documentsDir, "expectedDocuments");
    }

    void configFileIsChosenByFlagThenEnvironment()
    {
        const QString a = dir.filePath(QStringLiteral("a.conf"));
        const QString b = dir.filePath(QStringLiteral("b.conf"));
        QFile fa(a), fb(b);
        QVERIFY(fa.open(QIODevice::WriteOnly) && fb.open(QIODevice::WriteOnly));
        fa.write("documents_dir=/from/a\n");
        fb.write("documents_dir=/from/b\n");
        fa.close();
        fb.close();
        auto r = AppConfigParser::parse({"qalmor", "--config", a}, env({{"QALMOR_CONFIG", b}}), QString());
        QCOMPARE(r.config.documentsDir, QStringLiteral("/from/a"));
        r = AppConfigParser::parse({"qalmor"}, env({{"QALMOR_CONFIG", b}}), a);
        QCOMPARE(r.config.documentsDir, QStringLiteral("/from/b"));
        QCOMPARE(r.configFile, b);
    }

    void messagingOptionsComeFromTheFileOnly()
    {
        const QString config = writeConfig("[messaging]\napi_key=secret-key\nproject_id=proj\nsender_id=42\n");
        const auto r = AppConfigParser::parse({"qalmor"}, {}, config);
        QCOMPARE(r.config.messaging.apiKey, QStringLiteral("secret-key"));
        QCOMPARE(r.config.messaging.projectId, QStringLiteral("proj"));
        QCOMPARE(r.config.messaging.senderId, QStringLiteral("42"));
        // The help text never shows option values.
        const auto help = AppConfigParser::parse({"qalmor", "--help"}, {}, config);
        QVERIFY(!help.message.contains(QStringLiteral("secret-key")));
    }

    void pushSettings_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QProcessEnvironment>("environment");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("broker");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("clientId");

        QTest::newRow("nothing: push off, default topic") << QStringList{} << env({}) << QByteArray()
            << "" << "qalmor/announcements" << "" << "" << "";
        const QByteArray file = "[messaging]\nbroker=mqtts://file.example:8883\ntopic=file/topic\n"
                                "username=file-user\npassword=file-pass\nclient_id=file-id\napi_key=old-cloud-key\n";
        QTest::newRow("file") << QStringList{} << env({}) << file
            << "mqtts://file.example:8883" << "file/topic" << "file-user" << "file-pass" << "file-id";
        QTest::newRow("env over file") << QStringList{}
            << env({{"QALMOR_MESSAGING_BROKER", "mqtt://env.example"}, {"QALMOR_MESSAGING_TOPIC", "env/topic"},
                    {"QALMOR_MESSAGING_USERNAME", "env-user"}, {"QALMOR_MESSAGING_PASSWORD", "env-pass"},
                    {"QALMOR_MESSAGING_CLIENT_ID", "env-id"}})
            << file << "mqtt://env.example" << "env/topic" << "env-user" << "env-pass" << "env-id";
        QTest::newRow("flags over env") << QStringList{"--messaging-broker", "mqtt://127.0.0.1:1884", "--messaging-topic", "flag/#",
                                                       "--messaging-username", "flag-user", "--messaging-client-id", "flag-id"}
            << env({{"QALMOR_MESSAGING_BROKER", "mqtt://env.example"}, {"QALMOR_MESSAGING_PASSWORD", "env-pass"}})
            << file << "mqtt://127.0.0.1:1884" << "flag/#" << "flag-user" << "env-pass" << "flag-id";
        QTest::newRow("empty broker in the file: push off") << QStringList{} << env({}) << QByteArray("[messaging]\nbroker=\n")
            << "" << "qalmor/announcements" << "" << "" << "";
        QTest::newRow("empty broker flag beats the file") << QStringList{"--messaging-broker="} << env({}) << file
            << "" << "file/topic" << "file-user" << "file-pass" << "file-id";
    }

    void pushSettings()
    {
        QFETCH(QStringList, flags);
        QFETCH(QProcessEnvironment, environment);
        QFETCH(QByteArray, file);
        const QString config = writeConfig(file);
        const auto r = AppConfigParser::parse(QStringList{QStringLiteral("qalmor")} + flags, environment, config);
        QVERIFY2(r.action == AppConfigParser::Action::Run, qPrintable(r.message));
        QTEST(r.config.messaging.broker.toString(), "broker");
        QTEST(r.config.messaging.topic, "topic");
        QTEST(r.config.messaging.username, "username");
        QTEST(r.config.messaging.password, "password");
        QTEST(r.config.messaging.clientId, "clientId");
        QCOMPARE(r.config.messaging.isPushEnabled(), !r.config.messaging.broker.isEmpty());
    }

    void brokerPasswordIsNeverOnTheCommandLineNorInMessages()
    {
        // No flag takes the password: command lines are visible to every user of the machine.
        const auto flag = AppConfigParser::parse({"qalmor", "--messaging-password", "hunter2"}, {}, QString());
        QCOMPARE(flag.action, AppConfigParser::Action::Fail);

        const QString config = writeConfig("[messaging]\nbroker=mqtt://user:hunter2@broker.example\n");
        const auto inUrl = AppConfigParser::parse({"qalmor"}, {}, config);
        QCOMPARE(inUrl.action, AppConfigParser::Action::Fail);
        QVERIFY2(!inUrl.message.contains(QStringLiteral("hunter2")), qPrintable(inUrl.message));
        QVERIFY(inUrl.message.contains(QStringLiteral("broker.example")));

        const QString withPassword = writeConfig("[messaging]\nbroker=mqtt://b.example\nusername=u\npassword=hunter2\n");
        const auto help = AppConfigParser::parse({"qalmor", "--help"}, {}, withPassword);
        QVERIFY(!help.message.contains(QStringLiteral("hunter2")));
        QVERIFY(help.message.contains(QStringLiteral("--messaging-broker")));
        QVERIFY(help.message.contains(QStringLiteral("QALMOR_MESSAGING_PASSWORD")));
    }

    void badPushSettingsFail_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("http broker") << QStringList{"qalmor", "--messaging-broker", "http://b.example"} << "http://b.example";
        QTest::newRow("no host") << QStringList{"qalmor", "--messaging-broker", "mqtt://"} << "mqtt";
        QTest::newRow("bare host") << QStringList{"qalmor", "--messaging-broker", "b.example:1883"} << "mqtt:// or mqtts://";
        QTest::newRow("path") << QStringList{"qalmor", "--messaging-broker", "mqtt://b.example/x"} << "host and port only";
        QTest::newRow("empty topic") << QStringList{"qalmor", "--messaging-topic="} << "topic";
    }

    void badPushSettingsFail()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, messagePart);
        const auto r = AppConfigParser::parse(arguments, {}, QString());
        QCOMPARE(r.action, AppConfigParser::Action::Fail);
        QVERIFY2(r.message.contains(messagePart), qPrintable(r.message));
    }

    void helpAndVersion()
    {
        const auto help = AppConfigParser::parse({"qalmor", "--help"}, {}, QString());
        QCOMPARE(help.action, AppConfigParser::Action::ShowHelp);
        for (const char *name : {"--api-base-url", "--connectivity-host", "--documents-dir", "--config", "--version",
                                 "QALMOR_API_BASE_URL", "QALMOR_CONNECTIVITY_HOST", "QALMOR_DOCUMENTS_DIR", "QALMOR_CONFIG"})
            QVERIFY2(help.message.contains(QLatin1String(name)), name);
        const auto version = AppConfigParser::parse({"qalmor", "--version"}, {}, QString());
        QCOMPARE(version.action, AppConfigParser::Action::ShowVersion);
        QCOMPARE(version.message, QStringLiteral("qalmor ") + QStringLiteral(QALMOR_VERSION));
    }

    void aFileToOpen()
    {
        const auto none = AppConfigParser::parse({"qalmor"}, {}, QString());
        QCOMPARE(none.fileToOpen, QString());
        const auto one = AppConfigParser::parse({"qalmor", "--documents-dir", "/tmp/d", "كتاب 1.pdf"}, {}, QString());
        QCOMPARE(one.action, AppConfigParser::Action::Run);
        QCOMPARE(one.fileToOpen, QStringLiteral("كتاب 1.pdf"));
        QCOMPARE(one.config.documentsDir, QStringLiteral("/tmp/d"));
        // A file named like an option comes after "--".
        const auto dashed = AppConfigParser::parse({"qalmor", "--", "--odd.pdf"}, {}, QString());
        QCOMPARE(dashed.fileToOpen, QStringLiteral("--odd.pdf"));
    }

    void badInputFails_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QProcessEnvironment>("environment");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("unknown flag") << QStringList{"qalmor", "--colour"} << env({}) << "colour";
        QTest::newRow("flag without value") << QStringList{"qalmor", "--api-base-url"} << env({}) << "api-base-url";
        QTest::newRow("second file") << QStringList{"qalmor", "a.pdf", "extra"} << env({}) << "extra";
        QTest::newRow("file scheme") << QStringList{"qalmor", "--api-base-url", "file:///etc/passwd"} << env({}) << "file:///etc/passwd";
        QTest::newRow("no host") << QStringList{"qalmor"} << env({{"QALMOR_API_BASE_URL", "http://"}}) << "http://";
        QTest::newRow("missing config") << QStringList{"qalmor", "--config", "/nonexistent/q.conf"} << env({}) << "/nonexistent/q.conf";
    }

    void badInputFails()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QProcessEnvironment, environment);
        QFETCH(QString, messagePart);
        const auto r = AppConfigParser::parse(arguments, environment, QString());
        QCOMPARE(r.action, AppConfigParser::Action::Fail);
        QVERIFY2(r.message.contains(messagePart), qPrintable(r.message));
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
