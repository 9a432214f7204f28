#include "reader/readerkeys.h"

namespace ReaderKeys {

Action actionFor(int key, Qt::KeyboardModifiers modifiers, bool horizontal, bool pagesRightToLeft)
{
    // The keypad flag comes with keys of the number pad; it changes nothing here.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_G: return Action::GoToPage;
        case Qt::Key_Plus:
        case Qt::Key_Equal: return Action::ZoomIn;
        case Qt::Key_Minus: return Action::ZoomOut;
        case Qt::Key_0: return Action::ZoomReset;
        default: return Action::None;
        }
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Plus)
        return Action::ZoomIn;
    if (mods == Qt::ShiftModifier && key == Qt::Key_Space)
        return Action::Previous;
    if (mods != Qt::NoModifier)
        return Action::None;
    switch (key) {
    case Qt::Key_PageDown:
    case Qt::Key_Space: return Action::Next;
    case Qt::Key_PageUp: return Action::Previous;
    case Qt::Key_Home: return Action::First;
    case Qt::Key_End: return Action::Last;
    case Qt::Key_F11: return Action::FullScreen;
    case Qt::Key_Down: return horizontal ? Action::None : Action::Next;
    case Qt::Key_Up: return horizontal ? Action::None : Action::Previous;
    case Qt::Key_Right:
        if (!horizontal)
            return Action::None;
        return pagesRightToLeft ? Action::Previous : Action::Next;
    case Qt::Key_Left:
        if (!horizontal)
            return Action::None;
        return pagesRightToLeft ? Action::Next : Action::Previous;
    default: return Action::None;
    }
}

} // namespace ReaderKeys
