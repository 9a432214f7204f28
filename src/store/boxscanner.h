// Reads the frames of a box file's bytes into an index of current frames.
#pragma once

#include "store/frameindex.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vell {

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
