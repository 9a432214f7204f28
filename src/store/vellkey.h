// A box key: an unsigned 32-bit integer or a UTF-8 text of at most 255 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace vell {

class Key {
public:
    Key() = default;  // the integer key 0
    static Key integer(std::uint32_t value) { Key k; k.m_value = value; return k; }
    static Key text(std::string utf8) { Key k; k.m_value = std::move(utf8); return k; }

    bool isInteger() const { return std::holds_alternative<std::uint32_t>(m_value); }
    bool isText() const { return !isInteger(); }
    std::uint32_t asInteger() const { return std::get<std::uint32_t>(m_value); }
    const std::string &asText() const { return std::get<std::string>(m_value); }

    bool operator==(const Key &other) const = default;

    // For messages: the text itself, or the decimal integer.
    std::string describe() const;

private:
    std::variant<std::uint32_t, std::string> m_value;
};

// Box key order: integer keys by value, then text keys by UTF-16 code units.
struct KeyLess {
    bool operator()(const Key &a, const Key &b) const;
};

}  // namespace vell
