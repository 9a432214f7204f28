/*
 * Out-of-line Value members that need MapEntry complete: the special members, map(), find() and
 * equality.
 */
#include "store/vellvalue.h"

namespace vell {

Value::~Value() = default;
Value::Value(const Value &) = default;
Value::Value(Value &&) noexcept = default;
Value &Value::operator=(const Value &) = default;
Value &Value::operator=(Value &&) noexcept = default;

Value Value::map(Map v)
{
    return Value(Type::Map, std::move(v));
}

const Value *Value::find(std::string_view textKey) const
{
    if (m_type != Type::Map) return nullptr;
    // Scans in file order and returns the first text entry that matches, so a later duplicate key
    // is never reached.
    for (const MapEntry &e : asMap())
        if (e.key.type() == Type::Text && e.key.asText() == textKey) return &e.value;
    return nullptr;
}

bool Value::operator==(const Value &other) const
{
    return m_type == other.m_type && m_data == other.m_data;
}

}  // namespace vell
