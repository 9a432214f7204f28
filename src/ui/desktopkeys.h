#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;


// Desktop keyboard habits that the toolkit's controls lack: Enter and Return activate the
// focused button or drop-down as Space does.
//
// QML: Keys.onReturnPressed: event => event.accepted = DesktopKeys.activate(window.activeFocusItem)
class DesktopKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DesktopKeys(QObject *parent = nullptr);

    // Presses and releases Space on `item` when it is an enabled button or drop-down, so that it
    // reacts exactly as to Space (a click, a toggle, an opened menu). Returns whether it did.
    Q_INVOKABLE static bool activate(QQuickItem *item);
};
