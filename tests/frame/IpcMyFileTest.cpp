#include "frame/MyFile.h"
#include "platform/Clock.h"
#include "support/PeerProcess.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <array>
#include <memory>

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
    ASSERT_TRUE(holder.start(QStringList{QStringLiteral("hold"), path, QStringLiteral("theirs"), go} +
                             holderArgs));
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
