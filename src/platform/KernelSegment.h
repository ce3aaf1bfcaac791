#pragma once

#include "platform/KernelObjects.h"

#include <functional>

namespace qs::kobj {

struct SegmentHeader;

// One POSIX shared-memory object with a small header in front of the data:
// a robust mutex guarding a table of holder processes (pid + start time).
// Internal to the kernel-object classes.
class Segment {
public:
    // Called with the zeroed data area whenever the object is new, under the
    // header lock, so no other process sees it half set up.
    using InitFn = std::function<void(void* data)>;

    static std::unique_ptr<Segment> open(char kind, const QString& name, qsizetype dataSize,
                                         OpenMode mode, const InitFn& init, Status* status);
    ~Segment();
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;

    void* data() const { return m_data; }
    qsizetype size() const { return m_dataSize; }
    bool alreadyExisted() const { return m_existed; }

private:
    Segment() = default;
    QByteArray m_kernelName;
    void* m_base = nullptr;
    size_t m_mapSize = 0;
    void* m_data = nullptr;
    qsizetype m_dataSize = 0;
    bool m_existed = false;

    SegmentHeader* header() const;
    // Sets a new object up without a name and only then links it to its
    // name; nameTaken when another process's object got the name first.
    static std::unique_ptr<Segment> createPublished(const QByteArray& kname, qsizetype dataSize,
                                                    const InitFn& init, bool* nameTaken,
                                                    Status* st);
};

// Tests only: runs in a creator after it made its object and before the
// object can be opened by its name (nullptr: nothing).
void setCreationPauseForTests(std::function<void()> pause);

// Locks a robust process-shared mutex; a dead holder's lock is taken over.
// Returns 0, EOWNERDEAD (taken over, now consistent), ETIMEDOUT or an error.
// timeoutMs < 0 waits for ever.
int lockRobust(void* mutex, int timeoutMs);
// Initialises a robust, process-shared mutex in shared memory.
bool initRobustMutex(void* mutex, bool recursive);

} // namespace qs::kobj
