#pragma once

#include <QString>

#include <optional>

// The go-to-page field: the text is read as a whole number where it is one.
namespace PageNumberInput {

// Surrounding spaces and one leading sign are allowed; otherwise only the
// digits 0 to 9 (Arabic-Indic and other digits are not numbers here).
std::optional<qint64> parseWholeNumber(const QString &text);

// The 0-based page the text asks for in a document of `pagesCount` pages, or
// nothing when the text is no number or lies outside 1..pagesCount.
std::optional<int> pageIndexFor(const QString &text, int pagesCount);

} // namespace PageNumberInput
