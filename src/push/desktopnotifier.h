#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QDBusPendingCallWatcher;

// Shows notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus).
//
// Before the first notification the service's capabilities are asked for (the service's
// "initialisation"); notifications asked for meanwhile wait in order and go out together once it
// has answered. Titles and bodies are outside input: where the service reads markup
// ("body-markup", or when it did not say) the characters &, < and > are escaped, so they show
// as written and never as markup. A missing or failing service is logged and changes nothing:
// the next notification tries again.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(const QDBusConnection &bus, QObject *parent = nullptr);

    // The application name is read for every notification, so it follows the language.
    void setApplicationName(std::function<QString()> name) { m_applicationName = std::move(name); }
    void setIcon(const QString &icon) { m_icon = icon; }  // an icon name or a file:// URL

    void show(const QString &title, const QString &body);

    // Notifications asked for and not yet answered by the service (waiting for its
    // capabilities, or sent and unanswered).
    int unanswered() const { return int(m_waiting.size()) + m_inFlight; }
    // How long a call to the service may stay unanswered before it counts as failed.
    void setCallTimeoutMs(int ms) { m_callTimeoutMs = ms; }
    // At most this many wait for the service's capabilities; the oldest go first.
    static constexpr qsizetype maxWaiting = 16;

    // Escapes &, < and > for a service that reads markup.
    static QString escapeMarkup(const QString &text);

signals:
    void shown(uint id);              // the service took a notification
    void activated();                 // the user clicked one of our notifications
    void failed(const QString &error); // the service was absent or answered with an error

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Pending {
        QString title;
        QString body;
    };
    enum class Capabilities { Unknown, Asking, Known };

    void askCapabilities();
    void send(const Pending &notification);
    void reportFailure(const QString &what, const QString &error);

    QDBusConnection m_bus;
    std::function<QString()> m_applicationName;
    QString m_icon;
    Capabilities m_capabilities = Capabilities::Unknown;
    bool m_readsMarkup = true;
    QList<Pending> m_waiting;
    int m_inFlight = 0;
    int m_callTimeoutMs = 10000;
    QSet<uint> m_shown;  // our notifications still on screen, to tell our clicks from others'
};
