// The program as a new user starts it: the first start creates the data
// folder's settings files once the main window is up, a second start reads
// them and leaves them as they are, and both close cleanly.
#include "frame/AppCoreEnvironment.h"
#include "frame/AppCorePrograms.h"

#include "support/PeerProcess.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <functional>

namespace qs {
namespace {

const char* const kSettingsFiles[] = {"COMData.ini", "HUBData.ini", "SAOData.ini", "CVTData.ini",
                                      "POLData.ini"};

class E2eDataFirstStart : public testing::Test {
protected:
    void SetUp() override
    {
        program = qEnvironmentVariable("QS_TEST_BINARY_DIR") +
                  QStringLiteral("/src/app/QuillstackPortal");
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        // Nothing listens there: the portal's sign-in fails at once, offline.
        qputenv("QS_PORTAL_HOST", "127.0.0.1:1");
        settings = GetDataRootPath() + QStringLiteral("/Settings/");
    }
    void TearDown() override { qunsetenv("QS_PORTAL_HOST"); }

    // Starts the program, waits until ready() holds, asks it to close as the
    // suite's other programs do, and returns its exit code (-1: it hung).
    int runUntil(const std::function<bool()>& ready)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(program, {});
        if (!p.waitForStarted(test::processWaitMs()))
            return -2;
        EXPECT_TRUE(test::waitUntil(ready, p));
        test::waitUntil(
            [&] { return PostToProgramWindows(pwQuillstackPortal, WM_USER + 25, 0, 0); }, p);
        if (!p.waitForFinished(test::processWaitMs())) {
            p.kill();
            p.waitForFinished(test::processWaitMs());
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
    }

    QString program;
    QString settings;
};

TEST_F(E2eDataFirstStart, SettingsFilesAreCreatedOnceAndReadBackUnchanged)
{
    for (const char* name : kSettingsFiles)
        ASSERT_FALSE(QFileInfo::exists(settings + QLatin1String(name)));

    // CVTData.ini is the last file the first load writes.
    ASSERT_EQ(runUntil([&] { return QFileInfo::exists(settings + QStringLiteral("CVTData.ini")); }),
              0);
    QList<QByteArray> first;
    QList<QDateTime> times;
    for (const char* name : kSettingsFiles) {
        first << test::readFile(settings + QLatin1String(name));
        times << QFileInfo(settings + QLatin1String(name)).lastModified();
    }
    EXPECT_TRUE(first[0].startsWith(QByteArray("\xFF\xFE[\0C\0O\0M\0D\0a\0t\0a\0]\0", 20)));

    // The older-database marker comes back when the load runs again.
    ASSERT_TRUE(QFile::remove(settings + QStringLiteral("Settings.txt")));
    ASSERT_EQ(
        runUntil([&] { return QFileInfo::exists(settings + QStringLiteral("Settings.txt")); }), 0);
    int i = 0;
    for (const char* name : kSettingsFiles) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::readFile(settings + QLatin1String(name)), first[i]);
        EXPECT_EQ(QFileInfo(settings + QLatin1String(name)).lastModified(), times[i]);
        ++i;
    }
}

} // namespace
} // namespace qs
