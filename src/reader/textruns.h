#pragma once

#include <QList>
#include <QRectF>

// Turns the boxes a document gives for a run of characters into the boxes a reader wants to see:
// one per stretch of a line. Many PDF writers place every glyph on its own, and the document then
// gives one tight box per letter (dots and vowel signs apart from their letters, white space
// without a box); marks drawn from those look like scattered specks. Boxes of adjacent characters
// on one line are joined, whatever the direction the line runs in; a new line, or a jump across a
// column, starts a new box.
class TextRuns {
public:
    // `boxes` in the characters' logical order, in page points; the result in the same order,
    // each a little taller than the letters' ink so that it reads as a marked line.
    static QList<QRectF> lineRuns(const QList<QRectF> &boxes);

private:
    // Close enough across for the space between words.
    static bool near(const QRectF &a, const QRectF &b);
    // Level enough for one line (or a mark over it).
    static bool onOneLine(const QRectF &a, const QRectF &b);
};
