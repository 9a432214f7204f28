// UTF-8 helpers the store needs: validation and UTF-16 code unit ordering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vell::utf8 {

// True when no byte has its top bit set: plain ASCII, which is always valid UTF-8.
// Branch-free over 32 bytes at a time, so that whole frames can be tested cheaply.
inline bool isAscii(const void *data, std::size_t n)
{
    const auto *p = static_cast<const unsigned char *>(data);
    std::uint64_t w[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 4; ++k) {
            std::uint64_t word;
            std::memcpy(&word, p + i + 8 * k, 8);
            w[k] |= word;
        }
    std::uint64_t bits = w[0] | w[1] | w[2] | w[3];
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        bits |= word;
    }
    for (; i < n; ++i) bits |= p[i];
    return (bits & 0x8080808080808080ull) == 0;
}
inline bool isAscii(std::string_view text) { return isAscii(text.data(), text.size()); }

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValid(std::string_view text);

// Compares two valid UTF-8 texts in the order of their UTF-16 code units
// (negative, zero, positive). Differs from byte order for characters above
// U+FFFF, which sort before U+E000..U+FFFF in UTF-16.
int compareUtf16(std::string_view a, std::string_view b);

}  // namespace vell::utf8
