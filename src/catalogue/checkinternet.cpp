/*
 * Resolves a host name inside a coroutine and sorts the answer into reachable (true), unreachable
 * (false) or unknown (empty). HostLookup turns Qt's callback-based look-up into an awaitable, and
 * lookupHostWithQt wraps it in a task. checkInternet awaits the injected resolver when one is set,
 * and that task otherwise.
 */
#include "catalogue/checkinternet.h"

#include <coroutine>

namespace {

// Awaits one QHostInfo::lookupHost answer, delivered on this thread's event loop.
class HostLookup {
public:
    explicit HostLookup(QString host) : m_host(std::move(host)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        // Capturing this holds because the awaiter lives in the suspended coroutine's frame until
        // the callback resumes it.
        QHostInfo::lookupHost(m_host, [this, awaiting](const QHostInfo &info) {
            m_info = info;
            awaiting.resume();
        });
    }
    QHostInfo await_resume() const { return m_info; }

private:
    QString m_host;
    QHostInfo m_info;
};

} // namespace

QCoro::Task<QHostInfo> lookupHostWithQt(QString host)
{
    co_return co_await HostLookup(std::move(host));
}

QCoro::Task<std::optional<bool>> checkInternet(QString host, HostResolver resolver)
{
    // A blank or whitespace-only name gives empty without any look-up.
    if (host.trimmed().isEmpty())
        co_return std::nullopt;
    QHostInfo info;
    if (resolver)
        info = co_await resolver(host);
    else
        info = co_await lookupHostWithQt(host);
    switch (info.error()) {
    case QHostInfo::NoError:
        break;
    case QHostInfo::HostNotFound:  // unknown name, or no resolver reachable
    case QHostInfo::UnknownError:  // temporary resolver failure, e.g. no network at all
        co_return false;
    default:
        co_return std::nullopt;
    }
    const QList<QHostAddress> addresses = info.addresses();
    // Only the first address is checked: a null first address gives empty even if later ones are
    // usable.
    if (!addresses.isEmpty() && !addresses.first().isNull())
        co_return true;
    co_return std::nullopt;
}
