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

// A reply that is not streamed to a file (every JSON reply, and the error
// reply of a download) fails past this size: the largest page of a listing
// is some hundred KiB. The service controls the length, so it needs a bound.
inline constexpr qint64 kMaxReplyBody = 8 * 1024 * 1024;
// A reply's header block fails past this size (real ones are below 2 KiB).
inline constexpr qint64 kMaxHeaderBlock = 256 * 1024;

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
