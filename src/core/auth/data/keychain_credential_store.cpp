#include "core/auth/data/keychain_credential_store.h"

#include <QTimer>

#include <qt6keychain/keychain.h>

#include <coroutine>
#include <memory>

namespace {

// Awaits a job's first `finished`. A DeletePasswordJob can emit it twice, so
// the connection is direct and dropped on the first emission, and the
// coroutine resumes on a later turn of the event loop.
class JobFinished {
public:
    explicit JobFinished(QKeychain::Job *job) : _job(job) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            _job, &QKeychain::Job::finished, _job,
            [job = _job, handle, connection](QKeychain::Job *) {
                QObject::disconnect(*connection);
                QTimer::singleShot(0, job, [handle] { handle.resume(); });
            },
            Qt::DirectConnection);
        _job->start();
    }
    void await_resume() const noexcept {}

private:
    QKeychain::Job *_job;
};

struct JobDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template <typename JobType>
std::unique_ptr<JobType, JobDeleter> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<JobType, JobDeleter> job(new JobType(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

bool isUnreachable(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return true;
#ifndef Q_OS_WIN
    // D-Bus failures: no session bus, no Secret Service on it.
    case QKeychain::OtherError:
        return true;
#endif
    default:
        return false;
    }
}

// The job's error text names the store's problem, never the stored value.
CredentialStoreException failure(const QKeychain::Job &job)
{
    return CredentialStoreException(QStringLiteral("The credential store failed: %1").arg(job.errorString()),
                                    isUnreachable(job.error()));
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(_service, key);
    co_await JobFinished(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw failure(*job);
    co_return job->textData();
}

QCoro::Task<void> KeychainCredentialStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(_service, key);
    job->setTextData(value);
    co_await JobFinished(job.get());
    if (job->error() != QKeychain::NoError)
        throw failure(*job);
}

QCoro::Task<void> KeychainCredentialStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(_service, key);
    co_await JobFinished(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw failure(*job);
}
