#include "reader/textruns.h"

#include <algorithm>

namespace {

// How far a run's box reaches beyond the letters' ink, as parts of its height: the ink of a word
// without ascenders or descenders is low, and a mark that hugs it would hide its edges.
constexpr double padAbove = 0.12;
constexpr double padBelow = 0.12;
constexpr double padSide = 0.06;
// A gap wider than this many line heights between two characters is a jump (to another column,
// or past a picture), not the space between words.
constexpr double widestWordGap = 3.0;

} // namespace

bool TextRuns::near(const QRectF &a, const QRectF &b)
{
    const double gap = std::max({b.left() - a.right(), a.left() - b.right(), 0.0});
    return gap <= widestWordGap * std::max(a.height(), b.height());
}

bool TextRuns::onOneLine(const QRectF &a, const QRectF &b)
{
    const double overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    const double smaller = std::min(a.height(), b.height());
    const double larger = std::max(a.height(), b.height());
    // Letters of one line share most of their height; those of the next line share none of it.
    if (overlap >= 0.5 * smaller)
        return true;
    // A dot, a vowel sign or a hamza lies just above or below the letters it belongs to.
    return smaller < 0.5 * larger && overlap > -larger;
}

QList<QRectF> TextRuns::lineRuns(const QList<QRectF> &boxes)
{
    // Characters in their order, each joining the run before it while it stays on its line.
    QList<QRectF> runs;
    QRectF previous;
    for (const QRectF &box : boxes) {
        // White space and line ends come without a box.
        if (box.width() <= 0 || box.height() <= 0)
            continue;
        if (!runs.isEmpty() && near(previous, box) && onOneLine(runs.last(), box))
            runs.last() |= box;
        else
            runs.append(box);
        previous = box;
    }
    // A document may give a line's characters out of their order (a vowel sign written after the
    // line, a line broken in the text where it is not on the page): pieces of one line that meet
    // become one box, in the place of the first.
    for (bool joined = true; joined;) {
        joined = false;
        for (qsizetype j = 1; j < runs.size() && !joined; ++j) {
            for (qsizetype i = 0; i < j && !joined; ++i) {
                if (near(runs.at(i), runs.at(j)) && onOneLine(runs.at(i), runs.at(j))) {
                    runs[i] |= runs.at(j);
                    runs.removeAt(j);
                    joined = true;
                }
            }
        }
    }
    for (QRectF &run : runs) {
        const double h = run.height();
        run.adjust(-padSide * h, -padAbove * h, padSide * h, padBelow * h);
    }
    // Boxes of lines set close together (their marks reach into the next line) meet half-way
    // instead of overlapping, so that no stripe of double colour shows between them.
    for (QRectF &upper : runs) {
        for (QRectF &lower : runs) {
            const double overlap = upper.bottom() - lower.top();
            if (upper.center().y() < lower.center().y() && overlap > 0
                && overlap < 0.5 * std::min(upper.height(), lower.height()) && upper.intersects(lower)) {
                const double middle = lower.top() + overlap / 2;
                upper.setBottom(middle);
                lower.setTop(middle);
            }
        }
    }
    return runs;
}
