/*
 * Encodes keys and values into checksummed frames and parses them back. append runs the Writer
 * over a key and an optional value, patches the length field and appends the CRC-32. parse checks
 * a frame's length and checksum, then walks its content with a Reader. The Reader's walk is
 * written once and instantiated with two policies: BuildValue makes Keys and Values, while
 * CheckValue discards everything, so only types, bounds, UTF-8 and nesting are verified.
 * decodeValue re-reads the value of a frame located earlier without rechecking its checksum.
 */
#include "store/framecodec.h"

#include "store/boxformat.h"
#include "store/vellutf8.h"

#include <libdeflate.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace vell {

using format::ValueType;

namespace {

// loadLittleEndian has one branch for each of these two byte orders, so a host with any other
// order is refused at compile time rather than misreading numbers.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

// Nested lists and maps deeper than this are refused, so a crafted file cannot exhaust the stack.
constexpr int kMaxNesting = 200;

// Little-endian numbers from the file, with one load each.
template <typename T>
T loadLittleEndian(const std::uint8_t *p)
{
    // memcpy needs no alignment, so p may point anywhere inside a frame. The loop builds the value
    // arithmetically, low byte first, for big-endian hosts.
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
    // Writes append to the caller's string, which may already hold earlier frames; nothing is
    // cleared.
    explicit Writer(std::string &out) : m_out(out) {}

    void u8(std::uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    void u32(std::uint32_t v) { littleEndian(v); }
    void u64(std::uint64_t v) { littleEndian(v); }
    // A double is stored as the 8 bytes of its bit pattern, low byte first, and read back by
    // BuildValue::doubleAt.
    void f64(double d) { u64(std::bit_cast<std::uint64_t>(d)); }
    void bytes(std::string_view s) { m_out.append(s); }

    // Every count in the format is a u32, so a larger container throws. append catches the throw
    // and removes the partial frame.
    void count(std::size_t n)
    {
        if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("a list, map or text is too long for a box");
        u32(static_cast<std::uint32_t>(n));
    }
    void text(std::string_view s)
    {
        // isAscii is tried first as the cheaper test, since a text that is all ASCII is already
        // valid UTF-8.
        if (!utf8::isAscii(s) && !utf8::isValid(s)) throw std::invalid_argument("a text is not valid UTF-8");
        count(s.size());
        bytes(s);
    }
    // A text key's length goes in one byte. The cast cannot truncate, because append and the
    // reference branch below call checkKey first, which limits text keys to 255 bytes.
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
        // depth is 0 for the top value and grows by one per MixedList or Map level, as in
        // Reader::value. Anything written within kMaxNesting therefore also reads back.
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
        // The layout is count, then box name, then keys, which is the order Reader::value reads
        // them in. The name's length must fit its one-byte field.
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
            // The same one-byte length and UTF-8 rule applies as for a reference's box name.
            if (v.asText().size() > 255 || !utf8::isValid(v.asText())) throw std::invalid_argument("a big integer is too long");
            u8(static_cast<std::uint8_t>(v.asText().size()));
            bytes(v.asText());
            break;
        // This is reached for a type() value that matches none of the cases above.
        default: throw std::invalid_argument("unknown value type");
        }
    }

private:
    // One append per number rather than one per byte.
    template <typename T>
    void littleEndian(T v)
    {
        // The shifts work on the value, not on its memory, so the bytes come out low first on any
        // host.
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

// Reading a value has two uses: building it (a get, a dump) and only checking it (the open,
// which walks every frame of the file). One walk over the value types serves both; a
// policy says what becomes of each part read. A new value type is added to the walk once.
//
// BuildValue makes the Value; CheckValue keeps nothing, so the walk only checks types,
// lengths, UTF-8 and nesting, and the compiler drops the rest.
struct BuildValue {
    using Result = Value;
    using KeyResult = Key;
    using TextResult = std::string;  // an element of a text list
    using EntryResult = MapEntry;
    // Reader names its containers through the policy, so BuildValue uses real vectors while
    // CheckValue uses a list type that stores nothing.
    template <typename T>
    using List = std::vector<T>;

    static Value null() { return Value::null(); }
    // An integer is decoded from its stored double by truncation toward zero; for example, 2.9
    // reads back as 2 and -2.9 as -2.
    static Value integer(double d) { return Value::integer(FrameCodec::integerFromDouble(d)); }
    static Value real(double d) { return Value::real(d); }
    // Any non-zero byte reads as true, while the Writer writes only 0 or 1.
    static Value boolean(std::uint8_t b) { return Value::boolean(b != 0); }
    static std::string string(std::string_view s) { return std::string(s); }
    static Value text(std::string_view s) { return Value::text(std::string(s)); }
    static Value bigInteger(std::string_view s) { return Value::bigInteger(std::string(s)); }
    static Value dateTime(double ms) { return Value::dateTime(FrameCodec::integerFromDouble(ms)); }
    static Value dateTimeWithZone(double ms, std::uint8_t utc)
    {
        // Only the byte 1 marks UTC; 0 and every other value read as not UTC.
        return Value::dateTimeWithZone(FrameCodec::integerFromDouble(ms), utc == 1);
    }
    // Fixed-size lists arrive as their payload bytes.
    static Value bytes(const std::uint8_t *p, std::uint32_t n) { return Value::bytes({p, p + n}); }
    static Value booleanList(const std::uint8_t *p, std::uint32_t n)
    {
        std::vector<bool> v(n);
        for (std::uint32_t i = 0; i < n; ++i) v[i] = p[i] != 0;
        return Value::booleanList(std::move(v));
    }
    // p points at n packed 8-byte doubles, which count() and bytes() have already placed inside
    // the frame.
    static Value integerList(const std::uint8_t *p, std::uint32_t n)
    {
        std::vector<std::int64_t> v(n);
        for (std::uint32_t i = 0; i < n; ++i) v[i] = FrameCodec::integerFromDouble(doubleAt(p + 8 * i));
        return Value::integerList(std::move(v));
    }
    static Value doubleList(const std::uint8_t *p, std::uint32_t n)
    {
        std::vector<double> v(n);
        for (std::uint32_t i = 0; i < n; ++i) v[i] = doubleAt(p + 8 * i);
        return Value::doubleList(std::move(v));
    }
    static Value textList(List<std::string> v) { return Value::textList(std::move(v)); }
    static Value list(List<Value> v) { return Value::list(std::move(v)); }
    static MapEntry entry(Value &&key, Value &&value) { return {std::move(key), std::move(value)}; }
    static Value map(List<MapEntry> v) { return Value::map(std::move(v)); }
    static Value references(std::string_view box, List<Key> keys)
    {
        return Value::references({std::string(box), std::move(keys)});
    }
    static Key integerKey(std::uint32_t k) { return Key::integer(k); }
    static Key textKey(std::string_view k) { return Key::text(std::string(k)); }

    // Goes through loadLittleEndian, so payload bytes at any alignment are read correctly.
    static double doubleAt(const std::uint8_t *p) { return std::bit_cast<double>(loadLittleEndian<std::uint64_t>(p)); }
};

// Every builder returns an empty struct, so the check pass keeps no values while still running
// every bounds, UTF-8 and nesting test inside Reader.
struct CheckValue {
    struct Nothing {};
    using Result = Nothing;
    using KeyResult = Nothing;
    using TextResult = Nothing;
    using EntryResult = Nothing;
    // A list that counts nothing and keeps nothing.
    template <typename T>
    struct List {
        // Ignoring the count means that even a large in-frame count costs no memory while
        // checking.
        void reserve(std::size_t) {}
        void push_back(const T &) {}
    };

    static Nothing null() { return {}; }
    static Nothing integer(double) { return {}; }
    static Nothing real(double) { return {}; }
    static Nothing boolean(std::uint8_t) { return {}; }
    static Nothing string(std::string_view) { return {}; }
    static Nothing text(std::string_view) { return {}; }
    static Nothing bigInteger(std::string_view) { return {}; }
    static Nothing dateTime(double) { return {}; }
    static Nothing dateTimeWithZone(double, std::uint8_t) { return {}; }
    static Nothing bytes(const std::uint8_t *, std::uint32_t) { return {}; }
    static Nothing booleanList(const std::uint8_t *, std::uint32_t) { return {}; }
    static Nothing integerList(const std::uint8_t *, std::uint32_t) { return {}; }
    static Nothing doubleList(const std::uint8_t *, std::uint32_t) { return {}; }
    static Nothing textList(const List<Nothing> &) { return {}; }
    static Nothing list(const List<Nothing> &) { return {}; }
    static Nothing entry(Nothing, Nothing) { return {}; }
    static Nothing map(const List<Nothing> &) { return {}; }
    static Nothing references(std::string_view, const List<Nothing> &) { return {}; }
    static Nothing integerKey(std::uint32_t) { return {}; }
    static Nothing textKey(std::string_view) { return {}; }
};

// Reads forward from pos and never past end. Every read goes through need(), which throws
// DecodeError, so a malformed frame can only end the walk, not overrun the buffer.
class Reader {
public:
    // textsAreAscii: the caller found no byte above 0x7F in [pos, end), so every text in
    // it is ASCII and valid UTF-8 without a further look.
    Reader(const std::uint8_t *data, std::size_t end, std::size_t pos, bool textsAreAscii = false)
        : m_data(data), m_pos(pos), m_end(end), m_textsAreAscii(textsAreAscii)
    {
    }

    std::size_t pos() const { return m_pos; }
    // This cannot underflow, because m_pos only advances after need() has confirmed that n bytes
    // lie before m_end.
    std::size_t remaining() const { return m_end - m_pos; }

    template <typename Policy>
    typename Policy::KeyResult key()
    {
        // A key is one kind byte, then either a u32 for an integer key, or a one-byte length and
        // that many bytes for a text key.
        const std::uint8_t kind = u8();
        if (kind == format::kKeyInteger) return Policy::integerKey(u32());
        if (kind == format::kKeyText) return Policy::textKey(text(u8()));
        throw DecodeError("unknown key kind " + std::to_string(kind));
    }

    // One value: its type byte and its payload.
    template <typename Policy>
    typename Policy::Result value(int depth)
    {
        // Values at depth 0 through 200 are read; one at depth 201 throws before it can recurse
        // further.
        if (depth > kMaxNesting) throw DecodeError("a value is nested too deeply");
        const std::uint8_t type = u8();
        // The type byte is cast to the enum without a range check. A byte matching no case leaves
        // the switch and reaches the throw below.
        switch (static_cast<ValueType>(type)) {
        case ValueType::Null: return Policy::null();
        case ValueType::Integer: return Policy::integer(f64());
        case ValueType::Double: return Policy::real(f64());
        case ValueType::Boolean: return Policy::boolean(u8());
        case ValueType::Text: return Policy::text(text(u32()));
        case ValueType::ByteList: {
            // Each count is checked against the bytes left, at the smallest size one element can
            // take, before anything is reserved: 1 per byte or boolean, 8 per double.
            const auto n = count(1);
            return Policy::bytes(bytes(n), n);
        }
        case ValueType::IntegerList: {
            const auto n = count(8);
            // The product is taken in size_t because n * 8 in 32 bits wraps for n of 2^29 or more.
            // count() has already bounded it by remaining().
            return Policy::integerList(bytes(std::size_t(n) * 8), n);
        }
        case ValueType::DoubleList: {
            const auto n = count(8);
            return Policy::doubleList(bytes(std::size_t(n) * 8), n);
        }
        case ValueType::BooleanList: {
            const auto n = count(1);
            return Policy::booleanList(bytes(n), n);
        }
        case ValueType::TextList: {
            // Each text takes at least its 4-byte length field.
            const auto n = count(4);
            typename Policy::template List<typename Policy::TextResult> v;
            v.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) v.push_back(Policy::string(text(u32())));
            return Policy::textList(std::move(v));
        }
        case ValueType::MixedList: {
            // Each element takes at least its type byte, as a Null does.
            const auto n = count(1);
            typename Policy::template List<typename Policy::Result> v;
            v.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) v.push_back(element<Policy>(depth + 1));
            return Policy::list(std::move(v));
        }
        case ValueType::Map: {
            // Each entry holds a key value and a value value, at least one type byte each.
            const auto n = count(2);
            typename Policy::template List<typename Policy::EntryResult> v;
            v.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                // Separate statements fix the order, so the key is read before its value. Function
                // arguments would not guarantee that order.
                auto k = element<Policy>(depth + 1);
                auto val = element<Policy>(depth + 1);
                v.push_back(Policy::entry(std::move(k), std::move(val)));
            }
            return Policy::map(std::move(v));
        }
        case ValueType::ReferenceList: {
            // The count comes before the box name. Each key takes at least 2 bytes: a text key's
            // kind and length, while an integer key takes 5.
            const auto n = count(2);
            const std::string_view box = text(u8());
            typename Policy::template List<typename Policy::KeyResult> keys;
            keys.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) keys.push_back(key<Policy>());
            return Policy::references(box, std::move(keys));
        }
        case ValueType::DateTime: return Policy::dateTime(f64());
        case ValueType::DateTimeWithZone: {
            // ms is read in its own statement because the order in which call arguments are
            // evaluated is unspecified, and the zone byte comes after it.
            const double ms = f64();
            return Policy::dateTimeWithZone(ms, u8());
        }
        // Only the length and the UTF-8 are checked here; the characters themselves are not
        // examined.
        case ValueType::BigInteger: return Policy::bigInteger(text(u8()));
        }
        throw DecodeError("unknown value type " + std::to_string(type));
    }

