#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// What the start of the program has to tell the user about the personal library: the library
// files that were damaged and cut short when they opened, with the file that keeps the bytes set
// aside. Main.qml shows it once, in the user's language.
//
// QML: LibraryNotice.recovered — [{file: "mybooks.vell", keptAside: "/…/mybooks.vell.damaged-…"}]
class LibraryNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList recovered READ recovered CONSTANT)
public:
    using QObject::QObject;
    static LibraryNotice *create(QQmlEngine *, QJSEngine *);

    QVariantList recovered() const;
};
