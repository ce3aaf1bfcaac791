/*
 * Runs each QtKeychain job to its end in a local event loop and remembers, for the life of the
 * store, any time-out or missing back end; after that, every call answers at once without starting
 * a job. The memory store keeps entries in a hash behind an availability switch. credentialStore
 * hands out the installed store, or else one keychain store made on first use.
 */
#include "platform/CredentialStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace qs {

namespace {

CredentialStore* g_installed = nullptr;

// Runs job to its end (or the time-out) in a local loop, so the window keeps
// painting meanwhile. False when it timed out; the job is then left to
// delete itself whenever it finishes.
bool runJob(QKeychain::Job* job, int timeoutMs)
{
    // The job must stay alive after it finishes, so the caller can read its result and then delete
    // it.
    job->setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    job->start();
    // A job that finished inside start already called quit, which an exec begun afterwards would
    // not see, so the wait would run to the time-out.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        // On a time-out the loop dies with this frame, so the job is cut loose from it and deletes
        // itself once it finishes.
        QObject::disconnect(job, nullptr, &loop, nullptr);
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
    }
    return finished;
}

// Access denied counts with the missing back ends, so it too marks the store unavailable for good.
bool noBackend(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented ||
           e == QKeychain::AccessDenied;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs)
{
}

bool KeychainCredentialStore::available()
{
    if (m_unavailable)
        return false;
    // A read of an entry that does not exist tells whether a back end answers.
    read(QStringLiteral("probe"));
    return !m_unavailable;
}

std::optional<QString> KeychainCredentialStore::read(const QString& key)
{
    if (m_unavailable)
        return std::nullopt;
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    // A time-out marks the store unavailable for good; the job is still running and is not owned
    // here.
    if (!runJob(job, m_timeoutMs)) {
        m_unavailable = true;
        return std::nullopt;
    }
    std::unique_ptr<QKeychain::ReadPasswordJob> owned(job);
    if (job->error() == QKeychain::NoError)
        return job->textData();
    if (noBackend(job->error()))
        m_unavailable = true;
    return std::nullopt;
}

bool KeychainCredentialStore::write(const QString& key, const QString& secret)
{
    if (m_unavailable)
        return false;
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(secret);
    if (!runJob(job, m_timeoutMs)) {
        m_unavailable = true;
        return false;
    }
    std::unique_ptr<QKeychain::WritePasswordJob> owned(job);
    if (noBackend(job->error()))
        m_unavailable = true;
    return job->error() == QKeychain::NoError;
}

bool KeychainCredentialStore::remove(const QString& key)
{
    if (m_unavailable)
        return false;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    if (!runJob(job, m_timeoutMs)) {
        m_unavailable = true;
        return false;
    }
    std::unique_ptr<QKeychain::DeletePasswordJob> owned(job);
    if (noBackend(job->error()))
        m_unavailable = true;
    // A missing entry counts as removed, as the interface promises.
    return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

std::optional<QString> MemoryCredentialStore::read(const QString& key)
{
    if (!m_available)
        return std::nullopt;
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}

bool MemoryCredentialStore::write(const QString& key, const QString& secret)
{
    if (!m_available)
        return false;
    m_entries.insert(key, secret);
    return true;
}

bool MemoryCredentialStore::remove(const QString& key)
{
    if (!m_available)
        return false;
    m_entries.remove(key);
    return true;
}

CredentialStore& credentialStore()
{
    // An installed store wins; the static keychain store is built only on the first call that
    // finds none installed.
    if (g_installed)
        return *g_installed;
    static KeychainCredentialStore keychain;
    return keychain;
}

void setCredentialStore(CredentialStore* store)
{
    g_installed = store;
}

} // namespace qs
