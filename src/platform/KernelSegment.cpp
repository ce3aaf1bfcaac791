#include "platform/KernelSegment.h"

#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"
#include "platform/FileLock.h"
#include "platform/ProcessInfo.h"
#include "platform/SystemFolders.h"

#include <QCryptographicHash>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs::kobj {

namespace {

constexpr quint32 kMagicReady = 0x51534b31; // "QSK1"
constexpr int kMaxHolders = 64;

struct Holder {
    qint64 pid;
    quint64 startTicks;
    quint32 handles;
    quint32 reserved;
};

} // namespace

struct SegmentHeader {
    std::atomic<quint32> magic; // set last by the creator
    quint32 dead;               // the last holder left; the name is gone
    quint64 dataSize;
    pthread_mutex_t lock; // guards everything below and dead/dataSize
    Holder holders[kMaxHolders];
};

namespace {

constexpr size_t kHeaderSize = (sizeof(SegmentHeader) + 63) & ~size_t(63);

timespec deadlineAfter(int ms)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += ms / 1000;
    ts.tv_nsec += long(ms % 1000) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) {
        ++ts.tv_sec;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

Status statusFromErrno(int err)
{
    switch (err) {
    case ENOENT:
        return Status::NotFound;
    case EACCES:
    case EPERM:
        return Status::AccessDenied;
    case EINVAL:
    case ENAMETOOLONG:
        return Status::InvalidName;
    default:
        return Status::Failed;
    }
}

bool ownedPrivately(int fd, struct stat* st)
{
    return ::fstat(fd, st) == 0 && st->st_uid == ::geteuid() && (st->st_mode & 077) == 0;
}

// Drops holders that died; returns how many live holders remain.
int pruneHolders(SegmentHeader* h)
{
    int live = 0;
    for (Holder& holder : h->holders) {
        if (holder.pid == 0)
            continue;
        if (proc::isAlive({holder.pid, holder.startTicks}))
            ++live;
        else
            holder = Holder{};
    }
    return live;
}

bool addHolder(SegmentHeader* h)
{
    const proc::ProcessId me = proc::self();
    Holder* free = nullptr;
    for (Holder& holder : h->holders) {
        if (holder.pid == me.pid && holder.startTicks == me.startTicks) {
            ++holder.handles;
            return true;
        }
        if (!free && holder.pid == 0)
            free = &holder;
    }
    if (!free)
        return false;
    *free = Holder{me.pid, me.startTicks, 1, 0};
    return true;
}

void removeHolder(SegmentHeader* h)
{
    const proc::ProcessId me = proc::self();
    for (Holder& holder : h->holders) {
        if (holder.pid == me.pid && holder.startTicks == me.startTicks) {
            if (--holder.handles == 0)
                holder = Holder{};
            return;
        }
    }
}

QByteArray escapeName(const QByteArray& utf8)
{
    QByteArray out;
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '.' || c == '_' || c == '-')
            out.append(ch);
        else
            out.append('%').append(QByteArray::number(c, 16).rightJustified(2, '0').toUpper());
    }
    return out;
}

// Waits (briefly) until the object's header is published. Objects get
// their name only once published (createPublished); an unpublished one under
// its name was left by a program that set objects up in place, and such a
// creator held an exclusive flock while it did. Returns the header mapping,
// or nullptr.
void* mapReadyHeader(int fd)
{
    for (int attempt = 0; attempt < 400 && ::flock(fd, LOCK_SH | LOCK_NB) != 0; ++attempt) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        ::usleep(5000);
    }
    ::flock(fd, LOCK_UN);
    for (int attempt = 0; attempt < 200; ++attempt) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return nullptr;
        if (size_t(st.st_size) >= kHeaderSize) {
            void* p = ::mmap(nullptr, kHeaderSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (p == MAP_FAILED)
                return nullptr;
            if (static_cast<SegmentHeader*>(p)->magic.load(std::memory_order_acquire) ==
                kMagicReady)
                return p;
            ::munmap(p, kHeaderSize);
        }
        // The creator is between two system calls; one that died before
        // publishing leaves the object like this for good. A retry wait of
        // a failure path, so through the clock.
        clock().sleep(5);
    }
    return nullptr;
}

