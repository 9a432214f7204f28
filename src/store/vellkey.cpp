/*
 * Describes keys for messages and orders them for KeyLess: every integer key before every text
 * key, text by UTF-16 code units.
 */
#include "store/vellkey.h"

#include "store/vellutf8.h"

namespace vell {

std::string Key::describe() const
{
    return isInteger() ? std::to_string(asInteger()) : "\"" + asText() + "\"";
}

bool KeyLess::operator()(const Key &a, const Key &b) const
{
    if (a.isInteger() != b.isInteger()) return a.isInteger();
    if (a.isInteger()) return a.asInteger() < b.asInteger();
    return utf8::compareUtf16(a.asText(), b.asText()) < 0;
}

}  // namespace vell
