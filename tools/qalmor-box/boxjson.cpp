/*
 * Converts JSON text to vell values and back for the box tool. Parsing is a recursive-descent
 * Parser that walks one string_view with a single cursor; every error throws ParseError carrying a
 * 1-based character position, which BoxJson::parse catches and turns into an error message.
 * Writing switches on a Value's type and appends to one output string, with a fixed JSON shape for
 * each typed list, map and reference list. Not every type reads back as itself: dates are written
 * as plain integers, references as an object, and non-text map keys as quoted text.
 */
#include "boxjson.h"

#include "store/vellutf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace boxtool {

using vell::Value;

namespace {

// Checked in value(): the top-level value has depth 0 and each container adds one, so at most 201
// nested levels are read and the 202nd fails with "nesting too deep" instead of recursing further.
constexpr int kMaxDepth = 200;

// Thrown only by Parser::fail and caught in BoxJson::parse, so parse errors come back as a false
// return and a message, never as an exception.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    // The whole text must hold exactly one value; trailing whitespace is skipped, but anything
    // else after it, as in "1 2", fails here.
    Value document()
    {
        Value v = value(0);
        skipSpace();
        if (m_pos != m_text.size()) fail("unexpected text after the value");
        return v;
    }

private:
    // The position reported is m_pos + 1, so the first character is 1; for the text "tru", no
    // literal matches and the error is "unexpected character at character 1".
    [[noreturn]] void fail(const std::string &what)
    {
        throw ParseError(what + " at character " + std::to_string(m_pos + 1));
    }
    void skipSpace()
    {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }
    // There is no word-boundary check, so "truex" takes "true" and the caller then fails on the
    // 'x'.
    bool consume(std::string_view word)
    {
        if (m_text.substr(m_pos, word.size()) != word) return false;
        m_pos += word.size();
        return true;
    }
    // Skips whitespace first, so every structural check ignores spaces; running out of text is an
    // error here, which is how unfinished input such as "[1," ends.
    char peek()
    {
        skipSpace();
        if (m_pos >= m_text.size()) fail("unexpected end of the text");
        return m_text[m_pos];
    }

    Value value(int depth)
    {
        if (depth > kMaxDepth) fail("nesting too deep");
        const char c = peek();
        if (c == '{') return object(depth);
        if (c == '[') return array(depth);
        if (c == '"') return Value::text(string());
        if (consume("true")) return Value::boolean(true);
        if (consume("false")) return Value::boolean(false);
        if (consume("null")) return Value::null();
        // Only the first character is checked here; number() checks the rest of the token.
        if (c == '-' || (c >= '0' && c <= '9')) return number();
        fail("unexpected character");
    }

    // Members are appended in text order, and a repeated name is appended again, because nothing
    // here looks for an earlier one. After a comma a name is required, so "{\"a\":1,}" fails with
    // "expected a member name".
    Value object(int depth)
    {
        ++m_pos;  // {
        Value::Map map;
        if (peek() == '}') {
            ++m_pos;
            return Value::map(std::move(map));
        }
        for (;;) {
            if (peek() != '"') fail("expected a member name");
            Value key = Value::text(string());
            if (peek() != ':') fail("expected ':'");
            ++m_pos;
            Value v = value(depth + 1);
            map.push_back({std::move(key), std::move(v)});
            const char next = peek();
            // The cursor moves past the separator before it is checked, so a bad separator is
            // reported one character after itself.
            ++m_pos;
            if (next == '}') break;
            if (next != ',') fail("expected ',' or '}'");
        }
        return Value::map(std::move(map));
    }

    // Works like object(); a trailing comma as in "[1,]" reaches value() on the ']' and fails with
    // "unexpected character".
    Value array(int depth)
    {
        ++m_pos;  // [
        Value::List list;
        if (peek() == ']') {
            ++m_pos;
            return Value::list(std::move(list));
        }
        for (;;) {
            list.push_back(value(depth + 1));
            const char next = peek();
            ++m_pos;
            if (next == ']') break;
            if (next != ',') fail("expected ',' or ']'");
        }
        return Value::list(std::move(list));
    }

