#include "support/ManagedScreen.h"

#include "support/ChildTestRun.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace qs::test {

namespace {

const char kChildVariable[] = "QS_TEST_MANAGED_SCREEN";

// Ends a helper it started: asked first, killed when it does not go.
void stop(QProcess& AProcess)
{
    if (AProcess.state() == QProcess::NotRunning)
        return;
    AProcess.terminate();
    if (!AProcess.waitForFinished(processWaitMs())) {
        AProcess.kill();
        AProcess.waitForFinished(processWaitMs());
    }
}

// The first line AProcess prints; empty when it ends first or the wait runs
// out.
QByteArray firstLine(QProcess& AProcess)
{
    if (!waitUntil([&] { return AProcess.canReadLine(); }, AProcess))
        return {};
    return AProcess.readLine().trimmed();
}

// Reads the lines AProcess prints until ALine (true) or its end (false).
bool waitForLine(QProcess& AProcess, const QByteArray& ALine)
{
    for (QByteArray line = firstLine(AProcess); !line.isEmpty(); line = firstLine(AProcess))
        if (line == ALine)
            return true;
    return false;
}

} // namespace

bool onManagedScreen()
{
    return qEnvironmentVariableIsSet(kChildVariable);
}

void runOnManagedScreen(const ManagedScreen& AScreen)
{
    const std::string screen = QStringLiteral("%1x%2 at %3 dpi")
                                   .arg(AScreen.width)
                                   .arg(AScreen.height)
                                   .arg(AScreen.dpi)
                                   .toStdString();
    // The server picks a free display and says which.
    QProcess server;
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("%1x%2x24").arg(AScreen.width).arg(AScreen.height)});
    const QByteArray display = firstLine(server);
    if (display.isEmpty()) {
        stop(server);
        FAIL() << "no X server (Xvfb, installed by scripts/setup) for " << screen;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));

    // The window manager runs its start-up command once it manages the screen.
    QProcess manager;
    manager.setProcessEnvironment(env);
    manager.setStandardErrorFile(QProcess::nullDevice());
    manager.start(QStringLiteral("openbox"),
                  {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                   QStringLiteral("echo managing")});
    if (!waitForLine(manager, "managing")) {
        stop(manager);
        stop(server);
        FAIL() << "no window manager (openbox, installed by scripts/setup) on " << screen;
    }

    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (AScreen.dpi != 96)
        env.insert(QStringLiteral("QT_FONT_DPI"), QString::number(AScreen.dpi));
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    const ChildTestRun run = runCurrentTestInChild(env);
    stop(manager);
    stop(server);
    expectChildPassed(run, screen);
}

} // namespace qs::test
