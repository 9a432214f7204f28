/*
 * Implements the real clock as milliseconds since the source was built, and one-shot timers
 * tracked by integer handles. A timer that fires or is cancelled leaves the table and is deleted
 * later; the destructor deletes any timers still alive.
 */
#include "platform/timesource.h"

#include <QDeadlineTimer>
#include <QTimer>

SystemTimeSource::SystemTimeSource()
    : m_origin(QDeadlineTimer::current().deadline())
{
}

SystemTimeSource::~SystemTimeSource()
{
    for (const QPointer<QTimer> &timer : std::as_const(m_timers))
        delete timer.data();
}

qint64 SystemTimeSource::nowMs() const
{
    return QDeadlineTimer::current().deadline() - m_origin;
}

int SystemTimeSource::startSingleShot(int ms, QObject *context, std::function<void()> callback)
{
    const int handle = m_nextHandle++;
    auto *timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // The table holds QPointers, so a timer already deleted along with its context is seen as
    // null, and cancel on its handle does nothing.
    QObject::connect(timer, &QTimer::timeout, timer, [this, handle, timer, callback = std::move(callback)] {
        m_timers.remove(handle);
        timer->deleteLater();
        callback();
    });
    m_timers.insert(handle, timer);
    timer->start(ms);
    return handle;
}

void SystemTimeSource::cancel(int handle)
{
    const QPointer<QTimer> timer = m_timers.take(handle);
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
}

TimeSource *TimeSource::system()
{
    static SystemTimeSource source;
    return &source;
}
