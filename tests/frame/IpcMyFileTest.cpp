#include "frame/MyFile.h"
#include "platform/Clock.h"
#include "support/PeerProcess.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>

#include <array>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qs;

TEST(IpcMyFile, TwoProcessesAddingLinesLoseNone)
{
    constexpr int kLines = 500;
    const QString path = qs::test::tempRoot() + QStringLiteral("/Jobs.txt");
    const QString binaryDir = qEnvironmentVariable("QS_TEST_BINARY_DIR");
    const QString peer = (binaryDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                              : binaryDir + QStringLiteral("/tests")) +
                         QStringLiteral("/qs_peer_myfile");
    ASSERT_TRUE(QFileInfo::exists(peer)) << peer.toStdString();
    std::array<std::unique_ptr<QProcess>, 2> procs;
    for (int p = 0; p < 2; ++p) {
        procs[p] = std::make_unique<QProcess>();
        procs[p]->start(peer, {path, QStringLiteral("p%1_").arg(p), QString::number(kLines)});
    }
    for (auto& proc : procs) {
        ASSERT_TRUE(proc->waitForFinished(120000)) << proc->errorString().toStdString();
        EXPECT_EQ(proc->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc->exitCode(), 0) << proc->readAllStandardError().constData();
    }
    const QStringList lines = StringList::fromText(GetMyFile().LoadText(path)).lines();
    EXPECT_EQ(lines.size(), 2 * kLines);
    const QSet<QString> unique(lines.begin(), lines.end());
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kLines; ++i)
            EXPECT_TRUE(unique.contains(QStringLiteral("p%1_%2").arg(p).arg(i))) << p << "/" << i;
    EXPECT_FALSE(QFileInfo::exists(TMyFile::LockFileName(path)));
}

// Two programs hide files of one folder at the same moment: each name is
// in the folder's ".hidden" list once, whoever added it.
TEST(IpcMyFile, TwoProcessesHidingFilesLoseNoLine)
{
    constexpr int kFiles = 300;
    const QString folder = qs::test::tempPath(QStringLiteral("hide"));
    const QString go = qs::test::tempRoot() + QStringLiteral("/hide.go");
    QSet<QString> names;
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < kFiles; ++i) {
            names.insert(QStringLiteral("p%1_%2.pdf").arg(p).arg(i));
            qs::test::writeFile(folder + u'/' + QStringLiteral("p%1_%2.pdf").arg(p).arg(i), "x");
        }
    }
    qs::test::PeerProcess first(QStringLiteral("myfile"));
    qs::test::PeerProcess second(QStringLiteral("myfile"));
    ASSERT_TRUE(first.start(
        {QStringLiteral("hide"), folder, QStringLiteral("p0_"), QString::number(kFiles), go}));
    ASSERT_TRUE(second.start(
        {QStringLiteral("hide"), folder, QStringLiteral("p1_"), QString::number(kFiles), go}));
    ASSERT_EQ(first.waitForLine(QStringLiteral("ready")), QStringLiteral("ready"));
    ASSERT_EQ(second.waitForLine(QStringLiteral("ready")), QStringLiteral("ready"));
    qs::test::writeFile(go, {});
    const QString done = QStringLiteral("done %1").arg(kFiles);
    EXPECT_EQ(first.waitForLine(QStringLiteral("done")), done);
    EXPECT_EQ(second.waitForLine(QStringLiteral("done")), done);

    const QStringList listed =
        QString::fromUtf8(qs::test::readFile(folder + QStringLiteral("/.hidden")))
            .split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(listed.size(), 2 * kFiles);
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), names);
}

