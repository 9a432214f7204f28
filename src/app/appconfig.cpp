/*
 * Resolves the two settings whose empty value stands for a default: the base URL's host and the
 * user's writable documents folder.
 */
#include "app/appconfig.h"

#include <QStandardPaths>

QString AppConfig::effectiveConnectivityHost() const
{
    return connectivityHost.isEmpty() ? apiBaseUrl.host() : connectivityHost;
}

QString AppConfig::effectiveDocumentsDir() const
{
    if (!documentsDir.isEmpty())
        return documentsDir;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
