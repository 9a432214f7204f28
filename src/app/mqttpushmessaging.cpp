/*
 * Desktop push-messaging client. initialise() turns validated options into subscriber settings,
 * builds a PushListener on the given D-Bus connection and sets up its notifier and throttle.
 * startListening() then starts that listener. When no broker is configured no listener is built,
 * so startListening() does nothing and isListening() stays false. requestPermission() does nothing
 * here and exists to fill the shared start-up steps.
 */
#include "app/mqttpushmessaging.h"

#include "platform/boxstore.h"
#include "texts/applocalizations.h"
#include "push/pushclientid.h"
#include "push/pushlistener.h"
#include "push/pushlog.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Standard MQTT ports, used when the broker address names no port.
constexpr int kDefaultPort = 1883;
constexpr int kDefaultTlsPort = 8883;

// The notification service reads icons from files: the logo is written once to the cache folder.
QString notificationIcon()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString path = folder + QStringLiteral("/notification-icon.png");
    // An existing file is reused as it is and is never rewritten.
    if (QFile::exists(path))
        return QUrl::fromLocalFile(path).toString();
    const QImage logo(QStringLiteral(":/Qalmor/assets/images/qalmor.png"));
    // A missing resource, a folder that cannot be made or a failed save each give an empty icon. A
    // 256×128 logo would be saved at 128×64.
    if (logo.isNull() || !QDir().mkpath(folder)
        || !logo.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(path)) {
        qCWarning(lcPush) << "Cannot write the notification icon to" << path << "- notifications go without it";
        return {};
    }
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

MqttPushMessaging::MqttPushMessaging(BoxStore &store, const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_bus(bus)
{
}

MqttPushMessaging::~MqttPushMessaging() = default;

bool MqttPushMessaging::isListening() const
{
    // False before initialise(), and false for good when push is off.
    return m_listener && m_listener->subscriber().isStarted();
}

QString MqttPushMessaging::applicationName(const QString &languageCode)
{
    // "en" and "ur" have their own names. Any other code, the empty one included, gets the last
    // name.
    if (languageCode == QLatin1String("en"))
        return QStringLiteral("Qalmor Library");
    if (languageCode == QLatin1String("ur"))
        return QStringLiteral("کتێبخانەی قەلمۆر");
    return QStringLiteral("مكتبة قلمور");
}

void MqttPushMessaging::initialise(const PushMessagingOptions &options)
{
    if (!options.isPushEnabled()) {
        qCInfo(lcPush) << "No messaging broker configured: push messages are off";
        return;
    }
    const bool tls = options.broker.scheme().compare(QLatin1String("mqtts"), Qt::CaseInsensitive) == 0;
    m_settings.host = options.broker.host();
    m_settings.port = options.broker.port(tls ? kDefaultTlsPort : kDefaultPort);
    m_settings.tls = tls;
    m_settings.topic = options.topic;
    m_settings.username = options.username;
    m_settings.password = options.password;
    // Resolved against the store's settings box, which StartupSequence opens before it initialises
    // messaging.
    m_settings.clientId = PushClientId::resolve(options.clientId, m_store.box(QStringLiteral("settings")));

    m_listener = std::make_unique<PushListener>(m_bus);
    DesktopNotifier &notifier = m_listener->notifier();
    // The lambda asks for the language on every notification, so a later change of language shows
    // on later notifications.
    notifier.setApplicationName([] { return applicationName(AppLocalizations::currentLanguage()); });
    notifier.setIcon(notificationIcon());
    // A click on a notification is passed on as this object's notificationClicked signal.
    connect(&notifier, &DesktopNotifier::activated, this, &MqttPushMessaging::notificationClicked);
    m_listener->throttle().setMoreText([](int count) { return AppLocalizations::moreAnnouncements(count); });
}

void MqttPushMessaging::requestPermission()
{
    // A desktop notification service needs no permission: the step is kept so that start-up
    // runs the same steps everywhere, and there is no answer to use.
}

void MqttPushMessaging::startListening()
{
    if (!m_listener)
        return;
    QString error;
    // A failure is only logged, so start-up goes on without push.
    if (!m_listener->start(m_settings, &error))
        qCWarning(lcPush).noquote() << "Push messages are off:" << error;
}
