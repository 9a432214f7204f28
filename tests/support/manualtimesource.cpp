/*
 * Implements the manual clock's timers as a flat list that `advance` scans for the earliest due
 * timer each time it fires one. Callbacks may start or cancel timers, and those changes are seen
 * by the next scan within the same `advance`.
 */
#include "manualtimesource.h"

int ManualTimeSource::startSingleShot(int ms, QObject *context, std::function<void()> callback)
{
    const int handle = m_nextHandle++;
    // A negative delay is clamped to zero. `hadContext` remembers whether a context was given, so
    // a context destroyed later can be told from none at all.
    m_timers.append({handle, m_now + qMax(0, ms), context, context != nullptr, std::move(callback)});
    return handle;
}

void ManualTimeSource::cancel(int handle)
{
    // An unknown or already fired handle removes nothing.
    m_timers.removeIf([handle](const Timer &t) { return t.handle == handle; });
}

void ManualTimeSource::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    for (;;) {
        int next = -1;
        for (int i = 0; i < m_timers.size(); ++i)
            if (m_timers[i].due <= target && (next < 0 || m_timers[i].due < m_timers[next].due))
                next = i;
        if (next < 0)
            break;
        Timer timer = m_timers.takeAt(next);
        m_now = timer.due;
        // Timers whose context object has been destroyed are dropped without running.
        if (!timer.hadContext || timer.context)
            timer.callback();
    }
    // The clock ends at the target even when no timer was due.
    m_now = target;
}
