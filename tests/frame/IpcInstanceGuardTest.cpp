/*
 * Tests the single-instance guard with real processes. A peer or a started copy of the program
 * registers its application window in the guard's shared block. A second start must hand its
 * command line to the first copy, restore that copy's minimized window and exit with code 0. A
 * start after the first copy was killed must run and register itself. Program and PeerProcess own
 * their children; BlockSweeper is declared first in each test so it is destroyed after them.
 */
#include "frame/InstanceControl.h"
#include "platform/WindowDirectory.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

using namespace qs;
using qs::test::PeerProcess;
using qs::test::processWaitMs;
using qs::test::waitUntil;

namespace {

// Without QS_TEST_BINARY_DIR, the program is looked up from the parent of the test executable's
// folder.
QString programPath()
{
    const QString binaryDir = qEnvironmentVariable("QS_TEST_BINARY_DIR");
    const QString root = binaryDir.isEmpty()
                             ? QCoreApplication::applicationDirPath() + QStringLiteral("/..")
                             : binaryDir;
    return root + QStringLiteral("/src/app/QuillstackPortal");
}

// A started copy of the real program, stopped when the test ends.
struct Program {
    QProcess process;
    Program() { process.setProcessChannelMode(QProcess::ForwardedChannels); }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(processWaitMs());
        }
    }
    // Returns only whether the process started in time; it does not wait for the program to
    // register or show a window.
    bool start(const QStringList& args = {})
    {
        process.start(programPath(), args);
        return process.waitForStarted(processWaitMs());
    }
};

// Declared first in a test, so it runs after every copy has been killed:
// a killed copy cannot drop its hold on the block, our last open and close
// removes it.
struct BlockSweeper {
    ~BlockSweeper() { TInstanceControl last(programPath()); }
};

// The application window a running copy registered in the guard's block.
HWND registeredAppWindow(qint64 pid)
{
    TInstanceControl probe(programPath());
    // Gives 0 while the probe finds no instance info, i.e. before any copy has registered.
    if (!probe.InstanceInfo())
        return 0;
    win::WindowInfo w;
    const HWND h = probe.InstanceInfo()->AppHandles[0];
    // The handle stored in the block counts only if its window belongs to the given process, so a
    // handle left by a killed copy yields 0 and the caller keeps polling.
    return win::windowInfo(h, &w) && w.owner.pid == pid ? h : 0;
}

} // namespace

TEST(IpcInstanceGuard, SecondStartHandsOverToTheFirst)
{
    BlockSweeper sweeper;
    // The peer plays the first copy of the program.
    PeerProcess first;
    ASSERT_TRUE(first.start({QStringLiteral("guard"), programPath(), QStringLiteral("window"),
                             QStringLiteral("TfrmQuillstackPortal")}));
    const QString guardLine = first.waitForLine(QStringLiteral("guard "));
    ASSERT_TRUE(guardLine.startsWith(QStringLiteral("guard 0 "))) << guardLine.toStdString();
    // The guard line reads "guard 0 <handle>"; its third space-separated field is the first copy's
    // application window handle.
    const HWND app = guardLine.section(u' ', 2, 2).toUInt();
    ASSERT_FALSE(first.waitForLine(QStringLiteral("ready")).isEmpty());
    // Minimizing first lets the test see that the hand-over brings the window back.
    ASSERT_TRUE(win::showWindow(app, SW_MINIMIZE));
    ASSERT_TRUE(waitUntil([&] { return win::isIconic(app); }));

    Program second;
    // An argument containing a space checks that the command line is handed over as separate
    // parameters, not split again.
    ASSERT_TRUE(second.start({QStringLiteral("--open"), QStringLiteral("two words")}));
    ASSERT_TRUE(second.process.waitForFinished(processWaitMs()));
    EXPECT_EQ(second.process.exitCode(), 0);

    ASSERT_FALSE(first.waitForLine(QStringLiteral("post ")).isEmpty());
    ASSERT_FALSE(first.waitForLine(QStringLiteral("foreground")).isEmpty());
    const QStringList lines = first.lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("post 1054 0 0")));
    EXPECT_TRUE(lines.contains(QStringLiteral("show 9")));
    EXPECT_FALSE(win::isIconic(app));

    // The second start left its command line in the block.
    TInstanceControl probe(programPath());
    // Parameter 0 is the program path and the spaced argument comes back whole as parameter 2, so
    // ParamCount counts the two arguments after the path.
    EXPECT_EQ(probe.Get_ParamStr(0), programPath());
    EXPECT_EQ(probe.Get_ParamStr(2), QStringLiteral("two words"));
    EXPECT_EQ(probe.ParamCount(), 2);
    EXPECT_EQ(probe.InstanceInfo()->AppHandles[0], app);
}

TEST(IpcInstanceGuard, StartAfterKilledFirstRunsAndRegisters)
{
    BlockSweeper sweeper;
    PeerProcess first;
    ASSERT_TRUE(first.start({QStringLiteral("guard"), programPath()}));
    ASSERT_TRUE(first.waitForLine(QStringLiteral("guard ")).startsWith(QStringLiteral("guard 0 ")));
    // The killed peer cannot unregister, so its entry stays in the block; the next start must not
    // treat it as a running first copy.
    first.kill();

    Program next;
    ASSERT_TRUE(next.start());
    HWND app = 0;
    ASSERT_TRUE(waitUntil(
        [&] { return (app = registeredAppWindow(next.process.processId())) != 0; }, next.process));
    EXPECT_EQ(next.process.state(), QProcess::Running);
    HWND main = 0;
    ASSERT_TRUE(waitUntil(
        [&] { return (main = win::findWindow(QStringLiteral("TfrmQuillstackPortal"))) != 0; },
        next.process));
    win::WindowInfo info;
    ASSERT_TRUE(win::windowInfo(main, &info));
    // The main window found by class name must belong to the new process, not to anything left
    // over.
    EXPECT_EQ(info.owner.pid, next.process.processId());
}

TEST(IpcInstanceGuard, RealProgramStartedTwice)
{
    BlockSweeper sweeper;
    Program first;
    ASSERT_TRUE(first.start());
    HWND app = 0;
    ASSERT_TRUE(
        waitUntil([&] { return (app = registeredAppWindow(first.process.processId())) != 0; },
                  first.process));
    ASSERT_TRUE(waitUntil([&] { return win::isWindowVisible(app); }, first.process));
    ASSERT_TRUE(win::showWindow(app, SW_MINIMIZE));
    ASSERT_TRUE(waitUntil([&] { return win::isIconic(app); }));

    Program second;
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.process.waitForFinished(processWaitMs()));
    EXPECT_EQ(second.process.exitCode(), 0);
    // The first copy restores its window and keeps running.
    EXPECT_TRUE(waitUntil([&] { return !win::isIconic(app); }));
    EXPECT_TRUE(win::isWindowVisible(app));
    EXPECT_EQ(first.process.state(), QProcess::Running);
}
