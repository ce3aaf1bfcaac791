/*
 * Implements the named shared block. CreateEx derives the mapping, mutex and event names from one
 * base name, opens the mutex and event, and then calls the derived OpenMap, which maps the block
 * through OpenOrCreateView. Mapping the block takes the mutex for up to 500 ms, so the mutex must
 * be opened before any mapping. Once mapped, FSharedMemory points into FMapHandle's view, and
 * later OpenOrCreateView calls return it at once.
 */
#include "frame/MappedFile.h"

namespace qs {

namespace {

const QString kGlobal = QStringLiteral("Global\\");

} // namespace

TMappedFile::~TMappedFile()
{
    // The view goes with the mapping; the mutex and event follow.
    FSharedMemory = nullptr;
    FMapHandle.reset();
    FMutexHandle.reset();
    FEventHandle.reset();
    FMapped = false;
}

void TMappedFile::CreateEx(const QString& AMapName, bool ACanCreate)
{
    // Only the mapping name loses its backslashes; the mutex and event names use AMapName
    // unchanged.
    FMapName = QString(AMapName).remove(QLatin1Char('\\'));
    FMutexName = kGlobal + AMapName + QStringLiteral("_Mutex");
    FEventName = kGlobal + AMapName + QStringLiteral("_Event");
    FMutexHandle = kobj::NamedMutex::open(FMutexName);
    FEventHandle = kobj::NamedEvent::open(FEventName);
    FMapped = OpenMap(ACanCreate);
}

bool TMappedFile::AcquireAccess(int AMsToWait)
{
    if (!FMutexHandle)
        return false;
    const auto r = FMutexHandle->lock(AMsToWait);
    // An abandoned mutex is now owned by this caller, so it counts as acquired.
    return r == kobj::NamedMutex::LockResult::Acquired ||
           r == kobj::NamedMutex::LockResult::Abandoned;
}

void TMappedFile::ReleaseAccess()
{
    if (FMutexHandle)
        FMutexHandle->unlock();
}

void* TMappedFile::OpenOrCreateView(bool ACanCreate, int ASize, bool& ACreated)
{
    ACreated = false;
    if (FMapped)
        return FSharedMemory;
    if (ASize <= 0 || FMapName.isEmpty())
        return nullptr;
    // Holding the mutex here lets only one program at a time find the block new and report
    // ACreated.
    MappedFileAccess access(*this, 500);
    if (!access)
        return nullptr;

    using kobj::OpenMode;
    // Opens an existing block under the global name first, then the bare one; creating is tried,
    // in the same order, only when both are missing and ACanCreate is set.
    std::unique_ptr<kobj::SharedMemory> map =
        kobj::SharedMemory::open(kGlobal + FMapName, ASize, OpenMode::OpenExisting);
    if (!map)
        map = kobj::SharedMemory::open(FMapName, ASize, OpenMode::OpenExisting);
    if (!map && ACanCreate) {
        map = kobj::SharedMemory::open(kGlobal + FMapName, ASize, OpenMode::CreateOrOpen);
        if (!map)
            map = kobj::SharedMemory::open(FMapName, ASize, OpenMode::CreateOrOpen);
    }
    // A block whose holders all died opens as new (zeroed) even without
    // creating: whoever finds it so sets it up, exactly as a creator would.
    ACreated = map && !map->alreadyExisted();
    // A map without data is dropped, leaving FMapped false so that a later call tries again.
    if (map && map->data()) {
        FMapHandle = std::move(map);
        FSharedMemory = FMapHandle->data();
        FMapped = true;
    }
    return FMapped ? FSharedMemory : nullptr;
}

} // namespace qs
