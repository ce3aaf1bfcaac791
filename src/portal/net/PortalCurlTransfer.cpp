#include "portal/net/PortalCurlTransfer.h"

#include "portal/net/PortalCurlLib.h"
#include "portal/net/PortalRequestBody.h"
#include "portal/net/PortalTransportDetail.h"

#include <QEventLoop>
#include <QFile>
#include <QIODevice>
#include <QLoggingCategory>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace qs {

namespace {

using SteadyClock = std::chrono::steady_clock;
using curl_detail::CurlLib;
using curl_detail::curlLib;
using curl_detail::trustedCaStores;
using transport_detail::kMaxHeaderBlock;
using transport_detail::kMaxReplyBody;
using transport_detail::sizeMatches;
using transport_detail::withoutQueries;

// Large pieces keep the hand-overs and system calls per GiB few; both stay
// far below the memory a transfer may take.
constexpr long kReceiveBuffer = 512 * 1024;
constexpr long kSendBuffer = 1024 * 1024;
// Reply bytes are gathered up to this much before they are written on, so a
// GiB takes a thousand writes rather than one per 16 KiB record.
constexpr qint64 kWriteGather = 1024 * 1024;
// The longest the worker sleeps before it looks at the clock again.
constexpr int kMaxPollMs = 1000;
// Services close idle connections, some after a few seconds: a kept one
// idle longer than this is not used again.
constexpr long kMaxConnectionIdleSeconds = 3;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curlLib().slist_free_all(list); }
};

// What the worker thread keeps of one transfer; the waiting thread reads it
// only after the worker has ended.
struct Job {
    const CurlTransfer::Request* request = nullptr;
    CURL* easy = nullptr;
    HttpResult result;
    bool writeFailed = false;
    bool bodyFailed = false;
    bool tooLarge = false; // the header block or the reply passed its bound
    bool cancelled = false;
    bool timedOut = false;
    bool finished = false; // libcurl reported the transfer done
    CURLcode code = CURLE_OK;
    qint64 headerBytes = 0;
    SteadyClock::time_point lastActivity; // of the last byte that went out or came in
    curl_off_t sent = 0;
    int requestsStarted = 0; // how often libcurl was about to send the request
    int proxyAskedAfter = 0; // the last of those that a plain-http proxy answered with 407
    bool repeatRefused = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray caFile;
    QByteArray gathered; // reply bytes not yet written to the stream

    bool writeGathered()
    {
        if (gathered.isEmpty() || writeFailed)
            return !writeFailed;
        const bool ok = request->stream->write(gathered) == gathered.size();
        gathered.resize(0);
        if (!ok) {
            result.errorText = request->stream->errorString();
            result.localWriteFailed = true;
            writeFailed = true;
        }
        return ok;
    }
};

bool successStatus(long status)
{
    return status >= 200 && status < 300;
}

size_t onReceive(char* data, size_t size, size_t count, void* user)
{
    Job& job = *static_cast<Job*>(user);
    const qint64 length = static_cast<qint64>(size * count);
    job.lastActivity = SteadyClock::now();
    long status = 0;
    curlLib().easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
    QIODevice* stream = job.request->stream;
    job.result.bytesReceived += length;
    if (stream && successStatus(status)) {
        if (!sizeMatches(job.request->expectedSize, job.result.bytesReceived, false)) {
            job.result.errorText = QStringLiteral("the reply is longer than the file");
            job.writeFailed = true;
            return 0;
        }
        if (job.gathered.capacity() < kWriteGather)
            job.gathered.reserve(kWriteGather);
        job.gathered.append(data, length);
        if (job.gathered.size() >= kWriteGather - CURL_MAX_WRITE_SIZE && !job.writeGathered())
            return 0;
    } else if (job.result.body.size() + length <= kMaxReplyBody) {
        job.result.body.append(data, length);
    } else {
        // The memory goes with the result; the caller sees a failed request.
        job.result.errorText =
            QStringLiteral("the reply is larger than %1 MiB").arg(kMaxReplyBody >> 20);
        job.result.body.clear();
        job.result.body.squeeze();
        job.tooLarge = true;
        return 0;
    }
    return static_cast<size_t>(length);
}

