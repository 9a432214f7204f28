/*
 * Reads, writes and removes text secrets under one service name in the system keychain as
 * coroutines. Each call creates a job, runs it through run() and maps its error to an Outcome. A
 * unique_ptr with deleteLater owns each job, so it is freed from the event loop after the
 * coroutine ends.
 */
#include "catalogue/secretstore.h"

#include "platform/logging.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>

#include <memory>

namespace {

SecretStore::Outcome outcomeOf(const QKeychain::Job &job)
{
    // A missing entry is its own outcome, so callers can tell absence from a failed store.
    switch (job.error()) {
    case QKeychain::NoError:
        return SecretStore::Outcome::Done;
    case QKeychain::EntryNotFound:
        return SecretStore::Outcome::NotFound;
    default:
        // The reason names the service, never the secret.
        qCWarning(lcCatalogue) << "the secret store did not answer:" << job.errorString();
        return SecretStore::Outcome::Unavailable;
    }
}

// Runs a job to its end; it is deleted from the event loop afterwards.
QCoro::Task<> run(QKeychain::Job &job, const QString &key)
{
    // Auto-delete is off because the job's error and text are still read after finished.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<SecretStore::Read> KeychainSecretStore::read(QString key)
{
    std::unique_ptr<QKeychain::ReadPasswordJob, LaterDeleter> job(new QKeychain::ReadPasswordJob(m_service));
    co_await run(*job, key);
    const Outcome outcome = outcomeOf(*job);
    co_return Read{outcome, outcome == Outcome::Done ? job->textData() : QString()};
}

QCoro::Task<SecretStore::Outcome> KeychainSecretStore::write(QString key, QString secret)
{
    std::unique_ptr<QKeychain::WritePasswordJob, LaterDeleter> job(new QKeychain::WritePasswordJob(m_service));
    job->setTextData(secret);
    co_await run(*job, key);
    co_return outcomeOf(*job);
}

QCoro::Task<SecretStore::Outcome> KeychainSecretStore::remove(QString key)
{
    std::unique_ptr<QKeychain::DeletePasswordJob, LaterDeleter> job(new QKeychain::DeletePasswordJob(m_service));
    co_await run(*job, key);
    co_return outcomeOf(*job);
}
