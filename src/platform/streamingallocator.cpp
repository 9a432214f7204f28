/*
 * Raises glibc's mmap and trim thresholds once per process and logs a warning when either is
 * refused; with other C libraries the function does nothing.
 */
#include "platform/streamingallocator.h"

#include "platform/logging.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int mapThresholdBytes = 4 << 20;
constexpr int trimThresholdBytes = 16 << 20;

} // namespace

void configureAllocatorForStreaming()
{
#if defined(__GLIBC__)
    // The static's initialiser runs only once, even with concurrent callers, so mallopt is never
    // called again.
    static const bool configured = [] {
        const bool ok = mallopt(M_MMAP_THRESHOLD, mapThresholdBytes) == 1
            && mallopt(M_TRIM_THRESHOLD, trimThresholdBytes) == 1;
        if (!ok)
            qCWarning(lcDownload) << "the allocator refused the streaming thresholds; downloads run on its defaults";
        return ok;
    }();
    Q_UNUSED(configured);
#endif
}
