/*
 * Appends JSON tokens to m_out as the builder methods are called. m_first tells whether the next
 * item at the current level is the first, so separator() puts a comma only between siblings.
 * Opening an object or array sets m_first and closing one clears it, so the next sibling gets its
 * comma. Nesting is not tracked: the caller must balance every begin with its end.
 */
#include "jsonwriter.h"

#include <charconv>

void JsonWriter::separator()
{
    if (!m_first)
        m_out += ',';
    m_first = false;
}

// A null key writes no name, which is how the items of an array are written.
void JsonWriter::writeKey(const char *key)
{
    separator();
    if (key) {
        m_out += '"';
        m_out += key;   // keys are fixed ASCII names
        m_out += "\":";
    }
}

void JsonWriter::writeString(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    m_out += '"';
    const QByteArray utf8 = text.toUtf8();
    // Runs of bytes that need no escape are copied whole.
    const char *run = utf8.constData();
    const char *const end = run + utf8.size();
    for (const char *p = run; p != end; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        m_out.append(run, p - run);
        if (byte >= 0x20) {
            m_out += '\\';
            m_out += char(byte);
        } else {
            m_out += "\\u00";
            m_out += hex[byte >> 4];
            m_out += hex[byte & 0xF];
        }
        run = p + 1;
    }
    m_out.append(run, end - run);
    m_out += '"';
}

JsonWriter &JsonWriter::beginObject()
{
    // Inside an array this puts a comma before every object but the first; at the start of the
    // output there is nothing to separate.
    if (!m_out.isEmpty())
        separator();
    m_out += '{';
    m_first = true;
    return *this;
}

JsonWriter &JsonWriter::endObject()
{
    m_out += '}';
    m_first = false;
    return *this;
}

JsonWriter &JsonWriter::beginArray(const char *key)
{
    writeKey(key);
    m_out += '[';
    m_first = true;
    return *this;
}

JsonWriter &JsonWriter::endArray()
{
    m_out += ']';
    m_first = false;
    return *this;
}

JsonWriter &JsonWriter::value(const char *key, const QString &text)
{
    writeKey(key);
    writeString(text);
    return *this;
}

JsonWriter &JsonWriter::value(const char *key, qint64 number)
{
    writeKey(key);
    char digits[24];
    // 24 characters hold any qint64, whose longest text is 20 characters including the sign.
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    m_out.append(digits, written.ptr - digits);
    return *this;
}

JsonWriter &JsonWriter::value(const char *key, bool flag)
{
    writeKey(key);
    m_out += flag ? "true" : "false";
    return *this;
}
