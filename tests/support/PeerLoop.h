#pragma once

// What the peer programs (peer_suite.cpp, peer_channels.cpp) share: their
// log of lines, and the order of their commands: those of the command line
// first, then one per line of standard input, until "exit". A peer ends
// only on "exit", so it frees what it holds and its sanitizers report, and
// PeerProcess can expect exit code 0. Header-only, for the peers alone.
#include "platform/WindowDirectory.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <functional>

#include <unistd.h>

namespace qs::test::peer {

// What a command returns besides the number of arguments it used.
constexpr int kUnknown = -1;
constexpr int kExit = -2;

inline QFile*& logFile()
{
    static QFile* file = nullptr;
    return file;
}

inline void logLine(const QString& line)
{
    if (QFile* f = logFile()) {
        f->write(line.toUtf8() + '\n');
        f->flush();
    }
}

// Takes the complete lines from pending, as commands split at spaces.
inline QList<QStringList> takeCommandLines(QByteArray& pending)
{
    QList<QStringList> out;
    for (qsizetype nl = pending.indexOf('\n'); nl >= 0; nl = pending.indexOf('\n')) {
        const QStringList words =
            QString::fromUtf8(pending.left(nl)).split(u' ', Qt::SkipEmptyParts);
        pending.remove(0, nl + 1);
        if (!words.isEmpty())
            out.append(words);
    }
    return out;
}

// A hung program: serves nothing, blocks on standard input until "exit"
// (or its end) and then ends as asked.
inline int hangUntilExit()
{
    logLine(QStringLiteral("hanging"));
    QByteArray pending;
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return kExit;
        pending.append(buf, n);
        for (const QStringList& words : takeCommandLines(pending))
            if (words.first() == u"exit")
                return kExit;
    }
}

// Runs a command starting at args[i]: how many arguments it used, kExit
// or kUnknown.
using Command = std::function<int(const QStringList& args, int i)>;

// args: the log file, then commands. Logs "ready" after the command line's
// commands, serves the event loop and the commands of standard input, and
// returns the exit code after "exit".
inline int serve(const QStringList& args, const Command& run)
{
    QFile log(args.first());
    if (!log.open(QIODevice::Append))
        return 2;
    logFile() = &log;
    struct Detach {
        ~Detach() { logFile() = nullptr; }
    } detach;

    for (int i = 1; i < args.size();) {
        const int used = run(args, i);
        if (used == kExit)
            return 0;
        if (used < 0) {
            logLine(QStringLiteral("unknown command ") + args.at(i));
            return 2;
        }
        i += used;
    }
    logLine(QStringLiteral("ready"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            return;
        if (n <= 0) { // nobody writes any more
            input.setEnabled(false);
            return;
        }
        pending.append(buf, n);
        for (const QStringList& words : takeCommandLines(pending)) {
            const int used = run(words, 0);
            if (used == kExit) {
                input.setEnabled(false);
                QCoreApplication::exit(0);
                return;
            }
            if (used == kUnknown)
                logLine(QStringLiteral("unknown command ") + words.first());
        }
    });
    return QCoreApplication::exec();
}

// A peer's whole run after its QApplication: serve() with the state its
// commands keep (Held), freed before the end; then it ends as the suite's
// programs do (ProgramEntry): the connections kept to other processes'
// windows go last.
template <typename Held>
int runPeer(const char* name, int (*run)(const QStringList& args, int i, Held& held))
{
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: %s <log file> <command> ...\n", name);
        return 2;
    }
    int rc = 0;
    {
        Held held;
        rc = serve(args, [&held, run](const QStringList& a, int i) { return run(a, i, held); });
    }
    win::closeConnections();
    return rc;
}

} // namespace qs::test::peer