// Counts every header line libcurl hands over; libcurl keeps no more than
// one line at a time, so this bounds the whole block.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    Job& job = *static_cast<Job*>(user);
    const qint64 length = static_cast<qint64>(size * count);
    job.lastActivity = SteadyClock::now();
    job.headerBytes += length;
    // A status line "HTTP/1.1 407 ..." from the proxy itself: plain http
    // goes through it, where https goes through a tunnel (whose CONNECT's
    // answer never comes here).
    const QByteArray head = QByteArray::fromRawData(data, qsizetype(std::min<qint64>(length, 16)));
    const bool viaProxy = !job.request->proxy.isDirect() && job.request->url.startsWith("http:");
    if (viaProxy && head.startsWith("HTTP/") && head.indexOf(" 407") == head.indexOf(' '))
        job.proxyAskedAfter = job.requestsStarted;
    if (job.headerBytes > kMaxHeaderBlock) {
        job.result.errorText =
            QStringLiteral("the reply's header is larger than %1 KiB").arg(kMaxHeaderBlock >> 10);
        job.tooLarge = true;
        return 0;
    }
    return static_cast<size_t>(length);
}

// Bytes on the wire count as activity, not only the file's pieces: a 1 MiB
// piece may take a while to leave on a slow line.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    Job& job = *static_cast<Job*>(user);
    if (uploaded != job.sent) {
        job.sent = uploaded;
        job.lastActivity = SteadyClock::now();
    }
    return 0;
}

