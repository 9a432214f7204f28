#include "platform/searchnormalizer.h"

#include <algorithm>

namespace SearchNormalizer {

namespace {

bool isDropped(char32_t c)
{
    return (c >= 0x0610 && c <= 0x061A)      // Quranic annotation signs
        || (c >= 0x064B && c <= 0x065F)      // harakat, tanween, shadda, sukun, hamza marks
        || c == 0x0670                       // superscript alef
        || (c >= 0x06D6 && c <= 0x06DC) || (c >= 0x06DF && c <= 0x06E4) || (c >= 0x06E7 && c <= 0x06E8)
        || (c >= 0x06EA && c <= 0x06ED)      // Quranic marks
        || (c >= 0x08D3 && c <= 0x08E1) || (c >= 0x08E3 && c <= 0x08FF)
        || c == 0x0640                       // tatweel
        || c == 0x061C                       // Arabic letter mark
        || c == 0x00AD                       // soft hyphen
        || (c >= 0x200B && c <= 0x200F)      // zero-width space, (non-)joiner, direction marks
        || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

char32_t unified(char32_t c)
{
    switch (c) {
    case 0x0622: // alef with madda
    case 0x0623: // alef with hamza above
    case 0x0625: // alef with hamza below
    case 0x0671: // alef wasla
    case 0x0672: // alef with wavy hamza above
    case 0x0673: // alef with wavy hamza below
        return 0x0627;
    case 0x0629: // ta marbuta
    case 0x06D5: // ae
    case 0x06BE: // heh doachashmee
    case 0x06C1: // heh goal
        return 0x0647;
    case 0x0649: // alef maqsura
    case 0x06CC: // Farsi yeh
    case 0x0626: // yeh with hamza above
        return 0x064A;
    case 0x0624: // waw with hamza above
        return 0x0648;
    case 0x06A9: // keheh
        return 0x0643;
    default:
        break;
    }
    if (c >= 0x0660 && c <= 0x0669)
        return U'0' + (c - 0x0660);
    if (c >= 0x06F0 && c <= 0x06F9)
        return U'0' + (c - 0x06F0);
    return c;
}

// Letters that NFKC leaves as they are: most text takes this path without a look-up.
bool stableUnderNfkc(char32_t c)
{
    return c < 0x80 || (c >= 0x0600 && c <= 0x06FF && !(c >= 0x0675 && c <= 0x0678));
}

void append(Mapped &out, char32_t c, qsizetype source)
{
    if (isDropped(c))
        return;
    if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control) {
        // A run of white space is one blank, and none leads.
        if (out.text.isEmpty() || out.text.back() == QLatin1Char(' '))
            return;
        out.text += QLatin1Char(' ');
        out.sourceIndex.append(source);
        return;
    }
    c = unified(QChar::toCaseFolded(c));
    if (QChar::requiresSurrogates(c)) {
        out.text += QChar(QChar::highSurrogate(c));
        out.text += QChar(QChar::lowSurrogate(c));
        out.sourceIndex.append(source);
        out.sourceIndex.append(source);
    } else {
        out.text += QChar(char16_t(c));
        out.sourceIndex.append(source);
    }
}

bool isWordChar(const QString &text, qsizetype i)
{
    return i >= 0 && i < text.size() && (text.at(i).isLetterOrNumber() || text.at(i).isMark());
}

} // namespace

Mapped normaliseMapped(const QString &source)
{
    Mapped out;
    out.sourceLength = source.size();
    out.text.reserve(source.size());
    out.sourceIndex.reserve(source.size());
    for (qsizetype i = 0; i < source.size();) {
        const qsizetype at = i;
        char32_t c = source.at(i).unicode();
        ++i;
        if (QChar::isHighSurrogate(c) && i < source.size() && source.at(i).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), source.at(i++).unicode());
        if (stableUnderNfkc(c)) {
            append(out, c, at);
            continue;
        }
        // Presentation forms and other compatibility characters become the letters they show.
        const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KC);
        for (const char32_t part : decomposed.toUcs4())
            append(out, part, at);
    }
    return out;
}

QString normalise(const QString &source)
{
    QString text = normaliseMapped(source).text;
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

qsizetype find(const QString &normalisedText, const QString &normalisedQuery, qsizetype from, bool wholeWord)
{
    if (normalisedQuery.isEmpty())
        return -1;
    for (qsizetype at = normalisedText.indexOf(normalisedQuery, from); at >= 0;
         at = normalisedText.indexOf(normalisedQuery, at + 1)) {
        if (!wholeWord)
            return at;
        if (!isWordChar(normalisedText, at - 1) && !isWordChar(normalisedText, at + normalisedQuery.size()))
            return at;
    }
    return -1;
}

SourceRange sourceRange(const Mapped &mapped, qsizetype from, qsizetype count)
{
    if (count <= 0 || from < 0 || from + count > mapped.sourceIndex.size())
        return {};
    const qsizetype start = mapped.sourceIndex.at(from);
    // The range ends where the character after the last one begins, so that the marks and
    // tatweel the normal form dropped inside the word are part of it.
    const qsizetype lastSource = mapped.sourceIndex.at(from + count - 1);
    qsizetype end = std::max(lastSource + 1, mapped.sourceLength);
    if (from + count < mapped.sourceIndex.size())
        end = std::max(lastSource + 1, mapped.sourceIndex.at(from + count));
    return {start, end - start};
}

} // namespace SearchNormalizer
