#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>

namespace qs {

// The three hives the suite uses.
enum class RegHive { HKCU, HKLM, HKCR };

inline constexpr RegHive HKEY_CURRENT_USER = RegHive::HKCU;
inline constexpr RegHive HKEY_LOCAL_MACHINE = RegHive::HKLM;
inline constexpr RegHive HKEY_CLASSES_ROOT = RegHive::HKCR;

// Value types keep their Windows numbers: callers pass them around as integers.
inline constexpr int REG_NONE = 0;
inline constexpr int REG_SZ = 1;
inline constexpr int REG_EXPAND_SZ = 2;
inline constexpr int REG_BINARY = 3;
inline constexpr int REG_DWORD = 4;
inline constexpr int REG_MULTI_SZ = 7;

// A typed value. data holds a QString (REG_SZ, REG_EXPAND_SZ), a QByteArray
// (REG_BINARY), a quint32 (REG_DWORD) or a QStringList (REG_MULTI_SZ).
struct RegValue {
    int type = REG_NONE;
    QVariant data;

    static RegValue string(const QString& s) { return {REG_SZ, s}; }
    static RegValue expandString(const QString& s) { return {REG_EXPAND_SZ, s}; }
    static RegValue binary(const QByteArray& b) { return {REG_BINARY, b}; }
    static RegValue dword(quint32 v) { return {REG_DWORD, QVariant::fromValue(v)}; }
    static RegValue multiString(const QStringList& l) { return {REG_MULTI_SZ, l}; }

    bool isString() const { return type == REG_SZ || type == REG_EXPAND_SZ; }
    bool isValid() const;
    friend bool operator==(const RegValue& a, const RegValue& b);
};

// Keys are paths with "\" separators as callers write them
// ("Software\Quillstack\Settings"); empty parts (a leading "\") are ignored and
// the empty path is the hive's root. Key and value names compare without case
// and keep the case they were created with; the default value has the empty
// name. Every call reports failure through its result and never throws.
class RegistryStore {
public:
    virtual ~RegistryStore() = default;

    virtual bool keyExists(RegHive hive, const QString& key) = 0;
    // Creates the key and its parents; true when it exists afterwards.
    virtual bool createKey(RegHive hive, const QString& key) = 0;
    // Nothing when the key or the value is missing.
    virtual std::optional<RegValue> readValue(RegHive hive, const QString& key,
                                              const QString& name) = 0;
    // Creates the key when missing. False for an invalid value or when the
    // hive cannot be saved.
    virtual bool writeValue(RegHive hive, const QString& key, const QString& name,
                            const RegValue& value) = 0;
    virtual bool deleteValue(RegHive hive, const QString& key, const QString& name) = 0;
    // Deletes the key with all its sub-keys. The root cannot be deleted.
    virtual bool deleteKey(RegHive hive, const QString& key) = 0;
    // Names in their stored case, sorted without case; nothing when the key is missing.
    virtual std::optional<QStringList> subKeyNames(RegHive hive, const QString& key) = 0;
    virtual std::optional<QStringList> valueNames(RegHive hive, const QString& key) = 0;
};

namespace reg {

// The key tree of one hive.
struct KeyNode {
    QString name;                                           // stored case
    std::map<QString, std::pair<QString, RegValue>> values; // folded name -> (name, value)
    std::map<QString, KeyNode> subKeys;                     // folded name -> key
};

// The parts of a key path; empty parts dropped.
QStringList splitKeyPath(const QString& key);
QString fold(const QString& name);

} // namespace reg

// Shared logic of both stores: the trees and every operation on them.
// Subclasses decide where a hive comes from and where a change goes.
class TreeRegistryStore : public RegistryStore {
public:
    bool keyExists(RegHive hive, const QString& key) override;
    bool createKey(RegHive hive, const QString& key) override;
    std::optional<RegValue> readValue(RegHive hive, const QString& key,
                                      const QString& name) override;
    bool writeValue(RegHive hive, const QString& key, const QString& name,
                    const RegValue& value) override;
    bool deleteValue(RegHive hive, const QString& key, const QString& name) override;
    bool deleteKey(RegHive hive, const QString& key) override;
    std::optional<QStringList> subKeyNames(RegHive hive, const QString& key) override;
    std::optional<QStringList> valueNames(RegHive hive, const QString& key) override;

protected:
    // Brings the hive's tree up to date before a read (and before a change).
    virtual void refresh(RegHive hive) = 0;
    // Stores a changed tree; false keeps the old one.
    virtual bool commit(RegHive hive, const reg::KeyNode& changed) = 0;
    // Called around a change, so a file store can lock out other processes.
    virtual bool beginChange(RegHive) { return true; }
    virtual void endChange(RegHive) {}

    reg::KeyNode& tree(RegHive hive) { return m_trees[static_cast<int>(hive)]; }

    QRecursiveMutex m_mutex;

private:
    template <typename Fn> bool change(RegHive hive, Fn&& fn);
    const reg::KeyNode* find(RegHive hive, const QString& key);

    reg::KeyNode m_trees[3];
};

// Keeps everything in memory: the store of unit tests. A hive can be made
// read-only to play a machine hive the user may not write.
class MemoryRegistry : public TreeRegistryStore {
public:
    void setReadOnly(RegHive hive, bool readOnly) { m_readOnly[static_cast<int>(hive)] = readOnly; }

protected:
    void refresh(RegHive) override {}
    bool commit(RegHive hive, const reg::KeyNode& changed) override;

private:
    bool m_readOnly[3] = {false, false, false};
};

// One JSON file per hive. HKCU lives in $QS_REGISTRY_USER_DIR (default
// <config>/quillstack/registry, private to the user); HKLM and HKCR in
// $QS_REGISTRY_MACHINE_DIR (default /etc/quillstack/registry, which only an
// administrator writes). Files are replaced atomically, changes are made
// under an exclusive lock (waited for at most kShortLockWaitMs, then the
// change fails), and a file changed by another process is read again before
// the next call. A file that does not parse is never overwritten: its hive
// reads empty and refuses writes. Nothing is written that would not parse
// back (key paths nest at most 500 deep).
class FileRegistry : public TreeRegistryStore {
public:
    FileRegistry();
    ~FileRegistry() override;

    // The file that holds the hive.
    static QString hiveFile(RegHive hive);
    // Forgets what was read, so the next call reads the files again.
    void reset();

protected:
    void refresh(RegHive hive) override;
    bool commit(RegHive hive, const reg::KeyNode& changed) override;
    bool beginChange(RegHive hive) override;
    void endChange(RegHive hive) override;

private:
    struct HiveState;
    std::unique_ptr<HiveState[]> m_state;
};

// JSON form of a hive (also what the files hold).
QByteArray registryToJson(const reg::KeyNode& root);
std::optional<reg::KeyNode> registryFromJson(const QByteArray& json);

// The process's registry: the file store unless a test installed another.
RegistryStore& registry();
void setRegistry(RegistryStore* store); // not owned; nullptr restores the file store

} // namespace qs