size_t onSend(char* buffer, size_t size, size_t count, void* user)
{
    Job& job = *static_cast<Job*>(user);
    const qint64 got = job.request->body->read(buffer, static_cast<qint64>(size * count));
    // An empty body is at its end at once.
    if (got == 0 && job.request->body->totalSize() == 0)
        return 0;
    // The length went out in the header; a file that shrank since cannot keep it.
    if (got <= 0) {
        job.bodyFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(got);
}

// libcurl's own words on a failed transfer (its address query left out).
QString curlWords(const Job& job)
{
    return withoutQueries(QString::fromLocal8Bit(
        job.errorBuffer[0] ? job.errorBuffer : curlLib().easy_strerror(job.code)));
}

// No connection to the host came about at all: its name did not resolve,
// the connect was refused, or nothing answered it in time. A time-out
// counts only without a peer: libcurl (7.88) leaves the connect time at 0
// until TLS is up, but names the peer once the connect is taken, so a
// service that took it and never answered the handshake has an address.
bool neverConnected(const Job& job)
{
    if (job.code == CURLE_COULDNT_RESOLVE_HOST || job.code == CURLE_COULDNT_CONNECT)
        return true;
    if (job.code != CURLE_OPERATION_TIMEDOUT)
        return false;
    const CurlLib& lib = curlLib();
    curl_off_t connectedUs = 0;
    const char* peer = nullptr;
    lib.easy_getinfo(job.easy, CURLINFO_CONNECT_TIME_T, &connectedUs);
    lib.easy_getinfo(job.easy, CURLINFO_PRIMARY_IP, &peer);
    return connectedUs == 0 && (peer == nullptr || *peer == '\0');
}

// A phrase as a sentence of its own: "Could not resolve host: x."
QString asSentence(QString phrase)
{
    phrase = phrase.trimmed();
    if (phrase.isEmpty())
        return phrase;
    phrase[0] = phrase[0].toUpper();
    if (!phrase.endsWith(u'.') && !phrase.endsWith(u'!') && !phrase.endsWith(u'?'))
        phrase += u'.';
    return phrase;
}

// What refused the connection, in the user's words, naming hosts only (so
// fit for the log too); empty when nothing did. A certificate is judged by
// OpenSSL's verdict on its chain: libcurl checks the name only once the
// chain has passed, and leaves the verdict unset when the name fails.
QString refusalOf(const Job& job)
{
    const CurlLib& lib = curlLib();
    const CurlProxy& proxy = job.request->proxy;
    long connectStatus = 0;
    lib.easy_getinfo(job.easy, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    if (!proxy.isDirect() && connectStatus >= 300) {
        const QString by = QStringLiteral("The proxy ") + proxy.host;
        // Some proxies ask with 401, as a web server would.
        if (connectStatus == 407 || connectStatus == 401)
            return by + (proxy.user.isEmpty() && proxy.password.isEmpty()
                             ? QStringLiteral(" asks for a user name and password.")
                             : QStringLiteral(" did not accept the user name and password."));
        return by + QStringLiteral(" refused the connection (HTTP %1).").arg(connectStatus);
    }
    if (job.code != CURLE_PEER_FAILED_VERIFICATION) {
        // No connection straight to the host, where the user set a proxy that
        // serves http alone: most likely the proxy was meant for this too.
        // Said after what went wrong, which stays the cause; a connection
        // that was made and then failed is no matter of the proxy.
        if (!proxy.httpOnlyVariable.isEmpty() && !job.cancelled && neverConnected(job))
            return asSentence(curlWords(job)) + u' ' + proxy.httpOnlyVariable +
                   QStringLiteral(" is set, but no proxy is set for https (https_proxy or "
                                  "all_proxy).");
        return {};
    }
    // An HTTPS proxy's own certificate is checked before any CONNECT.
    const bool proxyTls = proxy.address.startsWith("https:") && connectStatus == 0;
    long verdict = X509_V_OK;
    lib.easy_getinfo(
        job.easy, proxyTls ? CURLINFO_PROXY_SSL_VERIFYRESULT : CURLINFO_SSL_VERIFYRESULT, &verdict);
    const QString certificate = QStringLiteral("The certificate of ") +
                                (proxyTls ? QStringLiteral("the proxy ") + proxy.host
                                          : QUrl::fromEncoded(job.request->url).host());
    switch (verdict) {
    case X509_V_OK:
    case X509_V_ERR_UNSPECIFIED:
        return certificate + QStringLiteral(" is issued for another name.");
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return certificate + QStringLiteral(" has expired.");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return certificate + QStringLiteral(" is not valid yet.");
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return certificate + QStringLiteral(" is from an issuer not trusted on this computer.");
    default:
        return certificate + QStringLiteral(" was refused (") +
               withoutQueries(QString::fromLocal8Bit(job.errorBuffer)) + QStringLiteral(").");
    }
}

// A sentence as a part of another: "the upload failed (the proxy ...)".
// A first word in capitals ("HTTP_PROXY", "TLS") keeps them.
QString asPhrase(QString sentence)
{
    if (sentence.endsWith(u'.'))
        sentence.chop(1);
    const bool capitals = sentence.size() > 1 && (sentence[1].isUpper() || sentence[1] == u'_');
    if (!sentence.isEmpty() && !capitals)
        sentence[0] = sentence[0].toLower();
    return sentence;
}

// libcurl sends a request a second time, on a new connection, when a kept
// connection turns out dead before any byte of the reply came: most often
// the service closed it while it was idle, and the first one never reached
// the service. A request without a body (a GET) may go once more. One with
// a body never goes twice, as the service may have stored it; it goes out
// on a connection of its own anyway, where libcurl repeats nothing.
// A plain-http proxy that asked for its credentials (407) passed nothing
// on, so a GET goes again with them, as often as the proxy asks.
int onRequestAboutToGo(void* user, char*, char*, int, int)
{
    Job& job = *static_cast<Job*>(user);
    ++job.requestsStarted;
    const bool nothingCameBack = job.headerBytes == 0 && job.result.bytesReceived == 0;
    const bool proxyAsked =
        job.proxyAskedAfter > 0 && job.proxyAskedAfter == job.requestsStarted - 1;
    const bool mayRepeat =
        !job.request->body && ((job.requestsStarted == 2 && nothingCameBack) || proxyAsked);
    if (job.requestsStarted > 1 && !mayRepeat) {
        job.repeatRefused = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// Each connection's TLS set-up: the shared store replaces libcurl's (which
// stays as it is in libcurl's cache), and the record buffers stay for the
// whole transfer (libcurl asks OpenSSL to free them after every record,
// which in a worker thread's heap costs a trim and a regrow each time).
CURLcode prepareTls(CURL*, void* sslContext, void* user)
{
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    const CurlLib& lib = curlLib();
    // What SSL_CTX_clear_mode() expands to.
    lib.ssl_ctx_ctrl(ctx, SSL_CTRL_CLEAR_MODE, SSL_MODE_RELEASE_BUFFERS, nullptr);
    if (!trustedCaStores().installInto(ctx, static_cast<Job*>(user)->caFile))
        return CURLE_OUT_OF_MEMORY;
    return CURLE_OK;
}

} // namespace

struct CurlTransfer::Handles {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::atomic<bool> cancel{false};

    Handles()
    {
        const CurlLib& lib = curlLib();
        if (!lib.loaded)
            return;
        multi = lib.multi_init();
        easy = lib.easy_init();
    }
    ~Handles()
    {
        if (!curlLib().loaded)
            return;
        curlLib().easy_cleanup(easy);
        curlLib().multi_cleanup(multi);
    }
};

CurlTransfer::CurlTransfer() : m_handles(std::make_unique<Handles>()) {}

CurlTransfer::~CurlTransfer() = default;

void CurlTransfer::cancel()
{
    m_handles->cancel = true;
    if (m_handles->multi)
        curlLib().multi_wakeup(m_handles->multi);
}

void CurlTransfer::closeConnections()
{
    m_handles = std::make_unique<Handles>();
}

namespace {

using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// The certificates a connection trusts: the system's bundle and folder,
// with the extra file, all in the shared store that prepareTls() hands to
// each connection. libcurl's own store is replaced there, so it is kept
// small and cached: its bundle without the folder (a folder would make
// libcurl read the bundle again for every connection), or the extra file.
void setTrustOptions(CURL* easy, Job& job)
{
    const CurlLib& lib = curlLib();
    lib.easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    if (!job.caFile.isEmpty() && trustedCaStores().refresh(job.caFile))
        lib.easy_setopt(easy, CURLOPT_CAINFO, job.caFile.constData());
    lib.easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, prepareTls);
    lib.easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &job);
}

// Exactly the proxy the caller resolved, or none: an empty proxy and an
// empty exception list keep libcurl from reading http_proxy, all_proxy or
// no_proxy itself. The credentials go in the address (a password also
// without a user name), which libcurl copies.
void setProxyOptions(CURL* easy, const CurlProxy& proxy)
{
    const CurlLib& lib = curlLib();
    lib.easy_setopt(easy, CURLOPT_PROXY, curlProxyAddress(proxy).constData());
    lib.easy_setopt(easy, CURLOPT_NOPROXY, "");
    if (proxy.isDirect())
        return;
    // Whatever scheme the proxy asks for (Basic, Digest, NTLM, Negotiate).
    lib.easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_ANY));
}

