#pragma once

#include <Qt>

// What a key press does in a reader. Page Down, Space and their reverses move one view; the
// arrows move a line up or down and pan sideways. The page view turns the page only when such
// a move reaches the edge of the page (see PageScroll); while pages run sideways the arrow that
// points to where the next page lies turns forward there.
namespace ReaderKeys {

enum class Action {
    None, Next, Previous, First, Last, GoToPage, ZoomIn, ZoomOut, ZoomReset, FullScreen,
    ViewForward, ViewBack, LineForward, LineBack, PanLeft, PanRight
};

Action actionFor(int key, Qt::KeyboardModifiers modifiers, bool horizontal, bool pagesRightToLeft);

// Whether the action moves the view rather than the reader's state.
bool isScroll(Action action);

} // namespace ReaderKeys
