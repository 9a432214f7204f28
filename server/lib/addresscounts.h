#pragma once

#include <QHash>
#include <QString>

#include <mutex>

// Open connections by client address over all of the server's worker threads, so that the
// per-address cap means the same whichever worker the kernel hands a connection to.
class AddressCounts {
public:
    // Counts one more connection of `address` unless it holds `limit` already.
    bool tryTake(const QString &address, int limit);
    // Counts one more connection of `address` whatever it holds (one of its own is closing).
    void take(const QString &address);
    void give(const QString &address);

private:
    std::mutex m_mutex;
    QHash<QString, int> m_counts;
};
