#include "store/vellutf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vell::utf8 {

namespace {

// Length of the sequence that starts with lead byte b, or 0 for a byte that cannot lead.
int sequenceLength(std::uint8_t b)
{
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// Decodes the code point at text[i]; the text is known to be valid.
char32_t decodeAt(std::string_view text, std::size_t i)
{
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    const int n = sequenceLength(b0);
    if (n <= 1) return b0;
    char32_t cp = b0 & (0xFF >> (n + 1));
    for (int k = 1; k < n && i + k < text.size(); ++k)
        cp = (cp << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
    return cp;
}

// Rank of a code point in UTF-16 code unit order: characters above U+FFFF start
// with a surrogate (D800..DBFF) and so sort between U+D7FF and U+E000.
std::uint32_t utf16Rank(char32_t cp)
{
    if (cp >= 0xE000 && cp <= 0xFFFF) return cp + 0x200000;
    return cp;
}

}  // namespace

bool isValid(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // Plain ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        const auto b0 = static_cast<std::uint8_t>(text[i]);
        const int len = sequenceLength(b0);
        if (len == 0 || i + len > n) return false;
        if (len == 1) { ++i; continue; }
        for (int k = 1; k < len; ++k)
            if ((static_cast<std::uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
        const auto b1 = static_cast<std::uint8_t>(text[i + 1]);
        if (b0 == 0xE0 && b1 < 0xA0) return false;  // overlong
        if (b0 == 0xED && b1 >= 0xA0) return false;  // surrogate
        if (b0 == 0xF0 && b1 < 0x90) return false;  // overlong
        if (b0 == 0xF4 && b1 >= 0x90) return false;  // above U+10FFFF
        i += len;
    }
    return true;
}

int compareUtf16(std::string_view a, std::string_view b)
{
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const std::size_t i = static_cast<std::size_t>(ia - a.begin());
    if (ia == a.end() && ib == b.end()) return 0;
    if (ia == a.end()) return -1;
    if (ib == b.end()) return 1;
    // Back up to the start of the code point that differs (the prefix is shared).
    std::size_t start = i;
    while (start > 0 && (static_cast<std::uint8_t>(a[start]) & 0xC0) == 0x80) --start;
    const std::uint32_t ra = utf16Rank(decodeAt(a, start));
    const std::uint32_t rb = utf16Rank(decodeAt(b, start));
    if (ra != rb) return ra < rb ? -1 : 1;
    return 0;  // unreachable for valid input
}

}  // namespace vell::utf8
