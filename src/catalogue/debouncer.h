#pragma once

#include <QObject>

#include <functional>

class TimeSource;

// One pending delayed call at a time: start() replaces whatever was pending.
// Runs on a TimeSource, so tests can drive the search fields' delays with a
// manual clock.
class Debouncer
{
public:
    // `source` null: the default time source below.
    explicit Debouncer(QObject *context, TimeSource *source = nullptr);
    ~Debouncer();
    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    void start(int ms, std::function<void()> fire);
    void cancel();
    bool isPending() const { return m_handle != 0; }

    // The time source of debouncers created without one (those of screens
    // that QML creates). The real clock unless a test sets another; null
    // restores it.
    static void setDefaultTimeSource(TimeSource *source);
    static TimeSource *defaultTimeSource();

private:
    QObject *m_context;
    TimeSource *m_source;
    int m_handle = 0;
};
