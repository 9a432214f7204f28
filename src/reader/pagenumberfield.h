#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The go-to-page dialog's checks, for QML: a whole number that names no page of the book keeps
// the dialog open with the book's range; any other text is handled by the reader.
class PageNumberField : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PageNumberField(QObject *parent = nullptr) : QObject(parent) {}

    // True for a whole number (digits 0 to 9, an optional sign, spaces around) outside
    // 1..pagesCount, however long.
    Q_INVOKABLE static bool outsideBook(const QString &text, int pagesCount);
    // The message shown under the field for such a number.
    Q_INVOKABLE static QString outsideBookMessage(int pagesCount);
};
