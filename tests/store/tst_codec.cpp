// Frame encoding and decoding, value types, UTF-8 checks and key order.
#include "store/framecodec.h"
#include "store/vellkey.h"
#include "store/vellutf8.h"
#include "store/vellvalue.h"

#include "storetestutil.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using namespace vell;
using storetest::Bytes;
using storetest::hex;

namespace {

// Appends one frame to an empty buffer and returns its bytes; a failed append is reported as a
// test failure with the codec's error text, and whatever was appended is still returned.
Bytes encode(const Key &key, const Value *value)
{
    std::string out;
    std::string error;
    EXPECT_TRUE(FrameCodec::append(out, key, value, &error)) << error;
    return Bytes(out.begin(), out.end());
}

// Parses a frame starting at offset 0 and checks the outcome against `expected`, which defaults to
// a whole frame; the frame is returned even when the outcome differs, so callers see whatever the
// parse filled in.
ParsedFrame decode(const Bytes &bytes, ParseOutcome expected = ParseOutcome::Frame)
{
    ParsedFrame frame;
    std::string reason;
    EXPECT_EQ(FrameCodec::parse(bytes.data(), bytes.size(), 0, frame, reason), expected) << reason;
    return frame;
}

// A frame with a valid checksum over the given body (key and value bytes).
Bytes sealed(const Bytes &body)
{
    // The length counts the 4-byte length field and the 4-byte checksum as well as the body, so it
    // equals the whole frame's size; an empty body gives 8, the smallest length the parser
    // accepts.
    const std::uint32_t length = static_cast<std::uint32_t>(body.size() + 8);
    Bytes frame{std::uint8_t(length), std::uint8_t(length >> 8), std::uint8_t(length >> 16), std::uint8_t(length >> 24)};
    frame.insert(frame.end(), body.begin(), body.end());
    // The checksum covers the length field and the body, and is written after them in
    // little-endian order, like the length.
    const std::uint32_t crc = FrameCodec::checksum(frame.data(), frame.size());
    for (int i = 0; i < 4; ++i) frame.push_back(std::uint8_t(crc >> (8 * i)));
    return frame;
}

// Parses at offset 0 and returns only the verdict; `decodeValue` false checks the frame without
// building a value, so both paths can be compared.
ParseOutcome parseOutcome(const Bytes &bytes, bool decodeValue)
{
    ParsedFrame frame;
    std::string reason;
    return FrameCodec::parse(bytes.data(), bytes.size(), 0, frame, reason, decodeValue);
}

// A named case: `value` is empty for a deletion, and `bytes` is the expected frame in hex.
struct WorkedExample {
    const char *name;
    Key key;
    std::optional<Value> value;
    const char *bytes;
};

}  // namespace

TEST(FrameCodec, WorkedExamplesEncodeAndDecodeByteForByte)
{
    const WorkedExample examples[] = {
        {"text key a = true", Key::text("a"), Value::boolean(true), "0D 00 00 00 01 01 61 03 01 6E 7F A5 87"},
        {"deletion of a", Key::text("a"), std::nullopt, "0B 00 00 00 01 01 61 3C 81 07 BD"},
        {"integer key 7 = ab", Key::integer(7), Value::text("ab"),
         "14 00 00 00 00 07 00 00 00 04 02 00 00 00 61 62 45 F3 4B 91"},
    };
    for (const auto &ex : examples) {
        SCOPED_TRACE(ex.name);
        // A deletion is passed to the codec as a null value pointer.
        const Value *value = ex.value ? &*ex.value : nullptr;
        EXPECT_EQ(encode(ex.key, value), hex(ex.bytes));

        const ParsedFrame frame = decode(hex(ex.bytes));
        EXPECT_EQ(frame.key, ex.key);
        EXPECT_EQ(frame.deletion, !ex.value.has_value());
        // The parsed length is the size of the whole frame, including its length field and
        // checksum.
        EXPECT_EQ(frame.length, hex(ex.bytes).size());
        if (ex.value) EXPECT_EQ(frame.value, *ex.value);
    }
}

