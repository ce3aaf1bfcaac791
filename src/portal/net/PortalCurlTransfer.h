#pragma once

#include "portal/net/PortalProxy.h"
#include "portal/net/PortalTransport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QIODevice;

namespace qs {

class SendOnceBody;

// One request on libcurl: a JSON call, an upload's body, a download's reply.
// The bytes move in a worker thread between the socket and the file in large
// pieces; the calling thread waits in a local event loop meanwhile, so
// windows keep painting and cancel() ends the transfer at once. The
// connection stays open for the next request. A reply that goes to no stream
// and every header block are bounded (PortalTransportDetail.h).
//
// Why not Qt's network access: it reads a header block of any length into
// memory, and for files it hands an upload body from the
// GUI thread to its network thread 16 KiB at a time and a download back as a
// queued signal per socket read, so the cost was thread wake-ups rather than
// bytes (bench/README.md, the transfer benchmark). Here one worker reads the
// file in 1 MiB pieces and gathers the reply into 1 MiB writes.
class CurlTransfer {
public:
    struct Request {
        QByteArray url;               // scheme://host/object, already percent-encoded
        QByteArray verb;              // "GET", "POST", "PUT" or "DELETE"
        QList<QByteArray> headers;    // "Name: value"
        SendOnceBody* body = nullptr; // read once, in the worker; nullptr: no body
        QIODevice* stream =
            nullptr;              // a successful reply goes here; untouched by the caller meanwhile
        qint64 expectedSize = -1; // a streamed reply must have exactly this many bytes
        QString caFile;           // extra trusted CA certificates (PEM); empty for none
        CurlProxy proxy;          // resolved by the caller; libcurl reads no proxy settings
        int connectTimeoutMs = 30000;
        int idleTimeoutMs = 120000;
        qint64 deadlineMs = 300000;
    };

    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    HttpResult run(const Request& request);
    // Safe from any thread; a transfer in flight ends as cancelled.
    void cancel();
    // Closes the kept connection (another host or other certificates).
    void closeConnections();

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;
};

} // namespace qs
