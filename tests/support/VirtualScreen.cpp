#include "support/VirtualScreen.h"

#include "support/PeerProcess.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

namespace qs::test {

namespace {
const char kChildVariable[] = "QS_TEST_VIRTUAL_SCREEN";
} // namespace

bool onVirtualScreen()
{
    return qEnvironmentVariableIsSet(kChildVariable);
}

void runOnVirtualScreen(const VirtualScreen& AScreen)
{
    const QString name = QStringLiteral("screen-%1x%2-%3.json")
                             .arg(AScreen.width)
                             .arg(AScreen.height)
                             .arg(AScreen.dpi);
    const QString config = writeFile(
        name, QStringLiteral(R"({"windowFrameMargins": true, "screens": [{"name": "screen",)"
                             R"( "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": %3,)"
                             R"( "logicalBaseDpi": 96, "dpr": 1}]})")
                  .arg(AScreen.width)
                  .arg(AScreen.height)
                  .arg(AScreen.dpi)
                  .toUtf8());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const testing::TestInfo* self = testing::UnitTest::GetInstance()->current_test_info();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QLatin1String(self->test_suite_name()), QLatin1String(self->name()))});
    const bool ended = child.waitForFinished(processWaitMs());
    if (!ended) {
        child.kill();
        child.waitForFinished(processWaitMs());
    }
    const std::string out = child.readAll().toStdString();
    const std::string screen = name.toStdString();
    ASSERT_TRUE(ended) << screen << "\n" << out;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << screen << "\n" << out;
    EXPECT_EQ(child.exitCode(), 0) << screen << "\n" << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << screen << "\n" << out;
}

} // namespace qs::test
