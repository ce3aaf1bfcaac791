/*
 * Re-runs the running GoogleTest case in a fresh copy of the test executable and collects its
 * outcome. The caller passes the returned ChildTestRun to expectChildPassed, which fails unless
 * the child ended, exited normally with code 0 and reported one passing test.
 */
#include "support/ChildTestRun.h"

#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace qs::test {

ChildTestRun runCurrentTestInChild(const QProcessEnvironment& AEnvironment)
{
    QProcess child;
    child.setProcessEnvironment(AEnvironment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const testing::TestInfo* self = testing::UnitTest::GetInstance()->current_test_info();
    // The suite.name filter selects this one case, so the child runs nothing else.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QLatin1String(self->test_suite_name()), QLatin1String(self->name()))});
    ChildTestRun run;
    run.ended = child.waitForFinished(processWaitMs());
    // On timeout the child is killed and waited for again, so QProcess is not destroyed while the
    // child still runs.
    if (!run.ended) {
        child.kill();
        child.waitForFinished(processWaitMs());
    }
    run.status = child.exitStatus();
    run.code = child.exitCode();
    // Stdout and stderr are merged, so one read after the end gets all of the child's output.
    run.out = child.readAll().toStdString();
    return run;
}

void expectChildPassed(const ChildTestRun& ARun, const std::string& AWhere)
{
    ASSERT_TRUE(ARun.ended) << AWhere << "\n" << ARun.out;
    EXPECT_EQ(ARun.status, QProcess::NormalExit) << AWhere << "\n" << ARun.out;
    EXPECT_EQ(ARun.code, 0) << AWhere << "\n" << ARun.out;
    // Looks for GoogleTest's summary line, so a child whose filter matched no test fails here even
    // with exit code 0.
    EXPECT_NE(ARun.out.find("[  PASSED  ] 1 test"), std::string::npos) << AWhere << "\n"
                                                                       << ARun.out;
}

} // namespace qs::test