namespace {

// One value of every type, nested ones included.
std::vector<Value> everyValueType()
{
    // The record mixes text and integer map keys and holds non-ASCII text, so maps are not limited
    // to text keys or to ASCII.
    Value::Map record{{Value::text("title"), Value::text("كتاب الأغاني")},
                      {Value::text("count"), Value::integer(3)},
                      {Value::text("favorite"), Value::boolean(false)},
                      {Value::integer(5), Value::null()}};
    // Includes -0.0, an empty text, an empty text inside a text list and a list nested in a list,
    // so that the edge cases of each type are round-tripped too.
    const Value values[] = {
        Value::null(),
        Value::integer(-42),
        Value::integer(0),
        Value::real(2.5),
        Value::real(-0.0),
        Value::boolean(true),
        Value::text(""),
        Value::text("مكتبة \xE2\x80\x8C 😀"),
        Value::bytes({0, 1, 255}),
        Value::integerList({1, -2, 1LL << 40}),
        Value::doubleList({0.5, -1e300}),
        Value::booleanList({true, false, true}),
        Value::textList({"a", "", "ب"}),
        Value::list({Value::integer(1), Value::text("x"), Value::null(), Value::list({Value::boolean(true)})}),
        Value::map(record),
        Value::references({"mybooks", {Key::text("12"), Key::integer(9)}}),
        Value::dateTime(1700000000123),
        Value::dateTimeWithZone(-86400000, true),
        Value::dateTimeWithZone(5, false),
        Value::bigInteger("123456789012345678901234567890"),
    };
    return {std::begin(values), std::end(values)};
}

}  // namespace

TEST(FrameCodec, EveryValueTypeRoundTrips)
{
    for (const Value &v : everyValueType()) {
        // The trace shows the value's type as a number, so a failure identifies which type did not
        // round-trip.
        SCOPED_TRACE(static_cast<int>(v.type()));
        const ParsedFrame frame = decode(encode(Key::text("k"), &v));
        EXPECT_EQ(frame.value, v);
    }
}

TEST(FrameCodec, AppendReportsTheSpanThatParseReadsBack)
{
    // Frames of every value type, and deletions, one after another in one buffer.
    std::string out = "xyz";  // whatever came before
    std::vector<FrameSpan> written;
    std::vector<std::optional<Value>> values;
    for (const Value &v : everyValueType()) values.emplace_back(v);
    // One deletion goes in at index 3 and another at the end, so deletions are checked between
    // frames and as the final frame.
    values.insert(values.begin() + 3, std::nullopt);
    values.push_back(std::nullopt);
    for (std::size_t i = 0; i < values.size(); ++i) {
        FrameSpan span;
        std::string error;
        // Odd indices get integer keys and even ones text keys, so both key kinds are interleaved.
        const Key key = i % 2 ? Key::integer(static_cast<std::uint32_t>(i)) : Key::text("key " + std::to_string(i));
        ASSERT_TRUE(FrameCodec::append(out, key, values[i] ? &*values[i] : nullptr, &error, &span)) << error;
        written.push_back(span);
    }

    const auto *base = reinterpret_cast<const std::uint8_t *>(out.data());
    // Parsing starts right after the "xyz" prefix, where the first span should begin.
    std::uint64_t offset = 3;
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(written[i].offset, offset);
        // Each frame is parsed both with and without building its value; both modes must report
        // the same span.
        for (const bool build : {true, false}) {
            ParsedFrame frame;
            std::string reason;
            ASSERT_EQ(FrameCodec::parse(base, out.size(), offset, frame, reason, build), ParseOutcome::Frame) << reason;
            EXPECT_EQ(frame.offset, written[i].offset);
            EXPECT_EQ(frame.length, written[i].length);
            EXPECT_EQ(frame.valueAt, written[i].valueAt);
            EXPECT_EQ(frame.deletion, !values[i].has_value());
        }
        EXPECT_EQ(written[i].isDeletion(), !values[i].has_value());
        // Decoding a deletion's span yields the null value.
        EXPECT_EQ(FrameCodec::decodeValue(base, written[i]), values[i].value_or(Value::null()));
        // Each frame must start exactly where the previous span ends, so after the loop the offset
        // must reach the buffer's end with no gap or overlap.
        offset = written[i].end();
    }
    EXPECT_EQ(offset, out.size());
}

TEST(FrameCodec, MapsKeepTheirEntryOrder)
{
    const Value map = Value::map({{Value::text("z"), Value::integer(1)}, {Value::text("a"), Value::integer(2)},
                                  {Value::text("m"), Value::integer(3)}});
    // The keys are written out of alphabetical order; decoding must keep them in that order and
    // not sort them.
    const Value back = decode(encode(Key::text("k"), &map)).value;
    ASSERT_EQ(back.asMap().size(), 3u);
    EXPECT_EQ(back.asMap()[0].key.asText(), "z");
    EXPECT_EQ(back.asMap()[1].key.asText(), "a");
    EXPECT_EQ(back.asMap()[2].key.asText(), "m");
}

