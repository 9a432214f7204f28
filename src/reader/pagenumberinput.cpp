/*
 * Reads go-to-page text by hand, one character at a time, so that only ASCII digits count, then
 * turns the number into a 0-based page index.
 */
#include "reader/pagenumberinput.h"

namespace PageNumberInput {

std::optional<qint64> parseWholeNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed[i] == QLatin1Char('+') || trimmed[i] == QLatin1Char('-'))) {
        negative = trimmed[i] == QLatin1Char('-');
        ++i;
    }
    // Empty text, or a sign with nothing after it, is no number.
    if (i == trimmed.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // Far beyond any page count; stop before the number overflows.
        if (value > (qint64(1) << 40))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return negative ? -value : value;
}

std::optional<int> pageIndexFor(const QString &text, int pagesCount)
{
    const std::optional<qint64> number = parseWholeNumber(text);
    if (!number || *number < 1 || *number > pagesCount)
        return std::nullopt;
    // For a 10-page book, "1" gives index 0 and "10" gives 9, while "0", "-3" and "11" give
    // nothing.
    return int(*number - 1);
}

} // namespace PageNumberInput
