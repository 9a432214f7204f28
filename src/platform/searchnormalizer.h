#pragma once

#include <QList>
#include <QString>

// The form in which searches compare text as Arabic, Kurdish, Persian and Latin readers type it:
// presentation forms turned into letters (NFKC), the variants of one letter made one (alef with
// hamza, madda or wasla → alef; ta marbuta, ae and heh doachashmee → heh; alef maqsura, Farsi
// yeh and yeh with hamza → yeh; waw with hamza → waw; keheh → kaf), tashkeel, tatweel,
// zero-width joiners and direction marks dropped, Latin case folded, Arabic-Indic digits as
// 0–9, every run of white space one blank. A query and a text normalised alike match where a
// reader expects them to, whichever of these forms a file or a record stores.
namespace SearchNormalizer {

// Normalised text with, for each of its characters, the index in the source text of the
// character it came from (a presentation-form ligature gives two characters with one index).
struct Mapped {
    QString text;
    QList<qsizetype> sourceIndex;
    qsizetype sourceLength = 0;
};

Mapped normaliseMapped(const QString &source);
// The text of normaliseMapped(source) alone, without the map: cheaper, for text that may hold no
// hit at all.
QString normaliseText(const QString &source);
// As normaliseText, without a blank at the end: the form of a query or a list's entry.
QString normalise(const QString &source);

// Where `normalisedQuery` occurs in `normalisedText`, from `from` on; -1 when it does not.
// With `wholeWord`, only where no letter or digit touches it on either side.
qsizetype find(const QString &normalisedText, const QString &normalisedQuery, qsizetype from, bool wholeWord);

// The source range [start, start + length) that the normalised range [from, from + count) of
// `mapped` came from.
struct SourceRange {
    qsizetype start = 0;
    qsizetype length = 0;
};
SourceRange sourceRange(const Mapped &mapped, qsizetype from, qsizetype count);

} // namespace SearchNormalizer
