/*
 * Joins the subscriber's messages to parsing and the throttle: each payload either becomes an
 * announcement offered for display or is logged with its reason and dropped.
 */
#include "push/pushlistener.h"

#include "push/pushannouncement.h"
#include "push/pushlog.h"

PushListener::PushListener(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_notifier(bus)
{
    // messageReceived is emitted on this object's thread, so handleMessage runs there in arrival
    // order.
    connect(&m_subscriber, &MqttSubscriber::messageReceived, this, &PushListener::handleMessage);
}

bool PushListener::start(const MqttSubscriber::Settings &settings, QString *error)
{
    // Refusals come back from MqttSubscriber::start as they are.
    return m_subscriber.start(settings, error);
}

void PushListener::handleMessage(const QByteArray &payload)
{
    QString whyNot;
    const std::optional<PushAnnouncement> announcement = PushAnnouncement::fromPayload(payload, &whyNot);
    if (!announcement) {
        qCWarning(lcPush).noquote() << "Push message dropped:" << whyNot;
        return;
    }
    // Messages a flood made the subscriber drop unread count among the coalesced ones.
    m_throttle.offer(announcement->title, announcement->body, m_subscriber.takeDropped());
}
