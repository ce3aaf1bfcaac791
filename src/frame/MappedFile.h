#pragma once

#include "platform/KernelObjects.h"

#include <QString>

#include <memory>

namespace qs {

// One named block of shared memory that the suite's programs exchange a
// fixed record through, with a named mutex that serialises every access and
// a named manual-reset event a writer sets so that a waiting reader wakes.
// The kernel names are shared with the other programs:
//   mapping "Global\" + name without "\" (else the bare name),
//   mutex   "Global\" + name + "_Mutex",
//   event   "Global\" + name + "_Event".
// The objects are private to the user (the platform layer makes them so).
//
// Set-up runs in two phases: a derived class's constructor calls CreateEx
// last, once its own OpenMap can be reached.
class TMappedFile {
public:
    virtual ~TMappedFile();
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    bool Mapped() const { return FMapped; }
    kobj::SharedMemory* MapHandle() const { return FMapHandle.get(); }
    kobj::NamedEvent* EventHandle() const { return FEventHandle.get(); }
    QString MapName() const { return FMapName; }
    QString MutexName() const { return FMutexName; }
    QString EventName() const { return FEventName; }

    // Waits up to AMsToWait ms for the block's mutex. A mutex whose holder
    // died is taken over and counts as acquired, so a crashed program never
    // locks the others out.
    bool AcquireAccess(int AMsToWait);
    void ReleaseAccess();

protected:
    TMappedFile() = default;

    void CreateEx(const QString& AMapName, bool ACanCreate);
    // Opens (and with ACanCreate creates) the block with the record's size
    // through OpenOrCreateView; true when the block is mapped.
    virtual bool OpenMap(bool ACanCreate) = 0;
    // Maps the block, trying the global name first; nullptr when the mutex
    // was not had within 500 ms or no block exists (a later call retries).
    // ACreated: the block is new, made now or found with all its holders
    // dead; the caller then writes the record's initial values.
    void* OpenOrCreateView(bool ACanCreate, int ASize, bool& ACreated);

    void* SharedMemory() const { return FSharedMemory; }

    // Opens the block when needed, holds its mutex for up to AMsToWait ms and
    // runs AWork on it; false (AWork not run) when neither worked out.
    template <class Work> bool WithBlock(int AMsToWait, Work&& AWork)
    {
        if (!OpenMap(false) || !AcquireAccess(AMsToWait))
            return false;
        struct Release {
            TMappedFile* file;
            ~Release() { file->ReleaseAccess(); }
        } release{this};
        AWork();
        return true;
    }

private:
    bool FMapped = false;
    QString FMapName;
    QString FMutexName;
    QString FEventName;
    std::unique_ptr<kobj::SharedMemory> FMapHandle;
    std::unique_ptr<kobj::NamedMutex> FMutexHandle;
    std::unique_ptr<kobj::NamedEvent> FEventHandle;
    void* FSharedMemory = nullptr;
};

// Holds a block's mutex for a scope.
class MappedFileAccess {
public:
    MappedFileAccess(TMappedFile& file, int msToWait)
        : m_file(file), m_held(file.AcquireAccess(msToWait))
    {
    }
    ~MappedFileAccess()
    {
        if (m_held)
            m_file.ReleaseAccess();
    }
    MappedFileAccess(const MappedFileAccess&) = delete;
    MappedFileAccess& operator=(const MappedFileAccess&) = delete;
    explicit operator bool() const { return m_held; }

private:
    TMappedFile& m_file;
    bool m_held;
};

} // namespace qs
