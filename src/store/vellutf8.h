// UTF-8 helpers the store needs: validation and UTF-16 code unit ordering.
#pragma once

#include <string_view>

namespace vell::utf8 {

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValid(std::string_view text);

// Compares two valid UTF-8 texts in the order of their UTF-16 code units
// (negative, zero, positive). Differs from byte order for characters above
// U+FFFF, which sort before U+E000..U+FFFF in UTF-16.
int compareUtf16(std::string_view a, std::string_view b);

}  // namespace vell::utf8
