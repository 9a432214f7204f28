// Reads the frames of a box file's bytes into an index of current frames.
#pragma once

#include "vellkey.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace vell {

// Where the current frame of a key lies in the box file.
struct FrameSlot {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t valueAt = 0;  // the value's type byte, from the frame's start
};

struct KeyHash {
    std::size_t operator()(const Key &k) const
    {
        return k.isInteger() ? std::hash<std::uint32_t>{}(k.asInteger()) : std::hash<std::string>{}(k.asText());
    }
};

using FrameIndex = std::unordered_map<Key, FrameSlot, KeyHash>;

struct ScanResult {
    enum class Stop {
        End,          // every byte was read as frames
        Damaged,      // a short, mis-sized or mis-checksummed frame at stopOffset: recovery cuts there
        Undecodable,  // a frame at stopOffset has a good checksum but content that cannot be read
    };
    FrameIndex index;
    std::uint64_t frames = 0;          // frames read before stopOffset
    std::uint64_t deletedEntries = 0;  // replacements of present keys and deletions of present keys
    std::uint64_t stopOffset = 0;      // the end of the last good frame
    Stop stop = Stop::End;
    std::string reason;                // why parsing stopped early

    std::uint64_t superseded() const { return frames - index.size(); }
};

class BoxScanner {
public:
    static ScanResult scan(const std::uint8_t *data, std::size_t size);
};

}  // namespace vell
