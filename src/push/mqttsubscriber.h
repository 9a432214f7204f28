#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct mosquitto;
struct mosquitto_message;

// A subscription to one topic of an MQTT broker (3.1.1) through libmosquitto.
//
// Threading: libmosquitto runs its network loop on a thread of its own (mosquitto_loop_start):
// it keeps the connection alive and reconnects with exponential backoff after the broker goes
// away, without blocking the user-interface thread; the first connection is made by a starter
// thread, since the host name look-up and the TLS handshake block. Its callbacks only copy what they receive and queue it to this
// object's thread, so every signal below is emitted on the thread that owns the subscriber.
// The destructor stops the loop thread before anything of this object goes away.
class MqttSubscriber : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString host;
        int port = 1883;
        bool tls = false;       // mqtts: the system's certificate authorities, host name checked
        QString topic;
        QString username;       // empty: no login
        QString password;       // never logged
        QString clientId;
        int keepAliveSeconds = 60;
        int reconnectDelayMinSeconds = 1;
        int reconnectDelayMaxSeconds = 60;
    };

    explicit MqttSubscriber(QObject *parent = nullptr);
    ~MqttSubscriber() override;

    // Starts connecting in the background; false with the reason when the settings cannot be
    // used at all (bad topic, TLS set-up). Call once.
    bool start(const Settings &settings, QString *error = nullptr);
    bool isStarted() const { return m_client != nullptr; }
    bool isSubscribed() const { return m_subscribed; }

    // At most this many messages wait to be handled on the subscriber's thread; a message that
    // arrives while they all wait is dropped unread and counted.
    static constexpr int maxQueuedMessages = 256;
    // Messages dropped since the last call.
    int takeDropped() { return m_dropped.exchange(0); }

signals:
    void messageReceived(const QByteArray &payload);
    void subscribed();                        // after every (re)connection, once the broker has confirmed
    void connectionLost(const QString &reason);
    void connectionRefused(const QString &reason);  // e.g. a login the broker does not accept

private:
    std::atomic<int> m_queued{0};
    std::atomic<int> m_dropped{0};

    static void onConnect(mosquitto *, void *self, int result);
    static void onSubscribe(mosquitto *, void *self, int messageId, int qosCount, const int *grantedQos);
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message);
    static void onDisconnect(mosquitto *, void *self, int result);

    void handleConnected(int result);
    void handleSubscribed(bool granted);
    void handleDisconnected(int result);

    mosquitto *m_client = nullptr;
    std::thread m_starter;
    std::mutex m_stopMutex;
    std::condition_variable m_stopRequested;
    bool m_stopping = false;  // guarded by m_stopMutex
    bool m_subscribed = false;
    QByteArray m_topic;     // read by the loop thread; fixed before it starts
};
