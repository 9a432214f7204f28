#include "catalogue/catalogueendpoint.h"

QString CatalogueEndpoint::effectiveConnectivityHost() const
{
    return connectivityHost.isEmpty() ? apiBaseUrl.host() : connectivityHost;
}

QString CatalogueEndpoint::apiUrl(const QString &path) const
{
    QString base = apiBaseUrl.toString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}
