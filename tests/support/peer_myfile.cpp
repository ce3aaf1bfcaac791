// Plays another suite program that adds lines to a shared list file:
// qs_peer_myfile <file> <prefix> <count>
// Waits run at a fifth of their length, so a busy lock costs little time;
// a call that gave up on the lock is repeated.
//
// qs_peer_myfile <log> hold <file> <line> <go-file> [old]
// Plays a program that keeps the lock longer than others wait: one Update
// whose callback logs "holding" (with "old", after dating the lock file back
// by years, as a file server whose clock is behind would), waits until
// go-file exists, then adds line. Logs "done <success> <callback calls>".
//
// qs_peer_myfile <log> add-once <file> <line>
// One Add on a fake clock (the test may start it as another user). Logs
// "done <success> <sleeps> <info>".
//
// qs_peer_myfile <log> hide <folder> <prefix> <count> <go-file>
// Plays a program that hides files: logs "ready", waits until go-file
// exists, then hides <folder>/<prefix>0.pdf and on up to count - 1. Logs
// "done <calls that reported success>".
#include "frame/MyFile.h"
#include "frame/MyUtilsFiles.h"
#include "platform/Clock.h"
#include "support/QuickClock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QThread>

#include <cstdio>

namespace {

void logLine(const QString& logPath, const QString& line)
{
    QFile f(logPath);
    if (f.open(QIODevice::Append))
        f.write(line.toUtf8() + '\n');
}

int hold(const QString& logPath, const QString& file, const QString& line, const QString& goFile,
         bool old)
{
    qs::TMyFile f;
    int calls = 0;
    f.Update(file, [&](qs::StringList& list) {
        if (++calls == 1) {
            if (old) {
                QFile lock(qs::TMyFile::LockFileName(file));
                if (lock.open(QIODevice::ReadWrite))
                    lock.setFileTime(QDateTime::currentDateTime().addYears(-5),
                                     QFileDevice::FileModificationTime);
            }
            logLine(logPath, QStringLiteral("holding"));
        }
        for (int i = 0; i < 3000 && !QFileInfo::exists(goFile); ++i)
            QThread::msleep(20);
        list.append(line);
    });
    logLine(logPath, QStringLiteral("done %1 %2").arg(f.Sucess() ? 1 : 0).arg(calls));
    return 0;
}

int addOnce(const QString& logPath, const QString& file, const QString& line)
{
    qs::ManualClock clk;
    qs::ScopedClock scoped(clk);
    qs::TMyFile f;
    f.Add(file, line, false);
    logLine(logPath, QStringLiteral("done %1 %2 %3")
                         .arg(f.Sucess() ? 1 : 0)
                         .arg(clk.sleeps().size())
                         .arg(f.Info()));
    return 0;
}

int hide(const QString& logPath, const QString& folder, const QString& prefix, int count,
         const QString& goFile)
{
    logLine(logPath, QStringLiteral("ready"));
    for (int i = 0; i < 3000 && !QFileInfo::exists(goFile); ++i)
        QThread::msleep(2);
    int hidden = 0;
    for (int i = 0; i < count; ++i)
        hidden += qs::SetFileHidden(folder + u'/' + prefix + QString::number(i) + ".pdf") ? 1 : 0;
    logLine(logPath, QStringLiteral("done %1").arg(hidden));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 7 && qstrcmp(argv[2], "hide") == 0)
        return hide(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[3]),
                    QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]).toInt(),
                    QString::fromLocal8Bit(argv[6]));
    if (argc == 5 && qstrcmp(argv[2], "add-once") == 0)
        return addOnce(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[3]),
                       QString::fromLocal8Bit(argv[4]));
    if (argc >= 6 && qstrcmp(argv[2], "hold") == 0)
        return hold(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[3]),
                    QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]),
                    argc > 6 && qstrcmp(argv[6], "old") == 0);
    if (argc != 4) {
        std::fprintf(stderr, "usage: qs_peer_myfile <file> <prefix> <count>\n");
        return 2;
    }
    qs::test::QuickClock clk;
    qs::ScopedClock scoped(clk);
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = QString::fromLocal8Bit(argv[3]).toInt();
    qs::TMyFile f;
    int retries = 0;
    for (int i = 0; i < count; ++i) {
        int tries = 0;
        do {
            f.Add(file, prefix + QString::number(i), false);
        } while (!f.Sucess() && ++tries < 100);
        if (!f.Sucess()) {
            std::fprintf(stderr, "line %d: %s\n", i, qPrintable(f.Info()));
            return 1;
        }
        retries += tries;
    }
    std::fprintf(stderr, "%d calls repeated\n", retries);
    return 0;
}