private:
    // Compares n with remaining() rather than computing m_pos + n, so a huge n cannot wrap around.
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
    const std::uint8_t *bytes(std::size_t n)
    {
        need(n);
        const std::uint8_t *p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    // n bytes of UTF-8, checked.
    std::string_view text(std::size_t n)
    {
        need(n);
        const std::string_view s(reinterpret_cast<const char *>(m_data + m_pos), n);
        // When m_textsAreAscii is set, the whole frame body was found to be ASCII, so validation
        // is skipped.
        if (!m_textsAreAscii && !utf8::isValid(s)) throw DecodeError("a text is not valid UTF-8");
        m_pos += n;
        return s;
    }
    // A count of elements each at least minSize bytes long, checked against what is left.
    std::uint32_t count(std::size_t minSize)
    {
        const std::uint32_t n = u32();
        // The product is formed in 64 bits, where any u32 count times 8 fits without wrapping. For
        // example, n = 1000 with minSize 8 needs 8000 bytes left; otherwise the frame is refused
        // before any reserve.
        if (std::uint64_t(n) * minSize > remaining()) throw DecodeError("content runs past the end of the frame");
        return n;
    }

    // An element of a list or map. Texts (the keys and most values of the records the
    // program stores) are read here, without a call per element; anything else, and
    // anything nested too deeply, goes through value().
    template <typename Policy>
    typename Policy::Result element(int depth)
    {
        // Peeks at the type byte and the length directly. text(n) still enforces bounds and UTF-8,
        // so the result equals what value() would give. With fewer than 5 bytes left, or depth
        // beyond the limit, it falls back to value(), which raises the proper error.
        constexpr std::size_t kHeader = 5;  // type byte and count
        if (depth <= kMaxNesting && remaining() >= kHeader &&
            m_data[m_pos] == static_cast<std::uint8_t>(ValueType::Text)) {
            const std::uint32_t n = loadLittleEndian<std::uint32_t>(m_data + m_pos + 1);
            m_pos += kHeader;
            return Policy::text(text(n));
        }
        return value<Policy>(depth);
    }

    const std::uint8_t *m_data;
    std::size_t m_pos;
    std::size_t m_end;
    bool m_textsAreAscii;
};

