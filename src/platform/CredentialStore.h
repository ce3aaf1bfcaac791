#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace qs {

// Secrets (saved passwords) live here, never in settings files. Entries are
// addressed by a key within this program's service name.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // False when no secret service answers; nothing can be kept then.
    virtual bool available() = 0;
    // The secret, or nothing when there is none or the store failed.
    virtual std::optional<QString> read(const QString& key) = 0;
    virtual bool write(const QString& key, const QString& secret) = 0;
    // True when the entry is gone afterwards (also when there was none).
    virtual bool remove(const QString& key) = 0;
};

// The desktop's secret service through QtKeychain. Its jobs are
// asynchronous; each call waits for its job in a local event loop, bounded
// by a time-out so a service that never answers cannot hang the program.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Quillstack Portal"),
                                     int timeoutMs = 15000);
    bool available() override;
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& secret) override;
    bool remove(const QString& key) override;

private:
    QString m_service;
    int m_timeoutMs;
    // Learned from the first failure that names a missing back end.
    bool m_unavailable = false;
};

// Entries in memory, for tests; can play a missing secret service.
class MemoryCredentialStore : public CredentialStore {
public:
    bool available() override { return m_available; }
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& secret) override;
    bool remove(const QString& key) override;

    void setAvailable(bool available) { m_available = available; }
    const QHash<QString, QString>& entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

private:
    bool m_available = true;
    QHash<QString, QString> m_entries;
};

// The process's store: the keychain unless a test installed another.
CredentialStore& credentialStore();
// Installs a store (not owned); nullptr restores the keychain.
void setCredentialStore(CredentialStore* store);

} // namespace qs
