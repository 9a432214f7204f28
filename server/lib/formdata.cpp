/*
 * Splits a form body on '&' and each pair at its first '=', decoding both sides with
 * decodeComponent and keeping the first value of each name.
 */
#include "formdata.h"


namespace {

// The value of one hex digit in either case, or -1 for any other character.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An escape that is not '%' and two hex digits stays as written.
QString decodeComponent(const QByteArray &part)
{
    // Decoding into bytes first lets a multi-byte UTF-8 character written as several %XX escapes
    // come together before conversion. Example: "a+b%41%zz" gives "a bA%zz".
    QByteArray bytes;
    bytes.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char c = part.at(i);
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < part.size() && hexValue(part.at(i + 1)) >= 0 && hexValue(part.at(i + 2)) >= 0) {
            bytes += char(hexValue(part.at(i + 1)) * 16 + hexValue(part.at(i + 2)));
            i += 2;
        } else {
            bytes += c;
        }
    }
    return QString::fromUtf8(bytes);
}

} // namespace

FormData FormData::parse(const QByteArray &body)
{
    FormData form;
    const QList<QByteArray> pairs = body.split('&');
    for (const QByteArray &pair : pairs) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        // A pair without '=' is a name with a null value, and "=x" gives the empty name. Empty
        // pairs from "&&" or a trailing '&' were skipped above.
        const QString name = decodeComponent(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1));
        if (!form.m_fields.contains(name))
            form.m_fields.insert(name, value);
    }
    return form;
}
