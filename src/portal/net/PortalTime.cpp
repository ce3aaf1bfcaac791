/*
 * Converts between the wire's milliseconds since the epoch and local or UTC date-times, and makes
 * a member's user name from an e-mail.
 */
#include "portal/net/PortalTime.h"

#include "platform/Clock.h"

#include <QTimeZone>

namespace qs {

QDateTime UnixMsToDateTime(qint64 AMs)
{
    return QDateTime::fromMSecsSinceEpoch(AMs, Qt::LocalTime);
}

qint64 DateTimeToUnixMs(const QDateTime& ADateTime)
{
    if (!ADateTime.isValid())
        return 0;
    return ADateTime.toMSecsSinceEpoch();
}

QDateTime UtcToLocalDateTime(const QDateTime& AUtc)
{
    QDateTime utc = AUtc;
    // A date-time without a zone is read as UTC, not as local time.
    if (utc.timeSpec() == Qt::LocalTime) // a bare date-time given as UTC
        utc.setTimeSpec(Qt::UTC);
    return utc.toLocalTime();
}

QDateTime LocalToUtcDateTime(const QDateTime& ALocal)
{
    return ALocal.toUTC();
}

QString MakeUserName(const QString& AEmail)
{
    QString name = AEmail;
    const qsizetype at = name.indexOf(u'@');
    if (at >= 0)
        name[at] = u'.';
    name = name.left(29).trimmed();
    if (!name.endsWith(u'.'))
        name += u'.';
    return name + clock().now().toString(QStringLiteral("ss"));
}

} // namespace qs
