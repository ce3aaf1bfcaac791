// The file-backed registry store and the process-wide accessor.
#include "platform/AtomicFile.h"
#include "platform/CacheReset.h"
#include "platform/FileLock.h"
#include "platform/PlatformLog.h"
#include "platform/Registry.h"
#include "platform/SystemFolders.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

// HKLM and HKCR share the machine folder and its permissions; only HKCU is per user.
bool isMachineHive(RegHive hive)
{
    return hive != RegHive::HKCU;
}

// An unset or empty environment variable falls back to the default folder.
QString hiveFolder(RegHive hive)
{
    if (isMachineHive(hive)) {
        const QString dir = sysfolders::envValue("QS_REGISTRY_MACHINE_DIR");
        return dir.isEmpty() ? QStringLiteral("/etc/quillstack/registry") : dir;
    }
    const QString dir = sysfolders::envValue("QS_REGISTRY_USER_DIR");
    return dir.isEmpty() ? sysfolders::configHome() + QStringLiteral("/quillstack/registry") : dir;
}

// The user's hive is private; the machine hives are readable by everybody
// and writable by their owner (an administrator) only.
mode_t fileMode(RegHive hive)
{
    return isMachineHive(hive) ? 0644 : 0600;
}

// Mirrors fileMode as Qt permissions for the atomic save: 0600 for HKCU and 0644 for the machine
// hives.
QFileDevice::Permissions filePermissions(RegHive hive)
{
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (isMachineHive(hive))
        p |= QFileDevice::ReadGroup | QFileDevice::ReadOther;
    return p;
}

// The user folder is handled by ensurePrivateFolder. An existing machine folder is used as it is,
// and its mode is left unchanged.
bool makeFolder(RegHive hive, const QString& path)
{
    if (!isMachineHive(hive))
        return sysfolders::ensurePrivateFolder(path);
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkpath(path))
        return false;
    // Whatever the umask says, the machine folder is never group- or world-writable.
    return ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
}

// Captures what stat reports about the hive file. A change in device, inode, size or nanosecond
// mtime counts as a change, so an atomic replace by another process, which gives the file a new
// inode, is noticed even when size and time match.
struct FileSignature {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    qint64 size = 0;
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;

    bool operator==(const FileSignature&) const = default;
};

// A file that is missing or cannot be examined gives exists false with all fields zero, so two
// such results compare equal.
FileSignature signatureOf(const QString& path)
{
    struct stat st {};
    FileSignature s;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    return s;
}

// Indexed in RegHive order: HKCU, HKLM, HKCR.
const char* const kHiveFileNames[] = {"HKEY_CURRENT_USER.json", "HKEY_LOCAL_MACHINE.json",
                                      "HKEY_CLASSES_ROOT.json"};

} // namespace

struct FileRegistry::HiveState {
    QString path; // the file the tree was read from
    bool loaded = false;
    bool unreadable = false; // the file exists but could not be read: never overwrite it
    FileSignature signature;
    // Holds a descriptor only between a successful beginChange and its endChange; -1 otherwise.
    int lockFd = -1;
};

// One state per hive, indexed like the trees.
FileRegistry::FileRegistry() : m_state(new HiveState[3]) {}

FileRegistry::~FileRegistry()
{
    for (int i = 0; i < 3; ++i) {
        if (m_state[i].lockFd >= 0)
            ::close(m_state[i].lockFd);
    }
}

QString FileRegistry::hiveFile(RegHive hive)
{
    return hiveFolder(hive) + u'/' + QLatin1String(kHiveFileNames[static_cast<int>(hive)]);
}

// Clearing loaded makes refresh read each file again on the next call.
void FileRegistry::reset()
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < 3; ++i) {
        m_state[i].loaded = false;
        tree(static_cast<RegHive>(i)) = {};
    }
}

// Rereads only when the file path, which follows the environment, or its signature has changed
// since the last read or commit. A missing file gives an empty, writable hive. A file that cannot
// be opened or parsed gives an empty hive marked unreadable, which commit refuses.
void FileRegistry::refresh(RegHive hive)
{
    HiveState& st = m_state[static_cast<int>(hive)];
    const QString path = hiveFile(hive);
    const FileSignature sig = signatureOf(path);
    if (st.loaded && st.path == path && st.signature == sig)
        return;

    st.path = path;
    st.loaded = true;
    st.signature = sig;
    st.unreadable = false;
    tree(hive) = {};
    if (!sig.exists)
        return;

    QFile f(path);
    std::optional<reg::KeyNode> root;
    if (f.open(QIODevice::ReadOnly))
        root = registryFromJson(f.readAll());
    if (!root) {
        qCWarning(lcPlatform).noquote()
            << "registry file cannot be read; its hive stays read-only:" << path;
        st.unreadable = true;
        return;
    }
    tree(hive) = std::move(*root);
}

// Creates the folder, then opens the lock file with the hive's mode and takes an exclusive flock
// through flockWithin. On any failure the change does not run.
bool FileRegistry::beginChange(RegHive hive)
{
    HiveState& st = m_state[static_cast<int>(hive)];
    const QString path = hiveFile(hive);
    if (!makeFolder(hive, QFileInfo(path).path()))
        return false;
    // A lock beside the hive orders the read-change-write of several processes.
    const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
    st.lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, fileMode(hive));
    if (st.lockFd < 0)
        return false;
    // A holder that stopped fails this change instead of hanging it.
    if (!flockWithin(st.lockFd, LOCK_EX)) {
        ::close(st.lockFd);
        st.lockFd = -1;
        return false;
    }
    return true;
}

// Releases and closes the lock; a second call finds -1 and does nothing.
void FileRegistry::endChange(RegHive hive)
{
    HiveState& st = m_state[static_cast<int>(hive)];
    if (st.lockFd >= 0) {
        ::flock(st.lockFd, LOCK_UN);
        ::close(st.lockFd);
        st.lockFd = -1;
    }
}

// Refuses a hive whose file was unreadable. After saving, the new signature is recorded, so the
// next refresh treats this process's own write as current and does not reread it.
bool FileRegistry::commit(RegHive hive, const reg::KeyNode& changed)
{
    HiveState& st = m_state[static_cast<int>(hive)];
    if (st.unreadable)
        return false;
    const QByteArray bytes = registryToJson(changed);
    // A hive that would not read back would leave every later process
    // without any of its values: such a change is refused instead.
    if (!registryFromJson(bytes))
        return false;
    AtomicSaveOptions options;
    options.permissions = filePermissions(hive);
    if (!saveFileAtomically(st.path, bytes, nullptr, options))
        return false;
    st.signature = signatureOf(st.path);
    return true;
}

// ---- accessor --------------------------------------------------------------

namespace {

RegistryStore* g_installed = nullptr;
FileRegistry* g_fileStore = nullptr;

// Created on first use. g_fileStore is set only then, so a cache reset does nothing before the
// file store exists.
FileRegistry& fileStore()
{
    static FileRegistry store;
    g_fileStore = &store;
    return store;
}

void forgetRegistryFiles()
{
    if (g_fileStore)
        g_fileStore->reset();
}

// Registered so that a cache reset makes the file store read its files again.
QS_REGISTER_CACHE_RESET(&forgetRegistryFiles);

} // namespace

RegistryStore& registry()
{
    return g_installed ? *g_installed : fileStore();
}

// The file store is not reset here. nullptr makes registry() fall back to the file store.
void setRegistry(RegistryStore* store)
{
    g_installed = store;
}

} // namespace qs
