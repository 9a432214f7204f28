#include "framecodec.h"

#include "boxformat.h"
#include "vellutf8.h"

#include <libdeflate.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace vell {

using format::ValueType;

namespace {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

// Nested lists and maps deeper than this are refused, so a crafted file cannot exhaust the stack.
constexpr int kMaxNesting = 200;

// Little-endian numbers from the file, with one load each.
template <typename T>
T loadLittleEndian(const std::uint8_t *p)
{
    T v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (std::size_t i = 0; i < sizeof v; ++i) v |= T(p[i]) << (8 * i);
    }
    return v;
}

// ---- writing ----

class Writer {
public:
    explicit Writer(std::string &out) : m_out(out) {}

    void u8(std::uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    void u32(std::uint32_t v) { littleEndian(v); }
    void u64(std::uint64_t v) { littleEndian(v); }
    void f64(double d) { u64(std::bit_cast<std::uint64_t>(d)); }
    void bytes(std::string_view s) { m_out.append(s); }

    void count(std::size_t n)
    {
        if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("a list, map or text is too long for a box");
        u32(static_cast<std::uint32_t>(n));
    }
    void text(std::string_view s)
    {
        if (!utf8::isAscii(s) && !utf8::isValid(s)) throw std::invalid_argument("a text is not valid UTF-8");
        count(s.size());
        bytes(s);
    }
    void key(const Key &k)
    {
        if (k.isInteger()) {
            u8(format::kKeyInteger);
            u32(k.asInteger());
        } else {
            u8(format::kKeyText);
            u8(static_cast<std::uint8_t>(k.asText().size()));
            bytes(k.asText());
        }
    }

    void value(const Value &v, int depth)
    {
        if (depth > kMaxNesting) throw std::invalid_argument("a value is nested too deeply");
        u8(static_cast<std::uint8_t>(v.type()));
        switch (v.type()) {
        case ValueType::Null: break;
        case ValueType::Integer: f64(static_cast<double>(v.asInteger())); break;
        case ValueType::Double: f64(v.asDouble()); break;
        case ValueType::Boolean: u8(v.asBoolean() ? 1 : 0); break;
        case ValueType::Text: text(v.asText()); break;
        case ValueType::ByteList:
            count(v.asBytes().size());
            for (auto b : v.asBytes()) u8(b);
            break;
        case ValueType::IntegerList:
            count(v.asIntegerList().size());
            for (auto i : v.asIntegerList()) f64(static_cast<double>(i));
            break;
        case ValueType::DoubleList:
            count(v.asDoubleList().size());
            for (auto d : v.asDoubleList()) f64(d);
            break;
        case ValueType::BooleanList:
            count(v.asBooleanList().size());
            for (bool b : v.asBooleanList()) u8(b ? 1 : 0);
            break;
        case ValueType::TextList:
            count(v.asTextList().size());
            for (const auto &s : v.asTextList()) text(s);
            break;
        case ValueType::MixedList:
            count(v.asList().size());
            for (const auto &e : v.asList()) value(e, depth + 1);
            break;
        case ValueType::Map:
            count(v.asMap().size());
            for (const auto &e : v.asMap()) {
                value(e.key, depth + 1);
                value(e.value, depth + 1);
            }
            break;
        case ValueType::ReferenceList: {
            const auto &r = v.asReferences();
            if (r.box.size() > 255 || !utf8::isValid(r.box)) throw std::invalid_argument("a reference names an invalid box");
            count(r.keys.size());
            u8(static_cast<std::uint8_t>(r.box.size()));
            bytes(r.box);
            for (const auto &k : r.keys) {
                std::string error;
                if (!FrameCodec::checkKey(k, &error)) throw std::invalid_argument(error);
                key(k);
            }
            break;
        }
        case ValueType::DateTime: f64(static_cast<double>(v.asDateTime().msSinceEpoch)); break;
        case ValueType::DateTimeWithZone:
            f64(static_cast<double>(v.asDateTime().msSinceEpoch));
            u8(v.asDateTime().utc ? 1 : 0);
            break;
        case ValueType::BigInteger:
            if (v.asText().size() > 255 || !utf8::isValid(v.asText())) throw std::invalid_argument("a big integer is too long");
            u8(static_cast<std::uint8_t>(v.asText().size()));
            bytes(v.asText());
            break;
        default: throw std::invalid_argument("unknown value type");
        }
    }

private:
    // One append per number rather than one per byte.
    template <typename T>
    void littleEndian(T v)
    {
        char bytes[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<char>(v >> (8 * i));
        m_out.append(bytes, sizeof(T));
    }

    std::string &m_out;
};

// ---- reading ----

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Reader {
public:
    // textsAreAscii: the caller found no byte above 0x7F in [pos, end), so every text in
    // it is ASCII and valid UTF-8 without a further look.
    Reader(const std::uint8_t *data, std::size_t end, std::size_t pos, bool textsAreAscii = false)
        : m_data(data), m_pos(pos), m_end(end), m_textsAreAscii(textsAreAscii)
    {
    }

    std::size_t pos() const { return m_pos; }
    std::size_t remaining() const { return m_end - m_pos; }

    void need(std::size_t n) const
    {
        if (n > remaining()) throw DecodeError("content runs past the end of the frame");
    }
    std::uint8_t u8()
    {
        need(1);
        return m_data[m_pos++];
    }
    std::uint32_t u32()
    {
        need(4);
        const auto v = loadLittleEndian<std::uint32_t>(m_data + m_pos);
        m_pos += 4;
        return v;
    }
    double f64()
    {
        need(8);
        const auto v = loadLittleEndian<std::uint64_t>(m_data + m_pos);
        m_pos += 8;
        return std::bit_cast<double>(v);
    }
    std::string rawText(std::size_t n)
    {
        need(n);
        std::string s(reinterpret_cast<const char *>(m_data + m_pos), n);
        m_pos += n;
        if (!utf8::isValid(s)) throw DecodeError("a text is not valid UTF-8");
        return s;
    }
    // A count of elements each at least minSize bytes long, checked against what is left.
    std::uint32_t count(std::size_t minSize)
    {
        const std::uint32_t n = u32();
        if (std::uint64_t(n) * minSize > remaining()) throw DecodeError("content runs past the end of the frame");
        return n;
    }

    void checkText(std::size_t n)
    {
        need(n);
        if (!m_textsAreAscii && !utf8::isValid({reinterpret_cast<const char *>(m_data + m_pos), n}))
            throw DecodeError("a text is not valid UTF-8");
        m_pos += n;
    }
    void skip(std::size_t n)
    {
        need(n);
        m_pos += n;
    }

    // Walks one value like value() does, checking it without building it.
    void check(int depth)
    {
        if (depth > kMaxNesting) throw DecodeError("a value is nested too deeply");
        const std::uint8_t type = u8();
        switch (static_cast<ValueType>(type)) {
        case ValueType::Null: return;
        case ValueType::Integer:
        case ValueType::Double:
        case ValueType::DateTime: return skip(8);
        case ValueType::Boolean: return skip(1);
        case ValueType::Text: return checkText(u32());
        case ValueType::ByteList:
        case ValueType::BooleanList: return skip(count(1));
        case ValueType::IntegerList:
        case ValueType::DoubleList: return skip(std::size_t(count(8)) * 8);
        case ValueType::TextList: {
            const auto n = count(4);
            for (std::uint32_t i = 0; i < n; ++i) checkText(u32());
            return;
        }
        case ValueType::MixedList: {
            const auto n = count(1);
            for (std::uint32_t i = 0; i < n; ++i) checkElement(depth + 1);
            return;
        }
        case ValueType::Map: {
            const auto n = count(2);
            for (std::uint32_t i = 0; i < n; ++i) {
                checkElement(depth + 1);
                checkElement(depth + 1);
            }
            return;
        }
        case ValueType::ReferenceList: {
            const auto n = count(2);
            checkText(u8());
            for (std::uint32_t i = 0; i < n; ++i) checkKey();
            return;
        }
        case ValueType::DateTimeWithZone: return skip(9);
        case ValueType::BigInteger: return checkText(u8());
        }
        throw DecodeError("unknown value type " + std::to_string(type));
    }

    // An element of a list or map. Texts (the keys and most values of the records the
    // program stores) are checked here, without a call per element; anything else, and
    // anything nested too deeply, goes through check().
    void checkElement(int depth)
    {
        constexpr std::size_t kHeader = 5;  // type byte and count
        if (depth <= kMaxNesting && remaining() >= kHeader &&
            m_data[m_pos] == static_cast<std::uint8_t>(ValueType::Text)) {
            const std::uint32_t n = loadLittleEndian<std::uint32_t>(m_data + m_pos + 1);
            m_pos += kHeader;
            checkText(n);
            return;
        }
        check(depth);
    }

    void checkKey()
    {
        const std::uint8_t kind = u8();
        if (kind == format::kKeyInteger) return skip(4);
        if (kind == format::kKeyText) return checkText(u8());
        throw DecodeError("unknown key kind " + std::to_string(kind));
    }

    Key key()
    {
        const std::uint8_t kind = u8();
        if (kind == format::kKeyInteger) return Key::integer(u32());
        if (kind == format::kKeyText) return Key::text(rawText(u8()));
        throw DecodeError("unknown key kind " + std::to_string(kind));
    }

    Value value(int depth)
    {
        if (depth > kMaxNesting) throw DecodeError("a value is nested too deeply");
        const std::uint8_t type = u8();
        switch (static_cast<ValueType>(type)) {
        case ValueType::Null: return Value::null();
        case ValueType::Integer: return Value::integer(FrameCodec::integerFromDouble(f64()));
        case ValueType::Double: return Value::real(f64());
        case ValueType::Boolean: return Value::boolean(u8() != 0);
        case ValueType::Text: return Value::text(rawText(u32()));
        case ValueType::ByteList: {
            const auto n = count(1);
            std::vector<std::uint8_t> v(m_data + m_pos, m_data + m_pos + n);
            m_pos += n;
            return Value::bytes(std::move(v));
        }
        case ValueType::IntegerList: {
            const auto n = count(8);
            std::vector<std::int64_t> v(n);
            for (auto &i : v) i = FrameCodec::integerFromDouble(f64());
            return Value::integerList(std::move(v));
        }
        case ValueType::DoubleList: {
            const auto n = count(8);
            std::vector<double> v(n);
            for (auto &d : v) d = f64();
            return Value::doubleList(std::move(v));
        }
        case ValueType::BooleanList: {
            const auto n = count(1);
            std::vector<bool> v(n);
            for (std::uint32_t i = 0; i < n; ++i) v[i] = u8() != 0;
            return Value::booleanList(std::move(v));
        }
        case ValueType::TextList: {
            const auto n = count(4);
            std::vector<std::string> v;
            v.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) v.push_back(rawText(u32()));
            return Value::textList(std::move(v));
        }
        case ValueType::MixedList: {
            const auto n = count(1);
            Value::List v;
            v.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) v.push_back(value(depth + 1));
            return Value::list(std::move(v));
        }
        case ValueType::Map: {
            const auto n = count(2);
            Value::Map v;
            v.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                Value k = value(depth + 1);
                Value val = value(depth + 1);
                v.push_back({std::move(k), std::move(val)});
            }
            return Value::map(std::move(v));
        }
        case ValueType::ReferenceList: {
            const auto n = count(2);
            Value::References r;
            r.box = rawText(u8());
            r.keys.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) r.keys.push_back(key());
            return Value::references(std::move(r));
        }
        case ValueType::DateTime: return Value::dateTime(FrameCodec::integerFromDouble(f64()));
        case ValueType::DateTimeWithZone: {
            const auto ms = FrameCodec::integerFromDouble(f64());
            return Value::dateTimeWithZone(ms, u8() == 1);
        }
        case ValueType::BigInteger: return Value::bigInteger(rawText(u8()));
        }
        throw DecodeError("unknown value type " + std::to_string(type));
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_pos;
    std::size_t m_end;
    bool m_textsAreAscii;
};

