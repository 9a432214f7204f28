#include "searchtext.h"

namespace SearchText {

namespace {

bool isIgnoredMark(char16_t c)
{
    return (c >= 0x0610 && c <= 0x061A)   // Quranic annotation signs
        || (c >= 0x064B && c <= 0x065F)   // harakat, tanween, shadda, sukun, hamza marks
        || c == 0x0670                    // superscript alef
        || (c >= 0x06D6 && c <= 0x06DC)
        || (c >= 0x06DF && c <= 0x06E4)
        || (c >= 0x06E7 && c <= 0x06E8)
        || (c >= 0x06EA && c <= 0x06ED)
        || c == 0x0640                    // tatweel
        || c == 0x200C || c == 0x200D     // zero-width (non-)joiner
        || c == 0x200E || c == 0x200F;    // direction marks
}

char16_t unified(char16_t c)
{
    switch (c) {
    case 0x0622: // alef with madda
    case 0x0623: // alef with hamza above
    case 0x0625: // alef with hamza below
    case 0x0671: // alef wasla
        return 0x0627;
    case 0x0649: // alef maqsura
    case 0x06CC: // farsi yeh
        return 0x064A;
    case 0x0629: // taa marbuta
        return 0x0647;
    default:
        return c;
    }
}

} // namespace

QString normalise(const QString &text)
{
    // Compatibility form first: presentation forms become plain letters.
    const QString folded = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
    QString out;
    out.reserve(folded.size());
    bool pendingSpace = false;
    for (QChar qc : folded) {
        const char16_t c = qc.unicode();
        if (isIgnoredMark(c))
            continue;
        if (qc.isSpace() || qc.category() == QChar::Other_Control) {
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) {
            out += QLatin1Char(' ');
            pendingSpace = false;
        }
        out += QChar(unified(c));
    }
    return out;
}

QString containsPattern(const QString &normalisedQuery)
{
    QString escaped;
    escaped.reserve(normalisedQuery.size() + 2);
    escaped += QLatin1Char('%');
    for (QChar c : normalisedQuery) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

} // namespace SearchText
