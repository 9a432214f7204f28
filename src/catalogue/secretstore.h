#pragma once

#include <QString>

#include <QCoro/QCoroTask>

// Where passwords are kept: the desktop's secret store, never a file of the program.
class SecretStore {
public:
    enum class Outcome {
        Done,
        NotFound,     // nothing is kept under the key
        Unavailable,  // no secret service answers (or it refused): nothing was kept
    };
    struct Read {
        Outcome outcome = Outcome::Unavailable;
        QString secret;
    };

    virtual ~SecretStore() = default;
    virtual QCoro::Task<Read> read(QString key) = 0;
    virtual QCoro::Task<Outcome> write(QString key, QString secret) = 0;
    virtual QCoro::Task<Outcome> remove(QString key) = 0;
};

// The desktop's secret store through QtKeychain (the Secret Service over D-Bus on Linux, the
// Keychain on macOS, the Credential Manager on Windows). It never falls back to a file: where
// no service answers, a write reports Unavailable.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service);

    QCoro::Task<Read> read(QString key) override;
    QCoro::Task<Outcome> write(QString key, QString secret) override;
    QCoro::Task<Outcome> remove(QString key) override;

private:
    QString m_service;
};
