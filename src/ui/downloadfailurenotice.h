#pragma once

#include "library/downloadmanager.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Tells the user that a download failed: a short message naming the book and the reason, in the
// language in force when it failed. Main.qml shows each message in a snack bar.
//
// QML: DownloadFailureNotice.shown(message)
class DownloadFailureNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit DownloadFailureNotice(DownloadManager *manager, QObject *parent = nullptr);
    static DownloadFailureNotice *create(QQmlEngine *, QJSEngine *);

    // Titles longer than this are cut in the message, which has to fit a snack bar.
    static constexpr qsizetype maxTitleChars = 60;
    static QString message(const QString &title, DownloadManager::FailureReason reason);

signals:
    void shown(const QString &message);
};
