/*
 * Limits desktop notifications with a slot bucket refilled by elapsed time, and folds what cannot
 * go out yet into one held announcement. offer shows at once when nothing is held and a slot is
 * free; otherwise it keeps the newest title and body, adds to the count and starts a repeating
 * timer whose flush sends the held one, with a line for the others, once a slot frees.
 */
#include "push/notificationthrottle.h"

#include "push/desktopnotifier.h"
#include "push/pushlog.h"

#include <algorithm>

NotificationThrottle::NotificationThrottle(DesktopNotifier &notifier, QObject *parent)
    : QObject(parent)
    , m_notifier(notifier)
{
    m_flushTimer.setSingleShot(false);
    connect(&m_flushTimer, &QTimer::timeout, this, &NotificationThrottle::flush);
    // Applying the defaults through setSettings fills the bucket and sets the timer interval.
    setSettings(Settings{});
}

void NotificationThrottle::setSettings(const Settings &settings)
{
    m_settings = settings;
    // Raising both to at least 1 keeps takeSlot from dividing by zero and guarantees one slot.
    m_settings.burst = std::max(1, m_settings.burst);
    m_settings.intervalMs = std::max(1, m_settings.intervalMs);
    m_slots = m_settings.burst;
    m_sinceRefill.start();
    m_flushTimer.setInterval(m_settings.intervalMs);
}

bool NotificationThrottle::takeSlot()
{
    // Slots come back one per interval, up to the burst.
    m_slots = std::min<double>(m_settings.burst,
                               m_slots + double(m_sinceRefill.restart()) / double(m_settings.intervalMs));
    // Fractional refill: with intervalMs 4000, 2000 ms since the last call adds half a slot.
    if (m_slots < 1 || m_notifier.unanswered() >= m_settings.maxUnanswered)
        return false;
    m_slots -= 1;
    return true;
}

void NotificationThrottle::offer(const QString &title, const QString &body, int alsoLost)
{
    // Anything already held or just lost goes the held way, so a later announcement never
    // overtakes what waits.
    if (m_heldCount == 0 && alsoLost == 0 && takeSlot()) {
        m_notifier.show(title, body);
        return;
    }
    m_heldTitle = title;
    m_heldBody = body;
    m_heldCount += 1 + std::max(0, alsoLost);
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void NotificationThrottle::flush()
{
    if (m_heldCount == 0) {
        m_flushTimer.stop();
        return;
    }
    if (!takeSlot())
        return;
    // With 5 held, the newest body goes out with a line counting the 4 others.
    const int others = m_heldCount - 1;
    const QString body = others == 0 ? m_heldBody : m_heldBody + QLatin1Char('\n') + moreLine(others);
    if (others > 0)
        qCInfo(lcPush) << "Announcements coalesced into one notification:" << m_heldCount;
    m_notifier.show(m_heldTitle, body);
    m_heldTitle.clear();
    m_heldBody.clear();
    m_heldCount = 0;
    m_flushTimer.stop();
}

QString NotificationThrottle::moreLine(int count) const
{
    return m_moreText ? m_moreText(count) : QStringLiteral("and %1 more announcements").arg(count);
}
