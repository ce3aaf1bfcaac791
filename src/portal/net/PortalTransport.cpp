#include "portal/net/PortalTransport.h"

#include "portal/net/PortalCurlTransfer.h"
#include "portal/net/PortalRequestBody.h"
#include "portal/net/PortalTransportDetail.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <limits>

namespace qs {

namespace {

using transport_detail::kMaxErrorBody;

const QByteArray kJsonContentType = QByteArrayLiteral("application/json; charset=utf-8");
// Bytes Qt may hold before the download is written on.
constexpr qint64 kReadBuffer = 256 * 1024;

// The system's proxy settings, except that loopback never goes through a proxy.
class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        if (transport_detail::isLoopbackHost(query.peerHostName()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

// The path alone: the query carries the password or the token.
QString pathForLog(const QString& object)
{
    const qsizetype q = object.indexOf(u'?');
    return q < 0 ? object : object.left(q);
}

bool sizeMatches(const PortalTransport::Transfer& transfer, qint64 received, bool atEnd)
{
    return transport_detail::sizeMatches(transfer.expectedSize, received, atEnd);
}

bool isTransportError(QNetworkReply::NetworkError e)
{
    // Connection and proxy errors, and the protocol's own failures; statuses
    // such as 404 or 500 come with a complete reply and are no transport error.
    return (e > QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied)
        || e == QNetworkReply::ProtocolUnknownError || e == QNetworkReply::ProtocolFailure
        || e == QNetworkReply::ContentReSendError;
}

} // namespace

QString HttpResult::text() const
{
    if (!transportOk || !complete)
        return kWebRequestFailed;
    return QString::fromUtf8(body);
}

PortalTransport::PortalTransport(const PortalConfig& config)
    : m_nam(std::make_unique<QNetworkAccessManager>())
{
    m_nam->setProxyFactory(new SystemProxyFactory);
    m_nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    setConfig(config);
}

PortalTransport::~PortalTransport()
{
    if (m_reply)
        m_reply->abort();
}

void PortalTransport::setConfig(const PortalConfig& config)
{
    m_config = config;
    m_ssl.reset();
    m_nam->clearConnectionCache();
    if (m_curl && !m_busy)
        m_curl->closeConnections();
}

const QSslConfiguration& PortalTransport::sslConfiguration() const
{
    if (!m_ssl) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        ssl.setProtocol(QSsl::SecureProtocols);
        if (!m_config.caFile.isEmpty() && !ssl.addCaCertificates(m_config.caFile))
            qCWarning(lcTransport) << "no CA certificates read from" << m_config.caFile;
        m_ssl = std::move(ssl);
    }
    return *m_ssl;
}

void PortalTransport::setTimeouts(int connectMs, int idleMs)
{
    m_connectTimeoutMs = connectMs;
    m_idleTimeoutMs = idleMs;
}

void PortalTransport::setDeadline(int requestMs, qint64 minBytesPerSecond)
{
    m_requestDeadlineMs = requestMs;
    m_minBytesPerSecond = std::max<qint64>(minBytesPerSecond, 1);
}

qint64 PortalTransport::deadlineMs(qint64 transferBytes) const
{
    return m_requestDeadlineMs + std::max<qint64>(transferBytes, 0) * 1000 / m_minBytesPerSecond;
}

// The idle time-out restarts with every byte; this one does not, so a reply
// that trickles without end still ends.
void PortalTransport::startDeadline(QTimer& timer, const Transfer& transfer) const
{
    timer.setSingleShot(true);
    timer.start(static_cast<int>(std::min<qint64>(deadlineMs(transfer.bytes), std::numeric_limits<int>::max())));
}

void PortalTransport::cancel()
{
    m_cancelRequested = true;
    if (m_reply)
        m_reply->abort();
    if (m_curl && m_busy)
        m_curl->cancel();
}

QUrl PortalTransport::requestUrl(const QString& host, const QString& object, bool secure, QString* error) const
{
    const QString scheme = secure ? QStringLiteral("https://") : QStringLiteral("http://");
    // The object arrives percent-encoded; strict parsing keeps it as it is.
    const QUrl url = QUrl::fromEncoded((scheme + host + u'/' + object).toUtf8(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        *error = QStringLiteral("invalid request address");
        return {};
    }
    return url;
}

QNetworkRequest PortalTransport::makeRequest(const QString& host, const QString& object, bool secure,
                                             QString* error) const
{
    QNetworkRequest request;
    const QUrl url = requestUrl(host, object, secure, error);
    if (!error->isEmpty())
        return request;
    request.setUrl(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Keep-Alive", "300");
    request.setRawHeader("Connection", "keep-alive");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(m_idleTimeoutMs);
    if (secure)
        request.setSslConfiguration(sslConfiguration());
    return request;
}

HttpResult PortalTransport::failedBeforeSending(const QString& error)
{
    m_last = HttpResult{};
    m_last.errorText = error;
    return m_last;
}

HttpResult PortalTransport::sendRequest(const QString& AHost, const QString& AObject,
                                        const QByteArray& AVerb, const QByteArray& ABody, bool ASecure,
                                        QIODevice* AStream)
{
    QString error;
    if (AStream && AVerb == "GET" && ABody.isEmpty()) {
        // A download: the reply goes to the stream in the worker thread.
        const QUrl url = requestUrl(AHost, AObject, ASecure, &error);
        if (!error.isEmpty())
            return failedBeforeSending(error);
        return runStreamed(url, AVerb, kJsonContentType, nullptr, AStream, m_transfer);
    }
    QNetworkRequest request = makeRequest(AHost, AObject, ASecure, &error);
    if (!error.isEmpty())
        return failedBeforeSending(error);
    request.setHeader(QNetworkRequest::ContentTypeHeader, kJsonContentType);
    auto body = std::make_unique<SendOnceBody>();
    body->appendBytes(ABody);
    return run(request, AVerb, std::move(body), AStream, m_transfer);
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
    transfer.bytes = body->totalSize();
    return runStreamed(url, "POST", contentType, body.get(), nullptr, transfer);
}

HttpResult PortalTransport::runStreamed(const QUrl& url, const QByteArray& verb, const QByteArray& contentType,
                                        SendOnceBody* body, QIODevice* stream, const Transfer& transfer)
{
    if (m_busy)
        return failedBeforeSending(QStringLiteral("another request is running"));
    if (!m_curl)
        m_curl = std::make_unique<CurlTransfer>();
    CurlTransfer::Request request;
    request.url = url.toEncoded();
    request.verb = verb;
    request.headers = {QByteArrayLiteral("Accept: application/json"), QByteArrayLiteral("Keep-Alive: 300"),
                       QByteArrayLiteral("Connection: keep-alive"), "Content-Type: " + contentType};
    if (body)
        body->open(QIODevice::ReadOnly);
    else
        request.headers.append(QByteArrayLiteral("Content-Length: 0"));
    request.body = body;
    request.stream = stream;
    request.expectedSize = transfer.expectedSize;
    request.caFile = url.scheme() == QLatin1String("https") ? m_config.caFile : QString();
    request.bypassProxy = transport_detail::isLoopbackHost(url.host());
    request.connectTimeoutMs = m_connectTimeoutMs;
    request.idleTimeoutMs = m_idleTimeoutMs;
    request.deadlineMs = deadlineMs(transfer.bytes);

    m_busy = true;
    m_cancelRequested = false;
    HttpResult result = m_curl->run(request);
    m_busy = false;
    result.cancelled = result.cancelled && m_cancelRequested;
    if (!result.complete)
        qCWarning(lcTransport).noquote() << verb << pathForLog(url.path()) << "failed:" << result.errorText;
    m_last = result;
    return result;
}

HttpResult PortalTransport::run(QNetworkRequest& request, const QByteArray& verb,
                                std::unique_ptr<SendOnceBody> body, QIODevice* stream, const Transfer& transfer)
{
    HttpResult result;
    const QString logPath = pathForLog(request.url().path());
    if (m_busy) {
        // A request started from inside another's wait would interleave replies.
        result.errorText = QStringLiteral("another request is running");
        m_last = result;
        return result;
    }

    // Every verb goes out with a body that cannot be rewound (see SendOnceBody),
    // streamed rather than buffered, so Qt cannot send it a second time.
    body->open(QIODevice::ReadOnly);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->totalSize());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    m_busy = true;
    m_cancelRequested = false;
    QNetworkReply* reply = m_nam->sendCustomRequest(request, verb, body.get());
    // The network thread may still ask for body bytes after an abort, so
    // the body lives exactly as long as the reply.
    body.release()->setParent(reply);
    m_reply = reply;
    reply->setReadBufferSize(kReadBuffer);

    QEventLoop loop;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    auto onProgress = [&connectTimer] { connectTimer.stop(); };
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [&result, reply] {
        result.timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::encrypted, &loop, onProgress);
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, onProgress);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, onProgress);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, onProgress);
    QTimer deadline;
    QObject::connect(&deadline, &QTimer::timeout, reply, [&result, reply] {
        result.timedOut = true;
        reply->abort();
    });

