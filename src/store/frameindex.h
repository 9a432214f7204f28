// The in-memory index of a box: for every key, where its current frame lies.
//
// An open-addressing table of plain slots. It holds no copy of the keys: a slot's key is
// read from the frame itself (the bytes of the box file, mirrored in memory), and keys are
// compared in their encoded form, which is unique per key. This keeps opening a large box
// free of one allocation per key.
#pragma once

#include "vellkey.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <memory>

#include "largealloc.h"

namespace vell {

struct FrameSlot {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;   // 0: an empty table slot
    std::uint32_t valueAt = 0;  // the value's type byte, from the frame's start
    std::uint64_t hash = 0;
};

class FrameIndex {
public:
    // The encoded form of a key, as it appears in a frame after the length field.
    static std::string encodeKey(const Key &key);
    static std::uint64_t hashKey(std::string_view encodedKey);
    // The encoded key of a slot's frame inside the file bytes at base.
    static std::string_view keyBytes(const std::uint8_t *base, const FrameSlot &slot)
    {
        return {reinterpret_cast<const char *>(base + slot.offset + 4), slot.valueAt - 4u};
    }
    static Key keyOf(const std::uint8_t *base, const FrameSlot &slot);

    std::size_t size() const { return m_size; }
    void reserve(std::size_t keys);

    // Asks the processor to fetch the table slot where a key with this hash is looked up
    // first. In a large box the slot is far from recently used memory; fetching it while
    // other work goes on saves a wait for main memory when the key is then inserted.
    void prefetch(std::uint64_t hash) const
    {
#if defined(__GNUC__) || defined(__clang__)
        if (m_capacity) __builtin_prefetch(m_slots.get() + (hash & (m_capacity - 1)), 1);
#else
        (void)hash;
#endif
    }

    const FrameSlot *find(const std::uint8_t *base, std::string_view encodedKey, std::uint64_t hash) const;
    // Inserts, or replaces the slot of the same key; true when a slot was replaced.
    // The key is read from the new slot's frame at base.
    bool upsert(const std::uint8_t *base, const FrameSlot &slot);
    bool erase(const std::uint8_t *base, std::string_view encodedKey, std::uint64_t hash);

    template <typename Fn>
    void forEach(Fn fn)
    {
        for (std::size_t i = 0; i < m_capacity; ++i)
            if (m_slots.get()[i].length >= 8) fn(m_slots.get()[i]);
    }
    template <typename Fn>
    void forEach(Fn fn) const
    {
        for (std::size_t i = 0; i < m_capacity; ++i)
            if (m_slots.get()[i].length >= 8) fn(static_cast<const FrameSlot &>(m_slots.get()[i]));
    }

private:
    static constexpr std::uint32_t kTombstone = 1;  // a removed slot (real frames are at least 8 bytes)
    std::size_t probe(const std::uint8_t *base, std::string_view encodedKey, std::uint64_t hash) const;
    void grow(std::size_t capacity);

    std::unique_ptr<FrameSlot, FreeLarge> m_slots;
    std::size_t m_capacity = 0;  // a power of two
    std::size_t m_size = 0;
    std::size_t m_used = 0;  // live slots and tombstones
};

}  // namespace vell
