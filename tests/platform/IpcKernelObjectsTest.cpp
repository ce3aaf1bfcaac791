/*
 * Checks that kernel objects work between two processes. The test opens a shared block, a named
 * mutex or a named event, starts a PeerProcess with a list of commands, waits for a line the peer
 * prints, and compares the peer's output lines with what the test wrote or set. A block whose
 * holders have all gone must come back as new and zeroed. A mutex whose holder is killed must be
 * reported Abandoned once and then lock as usual.
 */
#include "platform/KernelObjects.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qs::kobj;
using qs::test::PeerProcess;

namespace {

// Copies length bytes starting at offset. The caller keeps offset plus length within the size the
// block was opened with.
QByteArray bytesAt(const SharedMemory& m, int offset, int length)
{
    return QByteArray(static_cast<const char*>(m.data()) + offset, length);
}

} // namespace

TEST(IpcKernelObjects, SharedMemoryIsSeenAcrossProcesses)
{
    // The peer reads the block as "Shared" and writes it as "Local\\Shared", so all three names
    // must reach this one block.
    auto block = SharedMemory::open(QStringLiteral("Global\\Shared"), 64);
    ASSERT_TRUE(block);
    std::memcpy(block->data(), "from-test", 9);

    PeerProcess peer;
    // The peer runs shm-read with name, size, offset and length, then shm-write with name, size,
    // offset and text. It writes at offset 32, away from the test's 9 bytes at offset 0.
    ASSERT_TRUE(
        peer.start({QStringLiteral("shm-read"), QStringLiteral("Shared"), QStringLiteral("64"),
                    QStringLiteral("0"), QStringLiteral("9"), QStringLiteral("shm-write"),
                    QStringLiteral("Local\\Shared"), QStringLiteral("64"), QStringLiteral("32"),
                    QStringLiteral("from-peer")}));
    ASSERT_EQ(peer.waitForLine(QStringLiteral("ready")), QStringLiteral("ready"));
    EXPECT_EQ(peer.lines().value(0), QStringLiteral("shm-read from-test"));
    // The peer reports "existed" because the test still holds the block.
    EXPECT_EQ(peer.lines().value(1), QStringLiteral("shm-write existed"));
    EXPECT_EQ(bytesAt(*block, 32, 9), "from-peer");
}

TEST(IpcKernelObjects, BlockOfDeadHoldersCountsAsNew)
{
    PeerProcess peer;
    ASSERT_TRUE(
        peer.start({QStringLiteral("shm-write"), QStringLiteral("Orphan"), QStringLiteral("64"),
                    QStringLiteral("0"), QStringLiteral("left-over")}));
    ASSERT_EQ(peer.waitForLine(QStringLiteral("ready")), QStringLiteral("ready"));
    auto whileAlive = SharedMemory::open(QStringLiteral("Orphan"), 64, OpenMode::OpenExisting);
    ASSERT_TRUE(whileAlive);
    EXPECT_TRUE(whileAlive->alreadyExisted());
    EXPECT_EQ(bytesAt(*whileAlive, 0, 9), "left-over");
    // Drops the test's handle so that only the peer holds the block. Killing the peer then leaves
    // no holder at all.
    whileAlive.reset();

    peer.kill();
    auto after = SharedMemory::open(QStringLiteral("Orphan"), 64);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->alreadyExisted());
    // All 64 bytes must be zero: the peer's "left-over" text must not survive.
    EXPECT_EQ(bytesAt(*after, 0, 64), QByteArray(64, '\0'));
}

TEST(IpcKernelObjects, MutexOfKilledHolderIsTakenOver)
{
    auto mutex = NamedMutex::open(QStringLiteral("Global\\Held_Mutex"));
    ASSERT_TRUE(mutex);
    PeerProcess peer;
    ASSERT_TRUE(peer.start({QStringLiteral("mutex-lock"), QStringLiteral("Global\\Held_Mutex")}));
    // The peer prints the lock result as the enum's integer value.
    ASSERT_EQ(peer.waitForLine(QStringLiteral("mutex-lock")),
              QStringLiteral("mutex-lock %1").arg(int(NamedMutex::LockResult::Acquired)));
    // A timeout of 0 tests without waiting while the peer holds the mutex.
    EXPECT_EQ(mutex->lock(0), NamedMutex::LockResult::TimedOut);

    peer.kill();
    // Waits up to 10000 ms for the killed holder to be noticed.
    EXPECT_EQ(mutex->lock(10000), NamedMutex::LockResult::Abandoned);
    EXPECT_TRUE(mutex->unlock());
    // Taken over for good: the next lock is an ordinary one.
    EXPECT_EQ(mutex->lock(0), NamedMutex::LockResult::Acquired);
    EXPECT_TRUE(mutex->unlock());
}

TEST(IpcKernelObjects, EventWakesWaiterInAnotherProcess)
{
    auto event = NamedEvent::open(QStringLiteral("Global\\Wake_Event"));
    ASSERT_TRUE(event);
    PeerProcess peer;
    ASSERT_TRUE(peer.start({QStringLiteral("event-wait"), QStringLiteral("Global\\Wake_Event"),
                            QStringLiteral("60000")}));
    ASSERT_FALSE(peer.waitForLine(QStringLiteral("event-waiting")).isEmpty());
    // Before set() is called, the peer must not have printed a result line.
    EXPECT_TRUE(peer.lines().filter(QStringLiteral("event-wait ")).isEmpty());
    event->set();
    EXPECT_EQ(peer.waitForLine(QStringLiteral("event-wait ")), QStringLiteral("event-wait 1"));
}
