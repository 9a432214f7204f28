/*
 * Turns a reading key's move into a new scroll offset or a page turn: within() steps inside
 * [first, last] and turns only when the view already stands at the edge it moves towards, while
 * clamped() never turns. PageScroller hands within() to QML as a turn and a position.
 */
#include "reader/pagescroll.h"

#include <algorithm>

namespace PageScroll {

namespace {
// Offsets closer than this count as the same place (layouts give fractional pixels).
constexpr double slack = 0.5;
} // namespace

double viewStep(double viewLength)
{
    // A 600-pixel view steps 600 − min(40, 60) = 560, and a 200-pixel view steps 180; the step is
    // never below 1.
    const double overlap = std::min(40.0, viewLength / 10);
    return std::max(1.0, viewLength - overlap);
}

Step within(double position, double delta, double first, double last)
{
    last = std::max(first, last);
    if (delta > 0) {
        if (position >= last - slack)
            return {Turn::NextPage, position};
        return {Turn::Stay, std::min(position + delta, last)};
    }
    if (delta < 0) {
        if (position <= first + slack)
            return {Turn::PreviousPage, position};
        return {Turn::Stay, std::max(position + delta, first)};
    }
    return {Turn::Stay, position};
}

double clamped(double position, double delta, double first, double last)
{
    return std::clamp(position + delta, first, std::max(first, last));
}

} // namespace PageScroll

QVariantMap PageScroller::within(double position, double delta, double first, double last) const
{
    const PageScroll::Step step = PageScroll::within(position, delta, first, last);
    const int turn = step.turn == PageScroll::Turn::NextPage ? 1 : step.turn == PageScroll::Turn::PreviousPage ? -1 : 0;
    return {{QStringLiteral("turn"), turn}, {QStringLiteral("position"), step.position}};
}
