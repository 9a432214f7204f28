#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A desktop notification service for tests: owns org.freedesktop.Notifications on the session
// bus (a private one: scripts/test.sh starts it) through a connection of its own, records every
// Notify call, and can refuse calls or be absent.
class NotificationRecorder : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    explicit NotificationRecorder(QObject *parent = nullptr);
    ~NotificationRecorder() override;

    bool registerOnBus(QString *error = nullptr);
    void unregisterFromBus();

    QList<Call> calls;
    int capabilityQueries = 0;
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("actions")};
    bool failCalls = false;  // answer every call with an error
    bool neverAnswer = false;  // take every call and never answer it (a hung service)
    int unansweredCalls = 0;   // calls taken that way

    uint lastId() const { return m_nextId - 1; }  // the id of the last notification shown
    // What the service sends when the user clicks notification `id`.
    void click(uint id);

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);

signals:
    void notified(qint64 monotonicNanoseconds);
    void ActionInvoked(uint id, const QString &actionKey);

private:
    QDBusConnection m_bus;
    uint m_nextId = 1;
    bool m_registered = false;
};
