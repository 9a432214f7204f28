#pragma once

#include <QString>
#include <QUrl>

// Process-wide configuration: where the catalogue server lives, which host the
// connectivity check looks up, and which folder holds the personal library.
// main() fills it once before anything else reads it.
struct AppConfig {
    QUrl apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:8000"));
    // Empty means: the host of apiBaseUrl.
    QString connectivityHost;
    // Empty means: the user's documents folder.
    QString documentsDir;

    QString effectiveConnectivityHost() const;
    QString effectiveDocumentsDir() const;

    static AppConfig &current();
};