std::uint32_t readU32(const std::uint8_t *p)
{
    return loadLittleEndian<std::uint32_t>(p);
}

}  // namespace

std::uint32_t FrameCodec::checksum(const void *data, std::size_t size)
{
    // The same CRC-32 as zlib's crc32(), computed with carry-less multiplication where the
    // processor has it: several times faster on the short spans of single frames.
    return libdeflate_crc32(0, data, size);
}

bool FrameCodec::checkKey(const Key &key, std::string *error)
{
    if (key.isInteger()) return true;
    const std::string &t = key.asText();
    if (t.size() > format::kMaxTextKeyBytes) {
        if (error)
            *error = "The key is " + std::to_string(t.size()) + " bytes long in UTF-8; a box key holds at most " +
                     std::to_string(format::kMaxTextKeyBytes) + " bytes.";
        return false;
    }
    if (!utf8::isValid(t)) {
        if (error) *error = "The key is not valid UTF-8.";
        return false;
    }
    return true;
}

bool FrameCodec::append(std::string &out, const Key &key, const Value *value, std::string *error)
{
    if (!checkKey(key, error)) return false;
    const std::size_t start = out.size();
    try {
        Writer w(out);
        w.u32(0);  // length, patched below
        w.key(key);
        if (value) w.value(*value, 0);
        const std::size_t length = out.size() - start + format::kChecksumSize;
        if (length > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("the value is too large for one frame");
        for (int i = 0; i < 4; ++i) out[start + i] = static_cast<char>(length >> (8 * i));
        w.u32(checksum(out.data() + start, out.size() - start));
        return true;
    } catch (const std::exception &e) {
        out.resize(start);
        if (error) *error = std::string("Cannot store the value under key ") + key.describe() + ": " + e.what() + ".";
        return false;
    }
}

ParseOutcome FrameCodec::parse(const std::uint8_t *data, std::size_t size, std::size_t offset, ParsedFrame &frame,
                               std::string &reason, bool decodeValue)
{
    const std::size_t left = size - offset;
    if (left == 0) return ParseOutcome::End;
    if (left < format::kLengthFieldSize) {
        reason = "the file ends inside a frame's length field";
        return ParseOutcome::Damaged;
    }
    const std::uint32_t length = readU32(data + offset);
    if (length < format::kMinFrameLength) {
        reason = "frame length " + std::to_string(length) + " is below the minimum of 8";
        return ParseOutcome::Damaged;
    }
    if (length > left) {
        reason = "the frame would end beyond the end of the file";
        return ParseOutcome::Damaged;
    }
    const std::size_t bodyEnd = offset + length - format::kChecksumSize;
    if (readU32(data + bodyEnd) != checksum(data + offset, length - format::kChecksumSize)) {
        reason = "checksum mismatch";
        return ParseOutcome::Damaged;
    }
    try {
        const std::size_t keyAt = offset + format::kLengthFieldSize;
        Reader r(data, bodyEnd, keyAt, utf8::isAscii(data + keyAt, bodyEnd - keyAt));
        if (decodeValue)
            frame.key = r.key();
        else
            r.checkKey();
        frame.deletion = r.remaining() == 0;
        frame.length = length;
        frame.valueAt = static_cast<std::uint32_t>(r.pos() - offset);
        if (frame.deletion)
            frame.value = Value::null();
        else if (decodeValue)
            frame.value = r.value(0);
        else
            r.check(0);
        return ParseOutcome::Frame;
    } catch (const DecodeError &e) {
        reason = e.what();
        return ParseOutcome::Undecodable;
    } catch (const std::bad_alloc &) {
        reason = "the frame's content does not fit in memory";
        return ParseOutcome::Undecodable;
    }
}

Value FrameCodec::decodeValue(const std::uint8_t *frameStart, std::uint32_t length, std::uint32_t valueAt)
{
    Reader r(frameStart, length - format::kChecksumSize, valueAt);
    if (r.remaining() == 0) return Value::null();
    return r.value(0);
}

std::int64_t FrameCodec::integerFromDouble(double d)
{
    if (std::isnan(d)) return 0;
    constexpr double two63 = 9223372036854775808.0;
    if (d >= two63) return std::numeric_limits<std::int64_t>::max();
    if (d < -two63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);  // truncation toward zero
}

}  // namespace vell
