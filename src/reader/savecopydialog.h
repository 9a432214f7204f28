#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// What the save-copy dialog starts with: the user's documents folder and a filter for PDF files
// (in the interface's language, with "All files" after it).
class SaveCopyDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SaveCopyDialog(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QUrl startFolder();
    Q_INVOKABLE static QStringList nameFilters();
};
