#pragma once

#include "platform/timesource.h"

#include <QList>

// A clock that moves only when a test calls advance(); timers fire inside advance(), in order of
// their due time, with nowMs() set to that due time while each callback runs.
class ManualTimeSource final : public TimeSource {
public:
    qint64 nowMs() const override { return m_now; }
    int startSingleShot(int ms, QObject *context, std::function<void()> callback) override;
    void cancel(int handle) override;

    void advance(qint64 ms);
    int pendingTimers() const { return m_timers.size(); }

private:
    struct Timer {
        int handle;
        qint64 due;
        QPointer<QObject> context;
        bool hadContext;
        std::function<void()> callback;
    };
    qint64 m_now = 1'000'000;  // not zero, so "never set" and "set at start" differ
    int m_nextHandle = 1;
    QList<Timer> m_timers;
};
