/*
 * Builds three named objects on a Segment. Each open passes a one-letter kind, a block size and an
 * initializer that Segment::open runs only when it treats the block as new; each object then
 * reaches its block through m_segment->data(). NamedMutex maps lockRobust results onto LockResult.
 * NamedEvent keeps a signaled flag under a robust process-shared mutex, with a condition variable
 * on the monotonic clock. Every event call treats EOWNERDEAD as holding the mutex, because
 * lockRobust has already made it consistent.
 */
#include "platform/KernelObjects.h"

#include "platform/KernelSegment.h"

#include <cerrno>
#include <ctime>

#include <pthread.h>

namespace qs::kobj {

namespace {

struct MutexBlock {
    pthread_mutex_t mutex;
};

struct EventBlock {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    // Nonzero while the event is set; read and written only with mutex held.
    quint32 signaled;
};

bool initSharedCond(pthread_cond_t* cond)
{
    pthread_condattr_t attr;
    if (pthread_condattr_init(&attr) != 0)
        return false;
    pthread_condattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    // Must match wait, which builds its absolute deadline from clock_gettime(CLOCK_MONOTONIC).
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    const int rc = pthread_cond_init(cond, &attr);
    pthread_condattr_destroy(&attr);
    return rc == 0;
}

} // namespace

// --- SharedMemory ---------------------------------------------------------

SharedMemory::SharedMemory(std::unique_ptr<Segment> s) : m_segment(std::move(s)) {}
// Destroying the Segment drops this process from the holder table; the last holder unlinks the
// name.
SharedMemory::~SharedMemory() = default;

std::unique_ptr<SharedMemory> SharedMemory::open(const QString& name, qsizetype size, OpenMode mode,
                                                 Status* status)
{
    // No initializer: a block Segment::open treats as new is already zero-filled.
    auto seg = Segment::open('m', name, size, mode, {}, status);
    if (!seg)
        return {};
    return std::unique_ptr<SharedMemory>(new SharedMemory(std::move(seg)));
}

void* SharedMemory::data() const
{
    return m_segment->data();
}
qsizetype SharedMemory::size() const
{
    return m_segment->size();
}
bool SharedMemory::alreadyExisted() const
{
    return m_segment->alreadyExisted();
}

// --- NamedMutex -----------------------------------------------------------

NamedMutex::NamedMutex(std::unique_ptr<Segment> s) : m_segment(std::move(s)) {}
NamedMutex::~NamedMutex() = default;

std::unique_ptr<NamedMutex> NamedMutex::open(const QString& name, OpenMode mode, Status* status)
{
    // Recursive, so a thread already holding it can lock again; each lock needs its own unlock.
    auto init = [](void* data) { initRobustMutex(&static_cast<MutexBlock*>(data)->mutex, true); };
    auto seg = Segment::open('x', name, sizeof(MutexBlock), mode, init, status);
    if (!seg)
        return {};
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(seg)));
}

bool NamedMutex::alreadyExisted() const
{
    return m_segment->alreadyExisted();
}

NamedMutex::LockResult NamedMutex::lock(int timeoutMs)
{
    // EOWNERDEAD still leaves the mutex held, so Abandoned means the caller must unlock as with
    // Acquired.
    switch (lockRobust(&static_cast<MutexBlock*>(m_segment->data())->mutex, timeoutMs)) {
    case 0:
        return LockResult::Acquired;
    case EOWNERDEAD:
        return LockResult::Abandoned;
    case ETIMEDOUT:
        return LockResult::TimedOut;
    default:
        return LockResult::Failed;
    }
}

bool NamedMutex::unlock()
{
    // Undoes one lock; a recursive hold stays until every lock is matched.
    return pthread_mutex_unlock(&static_cast<MutexBlock*>(m_segment->data())->mutex) == 0;
}

// --- NamedEvent -----------------------------------------------------------

NamedEvent::NamedEvent(std::unique_ptr<Segment> s) : m_segment(std::move(s)) {}
NamedEvent::~NamedEvent() = default;

std::unique_ptr<NamedEvent> NamedEvent::open(const QString& name, OpenMode mode, bool initiallySet,
                                             Status* status)
{
    auto init = [initiallySet](void* data) {
        auto* e = static_cast<EventBlock*>(data);
        // The event mutex is plain (not recursive) and is held only inside a single call.
        initRobustMutex(&e->mutex, false);
        initSharedCond(&e->cond);
        e->signaled = initiallySet ? 1 : 0;
    };
    auto seg = Segment::open('e', name, sizeof(EventBlock), mode, init, status);
    if (!seg)
        return {};
    return std::unique_ptr<NamedEvent>(new NamedEvent(std::move(seg)));
}

bool NamedEvent::alreadyExisted() const
{
    return m_segment->alreadyExisted();
}

void NamedEvent::set()
{
    auto* e = static_cast<EventBlock*>(m_segment->data());
    const int rc = lockRobust(&e->mutex, -1);
    // Only a failed lock skips the update; an abandoned mutex is held and usable.
    if (rc != 0 && rc != EOWNERDEAD)
        return;
    e->signaled = 1;
    // Broadcast wakes every waiter, since the event stays set until reset.
    pthread_cond_broadcast(&e->cond);
    pthread_mutex_unlock(&e->mutex);
}

void NamedEvent::reset()
{
    auto* e = static_cast<EventBlock*>(m_segment->data());
    const int rc = lockRobust(&e->mutex, -1);
    if (rc != 0 && rc != EOWNERDEAD)
        return;
    e->signaled = 0;
    pthread_mutex_unlock(&e->mutex);
}

bool NamedEvent::isSet() const
{
    auto* e = static_cast<EventBlock*>(m_segment->data());
    // Locks even to read, so the flag is read consistently with set and reset from other
    // processes.
    const int rc = lockRobust(&e->mutex, -1);
    if (rc != 0 && rc != EOWNERDEAD)
        return false;
    const bool set = e->signaled != 0;
    pthread_mutex_unlock(&e->mutex);
    return set;
}

bool NamedEvent::wait(int timeoutMs)
{
    auto* e = static_cast<EventBlock*>(m_segment->data());
    timespec until{};
    // Absolute deadline for the condition wait, e.g. 2500 ms from 10.8 s: tv_sec +2, tv_nsec
    // 0.8e9+0.5e9 = 1.3e9, carried to tv_sec +3 and 0.3e9.
    if (timeoutMs >= 0) {
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += timeoutMs / 1000;
        until.tv_nsec += long(timeoutMs % 1000) * 1000000L;
        if (until.tv_nsec >= 1000000000L) {
            ++until.tv_sec;
            until.tv_nsec -= 1000000000L;
        }
    }
    int rc = lockRobust(&e->mutex, timeoutMs);
    if (rc != 0 && rc != EOWNERDEAD)
        return false;
    // Loops over spurious wakeups; ETIMEDOUT or another error ends it and the flag decides the
    // result, so a set that races the timeout still returns true.
    while (!e->signaled) {
        rc = timeoutMs < 0 ? pthread_cond_wait(&e->cond, &e->mutex)
                           : pthread_cond_timedwait(&e->cond, &e->mutex, &until);
        // The wait returns with the mutex held on EOWNERDEAD too, so it is made consistent and the
        // loop continues.
        if (rc == EOWNERDEAD)
            pthread_mutex_consistent(&e->mutex);
        else if (rc != 0)
            break;
    }
    const bool set = e->signaled != 0;
    pthread_mutex_unlock(&e->mutex);
    return set;
}

} // namespace qs::kobj
