// The constants of the box file format, in one place.
//
// A box file is a plain sequence of frames: no header, no magic number, no
// version. Every multi-byte number is little-endian. See docs/box-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vell::format {

// File names inside the store root: the lower-case box name plus one of these.
inline constexpr std::string_view kBoxFileSuffix = ".vell";
inline constexpr std::string_view kCompactionFileSuffix = ".vellc";
inline constexpr std::string_view kLockFileSuffix = ".lock";
// Bytes dropped by recovery are kept beside the box in NAME.vell.damaged-<UTC time>.
inline constexpr std::string_view kDamagedFileInfix = ".damaged-";
// Once their intact frames were put back (qalmor-box salvage), they are renamed to
// NAME.vell.salvaged-<the same time>.
inline constexpr std::string_view kSalvagedFileInfix = ".salvaged-";

// Frame: [u32 length L][key][value, absent in a deletion frame][u32 CRC-32 of the first L-4 bytes]
inline constexpr std::uint32_t kLengthFieldSize = 4;
inline constexpr std::uint32_t kChecksumSize = 4;
inline constexpr std::uint32_t kMinFrameLength = kLengthFieldSize + kChecksumSize;

// Key kinds (first byte of a key).
inline constexpr std::uint8_t kKeyInteger = 0;  // then u32
inline constexpr std::uint8_t kKeyText = 1;     // then u8 n and n UTF-8 bytes
inline constexpr std::uint32_t kKeyKindSize = 1;
inline constexpr std::uint32_t kIntegerKeySize = 4;     // after the kind byte
inline constexpr std::uint32_t kTextKeyLengthSize = 1;  // after the kind byte, before the text
inline constexpr std::size_t kMaxTextKeyBytes = 255;

// Value type bytes.
enum class ValueType : std::uint8_t {
    Null = 0,
    Integer = 1,         // stored as a double, read back by truncation toward zero
    Double = 2,
    Boolean = 3,
    Text = 4,            // u32 count of UTF-8 bytes, then the bytes
    ByteList = 5,
    IntegerList = 6,     // doubles, as for Integer
    DoubleList = 7,
    BooleanList = 8,
    TextList = 9,
    MixedList = 10,      // u32 count, then one value per element
    Map = 11,            // u32 count, then key value and value value per entry
    ReferenceList = 12,  // u32 count, u8 m + m bytes box name, then count keys
    DateTime = 16,       // milliseconds since 1970-01-01 as for Integer
    BigInteger = 17,     // u8 n, then n bytes of decimal text
    DateTimeWithZone = 18, // as DateTime, then u8: 1 if UTC
};

// Compaction rule: compact when the deleted-entry counter is above
// kCompactionMinDeleted and counter / keys is above 15 / 100.
inline constexpr std::uint64_t kCompactionMinDeleted = 60;
inline constexpr std::uint64_t kCompactionRatioNumerator = 15;
inline constexpr std::uint64_t kCompactionRatioDenominator = 100;

}  // namespace vell::format