// The easy handle set up for one request; the header list it points at
// lives as long as the transfer.
HeaderList setOptions(CURL* easy, Job& job)
{
    const CurlLib& lib = curlLib();
    const CurlTransfer::Request& request = *job.request;
    HeaderList headers;
    auto addHeader = [&headers, &lib](const QByteArray& line) {
        headers.reset(lib.slist_append(headers.release(), line.constData()));
    };
    for (const QByteArray& line : request.headers)
        addHeader(line);
    // No "100-continue" round: the body follows the header at once.
    addHeader(QByteArrayLiteral("Expect:"));

    lib.easy_setopt(easy, CURLOPT_URL, request.url.constData());
    lib.easy_setopt(easy, CURLOPT_PROTOCOLS_STR,
                    request.url.startsWith("https:") ? "https" : "http");
    lib.easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    lib.easy_setopt(easy, CURLOPT_MAXAGE_CONN, kMaxConnectionIdleSeconds);
    lib.easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    lib.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    lib.easy_setopt(easy, CURLOPT_ERRORBUFFER, job.errorBuffer);
    lib.easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    lib.easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, kSendBuffer);
    lib.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    lib.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    lib.easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    setTrustOptions(easy, job);
    setProxyOptions(easy, request.proxy);
    lib.easy_setopt(easy, CURLOPT_WRITEFUNCTION, onReceive);
    lib.easy_setopt(easy, CURLOPT_WRITEDATA, &job);
    lib.easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    lib.easy_setopt(easy, CURLOPT_HEADERDATA, &job);
    // A proxy's answer to CONNECT is no byte of the service's reply: were
    // it counted, a GET could not go again after a kept tunnel died.
    // (libcurl bounds that answer itself.)
    lib.easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    lib.easy_setopt(easy, CURLOPT_PREREQDATA, &job);
    // A libcurl without the hook cannot refuse its own repeat: then no
    // request may go out on a kept connection.
    const bool repeatsRefused =
        lib.easy_setopt(easy, CURLOPT_PREREQFUNCTION, onRequestAboutToGo) == CURLE_OK;
    if (request.verb == "GET") {
        lib.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        if (!repeatsRefused) {
            lib.easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
            lib.easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        }
    } else {
        lib.easy_setopt(easy, CURLOPT_POST, 1L);
        if (request.verb != "POST")
            lib.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.verb.constData());
        // A body goes out on a connection of its own (libcurl repeats a
        // request only on a reused one), and without a seek function it
        // cannot be rewound: it is sent once or fails.
        lib.easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        lib.easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        lib.easy_setopt(easy, CURLOPT_READFUNCTION, onSend);
        lib.easy_setopt(easy, CURLOPT_READDATA, &job);
        lib.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
        lib.easy_setopt(easy, CURLOPT_XFERINFODATA, &job);
        lib.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        lib.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                        static_cast<curl_off_t>(request.body ? request.body->totalSize() : 0));
    }

    return headers;
}

