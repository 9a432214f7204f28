#pragma once

#include "app/pushmessaging.h"

#include "push/mqttsubscriber.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

class BoxStore;
class PushListener;

// The messaging client of start-up on a desktop: announcements arrive over MQTT from the broker
// in the configuration and are shown through the desktop's notification service.
// Without a broker push is off and every step does nothing.
class MqttPushMessaging final : public QObject, public PushMessaging {
    Q_OBJECT
public:
    explicit MqttPushMessaging(BoxStore &store, const QDBusConnection &bus = QDBusConnection::sessionBus(),
                               QObject *parent = nullptr);
    ~MqttPushMessaging() override;

    void initialise(const PushMessagingOptions &options) override;
    void requestPermission() override;
    void startListening() override;

    bool isListening() const;  // the broker connection is running (or retrying)
    PushListener *listener() const { return m_listener.get(); }
    const MqttSubscriber::Settings &settings() const { return m_settings; }

    // The application name on notifications, in the current language.
    static QString applicationName(const QString &languageCode);

signals:
    void notificationClicked();

private:
    BoxStore &m_store;
    QDBusConnection m_bus;
    MqttSubscriber::Settings m_settings;
    std::unique_ptr<PushListener> m_listener;
};
