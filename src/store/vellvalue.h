// A box value: every type a box file can hold.
#pragma once

#include "store/boxformat.h"
#include "store/vellkey.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vell {

// Declared ahead so Map can name std::vector<MapEntry> inside Value; MapEntry holds two Values, so
// it can be complete only after Value.
struct MapEntry;

// m_type holds the box format type and m_data the payload; some types share one payload
// alternative (Text and BigInteger a std::string, DateTime and DateTimeWithZone a DateTime), so
// only m_type tells them apart.
class Value {
public:
    using Type = format::ValueType;
    using List = std::vector<Value>;
    using Map = std::vector<MapEntry>;  // entries in file order
    struct References {                 // type 12, kept as read
        std::string box;
        std::vector<Key> keys;
        bool operator==(const References &) const = default;
    };
    struct DateTime {
        // Signed, so instants before the epoch are negative.
        std::int64_t msSinceEpoch = 0;
        bool utc = false;  // meaningful for DateTimeWithZone only
        bool operator==(const DateTime &) const = default;
    };

    // Defined after MapEntry, or out of line, where MapEntry is complete.
    Value();  // null
    ~Value();
    Value(const Value &);
    Value(Value &&) noexcept;
    Value &operator=(const Value &);
    Value &operator=(Value &&) noexcept;

    static Value null();
    static Value integer(std::int64_t v);
    static Value real(double v);
    static Value boolean(bool v);
    static Value text(std::string utf8);
    static Value bytes(std::vector<std::uint8_t> v);
    static Value integerList(std::vector<std::int64_t> v);
    static Value doubleList(std::vector<double> v);
    static Value booleanList(std::vector<bool> v);
    static Value textList(std::vector<std::string> v);
    // Stored as Type::MixedList; its elements may be of any type, maps and lists included.
    static Value list(List v);
    static Value map(Map v);
    // Stored as Type::ReferenceList, the tag for References.
    static Value references(References v);
    static Value dateTime(std::int64_t ms);
    static Value dateTimeWithZone(std::int64_t ms, bool utc);
    // Kept as the given decimal text; nothing here parses or checks it.
    static Value bigInteger(std::string decimal);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }

    // Accessors; each requires the matching type().
    std::int64_t asInteger() const { return std::get<std::int64_t>(m_data); }
    // On a mismatched payload std::get throws std::bad_variant_access; only the payload is
    // checked, so asText also works on a BigInteger.
    double asDouble() const { return std::get<double>(m_data); }
    bool asBoolean() const { return std::get<bool>(m_data); }
    const std::string &asText() const { return std::get<std::string>(m_data); }  // Text, BigInteger
    const std::vector<std::uint8_t> &asBytes() const { return std::get<std::vector<std::uint8_t>>(m_data); }
    const std::vector<std::int64_t> &asIntegerList() const { return std::get<std::vector<std::int64_t>>(m_data); }
    const std::vector<double> &asDoubleList() const { return std::get<std::vector<double>>(m_data); }
    const std::vector<bool> &asBooleanList() const { return std::get<std::vector<bool>>(m_data); }
    const std::vector<std::string> &asTextList() const { return std::get<std::vector<std::string>>(m_data); }
    const List &asList() const { return std::get<List>(m_data); }
    const Map &asMap() const { return std::get<Map>(m_data); }
    const References &asReferences() const { return std::get<References>(m_data); }
    // Serves both DateTime and DateTimeWithZone.
    const DateTime &asDateTime() const { return std::get<DateTime>(m_data); }

    // Map helper: the value under a text entry key, or nullptr.
    const Value *find(std::string_view textKey) const;

    // Both the tag and the payload must match, so a Text and a BigInteger with the same digits
    // differ; doubles compare with ==, so a NaN never equals itself.
    bool operator==(const Value &other) const;

private:
    using Data = std::variant<std::monostate, std::int64_t, double, bool, std::string,
                              std::vector<std::uint8_t>, std::vector<std::int64_t>, std::vector<double>,
                              std::vector<bool>, std::vector<std::string>, List, Map, References, DateTime>;
    // Private, so only the factories pair a tag with a payload; T is forwarded to the variant's
    // converting constructor, so the factories pass exact payload types such as std::int64_t.
    template <typename T>
    Value(Type type, T &&data);

    // Null by default, matching the monostate a default Data holds.
    Type m_type = Type::Null;
    Data m_data;
};

// The key is a full Value, so a map may have keys of any type; find() matches only Text keys.
struct MapEntry {
    Value key;
    Value value;
    bool operator==(const MapEntry &) const = default;
};

inline Value::Value() = default;

template <typename T>
Value::Value(Type type, T &&data) : m_type(type), m_data(std::forward<T>(data))
{
}

// Value-initialised: Null tag with a monostate payload.
inline Value Value::null() { return {}; }
inline Value Value::integer(std::int64_t v) { return Value(Type::Integer, v); }
inline Value Value::real(double v) { return Value(Type::Double, v); }
inline Value Value::boolean(bool v) { return Value(Type::Boolean, v); }
inline Value Value::text(std::string utf8) { return Value(Type::Text, std::move(utf8)); }
inline Value Value::bytes(std::vector<std::uint8_t> v) { return Value(Type::ByteList, std::move(v)); }
inline Value Value::integerList(std::vector<std::int64_t> v) { return Value(Type::IntegerList, std::move(v)); }
inline Value Value::doubleList(std::vector<double> v) { return Value(Type::DoubleList, std::move(v)); }
inline Value Value::booleanList(std::vector<bool> v) { return Value(Type::BooleanList, std::move(v)); }
inline Value Value::textList(std::vector<std::string> v) { return Value(Type::TextList, std::move(v)); }
inline Value Value::list(List v) { return Value(Type::MixedList, std::move(v)); }
inline Value Value::references(References v) { return Value(Type::ReferenceList, std::move(v)); }
// utc stays false; it is read only for DateTimeWithZone.
inline Value Value::dateTime(std::int64_t ms) { return Value(Type::DateTime, DateTime{ms, false}); }
inline Value Value::dateTimeWithZone(std::int64_t ms, bool utc) { return Value(Type::DateTimeWithZone, DateTime{ms, utc}); }
inline Value Value::bigInteger(std::string decimal) { return Value(Type::BigInteger, std::move(decimal)); }

}  // namespace vell
