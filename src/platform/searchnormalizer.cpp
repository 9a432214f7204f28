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

// The normal form as it is written, with the source index of every character when `withMap`.
// Characters go straight into a buffer: a page of text is a few thousand of them, and a book's
// pages are all put through here when it is searched.
template <bool withMap>
class Output {
public:
    explicit Output(qsizetype expected)
    {
        m_text.resize(std::max<qsizetype>(expected, 16));
        if constexpr (withMap)
            m_map.resize(m_text.size());
        m_data = m_text.data();
    }

    // A run of white space is one blank, and none leads.
    void blank(qsizetype source)
    {
        if (m_size > 0 && m_data[m_size - 1] != u' ')
            put(u' ', source);
    }

    void put(char16_t c, qsizetype source)
    {
        if (m_size == m_text.size())
            grow();
        m_data[m_size] = QChar(c);
        if constexpr (withMap)
            m_map[m_size] = source;
        ++m_size;
    }

    // Any character of the source or of its compatibility decomposition.
    void append(char32_t c, qsizetype source)
    {
        if (isDropped(c))
            return;
        if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control)
            return blank(source);
        c = unified(QChar::toCaseFolded(c));
        if (QChar::requiresSurrogates(c)) {
            put(QChar::highSurrogate(c), source);
            put(QChar::lowSurrogate(c), source);
        } else {
            put(char16_t(c), source);
        }
    }

    QString takeText()
    {
        m_text.truncate(m_size);
        return std::move(m_text);
    }
    QList<qsizetype> takeMap()
    {
        m_map.resize(m_size);
        return std::move(m_map);
    }

private:
    void grow()
    {
        m_text.resize(m_text.size() * 2);
        m_data = m_text.data();
        if constexpr (withMap)
            m_map.resize(m_text.size());
    }

    QString m_text;
    QList<qsizetype> m_map;
    QChar *m_data = nullptr;
    qsizetype m_size = 0;
};

template <bool withMap>
void normaliseInto(const QString &source, Output<withMap> &out)
{
    const QChar *units = source.constData();
    const qsizetype size = source.size();
    for (qsizetype i = 0; i < size;) {
        const qsizetype at = i;
        char32_t c = units[i++].unicode();
        // Latin letters, digits and punctuation: only case and white space change.
        if (c < 0x80) {
            if (c <= 0x20 || c == 0x7F)
                out.blank(at);
            else
                out.put(char16_t(c >= u'A' && c <= u'Z' ? c + 0x20 : c), at);
            continue;
        }
        // The Arabic letters NFKC keeps: no case, no white space, no control among them.
        if (c >= 0x0600 && c <= 0x06FF && stableUnderNfkc(c)) {
            if (!isDropped(c))
                out.put(char16_t(unified(c)), at);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i < size && units[i].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), units[i++].unicode());
        if (stableUnderNfkc(c)) {
            out.append(c, at);
            continue;
        }
        // Presentation forms and other compatibility characters become the letters they show.
        const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KC);
        for (const char32_t part : decomposed.toUcs4())
            out.append(part, at);
    }
}

bool isWordChar(const QString &text, qsizetype i)
{
    return i >= 0 && i < text.size() && (text.at(i).isLetterOrNumber() || text.at(i).isMark());
}

} // namespace

Mapped normaliseMapped(const QString &source)
{
    Output<true> out(source.size());
    normaliseInto(source, out);
    Mapped mapped;
    mapped.text = out.takeText();
    mapped.sourceIndex = out.takeMap();
    mapped.sourceLength = source.size();
    return mapped;
}

QString normaliseText(const QString &source)
{
    Output<false> out(source.size());
    normaliseInto(source, out);
    return out.takeText();
}

QString normalise(const QString &source)
{
    QString text = normaliseText(source);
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
