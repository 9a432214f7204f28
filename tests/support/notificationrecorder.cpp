/*
 * Serves a fake notification daemon over its own named session-bus connection. The object is
 * exported at the standard path and the service name is claimed on that connection. Notify records
 * successful calls in `calls`, returns increasing ids and emits `notified` with a steady-clock
 * timestamp. `neverAnswer` is checked before `failCalls`, and the two switch between a hung
 * service and a refusing one.
 */
#include "notificationrecorder.h"

#include <QDBusError>

#include <chrono>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}

// A named connection of its own, separate from the process's default session connection.
NotificationRecorder::NotificationRecorder(QObject *parent)
    : QObject(parent)
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notification-recorder")))
{
}

NotificationRecorder::~NotificationRecorder()
{
    unregisterFromBus();
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-recorder"));
}

bool NotificationRecorder::registerOnBus(QString *error)
{
    if (!m_bus.isConnected()) {
        if (error)
            *error = QStringLiteral("no session bus: ") + m_bus.lastError().message();
        return false;
    }
    // The object is exported first. If claiming the name fails, the export is undone so a later
    // retry starts clean.
    if (!m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        || !m_bus.registerService(kService)) {
        if (error)
            *error = m_bus.lastError().message();
        m_bus.unregisterObject(kPath);
        return false;
    }
    m_registered = true;
    return true;
}

void NotificationRecorder::unregisterFromBus()
{
    if (!m_registered)
        return;
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
    m_registered = false;
}

uint NotificationRecorder::Notify(const QString &appName, uint replacesId, const QString &icon,
                                  const QString &summary, const QString &body, const QStringList &actions,
                                  const QVariantMap &hints, int timeout)
{
    if (neverAnswer) {
        // A delayed reply means Qt sends no answer for this call, so the return value is discarded
        // and the caller waits.
        setDelayedReply(true);
        ++unansweredCalls;
        return 0;
    }
    if (failCalls) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("the recorder refuses notifications"));
        return 0;
    }
    // Only calls that were answered normally are recorded.
    calls.append({appName, replacesId, icon, summary, body, actions, hints, timeout});
    emit notified(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch()).count());
    // Ids start at 1 and increase by one, so `lastId()` is 0 before any notification.
    return m_nextId++;
}

QStringList NotificationRecorder::GetCapabilities()
{
    // Counted before the refusal checks, so hung and refused queries are counted too.
    ++capabilityQueries;
    if (neverAnswer) {
        setDelayedReply(true);
        ++unansweredCalls;
        return {};
    }
    if (failCalls) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("the recorder refuses capabilities"));
        return {};
    }
    return capabilities;
}

void NotificationRecorder::CloseNotification(uint)
{
}

void NotificationRecorder::click(uint id)
{
    // A signal exported on the bus, carrying the action key "default".
    emit ActionInvoked(id, QStringLiteral("default"));
}
