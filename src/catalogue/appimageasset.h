#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The four status animations (Lottie JSON) shipped in the application's resources.
// QML: AppImageAsset.loading / .offline / .server / .noData (qrc URLs).
class AppImageAsset : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl loading READ loadingUrl CONSTANT)
    Q_PROPERTY(QUrl offline READ offlineUrl CONSTANT)
    Q_PROPERTY(QUrl server READ serverUrl CONSTANT)
    Q_PROPERTY(QUrl noData READ noDataUrl CONSTANT)
public:
    static inline const QString loading = QStringLiteral("assets/lottie/Book_Loader.json");
    static inline const QString offline = QStringLiteral("assets/lottie/noWifi.json");
    static inline const QString server = QStringLiteral("assets/lottie/server.json");
    static inline const QString noData = QStringLiteral("assets/lottie/No_Data.json");

    // The resource URL of one of the paths above.
    static QUrl url(const QString &assetPath) { return QUrl(QStringLiteral("qrc:/Qalmor/") + assetPath); }

    QUrl loadingUrl() const { return url(loading); }
    QUrl offlineUrl() const { return url(offline); }
    QUrl serverUrl() const { return url(server); }
    QUrl noDataUrl() const { return url(noData); }

    static AppImageAsset *create(QQmlEngine *, QJSEngine *) { return new AppImageAsset; }
};
