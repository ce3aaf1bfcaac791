#pragma once

#include "portal/net/PortalConfig.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>

class QIODevice;
class QUrl;

namespace qs {

class CurlTransfer;
class SendOnceBody;

// What one request brought back. The JSON operations only look at text();
// uploads and downloads use the fields, so a failure never passes for success.
struct HttpResult {
    bool transportOk = false; // an HTTP reply arrived, whatever its status
    bool complete = false;    // the whole body arrived (and, when streamed, was written)
    bool cancelled = false;   // stopped by cancel()
    bool timedOut = false;
    bool localWriteFailed = false; // the reply could not be written where it was to go
    int httpStatus = 0;            // also when the body did not arrive whole
    // The reply's body or header block passed the transport's bound: the
    // service answered (httpStatus), but its reply was not kept.
    bool oversized = false;
    int errorCode = 0; // libcurl's code of a failed transfer, 0 when none
    QByteArray body;   // the reply; for a streamed success it stays empty
    qint64 bytesReceived = 0;
    QString errorText; // empty when nothing went wrong on the way
    // What refused the connection, in the user's words: the service's
    // certificate ("... has expired."), the proxy ("... asks for a user name
    // and password."), a proxy setting that cannot be used. Empty when the
    // failure was of another kind. Names hosts only.
    QString refusal;

    bool succeeded() const
    {
        return transportOk && complete && httpStatus >= 200 && httpStatus < 300;
    }
    // The service answered, whether or not its whole reply was taken in.
    bool answered() const { return transportOk || (oversized && httpStatus > 0); }
    // The reply text whatever its status, or "-1" when no complete reply came.
    QString text() const;
};

inline const QString kWebRequestFailed = QStringLiteral("-1");

// One synchronous HTTPS request at a time. The wait runs a local event loop,
// so the window keeps painting and a Cancel button can abort the reply.
// Every request goes through CurlTransfer, which moves the bytes in a worker
// thread and bounds what the service may send: a reply that is not streamed
// to a file, and every header block (Qt's network access reads a header
// block of any length into memory, so it is not used here).
//
// No request leaves with an empty access token: one whose query carries
// "access_token=" without a value fails before it is sent.
class PortalTransport {
public:
    explicit PortalTransport(const PortalConfig& config = portalConfig());
    ~PortalTransport();
    PortalTransport(const PortalTransport&) = delete;
    PortalTransport& operator=(const PortalTransport&) = delete;

    const PortalConfig& config() const { return m_config; }
    void setConfig(const PortalConfig& config);
    // connectMs: until the request is on its way; idleMs: longest pause in a transfer.
    void setTimeouts(int connectMs, int idleMs);
    // The longest a whole request may take, however steadily bytes trickle
    // in: requestMs, plus for a transfer one second per minBytesPerSecond of
    // the file.
    void setDeadline(int requestMs, qint64 minBytesPerSecond);
    // A caller's own budget: no request runs longer than capMs, whatever its
    // deadline (0: no cap).
    void setDeadlineCap(qint64 capMs) { m_deadlineCapMs = std::max<qint64>(capMs, 0); }
    qint64 deadlineMs(qint64 transferBytes) const;

    // Raw form: AObject is the path and query below the host, already
    // percent-encoded. ABody is JSON text (or empty); files go through
    // sendFile(). With AStream the reply bytes of a successful status go
    // there as they arrive.
    HttpResult sendRequest(const QString& AHost, const QString& AObject, const QByteArray& AVerb,
                           const QByteArray& ABody, bool ASecure, QIODevice* AStream = nullptr);
    // multipart/form-data POST with one part "file", streamed from the file.
    // A file that cannot be opened fails before any connection is made.
    HttpResult sendFile(const QString& AHost, const QString& AObject, const QString& AFilePath,
                        bool ASecure);

    // The text contract of the JSON operations: the reply, or "-1".
    QString SendRequest(const QString& AHost, const QString& AObject, const QString& AVerb,
                        const QString& ABody, bool ASecure, QIODevice* AStream = nullptr);

    // Bound to the API host over HTTPS.
    QString HttpGetStream(const QString& AObject, QIODevice* AStream); // always "-1"
    QString HttpGet(const QString& AObject);
    QString HttpPost(const QString& AObject, const QString& ABody);
    QString HttpPut(const QString& AObject, const QString& ABody);
    QString HttpDelete(const QString& AObject);
    HttpResult HttpPostFile(const QString& AObject, const QString& AFilePath);
    // AExpectedSize: the file's size in the portal's listing (-1: unknown);
    // a reply of another length is a failed download.
    HttpResult HttpDownload(const QString& AObject, QIODevice* AStream, qint64 AExpectedSize = -1);

    // The outcome of the last request (body included).
    const HttpResult& lastResult() const { return m_last; }
    // Sees every request's outcome before its caller does (the client
    // notes a refused token there, whatever else the reply held).
    void setReplyObserver(std::function<void(const HttpResult&)> observer)
    {
        m_observer = std::move(observer);
    }

    // What a request expects of its transfer besides the reply itself.
    struct Transfer {
        qint64 bytes = 0;         // size of the file going up or down, for the deadline
        qint64 expectedSize = -1; // a streamed reply must have exactly this many bytes
    };

    // Aborts the request in flight, if any.
    void cancel();
    bool isBusy() const { return m_busy; }

private:
    // Body and reply moved in a worker thread.
    HttpResult run(const QUrl& url, const QByteArray& verb, const QByteArray& contentType,
                   SendOnceBody* body, QIODevice* stream, const Transfer& transfer);
    QUrl requestUrl(const QString& host, const QString& object, bool secure, QString* error) const;
    HttpResult failedBeforeSending(const QString& error);
    void finish(const HttpResult& result);

    PortalConfig m_config;
    std::unique_ptr<CurlTransfer> m_curl; // made on the first request
    std::function<void(const HttpResult&)> m_observer;
    bool m_busy = false;
    bool m_cancelRequested = false;
    int m_connectTimeoutMs = 30000;
    int m_idleTimeoutMs = 120000;
    int m_requestDeadlineMs = 300000;
    qint64 m_minBytesPerSecond = 32 * 1024;
    qint64 m_deadlineCapMs = 0;
    HttpResult m_last;
    Transfer m_transfer; // of the download in hand
};

// The content type that a new file entry declares, by the name's extension.
QString GetUploadContentType(const QString& AFileName);
// The registry's "Content Type" of HKCR\<extension>; empty when unknown.
QString registryContentType(const QString& extension);

} // namespace qs
