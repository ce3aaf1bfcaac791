// Another program appends to a job's queue through the locked list file
// while we take inputs from it: every line is taken exactly once.
#include "data/BasicDataCoreAccess.h"
#include "data/ConvertJobs.h"

#include "frame/MyFile.h"
#include "support/PeerProcess.h"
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

TEST(IpcConvertQueue, InputsAddedByAnotherProgramAreTakenOnceEach)
{
    constexpr int kLines = 1000;
    const QString binaryDir = qEnvironmentVariable("QS_TEST_BINARY_DIR");
    const QString peer = (binaryDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                              : binaryDir + QStringLiteral("/tests")) +
                         QStringLiteral("/qs_peer_myfile");
    ASSERT_TRUE(QFileInfo::exists(peer)) << peer.toStdString();

    DataServices s;
    s.dataRoot = test::tempPath(QStringLiteral("data"));
    s.program = ProgramKind::Main;
    s.programSet = true;
    DataModel model(s);
    auto core = std::make_unique<BasicDataCoreAccess>();
    core->sharedDir = test::tempPath(QStringLiteral("shared"));
    model.setDataCore(std::move(core));
    model.SetUserGroupIDs({1});
    TConvertJobs& jobs = model.ConvertJobs();
    jobs.NotifyAgent = [] {};

    // The peer writes names relative to the source folder; the files are
    // there and old enough to be taken.
    const QString src = test::tempPath(QStringLiteral("in"));
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    for (int i = 0; i < kLines; ++i) {
        QFile f(src + QStringLiteral("/p_%1").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        f.flush();
        f.setFileTime(old, QFileDevice::FileModificationTime);
    }
    TRecConvertJob r;
    InitRecConvertJob(r);
    r.Name = QStringLiteral("Shared queue");
    r.JobID = 7;
    r.SourceDir = src;
    r.SourceFileExts = QStringLiteral("PDF");
    TConvertJob* job = jobs.AddJob(r);
    ASSERT_TRUE(job);

    QProcess proc;
    proc.start(peer, {job->GetPathQueueList(), QStringLiteral("p_"), QString::number(kLines)});
    ASSERT_TRUE(proc.waitForStarted(test::processWaitMs()));

    QStringList taken;
    QSet<QString> unique;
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
            unique.insert(in.Path);
            continue;
        }
        if (peerDone)
            break; // the peer has finished and the queue holds nothing usable
        peerDone = proc.state() == QProcess::NotRunning || proc.waitForFinished(5);
    }
    if (proc.state() != QProcess::NotRunning)
        proc.waitForFinished(test::processWaitMs());
    EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().constData();
    EXPECT_EQ(taken.size(), kLines) << "lost or left behind";
    EXPECT_EQ(unique.size(), taken.size()) << "taken twice";
    for (int i = 0; i < kLines; ++i)
        EXPECT_TRUE(unique.contains(src + QStringLiteral("/p_%1").arg(i))) << i;
    EXPECT_TRUE(StringList::fromText(GetMyFile().LoadText(job->GetPathQueueList())).isEmpty());
}

} // namespace
} // namespace qs
