#pragma once
// A test that needs a process of its own (another platform, screen or
// display) runs again in a child process; the parent reports how it went.

#include <QProcess>
#include <QProcessEnvironment>

#include <string>

namespace qs::test {

struct ChildTestRun {
    bool ended = false; // false: killed after the process wait
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = 0;
    std::string out; // stdout and stderr together
};

// Runs the current test alone in a child process with AEnvironment.
ChildTestRun runCurrentTestInChild(const QProcessEnvironment& AEnvironment);
// Expects the child to have ended and passed its one test; AWhere names the
// set-up in the failure.
void expectChildPassed(const ChildTestRun& ARun, const std::string& AWhere);

} // namespace qs::test
