// The in-memory index of a box: for every key, where its current frame lies.
//
// An open-addressing table of plain slots. It holds no copy of the keys: a slot's key is
// read from the frame itself (the bytes of the box file, mirrored in memory), and keys are
// compared in their encoded form, which is unique per key. This keeps opening a large box
// free of one allocation per key.
#pragma once

#include "store/boxformat.h"
#include "store/framecodec.h"
#include "store/largealloc.h"
#include "store/vellkey.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vell {

// A table slot: the current frame of one key (length 0: an empty slot) and its key's hash.
struct FrameSlot : FrameSpan {
    std::uint64_t hash = 0;
};

class FrameIndex {
public:
    // The encoded form of a key, as it appears in a frame after the length field.
    static std::string encodeKey(const Key &key);
    static std::uint64_t hashKey(std::string_view encodedKey);
    // The encoded key of a slot's frame inside the file bytes at base.
    static std::string_view keyBytes(const std::uint8_t *base, const FrameSpan &frame)
    {
        return {reinterpret_cast<const char *>(base + frame.offset + format::kLengthFieldSize),
                frame.valueAt - format::kLengthFieldSize};
    }
    static Key keyOf(const std::uint8_t *base, const FrameSpan &frame);
    // The slot for a frame in the bytes at base, its key hashed.
    static FrameSlot slotFor(const std::uint8_t *base, const FrameSpan &frame)
    {
        FrameSlot slot;
        static_cast<FrameSpan &>(slot) = frame;
        slot.hash = hashKey(keyBytes(base, frame));
        return slot;
    }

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
            if (isLive(m_slots.get()[i])) fn(m_slots.get()[i]);
    }
    template <typename Fn>
    void forEach(Fn fn) const
    {
        for (std::size_t i = 0; i < m_capacity; ++i)
            if (isLive(m_slots.get()[i])) fn(static_cast<const FrameSlot &>(m_slots.get()[i]));
    }

private:
    // A removed slot; no frame is that short.
    static constexpr std::uint32_t kTombstone = 1;
    static_assert(kTombstone < format::kMinFrameLength);
    static bool isLive(const FrameSlot &s) { return s.length >= format::kMinFrameLength; }
    std::size_t probe(const std::uint8_t *base, std::string_view encodedKey, std::uint64_t hash) const;
    void grow(std::size_t capacity);

    std::unique_ptr<FrameSlot, FreeLarge> m_slots;
    std::size_t m_capacity = 0;  // a power of two
    std::size_t m_size = 0;
    std::size_t m_used = 0;  // live slots and tombstones
};

}  // namespace vell
