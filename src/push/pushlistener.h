#pragma once

#include "push/desktopnotifier.h"
#include "push/mqttsubscriber.h"
#include "push/notificationthrottle.h"

#include <QObject>

// The push listener: every message of the subscription, in arrival order, becomes a desktop
// notification when it carries an announcement (title and body); anything else is logged and
// dropped. Nothing a message holds ends the subscription, and a notification is never awaited.
// Notifications go through a NotificationThrottle: a few arriving together give one each, a
// flood gives one now and then that counts the others.
class PushListener : public QObject {
    Q_OBJECT
public:
    explicit PushListener(const QDBusConnection &bus, QObject *parent = nullptr);

    bool start(const MqttSubscriber::Settings &settings, QString *error = nullptr);

    MqttSubscriber &subscriber() { return m_subscriber; }
    DesktopNotifier &notifier() { return m_notifier; }
    NotificationThrottle &throttle() { return m_throttle; }

    void handleMessage(const QByteArray &payload);

private:
    DesktopNotifier m_notifier;
    NotificationThrottle m_throttle{m_notifier};
    MqttSubscriber m_subscriber;  // declared last: its loop thread stops first
};
