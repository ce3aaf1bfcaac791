/*
 * Runs helper peer programs for two-process tests. A PeerProcess finds the peer's binary and
 * starts it with its own log path as the first argument. It sends newline-terminated commands on
 * the peer's standard input and polls the log file for lines. The free waitUntil functions are the
 * polling loop behind waitForLine, and they keep this process's events served between checks.
 * finish, run from the destructor, asks a started peer that was not killed to exit and checks how
 * it ended.
 */
#include "support/PeerProcess.h"

#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace qs::test {

int processWaitMs()
{
    bool ok = false;
    const int fromEnv = qEnvironmentVariableIntValue("QS_TEST_PROCESS_WAIT_MS", &ok);
    // A missing, non-numeric, zero or negative value falls back to 60000 ms; for example
    // QS_TEST_PROCESS_WAIT_MS=abc gives 60000.
    return ok && fromEnv > 0 ? fromEnv : 60000;
}

bool waitUntil(const std::function<bool()>& pred, const QProcess& awaited, int timeoutMs)
{
    bool exited = false;
    const bool held = waitUntil(
        [&] {
            if (pred())
                return true;
            // Recorded on each round so the result can tell a met predicate from a process that
            // ended first; pred runs before this check, so output written just before exiting
            // still counts.
            exited = awaited.state() == QProcess::NotRunning;
            return exited;
        },
        timeoutMs);
    // held is true both when pred held and when the process exited; only the first is a success.
    return held && !exited;
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    // Another process works at its own pace: this is a real wait, bounded.
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        // Serves queued events for up to 10 ms, then sleeps 5 ms so the loop does not spin while
        // the other process works.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

QString PeerProcess::programPath(const QString& name)
{
    // Peers are built beside the test executables.
    const QString binaryDir = qEnvironmentVariable("QS_TEST_BINARY_DIR");
    const QString dir = binaryDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                            : binaryDir + QStringLiteral("/tests");
    return dir + QStringLiteral("/qs_peer_") + name;
}

PeerProcess::PeerProcess(const QString& peerName) : m_program(programPath(peerName))
{
    // Shared by every instance in this test process, so each peer gets its own log file:
    // peer1.log, peer2.log and so on.
    static int counter = 0;
    m_logPath = tempPath(QStringLiteral("peers")) + QStringLiteral("/peer%1.log").arg(++counter);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

PeerProcess::~PeerProcess()
{
    finish();
}

void PeerProcess::finish()
{
    // A peer that was never started, or was killed on purpose and so is expected to end
    // abnormally, is not checked.
    if (!m_started || m_killed)
        return;
    const std::string name = QFileInfo(m_program).fileName().toStdString();
    if (m_process.state() != QProcess::NotRunning) {
        command(QStringLiteral("exit"));
        if (!m_process.waitForFinished(processWaitMs())) {
            kill();
            ADD_FAILURE() << name << " did not end on \"exit\" within " << processWaitMs()
                          << " ms and was killed";
            return;
        }
    }
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit) << name << " crashed";
    EXPECT_EQ(m_process.exitCode(), 0) << name << " failed (a sanitizer's report is above)";
}

bool PeerProcess::start(const QStringList& args)
{
    // Without this, a log left by an earlier start of the same object would satisfy waitForLine
    // with stale lines.
    QFile::remove(m_logPath);
    m_process.start(m_program, QStringList{m_logPath} + args);
    m_started = m_process.waitForStarted(processWaitMs());
    // Cleared so that a peer started again after kill is checked again at destruction.
    m_killed = false;
    return m_started;
}

void PeerProcess::command(const QString& line)
{
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten(processWaitMs());
}

QStringList PeerProcess::lines() const
{
    QFile f(m_logPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // Reads the whole file on each call; empty pieces, including the one after a trailing newline,
    // are dropped.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty())
            out << QString::fromUtf8(line);
    return out;
}

QString PeerProcess::waitForLine(const QString& prefix, int timeoutMs)
{
    QString found;
    waitUntil(
        [&] {
            for (const QString& l : lines())
                if (l.startsWith(prefix)) {
                    found = l;
                    return true;
                }
            // Stops early once the peer has exited; found then stays empty, the same result as a
            // time-out.
            return m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return found;
}

void PeerProcess::kill()
{
    m_killed = true;
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(processWaitMs());
    }
}

} // namespace qs::test
