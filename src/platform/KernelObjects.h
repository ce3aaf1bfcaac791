#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace qs::kobj {

// Named kernel objects shared between the suite's programs: shared memory,
// a mutex and a manual-reset event. Each lives in a POSIX shared-memory
// object private to the user (mode 0600, owner checked on open). An object
// lives while any live process holds it; the last holder to close it removes
// the name, and an object whose holders all died counts as new again (zeroed)
// on its next open, as the kernel would have dropped it.
//
// Names: "Global\" and "Local\" prefixes mean the same namespace here. The
// kernel name is "/" + $QS_KOBJ_PREFIX + "qs<uid>_" + kind + "_" + the name
// with every character outside [A-Za-z0-9._-] escaped as %XX (UTF-8).

enum class Status { Ok, NotFound, SizeMismatch, AccessDenied, InvalidName, Failed };

enum class OpenMode {
    CreateOrOpen, // like CreateFileMapping / CreateMutex: opens an existing one or makes it
    OpenExisting, // like OpenFileMapping / OpenMutex: NotFound when there is none
};

// The kernel name for an object of kind 'm' (memory), 'x' (mutex) or 'e'
// (event); empty when the name cannot be used.
QByteArray kernelName(char kind, const QString& name);

class Segment;

// A named block of shared memory, mapped for the life of the object.
class SharedMemory {
public:
    // size is the block's usable size. Opening an existing block smaller than
    // size fails with SizeMismatch (never a mapping past its end).
    static std::unique_ptr<SharedMemory> open(const QString& name, qsizetype size,
                                              OpenMode mode = OpenMode::CreateOrOpen,
                                              Status* status = nullptr);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    void* data() const;
    qsizetype size() const;
    // Like ERROR_ALREADY_EXISTS: the block was there (with a live holder) before.
    bool alreadyExisted() const;

private:
    explicit SharedMemory(std::unique_ptr<Segment> s);
    std::unique_ptr<Segment> m_segment;
};

// A named, recursive mutex. When its holder dies, the next lock takes it
// over and reports Abandoned (the protected data may be half-written).
class NamedMutex {
public:
    enum class LockResult { Acquired, Abandoned, TimedOut, Failed };

    static std::unique_ptr<NamedMutex>
    open(const QString& name, OpenMode mode = OpenMode::CreateOrOpen, Status* status = nullptr);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool alreadyExisted() const;
    // timeoutMs < 0 waits for ever. Acquired and Abandoned both mean we hold it.
    LockResult lock(int timeoutMs);
    // False when this thread does not hold it.
    bool unlock();

private:
    explicit NamedMutex(std::unique_ptr<Segment> s);
    std::unique_ptr<Segment> m_segment;
};

// A named manual-reset event: stays set until reset.
class NamedEvent {
public:
    // initiallySet applies only when the event is made anew.
    static std::unique_ptr<NamedEvent> open(const QString& name,
                                            OpenMode mode = OpenMode::CreateOrOpen,
                                            bool initiallySet = false, Status* status = nullptr);
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    bool alreadyExisted() const;
    void set();
    void reset();
    bool isSet() const;
    // True when the event is set, now or within timeoutMs (< 0: for ever).
    bool wait(int timeoutMs);

private:
    explicit NamedEvent(std::unique_ptr<Segment> s);
    std::unique_ptr<Segment> m_segment;
};

} // namespace qs::kobj
