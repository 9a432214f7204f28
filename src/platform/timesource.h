#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;

// The clock and the one-shot timers of the state holders, behind an interface so that tests can
// drive debounces and cache lifetimes with a manual clock instead of waiting in real time.
class TimeSource {
public:
    virtual ~TimeSource() = default;

    // Monotonic milliseconds; only differences are meaningful.
    virtual qint64 nowMs() const = 0;

    // Calls `callback` once after `ms` milliseconds unless cancelled or `context` is gone.
    // Returns a handle (> 0) for cancel().
    virtual int startSingleShot(int ms, QObject *context, std::function<void()> callback) = 0;
    virtual void cancel(int handle) = 0;

    // The process-wide real clock (QDeadlineTimer and QTimer).
    static TimeSource *system();
};

class SystemTimeSource final : public TimeSource {
public:
    SystemTimeSource();
    ~SystemTimeSource() override;
    qint64 nowMs() const override;
    int startSingleShot(int ms, QObject *context, std::function<void()> callback) override;
    void cancel(int handle) override;

private:
    qint64 m_origin;
    int m_nextHandle = 1;
    QHash<int, QPointer<QTimer>> m_timers;
};
