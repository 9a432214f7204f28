#include "jsonwriter.h"

void JsonWriter::separator()
{
    if (!m_first)
        m_out += ',';
    m_first = false;
}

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
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            m_out += '\\';
            m_out += c;
        } else if (byte < 0x20) {
            m_out += "\\u00";
            m_out += hex[byte >> 4];
            m_out += hex[byte & 0xF];
        } else {
            m_out += c;
        }
    }
    m_out += '"';
}

JsonWriter &JsonWriter::beginObject()
{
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
    m_out += QByteArray::number(number);
    return *this;
}

JsonWriter &JsonWriter::value(const char *key, bool flag)
{
    writeKey(key);
    m_out += flag ? "true" : "false";
    return *this;
}
