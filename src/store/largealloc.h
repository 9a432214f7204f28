// Allocation for the store's large, long-lived blocks (the mirrored box file, the index).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vell {

// Blocks of 2 MiB and more are aligned to 2 MiB and offered huge pages where the system
// has them: touching a fresh multi-megabyte block page by page (and missing the TLB on
// every random access into it) is otherwise a large part of opening a big box.
// bytes may be rounded up. Free with std::free (smaller blocks may also be realloc'ed).
// Throws std::bad_alloc.
inline constexpr std::size_t kLargeBlock = std::size_t(2) << 20;

inline void *allocateLarge(std::size_t &bytes)
{
    constexpr std::size_t kHuge = kLargeBlock;
    void *p = nullptr;
#if defined(_WIN32)
    constexpr bool kAligned = false;  // no aligned_alloc there; plain blocks work everywhere
#else
    constexpr bool kAligned = true;
#endif
    if (kAligned && bytes >= kHuge) {
        bytes = (bytes + kHuge - 1) / kHuge * kHuge;
#if !defined(_WIN32)
        p = std::aligned_alloc(kHuge, bytes);
#endif
#ifdef MADV_HUGEPAGE
        if (p) madvise(p, bytes, MADV_HUGEPAGE);
#endif
    } else {
        p = std::malloc(bytes ? bytes : 1);
    }
    if (!p) throw std::bad_alloc();
    return p;
}

struct FreeLarge {
    void operator()(void *p) const { std::free(p); }
};

}  // namespace vell
