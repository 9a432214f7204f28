#pragma once

#include <Qt>

// What a key press does in a reader. Arrow keys follow the way pages run:
// down/up while they scroll vertically; while they scroll horizontally the
// arrow that points to where the next page lies turns forward.
namespace ReaderKeys {

enum class Action { None, Next, Previous, First, Last, GoToPage, ZoomIn, ZoomOut, ZoomReset, FullScreen };

Action actionFor(int key, Qt::KeyboardModifiers modifiers, bool horizontal, bool pagesRightToLeft);

} // namespace ReaderKeys
