#include "platform/ProcessInfo.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <unistd.h>

namespace qs::proc {

quint64 startTicks(qint64 pid)
{
    if (pid <= 0)
        return 0;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = f.readAll();
    // The command name (field 2) may hold blanks and ")", so fields are
    // counted from the last ")".
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // fields[0] is field 3 (state), fields[19] is field 22 (starttime).
    if (fields.size() < 20)
        return 0;
    const QByteArray state = fields.at(0);
    if (state == "Z" || state == "X" || state == "x")
        return 0;
    bool ok = false;
    const quint64 ticks = fields.at(19).toULongLong(&ok);
    return ok ? ticks : 0;
}

ProcessId self()
{
    static const ProcessId id{::getpid(), startTicks(::getpid())};
    return id;
}

bool isAlive(const ProcessId& id)
{
    return id.pid > 0 && id.startTicks != 0 && startTicks(id.pid) == id.startTicks;
}

} // namespace qs::proc
