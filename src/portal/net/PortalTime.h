#pragma once

#include <QDateTime>
#include <QString>

namespace qs {

// Every date on the wire is milliseconds since 1970-01-01 00:00 UTC.
QDateTime UnixMsToDateTime(qint64 AMs);              // local time
qint64 DateTimeToUnixMs(const QDateTime& ADateTime); // a local (or zoned) date-time
QDateTime UtcToLocalDateTime(const QDateTime& AUtc);
QDateTime LocalToUtcDateTime(const QDateTime& ALocal);

// A member's user name made from the e-mail: "@" turned into ".", at most 29
// characters, a dot, and the current second of the clock.
QString MakeUserName(const QString& AEmail);

} // namespace qs
