// A growable byte buffer that, unlike std::vector, does not zero what it allocates:
// a box file is read into it whole, so the bytes are overwritten at once anyway.
// Large buffers get huge pages where available (largealloc.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "store/largealloc.h"

namespace vell {

class ByteBuffer {
public:
    std::uint8_t *data() { return m_data.get(); }
    const std::uint8_t *data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }

    // Sets the size; new bytes are left uninitialised.
    void resize(std::size_t n)
    {
        reserve(n);
        m_size = n;
    }
    void reserve(std::size_t n)
    {
        if (n <= m_capacity) return;
        std::size_t capacity = n > 2 * m_capacity ? n : 2 * m_capacity;
        if (m_data && capacity < kLargeBlock) {
            // Growing a small buffer (a box filling up put by put): realloc extends the
            // block in place or moves its pages, where a fresh block would be copied into
            // and fault in every page again.
            void *grown = std::realloc(m_data.get(), capacity);
            if (!grown) throw std::bad_alloc();
            (void)m_data.release();
            m_data.reset(static_cast<std::uint8_t *>(grown));
        } else {
            Storage bigger(allocate(capacity));
            if (m_size) std::memcpy(bigger.get(), m_data.get(), m_size);
            m_data = std::move(bigger);
        }
        m_capacity = capacity;
    }
    // Appends n bytes; reserve() first where the append must not throw.
    void append(const void *bytes, std::size_t n)
    {
        reserve(m_size + n);
        if (n) std::memcpy(m_data.get() + m_size, bytes, n);
        m_size += n;
    }

private:
    using Storage = std::unique_ptr<std::uint8_t, FreeLarge>;
    static std::uint8_t *allocate(std::size_t &capacity) { return static_cast<std::uint8_t *>(allocateLarge(capacity)); }

    Storage m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

}  // namespace vell
