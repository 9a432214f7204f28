#include "ui/desktopkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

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
