#include "frame/MyFile.h"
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
