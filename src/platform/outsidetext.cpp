#include "platform/outsidetext.h"

#include <QList>

namespace OutsideText {

namespace {

constexpr char16_t leftToRightIsolate = 0x2066;
constexpr char16_t leftToRightMark = 0x200E;
constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;
constexpr char16_t popDirectionalFormatting = 0x202C;

bool opensEmbedding(char16_t c) { return c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E; }
bool opensIsolate(char16_t c) { return c == 0x2066 || c == 0x2067 || c == firstStrongIsolate; }

QString isolatedWith(char16_t opener, const QString &text, const QString &lead = {})
{
    if (text.isEmpty())
        return text;
    QString result;
    result.reserve(text.size() + 8);
    result += QChar(opener);
    result += lead;
    // What the text has opened and not yet closed: true for an isolate, false for an embedding.
    QList<bool> open;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (opensEmbedding(c)) {
            open.append(false);
        } else if (opensIsolate(c)) {
            open.append(true);
        } else if (c == popDirectionalFormatting) {
            if (open.isEmpty() || open.last())
                continue;  // closes nothing of the text's own
            open.removeLast();
        } else if (c == popDirectionalIsolate) {
            if (!open.contains(true))
                continue;  // would close our own isolate
            // It closes its isolate and every embedding opened inside it.
            while (!open.takeLast()) {
            }
        }
        result += qc;
    }
    while (!open.isEmpty())
        result += QChar(open.takeLast() ? popDirectionalIsolate : popDirectionalFormatting);
    result += QChar(popDirectionalIsolate);
    return result;
}

} // namespace

QString isolated(const QString &text)
{
    return isolatedWith(firstStrongIsolate, text);
}

QString isolatedLeftToRight(const QString &value)
{
    // The mark gives the isolate a strong left-to-right letter before its digits: Qt's layout
    // otherwise reads a number at the very start of an isolate after Arabic text as an Arabic
    // number and sets it apart from the rest ("/ 250 3").
    return isolatedWith(leftToRightIsolate, value, QString(QChar(leftToRightMark)));
}

} // namespace OutsideText
