#include "ui/firstframeprobe.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <cstdio>

void FirstFrameProbe::attach(QQuickWindow *window)
{
    if (!window || qEnvironmentVariableIsEmpty("QALMOR_BENCH_FIRST_FRAME"))
        return;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        static bool reported = false;
        if (reported)
            return;
        reported = true;
        std::fputs("first-frame\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }, Qt::DirectConnection);
}
