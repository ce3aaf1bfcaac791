// Another program appends to a job's queue through the locked list file
// while two programs take inputs from it: every line is taken exactly once.
// And a line whose file comes back while a taker walks the queue stays.
#include "data/jobs/ConvertJobs.h"

#include "frame/MyFile.h"
#include "frame/MyUtilsFiles.h"
#include "support/PeerProcess.h"
#include "support/QuickClock.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

namespace qs {
namespace {

struct QueueModel {
    QueueModel()
    {
        model = test::DataModelBuilder().program(ProgramKind::Main).sharedDir().groups({1}).build();
        model->ConvertJobs().NotifyAgent = [] {};
    }

    TConvertJob* addJob(const QString& ASource)
    {
        TRecConvertJob r;
        InitRecConvertJob(r);
        r.Name = QStringLiteral("Shared queue");
        r.JobID = 7;
        r.SourceDir = ASource;
        r.SourceFileExts = QStringLiteral("PDF");
        return model->ConvertJobs().AddJob(r);
    }

    // The peer that takes from the same queue, as another computer's agent.
    QStringList takerArgs(const QString& ASource, const QString& AMode, const QString& AFile) const
    {
        return {model->dataRoot(), ASource, QStringLiteral("7"), AMode, AFile};
    }

    std::unique_ptr<DataModel> model;
};

bool writeOldFile(const QString& APath)
{
    QFile f(APath);
    if (!f.open(QIODevice::WriteOnly) || f.write("%PDF-1.4\n") < 0 || !f.flush())
        return false;
    return f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                         QFileDevice::FileModificationTime);
}

QStringList takenBy(const test::PeerProcess& APeer)
{
    QStringList taken;
    for (const QString& line : APeer.lines()) {
        if (line.startsWith(QStringLiteral("taken ")))
            taken << line.mid(6);
    }
    return taken;
}

TEST(IpcConvertQueue, InputsAddedByAnotherProgramAreTakenOnceEach)
{
    constexpr int kLines = 1000;
    const QString peer = test::PeerProcess::programPath(QStringLiteral("myfile"));
    ASSERT_TRUE(QFileInfo::exists(peer)) << peer.toStdString();
    // All three processes wait for the lock in short steps: they meet at it
    // more often, and a busy lock costs little time.
    test::QuickClock quick;
    ScopedClock scoped(quick);

    QueueModel qm;
    // The peer writes names relative to the source folder; the files are
    // there and old enough to be taken.
    const QString src = test::tempPath(QStringLiteral("in"));
    for (int i = 0; i < kLines; ++i)
        ASSERT_TRUE(writeOldFile(src + QStringLiteral("/p_%1").arg(i)));
    TConvertJob* job = qm.addJob(src);
    ASSERT_TRUE(job);

    // A second taker works on the same queue all the while.
    const QString stop = test::tempRoot() + QStringLiteral("/stop-taking");
    test::PeerProcess taker(QStringLiteral("convertqueue"));
    ASSERT_TRUE(taker.start(qm.takerArgs(src, QStringLiteral("all"), stop)));

    QProcess proc;
    proc.start(peer, {job->GetPathQueueList(), QStringLiteral("p_"), QString::number(kLines)});
    ASSERT_TRUE(proc.waitForStarted(test::processWaitMs()));

    QStringList taken;
    QElapsedTimer timer;
    timer.start();
    bool peerDone = false;
    while (timer.elapsed() < 240000) {
        TRecInput in;
        int count = 0;
        bool modified = false;
        job->GetNextInputInQueue(false, count, in, modified);
        if (!in.Path.isEmpty()) {
            taken << in.Path;
            continue;
        }
        if (peerDone)
            break; // the peer has finished and the queue holds nothing usable
        peerDone = proc.state() == QProcess::NotRunning || proc.waitForFinished(5);
    }
    if (proc.state() != QProcess::NotRunning)
        proc.waitForFinished(test::processWaitMs());
    EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().constData();
    QFile(stop).open(QIODevice::WriteOnly);
    EXPECT_FALSE(taker.waitForLine(QStringLiteral("done")).isEmpty());
    const QStringList other = takenBy(taker);

    QSet<QString> unique;
    for (const QString& path : taken + other)
        unique.insert(path);
    EXPECT_EQ(taken.size() + other.size(), kLines) << "lost or left behind";
    EXPECT_EQ(unique.size(), taken.size() + other.size()) << "taken twice";
    for (int i = 0; i < kLines; ++i)
        EXPECT_TRUE(unique.contains(src + QStringLiteral("/p_%1").arg(i))) << i;
    EXPECT_TRUE(StringList::fromText(GetMyFile().LoadText(job->GetPathQueueList())).isEmpty());
    // Not a proof that both took (the split is the scheduler's), but the
    // usual outcome; the counts above hold either way.
    RecordProperty("taken_by_peer", int(other.size()));
}

// A taker notes the lines whose files are missing, then waits for the lock.
// Meanwhile the missing file comes back, and its line (which its owner added
// again, finding it still queued) must survive the taker's edit. With
// AGone other missing lines in the same folder besides it.
void checkReappearingLineIsKept(const QString& AFolder, int AGone)
{
    QueueModel qm;
    const QString src = test::tempPath(AFolder);
    TConvertJob* job = qm.addJob(src);
    ASSERT_TRUE(job);
    const QString returning = src + QStringLiteral("/M_0");
    const QString old = src + QStringLiteral("/old");
    ASSERT_TRUE(writeOldFile(old));
    QStringList lines{returning};
    for (int i = 1; i <= AGone; ++i)
        lines << src + QStringLiteral("/M_%1").arg(i);
    lines << old;
    const QString queue = job->GetPathQueueList();
    ASSERT_TRUE(TrySaveTextFile(queue, lines.join(QStringLiteral("\r\n"))));

    const QString go = test::tempRoot() + u'/' + AFolder + QStringLiteral("-go");
    test::PeerProcess taker(QStringLiteral("convertqueue"));
    bool waited = false;
    // Holding the queue's lock: the taker walks the lines, then waits here.
    // The file comes back; its owner's add, which finds the line still
    // queued, appends nothing, so the list stays as it is.
    GetMyFile().Update(queue, [&](StringList& list) {
        ASSERT_TRUE(taker.start(qm.takerArgs(src, QStringLiteral("once"), go)));
        waited = !taker.waitForLine(QStringLiteral("waiting")).isEmpty();
        writeOldFile(returning);
        EXPECT_GE(list.indexOf(returning), 0);
        QFile(go).open(QIODevice::WriteOnly);
    });
    ASSERT_TRUE(waited);
    EXPECT_FALSE(taker.waitForLine(QStringLiteral("done")).isEmpty());
    EXPECT_EQ(takenBy(taker), QStringList{old});
    EXPECT_EQ(StringList::fromText(GetMyFile().LoadText(queue)).lines(), QStringList{returning})
        << "the missing lines go, the one whose file came back stays";

    TRecInput in;
    int count = 0;
    bool modified = false;
    job->GetNextInputInQueue(false, count, in, modified);
    EXPECT_EQ(in.Path, returning);
}

TEST(IpcConvertQueue, ALineWhoseFileReappearsIsKept)
{
    checkReappearingLineIsKept(QStringLiteral("back"), 1);
}

// So many missing files in one folder that the taker lists the folder once
// instead of looking at each file: the one that came back is still found.
TEST(IpcConvertQueue, ALineWhoseFileReappearsAmongManyMissingIsKept)
{
    checkReappearingLineIsKept(QStringLiteral("backmany"), 80);
}

} // namespace
} // namespace qs
