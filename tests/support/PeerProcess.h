#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace qs::test {

// How long a test waits for another process: a whole program's start, a
// peer's line, a child's exit. One generous budget (60 s, or
// QS_TEST_PROCESS_WAIT_MS), so that a loaded machine slows a test down but
// never fails it; a wait still ends at once when the awaited process exits.
int processWaitMs();

// A helper program started for a two-process test (tests/support/peer_*.cpp).
// It writes what it does and receives as lines to a log file below the
// test's folder; the test waits for lines. The destructor ends it with
// "exit" on its standard input and fails the test unless it exits normally
// with code 0 (so its leak check counts); a peer that does not end within
// the wait budget is killed. kill() is for a test that plays a crash.
class PeerProcess {
public:
    explicit PeerProcess(const QString& peerName = QStringLiteral("suite"));
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts the peer with its log file followed by args.
    bool start(const QStringList& args);
    // Waits until a log line starts with prefix (events of this process are
    // served meanwhile); returns the line, or an empty string on time-out.
    QString waitForLine(const QString& prefix, int timeoutMs = processWaitMs());
    QStringList lines() const;
    qint64 pid() const { return m_process.processId(); }
    void kill();
    QProcess& process() { return m_process; }
    // Sends a command line to the running peer (PeerLoop.h).
    void command(const QString& line);

    static QString programPath(const QString& name);

private:
    void finish();

    QString m_program;
    QString m_logPath;
    QProcess m_process;
    bool m_started = false;
    bool m_killed = false;
};

// Serves this process's events until pred() holds or timeoutMs pass.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = processWaitMs());
// The same while awaited runs: false at once when it has exited (checked
// after pred(), so what it did before exiting still counts).
bool waitUntil(const std::function<bool()>& pred, const QProcess& awaited,
               int timeoutMs = processWaitMs());

} // namespace qs::test
