#pragma once

#include <QString>
#include <QUrl>

// Where the catalogue server lives and which host the connectivity check looks up. The program
// hands its configured endpoint to its request object (Crud) at start-up.
struct CatalogueEndpoint {
    QUrl apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:8000"));
    QString connectivityHost; // empty: the host of apiBaseUrl

    QString effectiveConnectivityHost() const;
    // The base URL (without trailing slashes) followed by `path`, e.g. "/api/categories".
    QString apiUrl(const QString &path) const;
};
