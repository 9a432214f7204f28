#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Where a reading key moves the view along one axis of the page being read. A page taller (or,
// zoomed, wider) than the view is read in steps inside it; only at its edge does the next step
// turn the page. Positions are the view's scroll offset along the axis; the page allows the
// offsets [first, last] (last = the page's end less the view's length).
namespace PageScroll {

enum class Turn { Stay, NextPage, PreviousPage };

struct Step {
    Turn turn = Turn::Stay;
    double position = 0; // the new offset while staying
    bool operator==(const Step &) const = default;
};

// How far Page Down moves: one view less an overlap, so that the last lines stay in sight.
double viewStep(double viewLength);
// How far Up and Down (and one wheel notch sideways) move.
constexpr double lineStep = 40;

// A move by `delta` within [first, last]; a move towards an edge the view already stands at is
// a page turn instead.
Step within(double position, double delta, double first, double last);

// The same, never turning: a free scroll along a continuous column of pages.
double clamped(double position, double delta, double first, double last);

} // namespace PageScroll

// The QML face of PageScroll: a step as { turn: -1 | 0 | 1, position }.
class PageScroller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PageScroller(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE double viewStep(double viewLength) const { return PageScroll::viewStep(viewLength); }
    Q_INVOKABLE double lineStep() const { return PageScroll::lineStep; }
    Q_INVOKABLE QVariantMap within(double position, double delta, double first, double last) const;
    Q_INVOKABLE double clamped(double position, double delta, double first, double last) const
    {
        return PageScroll::clamped(position, delta, first, last);
    }
};
