// Encoding and decoding of single frames.
#pragma once

#include "store/boxformat.h"
#include "store/vellkey.h"
#include "store/vellvalue.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vell {

// Where one frame lies in a run of bytes: the layout that the writer produces, the parser
// reads back and the index keeps.
struct FrameSpan {
    std::uint64_t offset = 0;   // the frame's first byte (its length field)
    std::uint32_t length = 0;   // the whole frame, length field and checksum included
    std::uint32_t valueAt = 0;  // the value's type byte, from the frame's start; the checksum for a deletion

    bool isDeletion() const { return valueAt + format::kChecksumSize == length; }
    std::uint64_t end() const { return offset + length; }
};

struct ParsedFrame : FrameSpan {
    Key key;                // built only when parse() is asked to decode
    bool deletion = false;
    Value value;            // filled only when parse() is asked to decode; null for a deletion
};

enum class ParseOutcome {
    Frame,        // a frame was decoded into the ParsedFrame
    End,          // no byte left: the normal end of the file
    Damaged,      // a short tail, a bad length or a checksum mismatch: recovery cuts here
    Undecodable,  // checksum good but content not decodable: the open must fail
};

class FrameCodec {
public:
    // CRC-32 (IEEE 802.3 / zlib) of a byte range: the same value as zlib's crc32().
    static std::uint32_t checksum(const void *data, std::size_t size);

    // Appends one frame (value == nullptr: a deletion frame) to out and, when written is
    // given, reports where in out it lies. Returns false with a message, appending
    // nothing, when the key or value cannot be stored.
    static bool append(std::string &out, const Key &key, const Value *value, std::string *error,
                       FrameSpan *written = nullptr);

    // Checks that a key can be stored: text keys valid UTF-8 of at most 255 bytes.
    static bool checkKey(const Key &key, std::string *error);

    // Parses the frame at offset of data[0, size). Key and value are always checked in
    // full; they are built into frame.key and frame.value only when decodeValue is set.
    // frame's span is set for a Frame (its offset is offset). reason explains Damaged and
    // Undecodable.
    static ParseOutcome parse(const std::uint8_t *data, std::size_t size, std::size_t offset,
                              ParsedFrame &frame, std::string &reason, bool decodeValue = true);

    // Decodes the value of a frame already checked by parse(), whose span is in the bytes
    // at base (a deletion decodes as null).
    static Value decodeValue(const std::uint8_t *base, const FrameSpan &frame);

    // Converts a stored integer (a double) back to an integer: truncation toward zero,
    // saturated at the int64 range, NaN reads as 0.
    static std::int64_t integerFromDouble(double d);
};

}  // namespace vell