// True when a live process is named in the holder table of a header that
// was never published (read without its lock, which was never set up).
bool unpublishedHasLiveHolder(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return true;
    if (size_t(st.st_size) < kHeaderSize)
        return false;
    void* p = ::mmap(nullptr, kHeaderSize, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
        return true;
    const auto* h = static_cast<const SegmentHeader*>(p);
    bool live = h->magic.load(std::memory_order_acquire) == kMagicReady;
    for (const Holder& holder : h->holders)
        live = live || (holder.pid != 0 && proc::isAlive({holder.pid, holder.startTicks}));
    ::munmap(p, kHeaderSize);
    return live;
}

// An object whose creator died before publishing its header, or a stray
// empty object of that name, would block the name for good. Removes it when
// no live process holds it and the name still refers to it; true when the
// name is free to create again.
bool removeUnpublished(const QByteArray& kname, int fd)
{
    // Whoever removes holds the object's exclusive flock, so two openers
    // never both remove (the second would remove the first one's new object).
    bool locked = false;
    for (int attempt = 0; attempt < 400; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            locked = true;
            break;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        ::usleep(5000);
    }
    if (!locked)
        return false;
    bool removed = false;
    struct stat ours {};
    if (!unpublishedHasLiveHolder(fd) && ::fstat(fd, &ours) == 0) {
        const int again = ::shm_open(kname.constData(), O_RDONLY | O_CLOEXEC, 0);
        struct stat named {};
        if (again >= 0 && ::fstat(again, &named) == 0 && named.st_dev == ours.st_dev &&
            named.st_ino == ours.st_ino)
            removed = ::shm_unlink(kname.constData()) == 0;
        if (again >= 0)
            ::close(again);
        else
            removed = errno == ENOENT; // someone else removed it already
    }
    ::flock(fd, LOCK_UN);
    return removed;
}

} // namespace

bool initRobustMutex(void* mutex, bool recursive)
{
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        return false;
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    if (recursive)
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    const int rc = pthread_mutex_init(static_cast<pthread_mutex_t*>(mutex), &attr);
    pthread_mutexattr_destroy(&attr);
    return rc == 0;
}

int lockRobust(void* mutex, int timeoutMs)
{
    auto* m = static_cast<pthread_mutex_t*>(mutex);
    int rc = 0;
    if (timeoutMs < 0) {
        rc = pthread_mutex_lock(m);
    } else {
        const timespec until = deadlineAfter(timeoutMs);
        rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &until);
    }
    if (rc == EOWNERDEAD)
        pthread_mutex_consistent(m);
    return rc;
}

QByteArray kernelName(char kind, const QString& name)
{
    QString bare = name;
    for (const QLatin1StringView ns :
         {QLatin1StringView("Global\\"), QLatin1StringView("Local\\")}) {
        if (bare.startsWith(ns, Qt::CaseInsensitive)) {
            bare = bare.mid(ns.size());
            break;
        }
    }
    if (bare.isEmpty())
        return {};
    const QByteArray prefix = escapeName(sysfolders::envValue("QS_KOBJ_PREFIX").toUtf8()) + "qs" +
                              QByteArray::number(::geteuid()) + '_' + kind + '_';
    QByteArray escaped = escapeName(bare.toUtf8());
    // NAME_MAX is 255; keep a readable head and make the rest a digest.
    constexpr qsizetype kMax = 240;
    if (prefix.size() + escaped.size() > kMax) {
        const QByteArray digest =
            QCryptographicHash::hash(escaped, QCryptographicHash::Sha1).toHex().left(24);
        escaped = escaped.left(qMax<qsizetype>(0, kMax - prefix.size() - digest.size() - 1)) + '~' +
                  digest;
    }
    return '/' + prefix + escaped;
}

namespace {

std::function<void()>& creationPause()
{
    static std::function<void()> pause;
    return pause;
}

// Where the C library keeps the objects that shm_open names.
constexpr char kShmFolder[] = "/dev/shm";

} // namespace

void setCreationPauseForTests(std::function<void()> pause)
{
    creationPause() = std::move(pause);
}

std::unique_ptr<Segment> Segment::createPublished(const QByteArray& kname, qsizetype dataSize,
                                                  const InitFn& init, bool* nameTaken, Status* st)
{
    *nameTaken = false;
    *st = Status::Failed;
    // The object is made, sized and set up (itself as holder, the ready mark
    // set) without a name, and linked to its name only when complete: an
    // object under its name is always published, so an opener never has to
    // guess whether an unpublished one's creator is alive (one stopped
    // between two calls looks just like a dead one). A creator that dies
    // before the link leaves nothing behind.
    const ConfinedFolder shm(QString::fromLatin1(kShmFolder));
    const int fd = shm.isOpen() ? shm.createUnnamed(O_RDWR, 0600) : -1;
    if (fd < 0) {
        *st = statusFromErrno(errno);
        return {};
    }
    const size_t total = kHeaderSize + size_t(dataSize);
    void* base = ::ftruncate(fd, off_t(total)) == 0
                     ? ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                     : MAP_FAILED;
    if (base == MAP_FAILED) {
        ::close(fd);
        return {};
    }
    std::unique_ptr<Segment> seg(new Segment);
    seg->m_kernelName = kname;
    seg->m_dataSize = dataSize;
    seg->m_mapSize = total;
    seg->m_base = base;
    seg->m_data = static_cast<char*>(base) + kHeaderSize;
    SegmentHeader* h = seg->header();
    initRobustMutex(&h->lock, false);
    h->dataSize = quint64(dataSize);
    addHolder(h);
    if (init)
        init(seg->m_data);
    h->magic.store(kMagicReady, std::memory_order_release);
    if (creationPause())
        creationPause()();
    // Never replaces a name: another creator that was first keeps it.
    const bool linked = shm.linkUnnamed(fd, QFile::decodeName(kname.mid(1)));
    *nameTaken = !linked && errno == EEXIST;
    ::close(fd);
    if (!linked) {
        // Not a holder of anything: the name stays with the other's object.
        seg->m_base = nullptr;
        ::munmap(base, total);
        return {};
    }
    *st = Status::Ok;
    return seg;
}