// A file's deadline grows with the size the service lists, which may be
// any number: past what the clock can count it is the clock's end.
SteadyClock::time_point deadlineFrom(SteadyClock::time_point start, qint64 ms)
{
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(
        SteadyClock::time_point::max() - start);
    return ms >= room.count() ? SteadyClock::time_point::max()
                              : start + std::chrono::milliseconds(ms);
}

// The worker's loop: moves the bytes until the transfer ends, is cancelled
// or runs out of time (the idle time-out restarts with every byte, the
// deadline does not).
void drive(CURLM* multi, CURL* easy, const std::atomic<bool>& cancel, Job& job)
{
    const CurlLib& lib = curlLib();
    const SteadyClock::time_point start = SteadyClock::now();
    const SteadyClock::time_point deadline = deadlineFrom(start, job.request->deadlineMs);
    const auto idle = std::chrono::milliseconds(job.request->idleTimeoutMs);
    job.lastActivity = start;
    lib.multi_add_handle(multi, easy);
    for (;;) {
        int running = 0;
        if (lib.multi_perform(multi, &running) != CURLM_OK || running == 0)
            break;
        if (cancel) {
            job.cancelled = true;
            break;
        }
        const SteadyClock::time_point now = SteadyClock::now();
        const SteadyClock::time_point idleEnd = job.lastActivity + idle;
        if (now >= deadline || now >= idleEnd) {
            job.timedOut = true;
            break;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::min(deadline, idleEnd) - now);
        lib.multi_poll(multi, nullptr, 0,
                       static_cast<int>(std::clamp<qint64>(wait.count() + 1, 1, kMaxPollMs)),
                       nullptr);
    }
    int queued = 0;
    while (CURLMsg* msg = lib.multi_info_read(multi, &queued)) {
        if (msg->msg == CURLMSG_DONE) {
            job.finished = true;
            job.code = msg->data.result;
        }
    }
    // Unfinished, this also closes the connection.
    lib.multi_remove_handle(multi, easy);
    job.writeGathered();
}

