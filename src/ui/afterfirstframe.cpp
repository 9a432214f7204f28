#include "ui/afterfirstframe.h"

#include <QQuickWindow>
#include <QTimer>

#include <memory>

void AfterFirstFrame::run(QQuickWindow *window, std::function<void()> work)
{
    if (!window || !work)
        return;
    // frameSwapped comes from the render thread where there is one: the connection hands it
    // to the window's thread, and the timer lets that frame's own work finish first.
    // Several frames may be queued before the first is handled: only the first counts.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto done = std::make_shared<bool>(false);
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection, done, work] {
        if (*done)
            return;
        *done = true;
        QObject::disconnect(*connection);
        QTimer::singleShot(0, work);
    }, Qt::QueuedConnection);
}
