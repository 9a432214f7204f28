#pragma once

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

// A self-signed certificate for 127.0.0.1 and its key (tests/catalogue/fixtures), for the TLS
// peers of tests. Clients do not trust it until a TrustedCertificate says so.
struct SelfSignedTls {
    QSslCertificate certificate;
    QSslConfiguration serverConfiguration;  // the default configuration with this certificate and key

    bool isValid() const { return !certificate.isNull() && !serverConfiguration.privateKey().isNull(); }

    static SelfSignedTls load();
};

// Makes clients trust a certificate for as long as it lives (added to the default configuration's
// authorities; the configuration before is put back).
class TrustedCertificate {
public:
    explicit TrustedCertificate(const QSslCertificate &certificate)
        : m_original(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = m_original;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(m_original); }
    TrustedCertificate(const TrustedCertificate &) = delete;
    TrustedCertificate &operator=(const TrustedCertificate &) = delete;

private:
    QSslConfiguration m_original;
};
