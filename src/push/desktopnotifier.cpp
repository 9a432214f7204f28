/*
 * Shows desktop notifications through the freedesktop notification service on D-Bus and reports
 * clicks on them. The service's capabilities are asked for before the first notification; until
 * the answer arrives, notifications wait in a bounded queue, and the answer decides whether title
 * and body are escaped as markup. Each Notify call runs asynchronously, and the id it returns is
 * remembered so that the service-wide ActionInvoked and NotificationClosed signals can be matched
 * to this program's notifications. Failures are logged and signalled, and the notifier keeps
 * working.
 */
#include "push/desktopnotifier.h"

#include "push/pushlog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
// -1 as Notify's expire_timeout lets the server decide how long the notification stays.
constexpr int kServerDecidesTimeout = -1;
constexpr qsizetype kMaxRememberedNotifications = 256;

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    // Signals of the service reach every listener: ids tell ours apart.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint,QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint,uint)));
}

// Replaces only &, < and >, the characters that open a tag or an entity, so the text shows
// literally on a server that reads markup; quotes stay as they are.
QString DesktopNotifier::escapeMarkup(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

void DesktopNotifier::show(const QString &title, const QString &body)
{
    const Pending notification{title, body};
    // With the capabilities known it sends at once; otherwise the notification waits behind any
    // others until the answer comes.
    if (m_capabilities == Capabilities::Known) {
        send(notification);
        return;
    }
    // The queue holds at most maxWaiting entries; once full, each new notification pushes out the
    // oldest one.
    if (m_waiting.size() >= maxWaiting) {
        m_waiting.removeFirst();
        qCWarning(lcPush) << "The notification service has not answered yet: the oldest waiting notification is dropped";
    }
    m_waiting.append(notification);
    // A request is started only from Unknown, so notifications shown while a request is out only
    // queue.
    if (m_capabilities == Capabilities::Unknown)
        askCapabilities();
}

void DesktopNotifier::askCapabilities()
{
    // Set before the call goes out, so show() calls made in the meantime do not ask again.
    m_capabilities = Capabilities::Asking;
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                             QStringLiteral("GetCapabilities"));
    // m_callTimeoutMs bounds the wait, so a silent service ends in an error reply instead of
    // holding the queue.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError()) {
            // Ask again before the next notification; this one still goes out, escaped.
            m_capabilities = Capabilities::Unknown;
            m_readsMarkup = true;
            reportFailure(QStringLiteral("ask the notification service for its capabilities"), reply.error().message());
        } else {
            m_capabilities = Capabilities::Known;
            m_readsMarkup = reply.value().contains(QLatin1String("body-markup"));
        }
        // The queue is taken whole and emptied first, so each waiting notification is sent once,
        // with the markup choice just made.
        const QList<Pending> waiting = std::exchange(m_waiting, {});
        for (const Pending &notification : waiting)
            send(notification);
    });
}

void DesktopNotifier::send(const Pending &notification)
{
    const QString title = m_readsMarkup ? escapeMarkup(notification.title) : notification.title;
    const QString body = m_readsMarkup ? escapeMarkup(notification.body) : notification.body;
    // The application name comes from a callback, read on each send when one is set; otherwise it
    // is empty.
    const QString appName = m_applicationName ? m_applicationName() : QString();

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The arguments follow Notify's order: application name, replaces_id 0 (a new notification),
    // icon, summary, body, actions as key and label pairs, hints and timeout.
    call << appName << uint(0) << m_icon << title << body
         << QStringList{kDefaultAction, appName}  // a click on the notification raises the window
         << QVariantMap() << kServerDecidesTimeout;

    // Not awaited: the next message does not wait for this one.
    ++m_inFlight;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        --m_inFlight;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            reportFailure(QStringLiteral("show a notification"), reply.error().message());
            return;
        }
        // The id set is bounded: at 256 ids it is emptied whole, so a click on a notification
        // remembered before that is no longer reported.
        if (m_shown.size() >= kMaxRememberedNotifications)
            m_shown.clear();  // ids of notifications whose closing we never heard of
        // The id is stored before shown is emitted, so a click can be matched as soon as anyone
        // learns of it.
        m_shown.insert(reply.value());
        emit shown(reply.value());
    });
}

void DesktopNotifier::reportFailure(const QString &what, const QString &error)
{
    qCWarning(lcPush).noquote() << "Cannot" << what << "(the listener goes on):" << error;
    emit failed(error);
}

void DesktopNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    // Only the default action on one of this program's own ids counts; other programs'
    // notifications arrive through the same signal.
    if (m_shown.contains(id) && actionKey == kDefaultAction)
        emit activated();
}

void DesktopNotifier::onNotificationClosed(uint id, uint)
{
    // A closed notification's id is forgotten; the reason argument is not needed.
    m_shown.remove(id);
}