SegmentHeader* Segment::header() const
{
    return static_cast<SegmentHeader*>(m_base);
}

std::unique_ptr<Segment> Segment::open(char kind, const QString& name, qsizetype dataSize,
                                       OpenMode mode, const InitFn& init, Status* status)
{
    Status dummy;
    Status& st = status ? *status : dummy;
    st = Status::Failed;
    const QByteArray kname = kernelName(kind, name);
    if (kname.isEmpty() || dataSize <= 0) {
        st = Status::InvalidName;
        return {};
    }
    const size_t total = kHeaderSize + size_t(dataSize);

    // A few rounds: the object we opened may be on its way out (its last
    // holder closed it between our open and our lock).
    for (int round = 0; round < 8; ++round) {
        const int fd = ::shm_open(kname.constData(), O_RDWR | O_CLOEXEC, 0);
        if (fd < 0) {
            if (errno != ENOENT || mode != OpenMode::CreateOrOpen) {
                st = statusFromErrno(errno);
                return {};
            }
            bool nameTaken = false;
            std::unique_ptr<Segment> seg = createPublished(kname, dataSize, init, &nameTaken, &st);
            if (seg || !nameTaken)
                return seg;
            continue; // another process published first: open theirs
        }
        struct stat info {};
        if (!ownedPrivately(fd, &info)) {
            // Not ours (or open to others): never trust its contents.
            ::close(fd);
            st = Status::AccessDenied;
            return {};
        }

        std::unique_ptr<Segment> seg(new Segment);
        seg->m_kernelName = kname;
        seg->m_dataSize = dataSize;
        seg->m_mapSize = total;

        void* headOnly = mapReadyHeader(fd);
        if (!headOnly) {
            const bool removed = removeUnpublished(kname, fd);
            ::close(fd);
            if (removed && mode == OpenMode::CreateOrOpen)
                continue; // made afresh in the next round
            if (removed)
                st = Status::NotFound;
            return {};
        }
        auto* h = static_cast<SegmentHeader*>(headOnly);
        // Held only around a look at the holder table: a holder that stopped
        // there fails this open rather than hanging it.
        const int rc = lockRobust(&h->lock, shortLockWaitMs());
        if (rc != 0 && rc != EOWNERDEAD) {
            ::munmap(headOnly, kHeaderSize);
            ::close(fd);
            return {};
        }
        auto unlockAndDrop = [&] {
            pthread_mutex_unlock(&h->lock);
            ::munmap(headOnly, kHeaderSize);
            ::close(fd);
        };
        if (h->dead) {
            unlockAndDrop();
            if (mode == OpenMode::OpenExisting) {
                st = Status::NotFound;
                return {};
            }
            continue;
        }
        const bool fresh = pruneHolders(h) == 0;
        if (fresh && h->dataSize != quint64(dataSize)) {
            // Nobody holds it: it may take the size we ask for.
            if (::ftruncate(fd, off_t(total)) != 0) {
                unlockAndDrop();
                return {};
            }
            h->dataSize = quint64(dataSize);
        }
        struct stat now {};
        if (h->dataSize < quint64(dataSize) || ::fstat(fd, &now) != 0 ||
            size_t(now.st_size) < total) {
            unlockAndDrop();
            st = Status::SizeMismatch;
            return {};
        }
        void* base = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (base == MAP_FAILED || !addHolder(h)) {
            if (base != MAP_FAILED)
                ::munmap(base, total);
            unlockAndDrop();
            return {};
        }
        seg->m_base = base;
        seg->m_data = static_cast<char*>(base) + kHeaderSize;
        if (fresh) {
            std::memset(seg->m_data, 0, size_t(dataSize));
            if (init)
                init(seg->m_data);
        }
        seg->m_existed = !fresh;
        unlockAndDrop();
        st = Status::Ok;
        return seg;
    }
    return {};
}

Segment::~Segment()
{
    if (!m_base)
        return;
    SegmentHeader* h = header();
    // Out of time, our entry stays until this process ends.
    const int rc = lockRobust(&h->lock, shortLockWaitMs());
    if (rc == 0 || rc == EOWNERDEAD) {
        removeHolder(h);
        if (pruneHolders(h) == 0) {
            h->dead = 1;
            ::shm_unlink(m_kernelName.constData());
        }
        pthread_mutex_unlock(&h->lock);
    }
    ::munmap(m_base, m_mapSize);
}

} // namespace qs::kobj
