/*
 * Tests TMappedFile in one process through a small subclass. It checks how a block's name turns
 * into the mapping, mutex and event names, and how a reader opened before any writer maps the
 * block later. It also checks that AcquireAccess waits while another thread holds access and nests
 * within one thread.
 */
#include "frame/MappedFile.h"

#include <gtest/gtest.h>

#include <QString>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace qs;

namespace {

// A block of 16 bytes; the creator stamps it so creation is visible.
class SmallMap : public TMappedFile {
public:
    // The constructor calls CreateEx, which reaches the OpenMap override below.
    SmallMap(const QString& name, bool canCreate) { CreateEx(name, canCreate); }
    char* bytes() { return static_cast<char*>(SharedMemory()); }
    bool reopen() { return OpenMap(false); }

protected:
    bool OpenMap(bool ACanCreate) override
    {
        bool created = false;
        // created is set only for the opener that made the mapping, so the stamp is written once;
        // a reader passing false gets null when no block exists yet.
        auto* p = static_cast<char*>(OpenOrCreateView(ACanCreate, 16, created));
        if (p && created)
            std::memcpy(p, "created", 7);
        return p != nullptr;
    }
};

} // namespace

TEST(MappedFile, NamesKeepBackslashesOnlyForMutexAndEvent)
{
    SmallMap map(QStringLiteral("Suite\\Block"), true);
    EXPECT_EQ(map.MapName(), QStringLiteral("SuiteBlock"));
    EXPECT_EQ(map.MutexName(), QStringLiteral("Global\\Suite\\Block_Mutex"));
    EXPECT_EQ(map.EventName(), QStringLiteral("Global\\Suite\\Block_Event"));
    ASSERT_TRUE(map.Mapped());
    // The mapping lives under the name without backslashes.
    auto raw =
        kobj::SharedMemory::open(QStringLiteral("SuiteBlock"), 16, kobj::OpenMode::OpenExisting);
    ASSERT_TRUE(raw);
    EXPECT_EQ(QByteArray(static_cast<const char*>(raw->data()), 7), "created");
}

TEST(MappedFile, ReaderBeforeWriterMapsOnItsNextAccess)
{
    SmallMap reader(QStringLiteral("Late"), false);
    EXPECT_FALSE(reader.Mapped());
    EXPECT_NE(reader.EventHandle(), nullptr); // waitable before any writer

    SmallMap writer(QStringLiteral("Late"), true);
    ASSERT_TRUE(writer.Mapped());
    std::memcpy(writer.bytes() + 8, "written", 7);

    // reopen calls OpenMap(false) again, which now finds the writer's mapping.
    ASSERT_TRUE(reader.reopen());
    EXPECT_TRUE(reader.Mapped());
    // The stamp was written by the writer, so the reader opened the existing block rather than
    // creating one; the bytes at offset 8 show that both views share memory.
    EXPECT_EQ(QByteArray(reader.bytes(), 7), "created"); // opened, not created again
    EXPECT_EQ(QByteArray(reader.bytes() + 8, 7), "written");
}

TEST(MappedFile, AccessWaitsForAnotherHolder)
{
    SmallMap map(QStringLiteral("Busy"), true);
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    bool release = false;
    // The holder thread keeps access through its own map object until release is set; the
    // condition variable makes the failing attempt below happen while access is surely held.
    std::thread holder([&] {
        SmallMap other(QStringLiteral("Busy"), false);
        const bool got = other.AcquireAccess(1000);
        EXPECT_TRUE(got);
        std::unique_lock lock(m);
        held = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        if (got)
            other.ReleaseAccess();
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return held; });
    }
    // A zero timeout must fail while the other thread holds access.
    EXPECT_FALSE(map.AcquireAccess(0));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    holder.join();
    // Once the holder has released and been joined, access is free again.
    ASSERT_TRUE(map.AcquireAccess(0));
    // Recursive within one thread, as the host's mutex is.
    EXPECT_TRUE(map.AcquireAccess(0));
    map.ReleaseAccess();
    // Two acquisitions need two releases.
    map.ReleaseAccess();
}
