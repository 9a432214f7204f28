/*
 * Keeps open-connection counts per address under one mutex. tryTake refuses an address already at
 * the limit, take counts regardless, and give decrements and erases entries that reach zero, so
 * every stored count is at least one.
 */
#include "addresscounts.h"

bool AddressCounts::tryTake(const QString &address, int limit)
{
    std::lock_guard lock(m_mutex);
    int &count = m_counts[address];
    if (count >= limit) {
        if (count == 0)
            m_counts.remove(address);
        return false;
    }
    ++count;
    return true;
}

void AddressCounts::take(const QString &address)
{
    std::lock_guard lock(m_mutex);
    ++m_counts[address];
}

void AddressCounts::give(const QString &address)
{
    std::lock_guard lock(m_mutex);
    auto it = m_counts.find(address);
    if (it != m_counts.end() && --it.value() <= 0)
        m_counts.erase(it);
}
