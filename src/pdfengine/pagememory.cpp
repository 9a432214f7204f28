#include "pdfengine/pagememory.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>

namespace PageMemory {

namespace {

// The largest threshold glibc accepts: images up to this size come from the heap.
constexpr int heapImageBytes = 32 * 1024 * 1024;

} // namespace

void keepFreedImages()
{
    mallopt(M_MMAP_THRESHOLD, heapImageBytes);
    // Free memory at the heap's top stays with the process up to twice the warm part, and
    // the warm part when more is given back.
    mallopt(M_TOP_PAD, int(warmBytes));
    mallopt(M_TRIM_THRESHOLD, int(2 * warmBytes));
}

void warmUp(int imageFd, const std::function<bool()> &interrupted)
{
    if (interrupted())
        return;
    // One call allocates the memory file's pages, ten times faster than writes page by page.
    // Without it (an error, an older kernel) only the first page is slower.
    (void)fallocate(imageFd, FALLOC_FL_KEEP_SIZE, 0, off_t(warmBytes));
    auto *block = static_cast<char *>(std::malloc(size_t(warmBytes)));
    if (!block)
        return;
    constexpr qint64 between = 1024 * 1024; // a request waits at most for this much
    const long pageSize = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    for (qint64 at = 0; at < warmBytes; at += pageSize) {
        if (at % between == 0 && at > 0 && interrupted())
            break;
        static_cast<volatile char *>(block)[at] = 0;
    }
    std::free(block);
}

void trimKeepingWarm()
{
    malloc_trim(size_t(warmBytes));
}

} // namespace PageMemory
