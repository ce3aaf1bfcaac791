#include "portal/net/PortalCurlTransfer.h"

#include "portal/net/PortalRequestBody.h"
#include "portal/net/PortalTransportDetail.h"

#include <QEventLoop>
#include <QFile>
#include <QIODevice>
#include <QLoggingCategory>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace qs {

Q_LOGGING_CATEGORY(lcCurlTransfer, "qs.portal.transport")

namespace {

using Clock = std::chrono::steady_clock;
using transport_detail::kMaxErrorBody;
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

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the worker thread keeps of one transfer; the waiting thread reads it
// only after the worker has ended.
struct Job {
    const CurlTransfer::Request* request = nullptr;
    CURL* easy = nullptr;
    HttpResult result;
    bool writeFailed = false;
    bool bodyFailed = false;
    Clock::time_point lastActivity; // of the last byte that went out or came in
    curl_off_t sent = 0;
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
    job.lastActivity = Clock::now();
    long status = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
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
    } else if (!stream || job.result.body.size() + length <= kMaxErrorBody) {
        job.result.body.append(data, length);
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
        job.lastActivity = Clock::now();
    }
    return 0;
}

size_t onSend(char* buffer, size_t size, size_t count, void* user)
{
    Job& job = *static_cast<Job*>(user);
    const qint64 got = job.request->body->read(buffer, static_cast<qint64>(size * count));
    // The length went out in the header; a file that shrank since cannot keep it.
    if (got <= 0) {
        job.bodyFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(got);
}

// Each connection's TLS set-up: the extra CA certificates join the system's
// in its store, and the record buffers stay for the whole transfer (libcurl
// asks OpenSSL to free them after every record, which in a worker thread's
// heap costs a trim and a regrow each time).
CURLcode prepareTls(CURL*, void* sslContext, void* user)
{
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    SSL_CTX_clear_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
    const QByteArray& file = static_cast<Job*>(user)->caFile;
    if (!file.isEmpty() && X509_STORE_load_file(SSL_CTX_get_cert_store(ctx), file.constData()) != 1)
        qCWarning(lcCurlTransfer) << "no CA certificates read from" << QString::fromLocal8Bit(file);
    return CURLE_OK;
}

} // namespace

struct CurlTransfer::Handles {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::atomic<bool> cancel{false};

    Handles()
    {
        initCurlOnce();
        multi = curl_multi_init();
        easy = curl_easy_init();
    }
    ~Handles()
    {
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
    }
};

CurlTransfer::CurlTransfer() : m_handles(std::make_unique<Handles>()) {}

CurlTransfer::~CurlTransfer() = default;

void CurlTransfer::cancel()
{
    m_handles->cancel = true;
    curl_multi_wakeup(m_handles->multi);
}

void CurlTransfer::closeConnections()
{
    m_handles = std::make_unique<Handles>();
}

HttpResult CurlTransfer::run(const Request& request)
{
    Handles& h = *m_handles;
    h.cancel = false;
    CURL* easy = h.easy;
    curl_easy_reset(easy);

    Job job;
    job.request = &request;
    job.easy = easy;
    job.caFile = QFile::encodeName(request.caFile);

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto addHeader = [&headers](const QByteArray& line) {
        headers.reset(curl_slist_append(headers.release(), line.constData()));
    };
    for (const QByteArray& line : request.headers)
        addHeader(line);
    // No "100-continue" round: the body follows the header at once.
    addHeader(QByteArrayLiteral("Expect:"));

    curl_easy_setopt(easy, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, request.url.startsWith("https:") ? "https" : "http");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, kSendBuffer);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // A fresh store per connection, so extra certificates never linger in
    // a cached one after the configuration changes.
    if (!job.caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, prepareTls);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &job);
    if (request.bypassProxy)
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onReceive);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job);
    if (request.verb == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        if (request.verb != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.verb.constData());
        // A body goes out on a connection of its own (libcurl repeats a
        // request only on a reused one), and without a seek function it
        // cannot be rewound: it is sent once or fails.
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, onSend);
        curl_easy_setopt(easy, CURLOPT_READDATA, &job);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &job);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body ? request.body->totalSize() : 0));
    }

    bool cancelled = false;
    bool timedOut = false;
    bool finished = false;
    CURLcode code = CURLE_OK;
    std::atomic<bool> done{false};
    QEventLoop loop;

    auto work = [&] {
        const Clock::time_point start = Clock::now();
        const Clock::time_point deadline = start + std::chrono::milliseconds(request.deadlineMs);
        const auto idle = std::chrono::milliseconds(request.idleTimeoutMs);
        job.lastActivity = start;
        curl_multi_add_handle(h.multi, easy);
        for (;;) {
            int running = 0;
            if (curl_multi_perform(h.multi, &running) != CURLM_OK || running == 0)
                break;
            if (h.cancel) {
                cancelled = true;
                break;
            }
            const Clock::time_point now = Clock::now();
            const Clock::time_point idleEnd = job.lastActivity + idle;
            if (now >= deadline || now >= idleEnd) {
                timedOut = true;
                break;
            }
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(deadline, idleEnd) - now);
            curl_multi_poll(h.multi, nullptr, 0, static_cast<int>(std::clamp<qint64>(wait.count() + 1, 1, kMaxPollMs)),
                            nullptr);
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(h.multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                finished = true;
                code = msg->data.result;
            }
        }
        // Unfinished, this also closes the connection.
        curl_multi_remove_handle(h.multi, easy);
        job.writeGathered();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    };
    std::thread worker(work);
    if (!done)
        loop.exec();
    // The loop ends early only when the whole application quits.
    if (!done)
        cancel();
    worker.join();

    HttpResult& result = job.result;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    result.httpStatus = static_cast<int>(status);
    result.cancelled = cancelled;
    result.timedOut = timedOut || code == CURLE_OPERATION_TIMEDOUT;
    // curl itself fails a reply shorter than its Content-Length.
    result.transportOk = finished && code == CURLE_OK && status > 0 && !result.timedOut && !cancelled;
    result.complete = result.transportOk && !job.writeFailed;
    if (result.complete && request.stream && successStatus(status)
        && !sizeMatches(request.expectedSize, result.bytesReceived, true)) {
        result.complete = false;
        result.errorText = QStringLiteral("the reply's length differs from the file's");
    }
    if (result.errorText.isEmpty() && !result.complete) {
        if (result.timedOut)
            result.errorText = QStringLiteral("the request timed out");
        else if (cancelled)
            result.errorText = QStringLiteral("the request was cancelled");
        else if (job.bodyFailed)
            result.errorText = QStringLiteral("the file could not be read to its end");
        else
            result.errorText = withoutQueries(QString::fromLocal8Bit(
                job.errorBuffer[0] ? job.errorBuffer : curl_easy_strerror(code)));
    }
    // The options point at this call's header list and job.
    curl_easy_reset(easy);
    return result;
}

} // namespace qs
