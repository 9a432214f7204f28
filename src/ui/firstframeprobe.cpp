#include "ui/firstframeprobe.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <sys/resource.h>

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
        // The CPU time of the whole process so far: steadier than the wall clock on a busy machine.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
        std::printf("first-frame cpu-ms=%ld\n", cpuMs);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }, Qt::DirectConnection);
}
