#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QThread>

// What the peer programs (peer_*.cpp) share: the log the test reads, line by
// line, and the wait for a file the test creates when it is time to go on.
namespace qs::test::peer {

// Set from the first argument before anything is logged.
inline QString& logPath()
{
    static QString path;
    return path;
}

inline void logLine(const QString& line)
{
    QFile f(logPath());
    if (f.open(QIODevice::Append))
        f.write(line.toUtf8() + '\n');
}

// Bounded: false when the file did not come within two minutes.
inline bool waitForFile(const QString& path)
{
    QDeadlineTimer deadline(120000);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

} // namespace qs::test::peer
