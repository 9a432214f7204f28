/*
 * Keeps at most one pending delayed call, scheduled on a TimeSource; the source comes from the
 * constructor or else from the process-wide default.
 */
#include "catalogue/debouncer.h"

#include "platform/timesource.h"

namespace {
TimeSource *g_defaultSource = nullptr;
}

Debouncer::Debouncer(QObject *context, TimeSource *source)
    : m_context(context), m_source(source ? source : defaultTimeSource())
{
}

Debouncer::~Debouncer()
{
    cancel();
}

void Debouncer::start(int ms, std::function<void()> fire)
{
    cancel();
    m_handle = m_source->startSingleShot(ms, m_context, [this, fire = std::move(fire)] {
        // Cleared before fire() runs, so a start() made inside fire keeps its new handle and
        // isPending() is false during the call.
        m_handle = 0;
        fire();
    });
}

void Debouncer::cancel()
{
    if (m_handle != 0) {
        m_source->cancel(m_handle);
        m_handle = 0;
    }
}

void Debouncer::setDefaultTimeSource(TimeSource *source)
{
    g_defaultSource = source;
}

TimeSource *Debouncer::defaultTimeSource()
{
    return g_defaultSource ? g_defaultSource : TimeSource::system();
}
