#pragma once

// What both transfer paths of PortalTransport share.

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

namespace qs {
// The log category of both paths ("qs.portal.transport").
Q_DECLARE_LOGGING_CATEGORY(lcTransport)
} // namespace qs

namespace qs::transport_detail {

// Error replies that stand in for a streamed download are kept only this far.
inline constexpr qint64 kMaxErrorBody = 1024 * 1024;

// Error texts may quote the whole address, query and all, and the query
// carries the password or the access token: keeps only what precedes it.
QString withoutQueries(QString text);

// localhost or a loopback address: never reached through a proxy.
bool isLoopbackHost(const QString& host);

// A streamed reply against the file's size in the listing (-1: unknown):
// while bytes arrive only "not too many yet", at the end "exactly as many".
inline bool sizeMatches(qint64 expectedSize, qint64 received, bool atEnd)
{
    if (expectedSize < 0)
        return true;
    return atEnd ? received == expectedSize : received <= expectedSize;
}

} // namespace qs::transport_detail
