#include "ui/desktopkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

namespace {

// Whether the item sits in a pop-up (dialog, menu, drawer): those are laid over the window,
// apart from the screens.
bool isInPopup(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}

class PopupEnterFilter : public QObject {
public:
    explicit PopupEnterFilter(QQuickWindow *window)
        : QObject(window)
        , m_window(window)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        QQuickItem *focused = m_window->activeFocusItem();
        return isInPopup(focused) && DesktopKeys::activate(focused);
    }

private:
    QQuickWindow *m_window;
};

} // namespace

DesktopKeys::DesktopKeys(QObject *parent)
    : QObject(parent)
{
}

bool DesktopKeys::activate(QQuickItem *item)
{
    if (!item || !item->isEnabled() || !item->isVisible())
        return false;
    // The controls' own classes: buttons of every kind (cards, chips, rail destinations, tool
    // buttons) and drop-downs. Text fields and lists keep Enter for themselves.
    if (!item->inherits("QQuickAbstractButton") && !item->inherits("QQuickComboBox"))
        return false;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(item, &press);
    QCoreApplication::sendEvent(item, &release);
    return press.isAccepted();
}

void DesktopKeys::attach(QQuickWindow *window)
{
    static const char attached[] = "qalmorPopupEnterFilter";
    if (!window || window->property(attached).toBool())
        return;
    window->setProperty(attached, true);
    window->installEventFilter(new PopupEnterFilter(window));
}