    // Reads exactly four hex digits of either case; for example "00e9" gives 0xE9. The bounds
    // check comes first, so a short escape ends the parse instead of reading past the view.
    unsigned hex4()
    {
        if (m_pos + 4 > m_text.size()) fail("short \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = m_text[m_pos++];
            v <<= 4;
            if (h >= '0' && h <= '9') v |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f') v |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') v |= unsigned(h - 'A' + 10);
            else fail("bad \\u escape");
        }
        return v;
    }

    // Picks a 1- to 4-byte form by the code point's range; for example 0xE9 gives 0xC3 (0xC0 | 3)
    // and then 0xA9 (0x80 | 0x29).
    static void appendUtf8(std::string &out, char32_t cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Unescaped bytes are copied as they are, so invalid UTF-8 in the raw input is caught only by
    // the check at the end.
    std::string string()
    {
        ++m_pos;  // opening quote
        std::string out;
        for (;;) {
            if (m_pos >= m_text.size()) fail("unterminated text");
            const char c = m_text[m_pos++];
            if (c == '"') break;
            // JSON requires raw characters below 0x20 to be escaped inside text.
            if (static_cast<unsigned char>(c) < 0x20) fail("control character in text");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size()) fail("unterminated text");
            const char e = m_text[m_pos++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                char32_t cp = hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!consume("\\u")) fail("unpaired surrogate");
                    const unsigned low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF) fail("unpaired surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    fail("unpaired surrogate");
                }
                appendUtf8(out, cp);
                break;
            }
            default: fail("bad escape");
            }
        }
        // Runs after all escapes are resolved, so it checks both raw bytes and decoded code
        // points.
        if (!vell::utf8::isValid(out)) fail("text is not valid UTF-8");
        return out;
    }

    // Scans the JSON number grammar first and sets integral only when there is no fraction and no
    // exponent; the token's text is then converted.
    Value number()
    {
        const std::size_t start = m_pos;
        if (m_text[m_pos] == '-') ++m_pos;
        auto digits = [&] {
            const std::size_t from = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') ++m_pos;
            return m_pos - from;
        };
        if (digits() == 0) fail("bad number");
        bool integral = true;
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            ++m_pos;
            integral = false;
            if (digits() == 0) fail("bad number");
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            integral = false;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) ++m_pos;
            if (digits() == 0) fail("bad number");
        }
        const std::string token(m_text.substr(start, m_pos - start));
        if (integral) {
            std::int64_t i = 0;
            const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), i);
            // An integral token outside the int64 range, such as 9223372036854775808, makes
            // from_chars fail and falls through to a double, as does every token with a '.' or an
            // exponent.
            if (ec == std::errc() && end == token.data() + token.size()) return Value::integer(i);
        }
        return Value::real(std::strtod(token.c_str(), nullptr));
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

