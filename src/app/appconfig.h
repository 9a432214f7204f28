#pragma once

#include <QString>
#include <QUrl>

// Options of the cloud-messaging project. They are deployment settings (read from the config
// file only, never from the command line) and are never logged or shown.
struct PushMessagingOptions {
    QString apiKey;
    QString appId;
    QString senderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;
    QString measurementId;

    bool isEmpty() const { return apiKey.isEmpty() && appId.isEmpty() && projectId.isEmpty(); }
};

// Process-wide configuration: where the catalogue server lives, which host the
// connectivity check looks up, and which folder holds the personal library.
// main() fills it once before anything else reads it.
struct AppConfig {
    QUrl apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:8000"));
    // Empty means: the host of apiBaseUrl.
    QString connectivityHost;
    // Empty means: the user's documents folder.
    QString documentsDir;
    PushMessagingOptions messaging;

    QString effectiveConnectivityHost() const;
    QString effectiveDocumentsDir() const;

    static AppConfig &current();
};
