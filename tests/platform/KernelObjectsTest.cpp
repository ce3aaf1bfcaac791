#include "platform/KernelObjects.h"
#include "platform/Clock.h"
#include "platform/KernelSegment.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QThread>

#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace qs::kobj;

TEST(KernelObjects, KernelNamesAreEscapedPrefixedAndBounded)
{
    const QByteArray prefix =
        '/' + qgetenv("QS_KOBJ_PREFIX") + "qs" + QByteArray::number(::geteuid()) + "_m_";
    EXPECT_EQ(kernelName('m', QStringLiteral("Global\\Ab_1.x-y")), prefix + "Ab_1.x-y");
    EXPECT_EQ(kernelName('m', QStringLiteral("local\\Ab_1.x-y")), prefix + "Ab_1.x-y");
    EXPECT_EQ(kernelName('m', QStringLiteral("a\\b/c %\u00E4")), prefix + "a%5Cb%2Fc%20%25%C3%A4");
    EXPECT_TRUE(kernelName('m', QStringLiteral("Global\\")).isEmpty());
    EXPECT_TRUE(kernelName('m', QString()).isEmpty());

    const QByteArray longA = kernelName('m', QString(300, u'a'));
    const QByteArray longB = kernelName('m', QString(299, u'a') + u'b');
    EXPECT_LE(longA.size(), 241);
    EXPECT_NE(longA, longB);
    EXPECT_EQ(longA.count('/'), 1);
    // Different kinds never share an object.
    EXPECT_NE(kernelName('x', QStringLiteral("n")), kernelName('e', QStringLiteral("n")));
}

TEST(KernelObjects, SharedMemoryLivesWhileHeldAndStartsZeroed)
{
    Status st{};
    auto a = SharedMemory::open(QStringLiteral("Global\\Block"), 100, OpenMode::CreateOrOpen, &st);
    ASSERT_TRUE(a);
    EXPECT_EQ(st, Status::Ok);
    EXPECT_FALSE(a->alreadyExisted());
    const QByteArray zeros(100, '\0');
    EXPECT_EQ(QByteArray(static_cast<const char*>(a->data()), 100), zeros);
    std::memcpy(a->data(), "hello", 5);

    auto b = SharedMemory::open(QStringLiteral("Local\\Block"), 100, OpenMode::OpenExisting, &st);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->alreadyExisted());
    EXPECT_EQ(QByteArray(static_cast<const char*>(b->data()), 5), "hello");
    // A smaller view of a bigger block is fine; a bigger one is refused.
    EXPECT_TRUE(SharedMemory::open(QStringLiteral("Block"), 50, OpenMode::OpenExisting));
    EXPECT_FALSE(SharedMemory::open(QStringLiteral("Block"), 101, OpenMode::CreateOrOpen, &st));
    EXPECT_EQ(st, Status::SizeMismatch);

    a.reset();
    EXPECT_EQ(QByteArray(static_cast<const char*>(b->data()), 5), "hello");
    b.reset();
    // The last holder has gone: the name is gone, a new block starts zeroed.
    EXPECT_FALSE(SharedMemory::open(QStringLiteral("Block"), 100, OpenMode::OpenExisting, &st));
    EXPECT_EQ(st, Status::NotFound);
    auto c = SharedMemory::open(QStringLiteral("Block"), 100);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->alreadyExisted());
    EXPECT_EQ(QByteArray(static_cast<const char*>(c->data()), 100), zeros);
}

namespace {

// Leaves an object of that name as another program (or a crash) would.
void makeRawObject(const QByteArray& kname, mode_t mode, off_t size)
{
    const int fd = ::shm_open(kname.constData(), O_RDWR | O_CREAT | O_EXCL, mode);
    ASSERT_GE(fd, 0);
    ::fchmod(fd, mode);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

} // namespace

TEST(KernelObjects, ForeignObjectsAreRefused)
{
    const QByteArray kname = kernelName('m', QStringLiteral("OpenToOthers"));
    makeRawObject(kname, 0644, 4096 * 4);
    Status st{};
    EXPECT_FALSE(
        SharedMemory::open(QStringLiteral("OpenToOthers"), 64, OpenMode::CreateOrOpen, &st));
    EXPECT_EQ(st, Status::AccessDenied);
    ::shm_unlink(kname.constData());
}

TEST(KernelObjects, AnObjectWhoseHeaderWasNeverPublishedIsMadeAfresh)
{
    // A stray empty object, one cut short, and one of full size whose creator
    // died before publishing its header: none may block the name, after a
    // wait long enough for a live creator to publish.
    for (const off_t size : {off_t(0), off_t(10), off_t(4096 * 4)}) {
        SCOPED_TRACE(size);
        qs::ManualClock clk;
        qs::ScopedClock scoped(clk);
        const QString name = QStringLiteral("Unpublished%1").arg(size);
        const QByteArray kname = kernelName('m', name);
        makeRawObject(kname, 0600, size);
        Status st{};
        auto m = SharedMemory::open(name, 64, OpenMode::CreateOrOpen, &st);
        ASSERT_TRUE(m);
        EXPECT_EQ(st, Status::Ok);
        EXPECT_FALSE(m->alreadyExisted());
        std::memset(m->data(), 'x', 64);
        // The fresh object is the one everybody opens now.
        auto again = SharedMemory::open(name, 64, OpenMode::OpenExisting);
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->alreadyExisted());
        EXPECT_EQ(static_cast<const char*>(again->data())[63], 'x');

        // Only opening: the left-over is removed and reported missing.
        const QString other = name + QStringLiteral("_Open");
        makeRawObject(kernelName('m', other), 0600, size);
        EXPECT_FALSE(SharedMemory::open(other, 64, OpenMode::OpenExisting, &st));
        EXPECT_EQ(st, Status::NotFound);
        EXPECT_NE(::shm_unlink(kernelName('m', other).constData()), 0) << "removed";
        qint64 waited = 0;
        for (int ms : clk.sleeps())
            waited += ms;
        EXPECT_GE(waited, 2 * 900) << "each opener waits for the creator";
    }
}

