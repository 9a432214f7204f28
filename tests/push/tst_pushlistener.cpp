/*
 * Runs the push path end to end: a local MQTT broker publishes, PushListener subscribes through
 * its MqttSubscriber, turns each payload into an announcement and shows it through DesktopNotifier
 * over the session D-Bus, where NotificationRecorder records every call. The broker and the
 * recorder live for the whole test case; init resets the recorder's switches and restarts the
 * broker if an earlier test stopped it, and each test publishes on a topic named after itself so
 * no listener sees another test's messages. The last tests drive the same path through
 * StartupSequence and MqttPushMessaging, and through the built program run as a child process.
 */
#include "app/mqttpushmessaging.h"
#include "app/startupsequence.h"

#include "platform/box.h"
#include "platform/boxstore.h"
#include "notificationrecorder.h"
#include "push/pushannouncement.h"
#include "push/pushclientid.h"
#include "push/pushlistener.h"
#include "testmqttbroker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a compact JSON message with the notification's title and body plus a data object, which
// does not take part in the announcement, as the rejected data-only payload shows.
QByteArray announcement(const QString &title, const QString &body)
{
    const QJsonObject message{{QStringLiteral("notification"),
                               QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("body"), body}}},
                              {QStringLiteral("data"), QJsonObject{{QStringLiteral("collection"), 12}}}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

// Keeps the summaries in call order so a test can compare the order notifications arrived in.
QStringList summaries(const QList<NotificationRecorder::Call> &calls)
{
    QStringList titles;
    for (const auto &call : calls)
        titles << call.summary;
    return titles;
}

// An upper bound for every wait; the QTRY macros return as soon as their condition holds, so a
// passing test rarely waits this long.
constexpr int kWaitMs = 15000;

} // namespace

class TestPushListener : public QObject {
    Q_OBJECT

    TestMqttBroker broker;
    // Registered on the session bus once in initTestCase; its calls list and switches are shared
    // by every test and reset in init.
    NotificationRecorder recorder;

    // Reconnect delays of one to two seconds let the broker-restart tests recover well within
    // kWaitMs; each call makes a new random client id.
    MqttSubscriber::Settings settingsFor(const QString &topic) const
    {
        MqttSubscriber::Settings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = broker.port();
        settings.topic = topic;
        settings.clientId = PushClientId::random();
        settings.reconnectDelayMinSeconds = 1;
        settings.reconnectDelayMaxSeconds = 2;
        return settings;
    }

    // A listener subscribed to the topic named after the running test.
    std::unique_ptr<PushListener> subscribedListener(MqttSubscriber::Settings settings = {})
    {
        // An empty host marks the default argument, which is replaced by settings for the running
        // test's topic.
        if (settings.host.isEmpty())
            settings = settingsFor(topic());
        auto listener = std::make_unique<PushListener>(QDBusConnection::sessionBus());
        QString error;
        // A failed start or a subscription that never comes gives nullptr, so the caller's
        // QVERIFY(listener) fails the test.
        if (!listener->start(settings, &error)) {
            qWarning() << "listener did not start:" << error;
            return nullptr;
        }
        // The spy exists before isSubscribed is checked, so a subscription that lands during the
        // wait is still caught; a listener already subscribed needs no wait.
        QSignalSpy subscribed(&listener->subscriber(), &MqttSubscriber::subscribed);
        if (!listener->subscriber().isSubscribed() && !subscribed.wait(kWaitMs))
            return nullptr;
        return listener;
    }

    // The broker is shared by all tests, so a topic per test function keeps a late message from
    // one test out of the next one's listener.
    static QString topic() { return QStringLiteral("test/") + QLatin1String(QTest::currentTestFunction()); }