// What the caller learns of a transfer that has ended.
HttpResult outcome(Job& job)
{
    const CurlLib& lib = curlLib();
    const CurlTransfer::Request& request = *job.request;
    HttpResult& result = job.result;
    long status = 0;
    lib.easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
    result.httpStatus = static_cast<int>(status);
    result.cancelled = job.cancelled;
    result.timedOut = job.timedOut || job.code == CURLE_OPERATION_TIMEDOUT;
    result.errorCode = static_cast<int>(job.code);
    // curl itself fails a reply shorter than its Content-Length.
    result.transportOk =
        job.finished && job.code == CURLE_OK && status > 0 && !result.timedOut && !job.cancelled;
    result.complete = result.transportOk && !job.writeFailed;
    result.oversized = job.tooLarge;
    if (!result.complete)
        result.refusal = refusalOf(job);
    if (result.complete && request.stream && successStatus(status) &&
        !sizeMatches(request.expectedSize, result.bytesReceived, true)) {
        result.complete = false;
        result.errorText = QStringLiteral("the reply's length differs from the file's");
    }
    if (result.errorText.isEmpty() && !result.complete) {
        if (result.timedOut)
            result.errorText = QStringLiteral("the request timed out");
        else if (job.cancelled)
            result.errorText = QStringLiteral("the request was cancelled");
        else if (!result.refusal.isEmpty())
            result.errorText = asPhrase(result.refusal);
        else if (job.bodyFailed)
            result.errorText = QStringLiteral("the file could not be read to its end");
        else if (job.repeatRefused)
            result.errorText = QStringLiteral("the connection was closed before the reply");
        else
            result.errorText = curlWords(job);
    }
    return result;
}

} // namespace

HttpResult CurlTransfer::run(const Request& request)
{
    const CurlLib& lib = curlLib();
    Handles& h = *m_handles;
    if (!h.multi || !h.easy) {
        HttpResult failed;
        failed.errorText =
            lib.loaded ? QStringLiteral("libcurl could not start a transfer") : lib.error;
        return failed;
    }
    // Never round the proxy the user set, even one that cannot be used.
    if (!request.proxy.unusableVariable.isEmpty()) {
        HttpResult failed;
        failed.refusal = QStringLiteral("The proxy set in %1 cannot be used.")
                             .arg(request.proxy.unusableVariable);
        failed.errorText = asPhrase(failed.refusal);
        return failed;
    }
    h.cancel = false;
    lib.easy_reset(h.easy);

    Job job;
    job.request = &request;
    job.easy = h.easy;
    job.caFile = QFile::encodeName(request.caFile);
    const HeaderList headers = setOptions(h.easy, job);

    // The bytes move in the worker; this thread keeps its events running.
    std::atomic<bool> done{false};
    QEventLoop loop;
    std::thread worker([&] {
        drive(h.multi, h.easy, h.cancel, job);
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done)
        loop.exec();
    // The loop ends early only when the whole application quits.
    if (!done)
        cancel();
    worker.join();

    // libcurl's error text may quote the proxy's address whole.
    const QByteArray error = withoutProxyCredentials(job.errorBuffer, request.proxy);
    qstrncpy(job.errorBuffer, error.constData(), sizeof job.errorBuffer);
    HttpResult result = outcome(job);
    // The options point at this call's header list and job.
    lib.easy_reset(h.easy);
    return result;
}

} // namespace qs
