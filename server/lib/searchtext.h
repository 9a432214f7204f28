#pragma once

#include <QString>

// The form in which names, titles, authors and queries are compared by the searches:
// case-folded, Arabic letter variants unified, diacritics and tatweel dropped, white space
// collapsed. Stored beside each record at insert time, so a search is a plain substring test.
namespace SearchText {

QString normalise(const QString &text);

// A LIKE pattern that matches `normalisedQuery` anywhere, with '%', '_' and '\' escaped
// (to be used with ESCAPE '\').
QString containsPattern(const QString &normalisedQuery);

} // namespace SearchText