void writeString(std::string &out, std::string_view s)
{
    out += '"';
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// to_chars writes the shortest text that reads back to the same double; 3.0 comes out as "3" and
// gets ".0" added so that parse makes it a double again, while "1e+20" already has an 'e'.
void writeDouble(std::string &out, double d)
{
    if (!std::isfinite(d)) {
        out += "null";  // JSON has no infinities or NaN
        return;
    }
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    std::string text(buf, end);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";  // stays a double when read back
    out += text;
}

// Integer keys are written as bare numbers and text keys as JSON strings.
void writeKey(std::string &out, const vell::Key &k)
{
    if (k.isInteger())
        out += std::to_string(k.asInteger());
    else
        writeString(out, k.asText());
}

// Puts a comma between elements and none after the last; an empty list gives "[]".
template <typename List, typename Fn>
void writeList(std::string &out, const List &list, Fn each)
{
    out += '[';
    bool first = true;
    for (const auto &e : list) {
        if (!first) out += ',';
        first = false;
        each(e);
    }
    out += ']';
}

void writeValue(std::string &out, const Value &v)
{
    using T = Value::Type;
    switch (v.type()) {
    case T::Null: out += "null"; return;
    case T::Integer: out += std::to_string(v.asInteger()); return;
    case T::Double: writeDouble(out, v.asDouble()); return;
    case T::Boolean: out += v.asBoolean() ? "true" : "false"; return;
    case T::Text: writeString(out, v.asText()); return;
    // Written as a bare JSON number only when the text is digits with at most a leading minus,
    // such as "-123"; "", "-" and "1-2" are written as strings. A bare number beyond the int64
    // range is read back as a double.
    case T::BigInteger: {
        const std::string &t = v.asText();
        const bool number = !t.empty() && t.find_first_not_of("-0123456789") == std::string::npos &&
                            t.find('-', 1) == std::string::npos && t != "-";
        if (number)
            out += t;
        else
            writeString(out, t);
        return;
    }
    // Each typed list is written as a plain JSON array, and the element type is not recorded in
    // the output.
    case T::ByteList: writeList(out, v.asBytes(), [&](auto b) { out += std::to_string(b); }); return;
    case T::IntegerList: writeList(out, v.asIntegerList(), [&](auto i) { out += std::to_string(i); }); return;
    case T::DoubleList: writeList(out, v.asDoubleList(), [&](double d) { writeDouble(out, d); }); return;
    case T::BooleanList: writeList(out, v.asBooleanList(), [&](bool b) { out += b ? "true" : "false"; }); return;
    case T::TextList: writeList(out, v.asTextList(), [&](const std::string &s) { writeString(out, s); }); return;
    case T::MixedList: writeList(out, v.asList(), [&](const Value &e) { writeValue(out, e); }); return;
    case T::Map: {
        out += '{';
        bool first = true;
        for (const auto &e : v.asMap()) {
            if (!first) out += ',';
            first = false;
            // JSON member names must be strings, so a non-text key is first written as JSON and
            // that text is then quoted; integer key 5 becomes "5".
            if (e.key.type() == T::Text) {
                writeString(out, e.key.asText());
            } else {
                std::string keyText;
                writeValue(keyText, e.key);
                writeString(out, keyText);
            }
            out += ':';
            writeValue(out, e.value);
        }
        out += '}';
        return;
    }
    // Written as an object with "box" and "keys" members, so parsing the output gives an ordinary
    // map.
    case T::ReferenceList: {
        const auto &r = v.asReferences();
        out += "{\"box\":";
        writeString(out, r.box);
        out += ",\"keys\":";
        writeList(out, r.keys, [&](const vell::Key &k) { writeKey(out, k); });
        out += '}';
        return;
    }
    // Both date kinds are written as the same integer of milliseconds since the epoch, so any zone
    // is not written.
    case T::DateTime:
    case T::DateTimeWithZone: out += std::to_string(v.asDateTime().msSinceEpoch); return;
    }
    // Reached only for a type that the switch does not list.
    out += "null";
}

}  // namespace

// out is assigned only after document() returns, so on failure it keeps its old value; error may
// be null when no message is wanted.
bool BoxJson::parse(std::string_view text, Value &out, std::string *error)
{
    try {
        out = Parser(text).document();
        return true;
    } catch (const ParseError &e) {
        if (error) *error = std::string("Not valid JSON: ") + e.what() + ".";
        return false;
    }
}

std::string BoxJson::write(const Value &value)
{
    std::string out;
    writeValue(out, value);
    return out;
}

// Uses the same key form as reference lists inside values.
std::string BoxJson::write(const vell::Key &key)
{
    std::string out;
    writeKey(out, key);
    return out;
}

}  // namespace boxtool