TEST(FrameCodec, IntegersTravelAsDoubles)
{
    // The integer 1 is stored as the double 1.0.
    const Value one = Value::integer(1);
    const Bytes frame = encode(Key::text("a"), &one);
    // The slice skips the 4-byte length, the three key bytes of the text key "a" and the 4-byte
    // checksum, leaving the value's bytes; the last eight are the IEEE 754 double 1.0 in
    // little-endian order.
    EXPECT_EQ(Bytes(frame.begin() + 7, frame.end() - 4), hex("01 00 00 00 00 00 00 F0 3F"));

    struct Case {
        std::int64_t written;
        std::int64_t read;
    };
    // 2^53 + 1 lies halfway between the doubles 2^53 and 2^53 + 2 and rounds to the even one,
    // 2^53. The int64 maximum becomes the double 2^63, which saturates back to the maximum on
    // reading. Small integers like -7 are exact.
    const Case cases[] = {
        {(1LL << 53) + 1, 1LL << 53},  // beyond a double's precision
        {-(1LL << 53) - 1, -(1LL << 53)},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()},
        {-7, -7},
    };
    for (const auto &c : cases) {
        const Value v = Value::integer(c.written);
        EXPECT_EQ(decode(encode(Key::text("n"), &v)).value.asInteger(), c.read) << c.written;
    }
}

TEST(FrameCodec, StoredDoublesReadAsIntegersByTruncationAndSaturation)
{
    struct Case {
        double stored;
        std::int64_t read;
    };
    // Fractions are truncated toward zero, so 2.9 gives 2 and -2.9 gives -2; values outside the
    // int64 range, infinity included, saturate to the nearest limit, and NaN reads as 0.
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {1e300, std::numeric_limits<std::int64_t>::max()},
        {-1e300, std::numeric_limits<std::int64_t>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max()},
        {std::nan(""), 0},
    };
    for (const auto &c : cases) EXPECT_EQ(FrameCodec::integerFromDouble(c.stored), c.read) << c.stored;
}