// Used by parse for the length field and the stored checksum, both little-endian.
std::uint32_t readU32(const std::uint8_t *p)
{
    return loadLittleEndian<std::uint32_t>(p);
}

}  // namespace

// Seed 0 starts a fresh CRC, so each frame's checksum depends only on its own bytes.
std::uint32_t FrameCodec::checksum(const void *data, std::size_t size)
{
    // The same CRC-32 as zlib's crc32(), computed with carry-less multiplication where the
    // processor has it: several times faster on the short spans of single frames.
    return libdeflate_crc32(0, data, size);
}

// Integer keys always pass. Text keys must be at most 255 bytes and valid UTF-8, and the empty
// text passes both tests.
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

bool FrameCodec::append(std::string &out, const Key &key, const Value *value, std::string *error,
                        FrameSpan *written)
{
    // A bad key is refused before anything is written, so out is untouched.
    if (!checkKey(key, error)) return false;
    // The frame is appended at the end of out. On any failure out is cut back to this size, so it
    // holds only whole frames.
    const std::size_t start = out.size();
    try {
        Writer w(out);
        w.u32(0);  // length, patched below
        w.key(key);
        // This is the offset of the value within the frame: 4 for the length plus the key. That
        // makes 9 after an integer key, and 6 plus the text's length after a text key.
        const std::size_t valueAt = out.size() - start;
        // A null value pointer writes no value bytes at all, which makes a deletion frame; a Value
        // of type Null still writes its type byte.
        if (value) w.value(*value, 0);
        // The length counts the whole frame, length field and checksum included. An integer key
        // with a Null value gives 4 + 5 + 1 + 4 = 14, and its deletion gives 13.
        const std::size_t length = out.size() - start + format::kChecksumSize;
        if (length > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("the value is too large for one frame");
        // The length is patched in place byte by byte, low byte first, now that the size is known.
        for (std::uint32_t i = 0; i < format::kLengthFieldSize; ++i) out[start + i] = static_cast<char>(length >> (8 * i));
        // The checksum covers the frame's first length - 4 bytes, length field included, so a
        // corrupted length also fails the check.
        w.u32(checksum(out.data() + start, out.size() - start));
        if (written)
            *written = FrameSpan{start, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(valueAt)};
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
    // Precondition: offset is at most size. BoxScanner and findFrames only ever advance offset by
    // whole frame lengths or by single bytes below size.
    const std::size_t left = size - offset;
    if (left == 0) return ParseOutcome::End;
    if (left < format::kLengthFieldSize) {
        reason = "the file ends inside a frame's length field";
        return ParseOutcome::Damaged;
    }
    const std::uint32_t length = readU32(data + offset);
    // A length below 8 cannot hold a length field and a checksum. A length of exactly 8 passes
    // here but holds no key, so the key read below throws and the frame is Undecodable.
    if (length < format::kMinFrameLength) {
        reason = "frame length " + std::to_string(length) + " is below the minimum of 8";
        return ParseOutcome::Damaged;
    }
    // This is checked before the checksum is read, so the read at bodyEnd stays inside the buffer.
    if (length > left) {
        reason = "the frame would end beyond the end of the file";
        return ParseOutcome::Damaged;
    }
    const std::size_t bodyEnd = offset + length - format::kChecksumSize;
    // Up to here, failures are Damaged. Past the checksum the length can be trusted, so later
    // failures are Undecodable, and findFrames steps over exactly length bytes.
    if (readU32(data + bodyEnd) != checksum(data + offset, length - format::kChecksumSize)) {
        reason = "checksum mismatch";
        return ParseOutcome::Damaged;
    }
    try {
        const std::size_t keyAt = offset + format::kLengthFieldSize;
        // One pass over the body decides whether every text in it is ASCII, which lets the Reader
        // skip per-text UTF-8 validation.
        Reader r(data, bodyEnd, keyAt, utf8::isAscii(data + keyAt, bodyEnd - keyAt));
        // With decodeValue false, the CheckValue walk validates the key and value without building
        // them, as BoxScanner uses it.
        if (decodeValue)
            frame.key = r.key<BuildValue>();
        else
            r.key<CheckValue>();
        frame.offset = offset;
        frame.length = length;
        // valueAt is relative to the frame start, as in FrameSpan, so decodeValue can later find
        // the value from the frame's offset alone.
        frame.valueAt = static_cast<std::uint32_t>(r.pos() - offset);
        // A deletion frame ends right after its key, while a stored Null still has its type byte,
        // so the two stay distinct.
        frame.deletion = r.remaining() == 0;
        if (frame.deletion)
            frame.value = Value::null();
        else if (decodeValue)
            frame.value = r.value<BuildValue>(0);
        else
            r.value<CheckValue>(0);
        return ParseOutcome::Frame;
    } catch (const DecodeError &e) {
        reason = e.what();
        return ParseOutcome::Undecodable;
    } catch (const std::bad_alloc &) {
        reason = "the frame's content does not fit in memory";
        return ParseOutcome::Undecodable;
    }
}

Value FrameCodec::decodeValue(const std::uint8_t *base, const FrameSpan &frame)
{
    // No length or checksum check is made here. frame must describe a frame within base that parse
    // already validated or that append wrote.
    if (frame.isDeletion()) return Value::null();
    const std::uint8_t *frameStart = base + frame.offset;
    // The Reader is based at the frame's start, so its end and position are frame-relative.
    // textsAreAscii stays false, so texts are validated again.
    Reader r(frameStart, frame.length - format::kChecksumSize, frame.valueAt);
    return r.value<BuildValue>(0);
}

std::int64_t FrameCodec::integerFromDouble(double d)
{
    // NaN has no integer value and maps to 0.
    if (std::isnan(d)) return 0;
    constexpr double two63 = 9223372036854775808.0;
    // A static_cast from a double outside the int64 range is undefined behaviour, so the ends are
    // clamped: 1e19 gives INT64_MAX. -2^63 itself is representable and converts exactly.
    if (d >= two63) return std::numeric_limits<std::int64_t>::max();
    if (d < -two63) return std::numeric_limits<std::int64_t>::min();
    // For example, -2.7 gives -2.
    return static_cast<std::int64_t>(d);  // truncation toward zero
}

}  // namespace vell
