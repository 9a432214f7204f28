#include "ui/firstframeprobe.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

// The CPU time of the whole process so far: steadier than the wall clock on a busy machine.
long cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

QQuickItem *findItem(QQuickItem *item, const char *name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == QLatin1String(name))
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Whether the frame just shown had the first tab's screen (a Loader that is no longer loading).
bool contentShown(QQuickWindow *window)
{
    const QQuickItem *page = findItem(window->contentItem(), "tabPage");
    constexpr int loading = 2;   // Loader.Loading
    return !page || page->property("status").toInt() != loading;
}

} // namespace

void FirstFrameProbe::attach(QQuickWindow *window)
{
    if (!window || qEnvironmentVariableIsEmpty("QALMOR_BENCH_FIRST_FRAME"))
        return;
    // Both run on the thread that renders, one frame after the other. The screen is looked at
    // while the frame is synchronised: the GUI thread waits then, so nothing changes under it.
    struct Progress {
        bool frameHasContent = false;
        bool firstReported = false;
        bool contentReported = false;   // a last frame may come before the program ends
    };
    auto progress = std::make_shared<Progress>();
    QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [window, progress] {
        progress->frameHasContent = contentShown(window);
    }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [progress] {
        if (!progress->firstReported) {
            progress->firstReported = true;
            std::printf("first-frame cpu-ms=%ld\n", cpuMs());
        }
        if (progress->frameHasContent && !progress->contentReported) {
            progress->contentReported = true;
            std::printf("content-frame cpu-ms=%ld\n", cpuMs());
            QCoreApplication::exit(0);
        }
        std::fflush(stdout);
    }, Qt::DirectConnection);
}
