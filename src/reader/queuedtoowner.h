#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <utility>

// Answers of the render service come on its own thread. This hands `work` to the event loop of
// the program's main thread, where the reader's objects live, and drops it when `owner` has
// gone meanwhile (a reader closed while its question was out).
template <typename Owner, typename F>
void queuedToOwner(const QPointer<Owner> &owner, F &&work)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [owner, work = std::forward<F>(work)]() mutable {
            if (owner)
                work(owner.data());
        },
        Qt::QueuedConnection);
}
