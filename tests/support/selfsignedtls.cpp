/*
 * Reads a self-signed certificate and private key from the fixtures directory and builds a server
 * TLS configuration around them on top of the default configuration.
 */
#include "selfsignedtls.h"

#include <QFile>

SelfSignedTls SelfSignedTls::load()
{
    QFile certFile(QStringLiteral(QALMOR_TLS_FIXTURES "/selfsigned.crt"));
    QFile keyFile(QStringLiteral(QALMOR_TLS_FIXTURES "/selfsigned.key"));
    SelfSignedTls tls;
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return tls;
    tls.certificate = QSslCertificate(certFile.readAll());
    tls.serverConfiguration = QSslConfiguration::defaultConfiguration();
    tls.serverConfiguration.setLocalCertificate(tls.certificate);
    // The key is read as an RSA key in the default PEM encoding.
    tls.serverConfiguration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    return tls;
}
