#pragma once

#include <QString>
#include <QUrl>

// Where the catalogue server lives and which host the connectivity check looks up. The program
// hands its configured endpoint to the request layer at start-up (configured()); a Crud may also
// be given its own.
struct CatalogueEndpoint {
    QUrl apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:8000"));
    QString connectivityHost; // empty: the host of apiBaseUrl

    QString effectiveConnectivityHost() const;
    // The base URL (without trailing slashes) followed by `path`, e.g. "/api/categories".
    QString apiUrl(const QString &path) const;

    // The endpoint of this run, set once by the start-up code before any request.
    static CatalogueEndpoint &configured();
};