TEST(KernelObjects, ACreatorThatPausesBeforePublishingKeepsItsObject)
{
    // Another start opens the name while the first creator is stopped
    // between making its object and publishing it: in the end both hold one
    // object, and exactly one of them made it.
    qs::ManualClock clk;
    qs::ScopedClock scoped(clk);
    const QString name = QStringLiteral("Paused");
    std::unique_ptr<SharedMemory> second;
    bool paused = false;
    setCreationPauseForTests([&] {
        if (std::exchange(paused, true))
            return;
        second = SharedMemory::open(name, 64, OpenMode::CreateOrOpen);
    });
    const auto noPause = qScopeGuard([] { setCreationPauseForTests(nullptr); });
    auto first = SharedMemory::open(name, 64, OpenMode::CreateOrOpen);
    ASSERT_TRUE(paused);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first->alreadyExisted(), second->alreadyExisted());
    static_cast<char*>(first->data())[0] = 'x';
    EXPECT_EQ(static_cast<const char*>(second->data())[0], 'x');
    auto later = SharedMemory::open(name, 64, OpenMode::OpenExisting);
    ASSERT_TRUE(later);
    EXPECT_EQ(static_cast<const char*>(later->data())[0], 'x');
}

TEST(KernelObjects, MutexIsRecursiveAndExcludesOtherThreads)
{
    auto m = NamedMutex::open(QStringLiteral("Global\\Lock_Mutex"));
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->alreadyExisted());
    EXPECT_EQ(m->lock(0), NamedMutex::LockResult::Acquired);
    EXPECT_EQ(m->lock(0), NamedMutex::LockResult::Acquired);

    auto other = NamedMutex::open(QStringLiteral("Global\\Lock_Mutex"));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->alreadyExisted());
    // Another thread can neither take it nor release it while we hold it.
    auto fromThread = [&] {
        struct Seen {
            NamedMutex::LockResult lock;
            bool unlocked;
        } seen{};
        std::unique_ptr<QThread> t(QThread::create([&] {
            seen.unlocked = other->unlock();
            seen.lock = other->lock(0);
            if (seen.lock == NamedMutex::LockResult::Acquired)
                other->unlock();
        }));
        t->start();
        t->wait();
        return seen;
    };
    const auto whileHeld = fromThread();
    EXPECT_FALSE(whileHeld.unlocked);
    EXPECT_EQ(whileHeld.lock, NamedMutex::LockResult::TimedOut);
    EXPECT_TRUE(m->unlock());
    EXPECT_TRUE(m->unlock());
    EXPECT_FALSE(m->unlock());
    EXPECT_EQ(fromThread().lock, NamedMutex::LockResult::Acquired);
}

TEST(KernelObjects, EventIsManualReset)
{
    auto e = NamedEvent::open(QStringLiteral("Global\\Ev_Event"));
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->isSet());
    EXPECT_FALSE(e->wait(0));
    auto same = NamedEvent::open(QStringLiteral("Global\\Ev_Event"), OpenMode::OpenExisting, true);
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->isSet()); // initiallySet only counts for a new event
    e->set();
    EXPECT_TRUE(same->wait(0));
    EXPECT_TRUE(same->wait(0)); // stays set
    same->reset();
    EXPECT_FALSE(e->wait(0));

    // A waiter in another thread wakes up when the event is set.
    bool woke = false;
    std::unique_ptr<QThread> waiter(QThread::create([&] { woke = same->wait(-1); }));
    waiter->start();
    e->set();
    waiter->wait();
    EXPECT_TRUE(woke);

    auto fresh = NamedEvent::open(QStringLiteral("Other"), OpenMode::CreateOrOpen, true);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->isSet());
}
