#pragma once

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;


// Desktop keyboard habits that the toolkit's controls lack: Enter and Return activate the
// focused button or drop-down as Space does.
//
// QML: Keys.onReturnPressed: event => event.accepted = DesktopKeys.activate(window.activeFocusItem)
// on screens; DesktopKeys.attach(window) once for the dialogs and menus, whose items live
// outside the screens' key handlers.
class DesktopKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DesktopKeys(QObject *parent = nullptr);

    // Presses and releases Space on `item` when it is an enabled button or drop-down, so that it
    // reacts exactly as to Space (a click, a toggle, an opened menu). Returns whether it did.
    Q_INVOKABLE static bool activate(QQuickItem *item);

    // From now on, Enter and Return in a dialog, menu or other pop-up of `window` activate its
    // focused button as Space does. Once per window; later calls do nothing.
    Q_INVOKABLE static void attach(QQuickWindow *window);
};