    bool writeFailed = false;
    auto drain = [&] {
        connectTimer.stop();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool toStream = stream && status >= 200 && status < 300;
        while (reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(kReadBuffer);
            result.bytesReceived += chunk.size();
            if (toStream) {
                if (!sizeMatches(transfer, result.bytesReceived, false)) {
                    result.errorText = QStringLiteral("the reply is longer than the file");
                    reply->abort();
                    return;
                }
                if (!writeFailed && stream->write(chunk) != chunk.size()) {
                    writeFailed = true;
                    result.localWriteFailed = true;
                    result.errorText = stream->errorString();
                    reply->abort();
                    return;
                }
            } else if (!stream || result.body.size() + chunk.size() <= kMaxErrorBody) {
                result.body.append(chunk);
            }
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connectTimer.start(m_connectTimeoutMs);
    startDeadline(deadline, transfer);
    if (!reply->isFinished())
        loop.exec();
    drain();

    const QNetworkReply::NetworkError err = reply->error();
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.cancelled = m_cancelRequested && err == QNetworkReply::OperationCanceledError;
    if (err == QNetworkReply::TimeoutError)
        result.timedOut = true;
    result.transportOk = result.httpStatus > 0 && !isTransportError(err) && !result.timedOut
                         && !result.cancelled;
    result.complete = result.transportOk && !writeFailed;
    if (result.complete && stream && result.httpStatus >= 200 && result.httpStatus < 300
        && !sizeMatches(transfer, result.bytesReceived, true)) {
        result.complete = false;
        result.errorText = QStringLiteral("the reply's length differs from the file's");
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // A compressed reply counts its Content-Length before decoding.
    if (result.complete && length.isValid() && reply->rawHeader("Content-Encoding").isEmpty()
        && length.toLongLong() != result.bytesReceived)
        result.complete = false;
    if (result.errorText.isEmpty() && (!result.complete || err != QNetworkReply::NoError))
        result.errorText =
            result.timedOut ? QStringLiteral("the request timed out") : transport_detail::withoutQueries(reply->errorString());
    if (!result.complete)
        qCWarning(lcTransport).noquote() << verb << logPath << "failed:" << result.errorText;

    m_reply = nullptr;
    m_busy = false;
    reply->disconnect();
    reply->deleteLater();
    m_last = result;
    return result;
}

QString PortalTransport::SendRequest(const QString& AHost, const QString& AObject, const QString& AVerb,
                                     const QString& ABody, bool ASecure, QIODevice* AStream)
{
    const HttpResult r = sendRequest(AHost, AObject, AVerb.toLatin1(), ABody.toUtf8(), ASecure, AStream);
    return AStream ? kWebRequestFailed : r.text();
}

QString PortalTransport::HttpGetStream(const QString& AObject, QIODevice* AStream)
{
    HttpDownload(AObject, AStream);
    return kWebRequestFailed;
}

HttpResult PortalTransport::HttpDownload(const QString& AObject, QIODevice* AStream, qint64 AExpectedSize)
{
    m_transfer.bytes = std::max<qint64>(AExpectedSize, 0);
    m_transfer.expectedSize = AExpectedSize;
    const HttpResult r = sendRequest(m_config.apiHost, AObject, "GET", {}, true, AStream);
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
