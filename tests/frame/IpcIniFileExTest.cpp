/*
 * Runs two copies of a peer program at once against one INI file, each adding kKeys integer keys
 * under the same section with its own prefix. It then reopens the file with TIniFileEx and checks
 * that every key from both writers survived with its own value. A rewrite by one process that
 * dropped the other's keys shows up as a short key count or as a -1 default read.
 */
#include "frame/IniFileEx.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <array>
#include <memory>

using namespace qs;

TEST(IpcIniFileEx, TwoProcessesAddingKeysLoseNone)
{
    constexpr int kKeys = 150;
    const QString path = qs::test::tempRoot() + QStringLiteral("/shared.ini");
    // The peer is built beside the test executable.
    const QString binaryDir = qEnvironmentVariable("QS_TEST_BINARY_DIR");
    const QString peer = (binaryDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                              : binaryDir + QStringLiteral("/tests")) +
                         QStringLiteral("/qs_peer_ini");
    ASSERT_TRUE(QFileInfo::exists(peer)) << peer.toStdString();
    std::array<std::unique_ptr<QProcess>, 2> procs;
    for (int p = 0; p < 2; ++p) {
        procs[p] = std::make_unique<QProcess>();
        // Both write the same section, so every rewrite touches the other's keys.
        procs[p]->start(peer, {path, QStringLiteral("Shared"), QStringLiteral("p%1_").arg(p),
                               QString::number(kKeys)});
    }
    for (auto& proc : procs) {
        ASSERT_TRUE(proc->waitForFinished(60000)) << proc->errorString().toStdString();
        EXPECT_EQ(proc->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc->exitCode(), 0) << proc->readAllStandardError().constData();
    }
    TIniFileEx ini(path);
    StringList keys;
    ini.ReadSection(QStringLiteral("Shared"), keys);
    // 150 keys from each of the two peers gives 300; any fewer means one process's save overwrote
    // keys the other had just added.
    EXPECT_EQ(keys.count(), 2 * kKeys);
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(ini.ReadIntegerEx("Shared", QStringLiteral("p%1_%2").arg(p).arg(k), -1), k)
                << p << "/" << k;
}