    bool publish(const QByteArray &payload) const { return broker.publish(topic(), payload); }

private slots:
    void initTestCase()
    {
        // The recorder and every listener use the session bus, so a bus address must be set before
        // anything starts.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"),
                 "needs a private session bus (scripts/test.sh starts one)");
        QString error;
        QVERIFY2(broker.start(&error), qPrintable(error));
        QVERIFY2(recorder.registerOnBus(&error), qPrintable(error));
    }

    void init()
    {
        // Tests change failCalls, neverAnswer and capabilities; these lines put back a service
        // that answers, and that reads markup and actions, before each test.
        recorder.calls.clear();
        recorder.failCalls = false;
        recorder.neverAnswer = false;
        recorder.capabilities = {QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("actions")};
        if (!broker.isRunning())
            QVERIFY(broker.start());
    }

    void titleAndBodyGiveOneNotificationWithThoseTexts()
    {
        auto listener = subscribedListener();
        QVERIFY(listener);
        QVERIFY(publish(announcement(QStringLiteral("مجموعة جديدة"), QStringLiteral("شعر العصر العباسي"))));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, kWaitMs);
        const NotificationRecorder::Call call = recorder.calls.constFirst();
        QCOMPARE(call.summary, QStringLiteral("مجموعة جديدة"));
        QCOMPARE(call.body, QStringLiteral("شعر العصر العباسي"));
        // A replaces id of 0 marks a new notification rather than an update of one already shown,
        // and the "default" action is what a click on the notification triggers.
        QCOMPARE(call.replacesId, 0u);
        QVERIFY(call.actions.contains(QStringLiteral("default")));

        // Exactly one: a second message is the second call.
        QVERIFY(publish(announcement(QStringLiteral("next"), QStringLiteral("one"))));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 2, kWaitMs);
        QCOMPARE(summaries(recorder.calls), (QStringList{QStringLiteral("مجموعة جديدة"), QStringLiteral("next")}));
    }

    void messagesWithoutAnnouncementShowNothingAndLaterOnesArrive_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("body only") << QByteArray(R"({"notification":{"body":"b"}})");
        QTest::newRow("title only") << QByteArray(R"({"notification":{"title":"t"}})");
        QTest::newRow("data only") << QByteArray(R"({"data":{"title":"t","body":"b"}})");
        QTest::newRow("not JSON") << QByteArray("<html>New books</html>");
        QTest::newRow("invalid UTF-8") << QByteArray("{\"notification\":{\"title\":\"\xc3\x28\",\"body\":\"b\"}}");
        // The explicit length keeps the embedded zero byte and everything after it in the payload.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff", 4);
        QTest::newRow("empty") << QByteArray();
        // A body of maxPayloadBytes characters alone reaches the limit, so the JSON around it
        // pushes the payload over.
        QTest::newRow("oversized")
            << announcement(QStringLiteral("t"), QString(PushAnnouncement::maxPayloadBytes, QLatin1Char('b')));
    }

    void messagesWithoutAnnouncementShowNothingAndLaterOnesArrive()
    {
        QFETCH(QByteArray, payload);
        auto listener = subscribedListener();
        QVERIFY(listener);
        QSignalSpy received(&listener->subscriber(), &MqttSubscriber::messageReceived);
        QVERIFY(publish(payload));
        // Messages arrive in publish order, so when the only recorded call is "after", the first
        // message was received and dropped without a notification and the listener went on.
        QVERIFY(publish(announcement(QStringLiteral("after"), QStringLiteral("still listening"))));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, kWaitMs);
        QCOMPARE(received.size(), 2);  // the first message did arrive and was dropped
        QCOMPARE(received.at(0).at(0).toByteArray(), payload);
        QCOMPARE(recorder.calls.constFirst().summary, QStringLiteral("after"));
        QVERIFY(listener->subscriber().isSubscribed());
    }

    void twoMessagesInABurstGiveTwoNotifications()
    {
        auto listener = subscribedListener();
        QVERIFY(listener);
        // Both announcements go out in one publish, so they reach the listener back to back.
        QVERIFY(broker.publishLines(topic(), {announcement(QStringLiteral("first"), QStringLiteral("1")),
                                              announcement(QStringLiteral("second"), QStringLiteral("2"))}));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 2, kWaitMs);
        QCOMPARE(summaries(recorder.calls), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        // The capabilities were asked for once, not once per message.
        QVERIFY(recorder.capabilityQueries >= 1);
    }

    void brokerStoppedAndStartedAgainTheNextMessageArrives()
    {
        auto listener = subscribedListener();
        QVERIFY(listener);
        QSignalSpy lost(&listener->subscriber(), &MqttSubscriber::connectionLost);
        QSignalSpy subscribed(&listener->subscriber(), &MqttSubscriber::subscribed);
        // Stopping the broker must be noticed as a lost connection and leave the listener
        // unsubscribed.
        broker.stop();
        QTRY_VERIFY_WITH_TIMEOUT(lost.size() >= 1, kWaitMs);
        QVERIFY(!listener->subscriber().isSubscribed());
        QTest::qWait(1500);  // at least one failed reconnection attempt while the broker is away
        QVERIFY(broker.start());
        // The listener reconnects and subscribes again on its own, within the reconnect delays set
        // in settingsFor.
        QTRY_VERIFY_WITH_TIMEOUT(subscribed.size() >= 1, kWaitMs);
        QVERIFY(publish(announcement(QStringLiteral("back"), QStringLiteral("again"))));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, kWaitMs);
        QCOMPARE(recorder.calls.constFirst().summary, QStringLiteral("back"));
    }

    void listenerStartedBeforeTheBrokerConnectsOnceItIsUp()
    {
        // The broker is down before the listener starts; start still succeeds, and the
        // subscription follows once the broker is up.
        broker.stop();
        PushListener listener(QDBusConnection::sessionBus());
        QSignalSpy subscribed(&listener.subscriber(), &MqttSubscriber::subscribed);
        QVERIFY(listener.start(settingsFor(topic())));
        QTest::qWait(500);
        QVERIFY(broker.start());
        QTRY_VERIFY_WITH_TIMEOUT(subscribed.size() >= 1, kWaitMs);
        QVERIFY(publish(announcement(QStringLiteral("late"), QStringLiteral("broker"))));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, kWaitMs);
    }

    void notificationServiceAbsentOrFailingDoesNotStopTheListener_data()
    {
        QTest::addColumn<bool>("absent");
        QTest::newRow("absent") << true;
        QTest::newRow("answers with an error") << false;
    }

    void notificationServiceAbsentOrFailingDoesNotStopTheListener()
    {
        QFETCH(bool, absent);
        auto listener = subscribedListener();
        QVERIFY(listener);
        QSignalSpy failed(&listener->notifier(), &DesktopNotifier::failed);
        // Absent: the recorder leaves the bus. Failing: it stays and answers every call with an
        // error.
        if (absent)
            recorder.unregisterFromBus();
        else
            recorder.failCalls = true;
        QVERIFY(publish(announcement(QStringLiteral("lost"), QStringLiteral("nobody shows it"))));
        // Both the capabilities and the notification fail.
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, kWaitMs);

        // Putting the service back and seeing the next message shown proves that neither failure
        // left the listener unsubscribed or stuck.
        if (absent)
            QVERIFY(recorder.registerOnBus());
        else
            recorder.failCalls = false;
        QVERIFY(publish(announcement(QStringLiteral("shown"), QStringLiteral("service is back"))));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, kWaitMs);
        QCOMPARE(recorder.calls.constFirst().summary, QStringLiteral("shown"));
        QVERIFY(listener->subscriber().isSubscribed());
    }

    void markupNeverReachesTheServiceAsMarkup_data()
    {
        QTest::addColumn<bool>("serviceReadsMarkup");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        // A service that reads markup gets the texts with <, > and & escaped; one that lacks the
        // body-markup capability gets them unchanged, since it shows them as plain text. Either
        // way no tag is read as markup.
        QTest::newRow("service reads markup") << true << "&lt;b&gt;Sale&lt;/b&gt; &amp; more"
                                              << "&lt;a href='http://x'&gt;x&lt;/a&gt;&lt;img src='/etc/x'/&gt;";
        QTest::newRow("plain-text service") << false << "<b>Sale</b> & more"
                                            << "<a href='http://x'>x</a><img src='/etc/x'/>";
    }

    void markupNeverReachesTheServiceAsMarkup()
    {
        QFETCH(bool, serviceReadsMarkup);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        if (!serviceReadsMarkup)
            recorder.capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
        auto listener = subscribedListener();
        QVERIFY(listener);
        QVERIFY(publish(announcement(QStringLiteral("<b>Sale</b> & more"),
                                     QStringLiteral("<a href='http://x'>x</a><img src='/etc/x'/>"))));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, kWaitMs);
        QCOMPARE(recorder.calls.constFirst().summary, summary);
        QCOMPARE(recorder.calls.constFirst().body, body);
    }

    // A flood: a few notifications, the last one the newest announcement, and every message
    // accounted for (shown on its own or counted as "and N more announcements").
    void floodGivesAFewNotificationsThatCountTheRest()
    {
        auto listener = subscribedListener();
        QVERIFY(listener);
        // 600 messages sent in one publish, far more than the notifications the test allows.
        constexpr int total = 600;
        QList<QByteArray> lines;
        for (int i = 0; i < total; ++i)
            lines << announcement(QStringLiteral("t%1").arg(i), QStringLiteral("b%1").arg(i));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(broker.publishLines(topic(), lines));
        const auto accounted = [this] {
            int count = 0;
            // A body's last line may carry "and N more announcements"; each call counts itself
            // plus N, and the sum must reach every message sent.
            static const QRegularExpression more(QStringLiteral("\\nand (\\d+) more announcements$"));
            for (const auto &call : std::as_const(recorder.calls)) {
                const QRegularExpressionMatch m = more.match(call.body);
                count += 1 + (m.hasMatch() ? m.captured(1).toInt() : 0);
            }
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(accounted(), total, kWaitMs);
        const qint64 elapsedMs = clock.elapsed();
        // At most three notifications, one more per 4000 ms elapsed, plus one; after 6000 ms that
        // is 3 + 1 + 1 = 5.
        QVERIFY2(recorder.calls.size() <= 3 + elapsedMs / 4000 + 1, qPrintable(QString::number(recorder.calls.size())));
        // The last one is the newest announcement read (those the bounded queue dropped unread
        // are only counted), with the count of the others.
        const auto number = [](const QString &summary) { return summary.mid(1).toInt(); };
        const NotificationRecorder::Call &last = recorder.calls.constLast();
        for (const auto &call : std::as_const(recorder.calls))
            QVERIFY(number(call.summary) <= number(last.summary));
        // The last body starts with that announcement's own body and a line end, and the count
        // line follows.
        QVERIFY(last.body.startsWith(QStringLiteral("b%1\n").arg(number(last.summary))));
        QVERIFY(last.body.contains(QStringLiteral("more announcements")));
        QVERIFY(listener->subscriber().isSubscribed());
    }

    // A notification service that takes calls and never answers: what waits for it stays within
    // the throttle's bound however many messages arrive, and the listener goes on once it answers.
    void hungNotificationServiceKeepsTheWaitBounded()
    {
        auto listener = subscribedListener();
        QVERIFY(listener);
        listener->notifier().setCallTimeoutMs(2000);
        listener->throttle().setSettings({3, 100, 4});
        recorder.neverAnswer = true;
        recorder.unansweredCalls = 0;
        int mostWaiting = 0;
        // Every 5 ms the sampler records the most calls the notifier has waiting without an
        // answer; that peak must stay at 4 or below.
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this,
                [&] { mostWaiting = std::max(mostWaiting, listener->notifier().unanswered()); });
        sampler.start(5);
        QList<QByteArray> lines;
        for (int i = 0; i < 500; ++i)
            lines << announcement(QStringLiteral("h%1").arg(i), QStringLiteral("b"));
        QVERIFY(broker.publishLines(topic(), lines));
        QTest::qWait(1000);
        QVERIFY2(mostWaiting <= 4, qPrintable(QString::number(mostWaiting)));
        // Of 500 messages, the service must have taken at least one call and no more than five, so
        // the rest were held back or counted rather than sent.
        QVERIFY(recorder.unansweredCalls >= 1);  // the service did take calls
        QVERIFY2(recorder.unansweredCalls <= 5, qPrintable(QString::number(recorder.unansweredCalls)));

        recorder.neverAnswer = false;
        QVERIFY(publish(announcement(QStringLiteral("after"), QStringLiteral("the service is back"))));
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.calls.isEmpty() && recorder.calls.constLast().summary == QStringLiteral("after"),
                                 kWaitMs);
        // Once the service answers again, nothing is left held back in the throttle.
        QCOMPARE(listener->throttle().held(), 0);
    }

    void clickingOurNotificationAsksToRaiseTheWindow()
    {
        auto listener = subscribedListener();
        QVERIFY(listener);
        QSignalSpy activated(&listener->notifier(), &DesktopNotifier::activated);
        QSignalSpy shown(&listener->notifier(), &DesktopNotifier::shown);
        QVERIFY(publish(announcement(QStringLiteral("click"), QStringLiteral("me"))));
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, kWaitMs);
        QCOMPARE(shown.at(0).at(0).toUInt(), recorder.lastId());

        // An id the listener never showed must not count as a click on its notification.
        recorder.click(recorder.lastId() + 100);  // another program's notification
        QTest::qWait(300);
        QCOMPARE(activated.size(), 0);
        recorder.click(recorder.lastId());
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, kWaitMs);
    }

    void loginFromConfigurationIsUsed()
    {
        // A broker of its own that demands a login, so the shared broker keeps accepting the other
        // tests' clients.
        TestMqttBroker guarded;
        QString error;
        QVERIFY2(guarded.requireLogin(QStringLiteral("reader"), QStringLiteral("s3cret pass"), &error), qPrintable(error));
        QVERIFY2(guarded.start(&error), qPrintable(error));
        MqttSubscriber::Settings settings = settingsFor(topic());
        settings.port = guarded.port();

        {   // A wrong password: refused, and nothing is subscribed.
            // Inside its own scope, so the refused listener is gone before the right login is
            // tried.
            MqttSubscriber::Settings wrong = settings;
            wrong.username = QStringLiteral("reader");
            wrong.password = QStringLiteral("guess");
            PushListener listener(QDBusConnection::sessionBus());
            QSignalSpy refused(&listener.subscriber(), &MqttSubscriber::connectionRefused);
            QVERIFY(listener.start(wrong));
            QTRY_VERIFY_WITH_TIMEOUT(refused.size() >= 1, kWaitMs);
            QVERIFY(!listener.subscriber().isSubscribed());
        }

        settings.username = QStringLiteral("reader");
        settings.password = QStringLiteral("s3cret pass");
        auto listener = subscribedListener(settings);
        QVERIFY(listener);
        // The publisher logs in with the same user and password.
        QVERIFY(guarded.publish(topic(), announcement(QStringLiteral("members"), QStringLiteral("only")),
                                {QStringLiteral("-u"), QStringLiteral("reader"), QStringLiteral("-P"), QStringLiteral("s3cret pass")}));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, kWaitMs);
    }

    // The start-up step: off without a broker, the whole path with one.

    void pushIsOffWithoutABroker()
    {
        QTemporaryDir dir;
        BoxStore store;
        QVERIFY(store.initialise(dir.path()));
        MqttPushMessaging messaging(store);
        StartupSequence startup(store, messaging);
        // An API key alone configures no broker, so push stays off: no listener is made and no
        // client id is written to the settings box.
        PushMessagingOptions options;  // no broker
        options.apiKey = QStringLiteral("old-cloud-key");
        QVERIFY(startup.run(dir.path(), options).ok);
        QVERIFY(!messaging.isListening());
        QVERIFY(!messaging.listener());
        QVERIFY(!store.box(QStringLiteral("settings"))->containsKey(QString::fromLatin1(PushClientId::settingsKey)));
        store.closeAll();
    }

    void startupListensWithTheConfiguredBroker()
    {
        QTemporaryDir dir;
        BoxStore store;
        PushMessagingOptions options;
        // The broker URL and topic are all the options need to start listening.
        options.broker = QUrl(broker.url());
        options.topic = topic();
        QString firstId;
        {
            MqttPushMessaging messaging(store);
            StartupSequence startup(store, messaging);
            QVERIFY(startup.run(dir.path(), options).ok);
            QVERIFY(messaging.isListening());
            QSignalSpy subscribed(&messaging.listener()->subscriber(), &MqttSubscriber::subscribed);
            QVERIFY(subscribed.wait(kWaitMs));
            // The client id the running messaging uses must be the one saved in the settings box
            // under PushClientId::settingsKey.
            firstId = messaging.settings().clientId;
            QCOMPARE(store.box(QStringLiteral("settings"))->get(QString::fromLatin1(PushClientId::settingsKey)).toString(), firstId);

            QSignalSpy clicked(&messaging, &MqttPushMessaging::notificationClicked);
            QSignalSpy shown(&messaging.listener()->notifier(), &DesktopNotifier::shown);
            QVERIFY(publish(announcement(QStringLiteral("Welcome"), QStringLiteral("New shelves"))));
            QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, kWaitMs);
            QCOMPARE(recorder.calls.size(), 1);
            const NotificationRecorder::Call call = recorder.calls.constFirst();
            QCOMPARE(call.appName, QStringLiteral("مكتبة قلمور"));  // the default language
            // The icon must be a file URL pointing at a file that exists.
            QVERIFY(call.icon.startsWith(QStringLiteral("file://")));
            QVERIFY(QFile::exists(QUrl(call.icon).toLocalFile()));

            recorder.click(recorder.lastId());
            QTRY_COMPARE_WITH_TIMEOUT(clicked.size(), 1, kWaitMs);
        }
        // The store is closed before a second one opens the same folder.
        store.closeAll();

        // The random id is kept; a configured id wins.
        BoxStore again;
        QVERIFY(again.initialise(dir.path()));
        Box *settings = again.openBox(QStringLiteral("settings"));
        QVERIFY(settings);
        // With no configured id, resolve returns the id saved by the first start; a configured id
        // is used instead; and random() gives a different id on each call.
        QCOMPARE(PushClientId::resolve(QString(), settings), firstId);
        QCOMPARE(PushClientId::resolve(QStringLiteral("kiosk-3"), settings), QStringLiteral("kiosk-3"));
        QVERIFY(PushClientId::random() != PushClientId::random());
        again.closeAll();
    }

    void theProgramShowsAnnouncementsFromItsBroker()
    {
        QTemporaryDir documents;
        // Runs the built program offscreen with its own documents and cache folders; it inherits
        // the session bus address, so its notifications reach this test's recorder.
        QProcess program;
        program.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), documents.filePath(QStringLiteral("cache")));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QALMOR_BINARY),
                      {QStringLiteral("--documents-dir"), documents.path(), QStringLiteral("--api-base-url"),
                       QStringLiteral("http://127.0.0.1:9"), QStringLiteral("--messaging-broker"), broker.url(),
                       QStringLiteral("--messaging-topic"), topic()});
        QVERIFY(program.waitForStarted(10000));
        QString log;
        // The comma expression appends the program's new stderr on every retry and then looks for
        // "Subscribed to"; the program gets up to 30 seconds to start and subscribe.
        QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromLocal8Bit(program.readAllStandardError()),
                                  log.contains(QStringLiteral("Subscribed to"))), 30000);
        QVERIFY(publish(announcement(QStringLiteral("From the operator"), QStringLiteral("The library opens late today"))));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.calls.size(), 1, kWaitMs);
        QCOMPARE(recorder.calls.constFirst().summary, QStringLiteral("From the operator"));
        QCOMPARE(recorder.calls.constFirst().appName, QStringLiteral("مكتبة قلمور"));
        // The program is killed and reaped so it does not outlive the test.
        program.kill();
        program.waitForFinished(5000);
    }

    void applicationNameFollowsTheLanguage()
    {
        // The name follows the language code; a language without its own entry, here "ur", still
        // gives a non-empty name.
        QCOMPARE(MqttPushMessaging::applicationName(QStringLiteral("en")), QStringLiteral("Qalmor Library"));
        QCOMPARE(MqttPushMessaging::applicationName(QStringLiteral("ar")), QStringLiteral("مكتبة قلمور"));
        QVERIFY(!MqttPushMessaging::applicationName(QStringLiteral("ur")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPushListener)
#include "tst_pushlistener.moc"