namespace {

// Another program holds the list's lock (alive) and keeps it past our wait;
// we wait our whole time, take over and add our line; when the other one
// goes on, its change must land on top of ours, not over it.
void raceAgainstALiveHolder(const QStringList& holderArgs)
{
    const QString path = qs::test::tempPath(QStringLiteral("race")) + QStringLiteral("/Jobs.txt");
    const QString go = path + QStringLiteral(".go");
    const QString lock = TMyFile::LockFileName(path);
    qs::test::PeerProcess holder(QStringLiteral("myfile"));
    ASSERT_TRUE(holder.start(
        QStringList{QStringLiteral("hold"), path, QStringLiteral("theirs"), go} + holderArgs));
    ASSERT_EQ(holder.waitForLine(QStringLiteral("holding")), QStringLiteral("holding"));
    ASSERT_TRUE(QFileInfo::exists(lock));

    // Our waits pass at once, but each one is counted.
    int sleepsWhileHeld = -1;
    class CountingClock : public ManualClock {
    public:
        std::function<void()> onSleep;
        void sleep(int ms) override
        {
            ManualClock::sleep(ms);
            onSleep();
        }
    } clk;
    clk.onSleep = [&] {
        if (sleepsWhileHeld < 0 && !QFileInfo::exists(lock))
            sleepsWhileHeld = int(clk.sleeps().size());
    };
    ScopedClock scoped(clk);
    TMyFile f;
    f.Add(path, QStringLiteral("ours"), false);
    EXPECT_TRUE(f.Sucess());
    EXPECT_EQ(sleepsWhileHeld, -1) << "the live holder's lock went before our wait was over";
    EXPECT_EQ(clk.sleeps().size(), TMyFile::kLockWaitTries);

    QFile(go).open(QIODevice::WriteOnly);
    EXPECT_EQ(holder.waitForLine(QStringLiteral("done")), QStringLiteral("done 1 2"));
    const QStringList lines = StringList::fromText(f.LoadText(path)).lines();
    EXPECT_EQ(lines, QStringList({QStringLiteral("ours"), QStringLiteral("theirs")}));
    EXPECT_FALSE(QFileInfo::exists(lock));
}

} // namespace

TEST(IpcMyFile, AHolderThatKeepsTheLockPastTheWaitLosesNoChange)
{
    raceAgainstALiveHolder({});
}

TEST(IpcMyFile, AnOldLockFileOfALiveHolderIsNotTakenOverBeforeOurWait)
{
    raceAgainstALiveHolder({QStringLiteral("old")});
}

namespace {

constexpr uid_t kNobody = 65534;

// Starts the peer as an unprivileged user (the tests run as root, who
// reads and removes any file).
void startAsNobody(qs::test::PeerProcess& peer, const QStringList& args)
{
    peer.process().setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(126);
    });
    ASSERT_TRUE(peer.start(args));
}

} // namespace

// What a dead program may leave at the lock's name: taken over after one
// whole wait, however it looks, as far as the folder lets us remove it;
// never an open that waits for another party.
TEST(IpcMyFile, WhateverStandsAtTheLocksNameIsTakenOverAfterTheWait)
{
    const QString root = qs::test::tempRoot();
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0711), 0);
    const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(root).constData(), 0700); });
    ::chmod(QFile::encodeName(qs::test::tempPath(QStringLiteral("peers"))).constData(), 0777);
    // A lock of a program that died, readable by its owner alone.
    const auto unreadableLock = [](const QByteArray& lock) {
        const int fd = ::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray content = TMyFile::LockFileContent();
        EXPECT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    };
    const struct {
        const char* what;
        std::function<void(const QByteArray& lock)> plant; // as root: another user to the peer
        mode_t folderMode;
        bool takenOver;
    } rows[] = {
        {"another user's lock it may not read", unreadableLock, 0777, true},
        {"an empty folder",
         [](const QByteArray& lock) { ASSERT_EQ(::mkdir(lock.constData(), 0700), 0); }, 0777, true},
        // Readable, so an open that waits for a writer would wait for good.
        {"a FIFO", [](const QByteArray& lock) { ASSERT_EQ(::mkfifo(lock.constData(), 0644), 0); },
         0777, true},
        // The sticky bit lets only a file's owner remove it: the call gives
        // up after its bounded wait.
        {"another user's lock in a sticky folder", unreadableLock, 01777, false},
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const QString folder = qs::test::tempPath(QStringLiteral("lists%1").arg(++n));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), r.folderMode), 0);
        const QString path = folder + QStringLiteral("/Jobs.txt");
        const QByteArray lock = QFile::encodeName(TMyFile::LockFileName(path));
        r.plant(lock);
        qs::test::PeerProcess peer(QStringLiteral("myfile"));
        startAsNobody(peer, {QStringLiteral("add-once"), path, QStringLiteral("b")});
        const QString done = peer.waitForLine(QStringLiteral("done "));
        peer.kill();
        if (r.takenOver) {
            EXPECT_EQ(done.trimmed(), QStringLiteral("done 1 %1").arg(TMyFile::kLockWaitTries));
            EXPECT_EQ(StringList::fromText(GetMyFile().LoadText(path)).lines(), QStringList{"b"});
            EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(lock)));
        } else {
            EXPECT_EQ(done,
                      QStringLiteral("done 0 %1 Could Not Open").arg(TMyFile::kLockGiveUpSleeps));
            EXPECT_FALSE(QFileInfo::exists(path));
            EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(lock)));
        }
    }
}
