#pragma once
// The log of a peer program (PeerProcess.h): one line an event, appended
// and closed at once, so the test reads it while the peer runs.
#include <QFile>
#include <QString>

namespace qs::test {

inline void appendPeerLine(const QString& logPath, const QString& line)
{
    QFile f(logPath);
    if (f.open(QIODevice::Append))
        f.write(line.toUtf8() + '\n');
}

} // namespace qs::test
