/*
 * Maps each key to the span of its current frame with an open-addressing, linear-probing table
 * whose keys are compared as encoded bytes read from the file mirror at base, so every call must
 * pass the base the spans point into. upsert, find and erase all go through probe. upsert first
 * grows or rebuilds so that an empty slot always remains to end each probe. erase leaves
 * tombstones, which upsert reuses and grow drops.
 */
#include "store/frameindex.h"

#include "store/boxformat.h"

#include <cstring>
#include <functional>
#include <new>

namespace vell {

std::string FrameIndex::encodeKey(const Key &key)
{
    // Laid out like the bytes after a frame's length field, so it compares equal to keyBytes of
    // that key's stored frame.
    std::string out;
    if (key.isInteger()) {
        out.push_back(static_cast<char>(format::kKeyInteger));
        for (std::uint32_t i = 0; i < format::kIntegerKeySize; ++i)
            out.push_back(static_cast<char>(key.asInteger() >> (8 * i)));
    } else {
        out.push_back(static_cast<char>(format::kKeyText));
        out.push_back(static_cast<char>(key.asText().size()));
        out += key.asText();
    }
    return out;
}

std::uint64_t FrameIndex::hashKey(std::string_view encodedKey)
{
    return std::hash<std::string_view>{}(encodedKey);
}

Key FrameIndex::keyOf(const std::uint8_t *base, const FrameSpan &frame)
{
    const std::string_view k = keyBytes(base, frame);
    // Reverses encodeKey: the kind byte chooses the form, and the integer's bytes are put back
    // together least significant first.
    if (static_cast<std::uint8_t>(k[0]) == format::kKeyInteger) {
        std::uint32_t v = 0;
        for (std::uint32_t i = 0; i < format::kIntegerKeySize; ++i)
            v |= std::uint32_t(static_cast<std::uint8_t>(k[format::kKeyKindSize + i])) << (8 * i);
        return Key::integer(v);
    }
    return Key::text(std::string(k.substr(format::kKeyKindSize + format::kTextKeyLengthSize)));
}

void FrameIndex::reserve(std::size_t keys)
{
    // For example, 100 keys need 404 <= 3 * capacity: 128 gives only 384, so the loop stops at
    // 256. Doubling from 16 keeps capacity a power of two, which the probe mask relies on.
    if (keys * 4 + 4 <= m_capacity * 3) return;  // room already (every put asks)
    std::size_t capacity = 16;
    while (capacity * 3 < keys * 4 + 4) capacity *= 2;  // load at most 3/4
    if (capacity > m_capacity) grow(capacity);
}

std::size_t FrameIndex::probe(const std::uint8_t *base, std::string_view encodedKey, std::uint64_t hash) const
{
    // Returns the slot holding the key, or the first free slot (empty or tombstone) on its path.
    const std::size_t mask = m_capacity - 1;
    std::size_t firstFree = SIZE_MAX;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const FrameSlot &s = m_slots.get()[i];
        // Reaching an empty slot means the key is absent, and an earlier tombstone is preferred
        // for reuse.
        if (s.length == 0) return firstFree != SIZE_MAX ? firstFree : i;
        if (s.length == kTombstone) {
            if (firstFree == SIZE_MAX) firstFree = i;
            continue;
        }
        // Checking the stored hash first avoids reading frame bytes for most slots that do not
        // match.
        if (s.hash == hash && keyBytes(base, s) == encodedKey) return i;
    }
}

const FrameSlot *FrameIndex::find(const std::uint8_t *base, std::string_view encodedKey, std::uint64_t hash) const
{
    if (m_size == 0) return nullptr;
    const FrameSlot &s = m_slots.get()[probe(base, encodedKey, hash)];
    return isLive(s) ? &s : nullptr;
}

bool FrameIndex::upsert(const std::uint8_t *base, const FrameSlot &slot)
{
    // Acts when one more used slot would pass 3/4 of the table. It doubles if live keys would pass
    // 3/8, and otherwise rebuilds at the same size only to drop tombstones. At capacity 16 with 12
    // used slots, 6 live keys give 28 > 24 and a table of 32; 5 live keys give 24 and a rebuild at
    // 16.
    if (m_capacity == 0 || (m_used + 1) * 4 > m_capacity * 3)
        grow(m_capacity == 0 ? 16 : (m_size + 1) * 4 > m_capacity * 3 / 2 ? m_capacity * 2 : m_capacity);
    // slot.hash must be the hash of these bytes, as slotFor computes it, or probe follows the
    // wrong path.
    const std::string_view key = keyBytes(base, slot);
    FrameSlot &target = m_slots.get()[probe(base, key, slot.hash)];
    const bool replaced = isLive(target);
    if (!replaced) {
        // A reused tombstone is already counted in m_used, so only an empty slot adds to it.
        if (target.length == 0) ++m_used;
        ++m_size;
    }
    target = slot;
    return replaced;
}

bool FrameIndex::erase(const std::uint8_t *base, std::string_view encodedKey, std::uint64_t hash)
{
    if (m_size == 0) return false;
    FrameSlot &s = m_slots.get()[probe(base, encodedKey, hash)];
    if (!isLive(s)) return false;
    // Left as a tombstone rather than an empty slot, so keys further along the same probe path
    // stay reachable; m_used still counts it.
    s = FrameSlot{};
    s.length = kTombstone;
    --m_size;
    return true;
}

void FrameIndex::grow(std::size_t capacity)
{
    std::size_t bytes = capacity * sizeof(FrameSlot);
    std::unique_ptr<FrameSlot, FreeLarge> slots(static_cast<FrameSlot *>(allocateLarge(bytes)));
    FrameSlot *table = slots.get();
    for (std::size_t i = 0; i < capacity; ++i) new (table + i) FrameSlot{};
    const std::size_t mask = capacity - 1;
    for (std::size_t j = 0; j < m_capacity; ++j) {
        const FrameSlot &s = m_slots.get()[j];
        if (!isLive(s)) continue;
        std::size_t i = s.hash & mask;
        while (table[i].length != 0) i = (i + 1) & mask;  // keys are distinct: no comparison needed
        table[i] = s;
    }
    // Swapped in only once complete, so a std::bad_alloc from allocateLarge leaves the index as it
    // was.
    m_slots = std::move(slots);
    m_capacity = capacity;
    m_used = m_size;
}

}  // namespace vell