TEST(FrameCodec, RefusesWhatTheFormatCannotHold)
{
    // Each case must fail and leave the output untouched; `messagePart` is a substring the error
    // text has to contain.
    const Value ok = Value::boolean(true);
    const Value badText = Value::text("\xC3\x28");
    const Value nestedBad = Value::list({Value::text("fine"), Value::textList({"\xFF"})});
    struct Case {
        const char *name;
        Key key;
        const Value *value;
        const char *messagePart;
    };
    const Case cases[] = {
        {"key of 256 bytes", Key::text(std::string(256, 'k')), &ok, "256 bytes"},
        {"key of 128 two-byte letters", Key::text([] {
             std::string s;
             for (int i = 0; i < 128; ++i) s += "\xD8\xA8";
             return s;
         }()),
         &ok, "256 bytes"},
        {"key not UTF-8", Key::text("\xE0\x80\x80"), &ok, "UTF-8"},
        {"text value not UTF-8", Key::text("k"), &badText, "UTF-8"},
        {"nested text not UTF-8", Key::text("k"), &nestedBad, "UTF-8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "keep";
        std::string error;
        EXPECT_FALSE(FrameCodec::append(out, c.key, c.value, &error));
        EXPECT_EQ(out, "keep");  // nothing appended
        EXPECT_NE(error.find(c.messagePart), std::string::npos) << error;
    }
    std::string out, error;
    // A key of 255 bytes is the longest accepted.
    EXPECT_TRUE(FrameCodec::append(out, Key::text(std::string(255, 'k')), &ok, &error)) << error;
    // The expected frame size adds 4 length bytes, 2 bytes before the key, the 255 key bytes, 2
    // bytes for the boolean value and 4 checksum bytes.
    EXPECT_EQ(out.size(), 4u + 2u + 255u + 2u + 4u);
}

TEST(FrameCodec, DamageAndUndecodableContentAreToldApart)
{
    const Value v = Value::text("ab");
    const Bytes good = encode(Key::integer(7), &v);

    struct Case {
        const char *name;
        Bytes bytes;
        ParseOutcome outcome;
    };
    Bytes flipped = good;
    // Flipping one bit inside the body makes the stored checksum wrong, which counts as damage.
    flipped[12] ^= 0x10;
    Bytes shortLength = good;
    // A length of 7 is below the 8 bytes of length field and checksum that every frame needs.
    shortLength[0] = 7;
    // Damaged covers frames that are cut short or fail their checksum; Undecodable covers frames
    // whose checksum holds but whose content cannot be read. `sealed` gives each Undecodable case
    // a correct checksum, so only the content is at fault.
    const Case cases[] = {
        {"three bytes left", Bytes(good.begin(), good.begin() + 3), ParseOutcome::Damaged},
        {"cut inside the frame", Bytes(good.begin(), good.end() - 1), ParseOutcome::Damaged},
        {"length below 8", shortLength, ParseOutcome::Damaged},
        {"flipped bit", flipped, ParseOutcome::Damaged},
        {"unknown key kind", sealed({2, 1, 0, 0, 0}), ParseOutcome::Undecodable},
        {"unknown value type", sealed({1, 1, 'a', 13}), ParseOutcome::Undecodable},
        {"text runs past the frame", sealed({1, 1, 'a', 4, 9, 0, 0, 0, 'x'}), ParseOutcome::Undecodable},
        {"text key not UTF-8", sealed({1, 1, 0xFF, 0}), ParseOutcome::Undecodable},
        {"key runs past the frame", sealed({1, 5, 'a'}), ParseOutcome::Undecodable},
        {"huge list count", sealed({1, 1, 'a', 10, 0xFF, 0xFF, 0xFF, 0xFF, 0}), ParseOutcome::Undecodable},
        // Texts inside maps and lists, which are checked on a shorter path.
        {"map text runs past the frame", sealed({1, 1, 'a', 11, 1, 0, 0, 0, 4, 1, 0, 0, 0, 'k', 4, 9, 0, 0, 0, 'x'}),
         ParseOutcome::Undecodable},
        {"map text count cut short", sealed({1, 1, 'a', 11, 1, 0, 0, 0, 4, 1, 0, 0, 0, 'k', 4, 1, 0}),
         ParseOutcome::Undecodable},
        {"map text not UTF-8", sealed({1, 1, 'a', 11, 1, 0, 0, 0, 4, 1, 0, 0, 0, 'k', 4, 1, 0, 0, 0, 0xC0}),
         ParseOutcome::Undecodable},
        {"list text not UTF-8", sealed({1, 1, 'a', 10, 1, 0, 0, 0, 4, 2, 0, 0, 0, 0xED, 0xA0}), ParseOutcome::Undecodable},
        {"trailing bytes are skipped", sealed({1, 1, 'a', 3, 1, 0xAA, 0xBB}), ParseOutcome::Frame},
        {"any non-zero boolean is true", sealed({1, 1, 'a', 3, 7}), ParseOutcome::Frame},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ParsedFrame frame;
        std::string reason;
        EXPECT_EQ(FrameCodec::parse(c.bytes.data(), c.bytes.size(), 0, frame, reason), c.outcome);
        // The only two cases that parse both hold a boolean true, so checking that value also
        // shows that the trailing bytes were skipped and that 7 was read as true.
        if (c.outcome == ParseOutcome::Frame) EXPECT_EQ(frame.value, Value::boolean(true));
        // Checking without decoding reaches the same verdict.
        EXPECT_EQ(FrameCodec::parse(c.bytes.data(), c.bytes.size(), 0, frame, reason, false), c.outcome);
    }

    // Nesting deep enough to exhaust the stack is refused, not followed.
    Bytes deep{1, 1, 'a'};
    // Each five-byte group is the one-element list header also used in the nesting test below, so
    // this opens 100000 nested lists; the parse must refuse them as Undecodable rather than crash.
    for (int i = 0; i < 100000; ++i) deep.insert(deep.end(), {10, 1, 0, 0, 0});
    deep.push_back(0);
    const Bytes deepFrame = sealed(deep);
    ParsedFrame frame;
    std::string reason;
    EXPECT_EQ(FrameCodec::parse(deepFrame.data(), deepFrame.size(), 0, frame, reason), ParseOutcome::Undecodable);
}

// Opening checks frames on faster paths: a CRC-32 from libdeflate, texts taken as valid
// when the whole frame is ASCII, and texts in maps and lists checked inline. Each must
// reach the verdict of the plain path.
TEST(FrameCodec, FastChecksAgreeWithThePlainOnes)
{
    // The checksum is zlib's CRC-32 at every length and alignment.
    Bytes data(4096 + 64);
    // The fill pattern varies from byte to byte, so a checksum that misreads any byte or chunk
    // differs from zlib's.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 7));
    // The odd start offsets make the checksum read misaligned data.
    for (std::size_t offset : {0, 1, 3, 7, 13}) {
        // Every length up to 300 is tried, then every 97th, so each short tail length and a spread
        // of long ones are covered.
        for (std::size_t n = 0; n + offset <= data.size(); n += (n < 300 ? 1 : 97)) {
            // A seed of 0 is zlib's initial CRC-32 value, so `expected` is the checksum of exactly
            // these n bytes.
            const auto expected = static_cast<std::uint32_t>(crc32(0L, data.data() + offset, static_cast<uInt>(n)));
            ASSERT_EQ(FrameCodec::checksum(data.data() + offset, n), expected) << "offset " << offset << " length " << n;
        }
    }

    // One byte that is not UTF-8 anywhere in a map's text, which is otherwise ASCII: the
    // frame is not ASCII, so its texts get the full check.
    for (std::size_t at = 0; at < 70; ++at) {
        // The text is 70 bytes long, matching the count of 70 written before it in the body.
        std::string text(70, 'x');
        text[at] = '\xFF';
        Bytes body{1, 1, 'a', 11, 1, 0, 0, 0, 4, 1, 0, 0, 0, 'k', 4, 70, 0, 0, 0};
        body.insert(body.end(), text.begin(), text.end());
        const Bytes frame = sealed(body);
        EXPECT_EQ(parseOutcome(frame, false), ParseOutcome::Undecodable) << "at " << at;
        EXPECT_EQ(parseOutcome(frame, true), ParseOutcome::Undecodable) << "at " << at;
    }

    // A text nested in 200 lists is read; in 201 it is nested too deeply, on either path.
    for (const int lists : {200, 201}) {
        Bytes body{1, 1, 'a'};
        for (int i = 0; i < lists; ++i) body.insert(body.end(), {10, 1, 0, 0, 0});
        body.insert(body.end(), {4, 1, 0, 0, 0, 'z'});
        const ParseOutcome expected = lists == 200 ? ParseOutcome::Frame : ParseOutcome::Undecodable;
        EXPECT_EQ(parseOutcome(sealed(body), false), expected) << lists << " lists";
        EXPECT_EQ(parseOutcome(sealed(body), true), expected) << lists << " lists";
    }
}

TEST(Utf8, Validity)
{
    struct Case {
        const char *text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xD9\x85\xD9\x83", true},        // Arabic letters
        {"\xE2\x80\x8C", true},            // U+200C
        {"\xF0\x9F\x98\x80", true},        // U+1F600
        {"\xF4\x8F\xBF\xBF", true},        // U+10FFFF
        {"\x80", false},                   // stray continuation
        {"\xC0\xAF", false},               // overlong
        {"\xE0\x9F\xBF", false},           // overlong
        {"\xED\xA0\x80", false},           // surrogate
        {"\xF4\x90\x80\x80", false},       // above U+10FFFF
        {"\xE2\x80", false},               // cut short
    };
    // Every case is checked in isolation: each invalid text is rejected on its own, without any
    // valid bytes around it.
    for (const auto &c : cases) EXPECT_EQ(utf8::isValid(c.text), c.valid) << c.text;
}

TEST(KeyOrder, IntegersByValueThenTextByUtf16CodeUnits)
{
    // Expected order, first to last.
    const std::vector<Key> ordered = {
        Key::integer(0),
        Key::integer(9),
        Key::integer(10),
        Key::integer(4294967295u),
        Key::text(""),
        Key::text("10"),            // "10" before "9": code unit by code unit
        Key::text("9"),
        Key::text("a"),
        Key::text("a|||b"),
        Key::text("\xD9\x85"),         // U+0645
        Key::text("\xF0\x9F\x98\x80"), // U+1F600: surrogates D83D DE00, before U+E000..U+FFFF
        Key::text("\xEE\x80\x80"),     // U+E000
        Key::text("\xEF\xBF\xBD"),     // U+FFFD
    };
    // Reversing the order and then swapping two entries gives an input that is neither sorted nor
    // simply reversed.
    std::vector<Key> shuffled(ordered.rbegin(), ordered.rend());
    std::swap(shuffled[2], shuffled[7]);
    std::sort(shuffled.begin(), shuffled.end(), KeyLess{});
    EXPECT_EQ(shuffled, ordered);
    // A key is never less than itself, as `std::sort` needs of a strict weak order.
    for (const Key &k : ordered) EXPECT_FALSE(KeyLess{}(k, k));
}
