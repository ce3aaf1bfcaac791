/*
 * Turns a host, an encoded path and a verb into one request that CurlTransfer carries out, one
 * request at a time. requestUrl builds and checks the address, sendRequest and sendFile wrap the
 * body in a SendOnceBody, and run adds the headers, proxy, CA file, timeouts and a deadline that
 * grows with the transfer's size. Every outcome, failures before sending included, passes through
 * finish, which stores it as the last result and hands it to the observer before the caller sees
 * it. The Http* wrappers are bound to the API host over HTTPS. The string forms return the reply
 * text or "-1".
 */
#include "portal/net/PortalTransport.h"

#include "portal/net/PortalCurlTransfer.h"
#include "portal/net/PortalProxy.h"
#include "portal/net/PortalRequestBody.h"
#include "portal/net/PortalTransportDetail.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QUrlQuery>
#include <QtNumeric>

#include <limits>

namespace qs {

namespace {

const QByteArray kJsonContentType = QByteArrayLiteral("application/json; charset=utf-8");

// The path alone: the query carries the password or the token.
QString pathForLog(const QString& object)
{
    // Cuts at the first "?", so "/files/12?a=b" is logged as "/files/12".
    const qsizetype q = object.indexOf(u'?');
    return q < 0 ? object : object.left(q);
}

bool hasEmptyAccessToken(const QUrl& url)
{
    // True only when access_token is present with an empty value; an address without that item
    // passes.
    const QUrlQuery query(url);
    return query.hasQueryItem(QStringLiteral("access_token")) &&
           query.queryItemValue(QStringLiteral("access_token")).isEmpty();
}

} // namespace

QString HttpResult::text() const
{
    // Also "-1" for a reply cut short, so a partial body never reads as a result.
    if (!transportOk || !complete)
        return kWebRequestFailed;
    return QString::fromUtf8(body);
}

PortalTransport::PortalTransport(const PortalConfig& config)
{
    setConfig(config);
}

PortalTransport::~PortalTransport() = default;

void PortalTransport::setConfig(const PortalConfig& config)
{
    m_config = config;
    // Open connections were made under the old settings; they are dropped now, but only when no
    // request is using them.
    if (m_curl && !m_busy)
        m_curl->closeConnections();
}

void PortalTransport::setTimeouts(int connectMs, int idleMs)
{
    m_connectTimeoutMs = connectMs;
    m_idleTimeoutMs = idleMs;
}

void PortalTransport::setDeadline(int requestMs, qint64 minBytesPerSecond)
{
    m_requestDeadlineMs = requestMs;
    // At least 1, so deadlineMs never divides by zero.
    m_minBytesPerSecond = std::max<qint64>(minBytesPerSecond, 1);
}

qint64 PortalTransport::deadlineMs(qint64 transferBytes) const
{
    // The size comes from the service's listing and may be any number.
    qint64 ms = 0;
    // Worked: 10 MiB at the defaults is 10485760000 / 32768 = 320000 ms, plus 300000, giving
    // 620000 ms. A negative size counts as 0, and a product or sum that overflows becomes the
    // largest qint64 before the cap, if one is set, applies.
    if (qMulOverflow(std::max<qint64>(transferBytes, 0), qint64(1000), &ms) ||
        qAddOverflow(ms / m_minBytesPerSecond, qint64(m_requestDeadlineMs), &ms))
        ms = std::numeric_limits<qint64>::max();
    return m_deadlineCapMs > 0 ? std::min(ms, m_deadlineCapMs) : ms;
}

void PortalTransport::cancel()
{
    m_cancelRequested = true;
    // Outside a request only the flag is set, and run clears it before the next one starts.
    if (m_curl && m_busy)
        m_curl->cancel();
}

QUrl PortalTransport::requestUrl(const QString& host, const QString& object, bool secure,
                                 QString* error) const
{
    const QString scheme = secure ? QStringLiteral("https://") : QStringLiteral("http://");
    // The object arrives percent-encoded; strict parsing keeps it as it is.
    const QUrl url = QUrl::fromEncoded((scheme + host + u'/' + object).toUtf8(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        *error = QStringLiteral("invalid request address");
        return {};
    }
    // Signed out (a refused token, a failed sign-in): nothing goes out.
    if (hasEmptyAccessToken(url)) {
        *error = QStringLiteral("not signed in");
        return {};
    }
    return url;
}

HttpResult PortalTransport::failedBeforeSending(const QString& error)
{
    HttpResult result;
    result.errorText = error;
    // Goes through finish, so the observer and lastResult() see failures before sending too.
    finish(result);
    return result;
}

void PortalTransport::finish(const HttpResult& result)
{
    m_last = result;
    if (m_observer)
        m_observer(m_last);
}

HttpResult PortalTransport::sendRequest(const QString& AHost, const QString& AObject,
                                        const QByteArray& AVerb, const QByteArray& ABody,
                                        bool ASecure, QIODevice* AStream)
{
    QString error;
    const QUrl url = requestUrl(AHost, AObject, ASecure, &error);
    if (!error.isEmpty())
        return failedBeforeSending(error);
    // A GET goes without a body; every other verb sends its body, empty or not.
    std::unique_ptr<SendOnceBody> body;
    if (AVerb != "GET" || !ABody.isEmpty()) {
        body = std::make_unique<SendOnceBody>();
        body->appendBytes(ABody);
    }
    // m_transfer holds sizes only during HttpDownload; otherwise it is the default, with no
    // expected size.
    return run(url, AVerb, kJsonContentType, body.get(), AStream, m_transfer);
}

HttpResult PortalTransport::sendFile(const QString& AHost, const QString& AObject,
                                     const QString& AFilePath, bool ASecure)
{
    QString error;
    const QUrl url = requestUrl(AHost, AObject, ASecure, &error);
    if (!error.isEmpty())
        return failedBeforeSending(error);
    QByteArray contentType;
    std::unique_ptr<SendOnceBody> body = multipartFileBody(AFilePath, &contentType, &error);
    if (!body) {
        qCWarning(lcTransport) << "upload file cannot be opened:" << error;
        return failedBeforeSending(error);
    }
    Transfer transfer;
    // The upload's whole length sets the deadline; no expected reply size applies.
    transfer.bytes = body->totalSize();
    return run(url, "POST", contentType, body.get(), nullptr, transfer);
}

HttpResult PortalTransport::run(const QUrl& url, const QByteArray& verb,
                                const QByteArray& contentType, SendOnceBody* body,
                                QIODevice* stream, const Transfer& transfer)
{
    // A request started from inside another's wait would interleave replies.
    if (m_busy)
        return failedBeforeSending(QStringLiteral("another request is running"));
    if (!m_curl)
        m_curl = std::make_unique<CurlTransfer>();
    CurlTransfer::Request request;
    request.url = url.toEncoded();
    request.verb = verb;
    request.headers = {QByteArrayLiteral("Accept: application/json"),
                       QByteArrayLiteral("Keep-Alive: 300"),
                       QByteArrayLiteral("Connection: keep-alive"), "Content-Type: " + contentType};
    // A request without a body device states Content-Length: 0 explicitly.
    if (body)
        body->open(QIODevice::ReadOnly);
    else
        request.headers.append(QByteArrayLiteral("Content-Length: 0"));
    request.body = body;
    request.stream = stream;
    request.expectedSize = transfer.expectedSize;
    // The configured CA file applies only to HTTPS; plain HTTP gets none.
    request.caFile = url.scheme() == QLatin1String("https") ? m_config.caFile : QString();
    request.proxy = systemProxyFor(url);
    request.connectTimeoutMs = m_connectTimeoutMs;
    request.idleTimeoutMs = m_idleTimeoutMs;
    request.deadlineMs = deadlineMs(transfer.bytes);

    // m_busy covers the whole wait, during which cancel() or another request may be called.
    m_busy = true;
    m_cancelRequested = false;
    HttpResult result = m_curl->run(request);
    m_busy = false;
    // A cancellation counts only when cancel() was called during this request, because the flag is
    // reset just before it starts.
    result.cancelled = result.cancelled && m_cancelRequested;
    // The path, the codes and what refused: error texts may quote the
    // address, and the proxy's credentials stay out.
    if (!result.complete) {
        QString line = QStringLiteral("%1 %2 failed: status %3 code %4")
                           .arg(QString::fromLatin1(verb), pathForLog(url.path()))
                           .arg(result.httpStatus)
                           .arg(result.errorCode);
        if (result.cancelled)
            line += QStringLiteral(" (cancelled)");
        else if (result.timedOut)
            line += QStringLiteral(" (timed out)");
        if (!request.proxy.host.isEmpty())
            line += QStringLiteral(" through proxy ") + request.proxy.host;
        if (!result.refusal.isEmpty())
            line += QStringLiteral(" (") + result.refusal + u')';
        qCWarning(lcTransport).noquote() << line;
    }
    finish(result);
    return result;
}

QString PortalTransport::SendRequest(const QString& AHost, const QString& AObject,
                                     const QString& AVerb, const QString& ABody, bool ASecure,
                                     QIODevice* AStream)
{
    const HttpResult r =
        sendRequest(AHost, AObject, AVerb.toLatin1(), ABody.toUtf8(), ASecure, AStream);
    // With a stream the reply went to the device, so the text form returns "-1" whatever happened;
    // the outcome is left in lastResult().
    return AStream ? kWebRequestFailed : r.text();
}

QString PortalTransport::HttpGetStream(const QString& AObject, QIODevice* AStream)
{
    HttpDownload(AObject, AStream);
    // Always "-1"; the download's outcome is in lastResult().
    return kWebRequestFailed;
}

HttpResult PortalTransport::HttpDownload(const QString& AObject, QIODevice* AStream,
                                         qint64 AExpectedSize)
{
    // A negative (unknown) size counts as 0 for the deadline but stays -1 as the expected size, so
    // no length check applies.
    m_transfer.bytes = std::max<qint64>(AExpectedSize, 0);
    m_transfer.expectedSize = AExpectedSize;
    const HttpResult r = sendRequest(m_config.apiHost, AObject, "GET", {}, true, AStream);
    // Reset, so later requests carry no download sizes.
    m_transfer = Transfer{};
    return r;
}

QString PortalTransport::HttpGet(const QString& AObject)
{
    return SendRequest(m_config.apiHost, AObject, QStringLiteral("GET"), {}, true);
}

QString PortalTransport::HttpPost(const QString& AObject, const QString& ABody)
{
    return SendRequest(m_config.apiHost, AObject, QStringLiteral("POST"), ABody, true);
}

QString PortalTransport::HttpPut(const QString& AObject, const QString& ABody)
{
    return SendRequest(m_config.apiHost, AObject, QStringLiteral("PUT"), ABody, true);
}

QString PortalTransport::HttpDelete(const QString& AObject)
{
    return SendRequest(m_config.apiHost, AObject, QStringLiteral("DELETE"), {}, true);
}

HttpResult PortalTransport::HttpPostFile(const QString& AObject, const QString& AFilePath)
{
    return sendFile(m_config.apiHost, AObject, AFilePath, true);
}

} // namespace qs
