#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class DesktopNotifier;

// Stands between arriving announcements and the desktop's notifications so that a flood of
// messages never becomes a flood of notifications or of waiting calls. A few go out at once
// (`burst`), then at most one per `intervalMs`; what arrives meanwhile is held as one: the newest
// announcement, with "and N more announcements" for the others. Nothing goes out while the
// notification service has `maxUnanswered` calls unanswered (a service that never answers), so
// what waits is one held announcement and a count, however long the flood lasts.
class NotificationThrottle : public QObject {
    Q_OBJECT
public:
    struct Settings {
        int burst = 3;
        int intervalMs = 4000;
        int maxUnanswered = 4;
    };

    explicit NotificationThrottle(DesktopNotifier &notifier, QObject *parent = nullptr);

    void setSettings(const Settings &settings);
    // The line added for announcements that were coalesced (in the user's language).
    void setMoreText(std::function<QString(int count)> moreText) { m_moreText = std::move(moreText); }

    // One announcement; `alsoLost` counts messages dropped unread before it (a bounded queue).
    void offer(const QString &title, const QString &body, int alsoLost = 0);

    int held() const { return m_heldCount; }  // announcements waiting as one

private:
    bool takeSlot();
    void flush();
    QString moreLine(int count) const;

    DesktopNotifier &m_notifier;
    Settings m_settings;
    std::function<QString(int)> m_moreText;
    double m_slots = 0;
    QElapsedTimer m_sinceRefill;
    QTimer m_flushTimer;
    QString m_heldTitle;
    QString m_heldBody;
    int m_heldCount = 0;
};
