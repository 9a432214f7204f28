/*
 * Maps a key press and its modifiers to a reader action, and tells which actions move the view
 * instead of the reader's state. Control combinations are tried first, then Shift+Space. Any other
 * modifier gives None before the plain keys are looked up.
 */
#include "reader/readerkeys.h"

namespace ReaderKeys {

Action actionFor(int key, Qt::KeyboardModifiers modifiers, bool horizontal, bool pagesRightToLeft)
{
    // Which way pages run changes nothing here: the view turns the page the arrow points to.
    Q_UNUSED(horizontal);
    Q_UNUSED(pagesRightToLeft);
    // The keypad flag comes with keys of the number pad; it changes nothing here.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_G: return Action::GoToPage;
        case Qt::Key_Plus:
        case Qt::Key_Equal: return Action::ZoomIn;
        case Qt::Key_Minus: return Action::ZoomOut;
        case Qt::Key_0: return Action::ZoomReset;
        case Qt::Key_Home: return Action::First;
        case Qt::Key_End: return Action::Last;
        default: return Action::None;
        }
    }
    // The exact match above takes Control alone, so Ctrl+Shift+Plus needs its own test to zoom in
    // too.
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Plus)
        return Action::ZoomIn;
    if (mods == Qt::ShiftModifier && key == Qt::Key_Space)
        return Action::ViewBack;
    // Alt, Meta or any mix not matched above ends here, so Shift+Page Down and the like do
    // nothing.
    if (mods != Qt::NoModifier)
        return Action::None;
    switch (key) {
    case Qt::Key_PageDown:
    case Qt::Key_Space: return Action::ViewForward;
    case Qt::Key_PageUp: return Action::ViewBack;
    case Qt::Key_Home: return Action::First;
    case Qt::Key_End: return Action::Last;
    case Qt::Key_F11: return Action::FullScreen;
    case Qt::Key_Down: return Action::LineForward;
    case Qt::Key_Up: return Action::LineBack;
    case Qt::Key_Right: return Action::PanRight;
    case Qt::Key_Left: return Action::PanLeft;
    default: return Action::None;
    }
}

// True for exactly the six moves of the view: a whole view, a line or a sideways pan.
bool isScroll(Action action)
{
    switch (action) {
    case Action::ViewForward:
    case Action::ViewBack:
    case Action::LineForward:
    case Action::LineBack:
    case Action::PanLeft:
    case Action::PanRight: return true;
    default: return false;
    }
}

} // namespace ReaderKeys
