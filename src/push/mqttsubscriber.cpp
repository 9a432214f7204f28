/*
 * Runs one MQTT subscription on libmosquitto's threads and hands what it receives to the
 * subscriber's own thread. start checks the settings, creates the client with this object as the
 * callback context and installs the four static callbacks, then leaves the blocking first
 * connection to a starter thread, which retries with doubling waits and afterwards starts the loop
 * thread. Each static callback gets the subscriber back from the context pointer, copies its
 * arguments and queues a handle call or a signal, so these run on the owner's thread. The
 * destructor wakes and joins the starter before it disconnects and stops the loop.
 */
#include "push/mqttsubscriber.h"

#include "push/pushlog.h"

#include <QMetaObject>

#include <mosquitto.h>

#include <algorithm>
#include <chrono>

namespace {

// Asked for in every subscription made by onConnect; the broker may grant a lower level, which
// onSubscribe still counts as granted.
constexpr int kSubscriptionQos = 1;  // at least once: nothing lost between broker and program

void initialiseLibraryOnce()
{
    // A function-local once_flag makes mosquitto_lib_init run a single time however many
    // subscribers are built, on whichever thread builds the first.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString errorText(int code)
{
    return QString::fromUtf8(mosquitto_strerror(code));
}

} // namespace

MqttSubscriber::MqttSubscriber(QObject *parent)
    : QObject(parent)
{
    initialiseLibraryOnce();
}

MqttSubscriber::~MqttSubscriber()
{
    // A subscriber that was never started, or whose start failed, owns no client and no starter
    // thread, so there is nothing to stop.
    if (!m_client)
        return;
    // Wait for the starter, say goodbye to the broker, then wait for the loop thread to end:
    // after this no callback can reach this object.
    {
        // The flag is set under the mutex before notify_all, so a starter about to wait sees it in
        // its predicate and returns instead of sleeping out its backoff.
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopRequested.notify_all();
    // Joined before mosquitto_disconnect so the starter can no longer be inside
    // mosquitto_connect_async or mosquitto_loop_start on the same client.
    if (m_starter.joinable())
        m_starter.join();
    mosquitto_disconnect(m_client);
    // Not forced: after the disconnect just sent, this waits for the loop thread to finish on its
    // own before the client is destroyed.
    mosquitto_loop_stop(m_client, false);
    mosquitto_destroy(m_client);
}

// Every early refusal leaves m_client null, so start may be called again with other settings; once
// it has returned true a second call is refused.
bool MqttSubscriber::start(const Settings &settings, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (m_client)
        return fail(QStringLiteral("the subscriber is already started"));

    // The topic is checked as a subscription filter, so the wildcards + and # pass; an empty topic
    // is refused before the check.
    m_topic = settings.topic.toUtf8();
    if (m_topic.isEmpty() || mosquitto_sub_topic_check(m_topic.constData()) != MOSQ_ERR_SUCCESS)
        return fail(QStringLiteral("not a usable topic: ") + settings.topic);
    // Port 0, negative ports and ports above 65535 are refused; the remaining settings are passed
    // on unchecked.
    if (settings.host.isEmpty() || settings.port <= 0 || settings.port > 65535)
        return fail(QStringLiteral("no broker host and port"));

    const QByteArray clientId = settings.clientId.toUtf8();
    // An empty client id is passed as null so the library makes one; true asks for a clean
    // session, and this is the pointer every callback gets back as self.
    mosquitto *client = mosquitto_new(clientId.isEmpty() ? nullptr : clientId.constData(), true, this);
    if (!client)
        return fail(QStringLiteral("cannot create the MQTT client (bad client id or out of memory)"));

    // From here the client exists but is not yet in m_client, so each failure must destroy it
    // before it reports.
    auto abandon = [&](const QString &reason) {
        mosquitto_destroy(client);
        return fail(reason);
    };
    mosquitto_connect_callback_set(client, &MqttSubscriber::onConnect);
    mosquitto_subscribe_callback_set(client, &MqttSubscriber::onSubscribe);
    mosquitto_message_callback_set(client, &MqttSubscriber::onMessage);
    mosquitto_disconnect_callback_set(client, &MqttSubscriber::onDisconnect);
    // The last argument turns on exponential backoff between the two delays for the reconnections
    // the loop thread makes.
    mosquitto_reconnect_delay_set(client, unsigned(settings.reconnectDelayMinSeconds),
                                  unsigned(settings.reconnectDelayMaxSeconds), true);

    if (!settings.username.isEmpty()) {
        const QByteArray user = settings.username.toUtf8();
        const QByteArray password = settings.password.toUtf8();
        // An empty password is sent as none at all, so the broker sees a login with a user name
        // only.
        const int rc = mosquitto_username_pw_set(client, user.constData(),
                                                 settings.password.isEmpty() ? nullptr : password.constData());
        if (rc != MOSQ_ERR_SUCCESS)
            return abandon(QStringLiteral("cannot use the broker login: ") + errorText(rc));
    }
    if (settings.tls) {
        // The operating system's certificate authorities are set first; verification is turned on
        // only if that worked, with no CA file or directory of its own.
        int rc = mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_tls_opts_set(client, 1, nullptr, nullptr);  // verify the broker's certificate
        if (rc != MOSQ_ERR_SUCCESS)
            return abandon(QStringLiteral("cannot set up TLS: ") + errorText(rc));
    }

    // The first connection (host name look-up, TCP, TLS) blocks: a starter thread makes it,
    // retrying with the same backoff until it succeeds, and then starts the loop thread, which
    // keeps the connection from there on.
    m_client = client;
    // The lambda holds copies of host, port and delays, so the settings may go away once start
    // returns. The wait starts at 1 second or more; with min 1 and max 60 it goes 1, 2, 4, 8, 16,
    // 32, then 60 each time.
    m_starter = std::thread([this, client, host = settings.host.toUtf8(), port = settings.port,
                             keepAlive = settings.keepAliveSeconds, delay = std::max(1, settings.reconnectDelayMinSeconds),
                             maxDelay = settings.reconnectDelayMaxSeconds]() mutable {
        bool reported = false;
        for (;;) {
            const int rc = mosquitto_connect_async(client, host.constData(), port, keepAlive);
            if (rc == MOSQ_ERR_SUCCESS)
                break;
            // Only the first failure is logged, so a broker that stays away leaves a single
            // warning however many retries follow.
            if (!reported)
                qCWarning(lcPush) << "Cannot reach the broker, retrying with backoff:" << errorText(rc);
            reported = true;
            std::unique_lock lock(m_stopMutex);
            // Sleeps for the delay but wakes at once when the destructor sets m_stopping;
            // returning here leaves the loop thread unstarted.
            if (m_stopRequested.wait_for(lock, std::chrono::seconds(delay), [this] { return m_stopping; }))
                return;
            delay = std::min(delay * 2, maxDelay);
        }
        // Started only after a successful connect; from here the loop thread keeps the connection
        // and reconnects with the backoff set above.
        const int rc = mosquitto_loop_start(client);
        if (rc != MOSQ_ERR_SUCCESS)
            qCCritical(lcPush) << "Cannot start the MQTT network thread:" << errorText(rc);
    });
    // The login and password are left out of this line.
    qCInfo(lcPush) << "Listening for push messages on" << settings.topic << "at"
                   << (settings.tls ? "mqtts://" : "mqtt://") + settings.host + QLatin1Char(':') + QString::number(settings.port);
    return true;
}

// The callbacks run on the loop thread: copy, then queue to the subscriber's thread.

void MqttSubscriber::onConnect(mosquitto *, void *self, int result)
{
    auto *subscriber = static_cast<MqttSubscriber *>(self);
    // Subscribing here, on the loop thread, renews the subscription after every reconnection.
    if (result == 0)
        mosquitto_subscribe(subscriber->m_client, nullptr, subscriber->m_topic.constData(), kSubscriptionQos);
    // Only the int is captured, and the subscriber is the context of the queued call, so
    // handleConnected runs on the subscriber's thread.
    QMetaObject::invokeMethod(subscriber, [subscriber, result] { subscriber->handleConnected(result); },
                              Qt::QueuedConnection);
}

void MqttSubscriber::onSubscribe(mosquitto *, void *self, int, int qosCount, const int *grantedQos)
{
    auto *subscriber = static_cast<MqttSubscriber *>(self);
    // Only the first level is read, since each subscription request names one topic.
    const bool granted = qosCount > 0 && grantedQos[0] <= 2;  // 0x80 is the broker's refusal
    QMetaObject::invokeMethod(subscriber, [subscriber, granted] { subscriber->handleSubscribed(granted); },
                              Qt::QueuedConnection);
}

void MqttSubscriber::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *subscriber = static_cast<MqttSubscriber *>(self);
    // A flood must not pile up in the receiving thread's event queue.
    if (subscriber->m_queued.fetch_add(1) >= maxQueuedMessages) {
        // fetch_add claims a place first: a message that finds 256 already waiting gives its place
        // back and is only counted in m_dropped, which takeDropped later reads and resets.
        subscriber->m_queued.fetch_sub(1);
        subscriber->m_dropped.fetch_add(1);
        return;
    }
    // Copied here because the message belongs to libmosquitto and is not kept after the callback
    // returns.
    const QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    QMetaObject::invokeMethod(subscriber, [subscriber, payload] {
        // The place is given back only when the queued call runs, so m_queued counts messages
        // still waiting on the subscriber's thread.
        subscriber->m_queued.fetch_sub(1);
        emit subscriber->messageReceived(payload);
    }, Qt::QueuedConnection);
}

void MqttSubscriber::onDisconnect(mosquitto *, void *self, int result)
{
    // result 0 follows mosquitto_disconnect from the destructor; any other value is an unexpected
    // loss, after which the loop thread reconnects.
    auto *subscriber = static_cast<MqttSubscriber *>(self);
    QMetaObject::invokeMethod(subscriber, [subscriber, result] { subscriber->handleDisconnected(result); },
                              Qt::QueuedConnection);
}

void MqttSubscriber::handleConnected(int result)
{
    // Success stays silent here: the confirmed subscription, reported by handleSubscribed, is what
    // shows a working connection.
    if (result == 0)
        return;
    // mosquitto_connack_string turns the broker's refusal code into readable text, for example for
    // a login it does not accept.
    const QString reason = QString::fromUtf8(mosquitto_connack_string(result));
    qCWarning(lcPush).noquote() << "The broker refused the connection:" << reason;
    emit connectionRefused(reason);
}

void MqttSubscriber::handleSubscribed(bool granted)
{
    if (!granted) {
        qCWarning(lcPush) << "The broker refused the subscription to" << m_topic;
        return;
    }
    m_subscribed = true;
    qCInfo(lcPush) << "Subscribed to" << m_topic;
    emit subscribed();
}

void MqttSubscriber::handleDisconnected(int result)
{
    // Cleared on every disconnection, expected or not, and set again only by the next granted
    // subscription.
    m_subscribed = false;
    if (result == 0)
        return;  // our own goodbye
    const QString reason = errorText(result);
    qCWarning(lcPush) << "Lost the connection to the broker, reconnecting:" << reason;
    emit connectionLost(reason);
}
