// Plumbing of the emulator's HTTPS server: request log, faults, replies,
// streamed upload and download, and the control endpoints.
#include "Server.h"
#include "TransferFaults.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace qs::emu {

namespace {

// What the pre-routing step learned about the request in flight.
struct RequestContext {
    // Set for /_emulator/ requests, which are never logged and never faulted.
    bool control = false;
    // The kind of fault taken for the request in flight, or empty. send, download and
    // endlessPaging read it after routing.
    std::string fault;
    Json parts; // multipart summary for the log
    // Guards against a second log entry when a fault logs early and the post-routing hook logs
    // again.
    bool logged = false;
};
// Reset at the start of each request in preRouting; each worker thread has its own.
thread_local RequestContext t_ctx;
// The connection of the last request this worker served: a connection's
// requests all run on the worker that accepted it, so a request from the
// same peer address and port came over a kept connection.
struct ConnectionKey {
    std::string remoteAddr;
    int remotePort = -1;
    int localPort = -1;
    bool operator==(const ConnectionKey&) const = default;
};
thread_local ConnectionKey t_lastConnection;
// Whether the current request came over the same connection as this worker's previous one.
thread_local bool t_keptConnection = false;

constexpr const char* kJsonType = "application/json; charset=utf-8";
// 6 MiB of NUL bytes appended by the "oversize" fault.
constexpr std::size_t kOversizeExtra = 6 * 1024 * 1024;
// The longest time a "trickle" reply keeps sending.
constexpr int kTrickleSeconds = 30;

// Dumps compactly and replaces invalid UTF-8 instead of throwing, so a malformed name cannot break
// a reply or the log.
std::string text(const Json& j)
{
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Sends only the first half of body behind a Content-Length of the whole,
// then breaks the connection.
void sendTruncated(httplib::Response& res, std::string body, const std::string& type)
{
    // The shared pointer keeps the body alive for the provider after this function returns. For
    // example, a 101-byte body declares 101 bytes but sends 50. The provider then returns false,
    // which stops the transfer short of the declared length.
    auto data = std::make_shared<std::string>(std::move(body));
    const std::size_t half = data->size() / 2;
    res.set_content_provider(
        data->size(), type,
        [data, half](std::size_t off, std::size_t len, httplib::DataSink& sink) {
            if (off >= half)
                return false;
            return sink.write(data->data() + off, std::min(len, half - off));
        });
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// '+' becomes a space and valid %XX escapes become bytes, so "a%2Fb+c" gives "a/b c". A '%'
// without two hex digits after it, as in "%zz" or a trailing "%4", stays literal.
std::string percentDecode(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 &&
                   hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The decoded query of the request line, in the order sent (a form body's
// fields, which the server merges into its parameters, stay out).
Json queryOf(const std::string& target)
{
    // Only the first value of a repeated key is kept, and a key without '=' gets an empty value.
    // For example, "?a=1&a=2&b" gives a "1" and b "".
    Json query = Json::object();
    const auto q = target.find('?');
    if (q == std::string::npos)
        return query;
    std::size_t start = q + 1;
    // The <= visits a trailing empty pair, which is skipped; the loop ends once start moves past
    // the end.
    while (start <= target.size()) {
        auto end = target.find('&', start);
        if (end == std::string::npos)
            end = target.size();
        const std::string pair = target.substr(start, end - start);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            const std::string key = percentDecode(pair.substr(0, eq));
            if (!query.contains(key))
                query[key] =
                    eq == std::string::npos ? std::string() : percentDecode(pair.substr(eq + 1));
        }
        start = end + 1;
    }
    return query;
}

// These names are left out of the logged headers.
bool isInternalHeader(const std::string& name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
           name == "LOCAL_PORT";
}

} // namespace

// Finds the socket of this request by scanning the process's open descriptors in /proc/self/fd. It
// matches the IPv4 peer address, the peer port and the local port, then shuts that socket down in
// both directions. "." and ".." parse as 0 and are skipped with the standard streams, as are IPv6
// sockets. Shutting down rather than closing leaves the descriptor for the server to close.
void dropConnection(const httplib::Request& req)
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return;
    while (dirent* d = ::readdir(dir)) {
        const int fd = std::atoi(d->d_name);
        if (fd <= 2)
            continue;
        sockaddr_in peer{}, local{};
        socklen_t pl = sizeof peer, ll = sizeof local;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0 ||
            peer.sin_family != AF_INET)
            continue;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0)
            continue;
        char addr[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, addr, sizeof addr);
        if (ntohs(peer.sin_port) == req.remote_port && req.remote_addr == addr &&
            ntohs(local.sin_port) == req.local_port)
            ::shutdown(fd, SHUT_RDWR);
    }
    ::closedir(dir);
}

bool endlessPaging()
{
    return t_ctx.fault == "endless_paging";
}

// The HTTPS server is built from the certificate and key files, and the first portal shares the
// blob store with every portal reset later creates.
Server::Server(const std::string& certFile, const std::string& keyFile, const std::string& blobDir,
               int defaultPageSize, int idleSeconds)
    : m_http(certFile.c_str(), keyFile.c_str()), m_blobs(blobDir),
      m_portal(std::make_unique<Portal>(m_blobs)), m_defaultPageSize(defaultPageSize)
{
    m_portal->setPageSize(defaultPageSize);
    m_http.set_read_timeout(60);
    m_http.set_write_timeout(60);
    m_http.set_keep_alive_timeout(idleSeconds);
    // A kept connection serves at most 1000 requests and closes after idleSeconds without one.
    m_http.set_keep_alive_max_count(1000);
    // Without it every small reply waits for the peer's delayed ACK (about
    // 40 ms a request); the library's compile-time switch is not honoured.
    m_http.set_tcp_nodelay(true);
    // Runs before any route, so faults and control detection apply to every request.
    m_http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        return preRouting(req, res);
    });
    m_http.set_post_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { postRouting(req, res); });
    // Gives bodiless error statuses, such as the 404 for an unknown route, a JSON error object.
    // Statuses other than 404 are labelled "server_error".
    m_http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // A "reply" fault's empty body stays empty.
        if (res.body.empty() && !res.content_provider_ && t_ctx.fault != "reply")
            res.set_content(
                text(errorReply(res.status, res.status == 404 ? "not_found" : "server_error", "")
                         .body),
                kJsonType);
    });
    // The message of a std::exception becomes the 500 reply's text. Other exceptions keep
    // "unexpected failure".
    m_http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unexpected failure";
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            res.status = 500;
            res.set_content(text(errorReply(500, "server_error", what).body), kJsonType);
        });
    registerRoutes();
    registerControlRoutes();
}

// Returns an empty string on success and the error text otherwise. A seed of only whitespace means
// the default seed. The new portal is loaded beside the old one and swapped in only when load
// succeeds. A bad seed therefore leaves the old state, faults and log untouched, and only success
// clears faults and the log.
std::string Server::reset(const std::string& seedText)
{
    try {
        const Json seed = seedText.find_first_not_of(" \t\r\n") == std::string::npos
                              ? Portal::defaultSeed()
                              : Json::parse(seedText);
        std::lock_guard lock(m_mutex);
        auto fresh = std::make_unique<Portal>(m_blobs);
        fresh->setPageSize(m_defaultPageSize);
        fresh->load(seed);
        m_portal = std::move(fresh);
        m_faults.clear();
        m_log = Json::array();
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

int Server::bind(int port)
{
    // Binds to the loopback address only. Port 0 picks a free port and returns it; a failed fixed
    // port returns -1.
    if (port == 0)
        return m_http.bind_to_any_port("127.0.0.1");
    return m_http.bind_to_port("127.0.0.1", port) ? port : -1;
}

// Applies the reply-level faults of the current request.
void Server::send(httplib::Response& res, const Reply& done)
{
    Reply reply = done;
    // Done, and then the token expires (every caller holds the mutex).
    if (t_ctx.fault == "expire_after" && reply.status < 300) {
        m_portal->revokeTokens();
        reply = errorReply(401, "invalid_token", "The access token expired");
    }
    res.status = reply.status;
    // Some services answer a refusal with status 200 and the error object.
    if (t_ctx.fault == "status200" && reply.body.is_object() && reply.body.contains("error"))
        res.status = 200;
    const Json body = withTransferFault(t_ctx.fault, reply.body);
    if (t_ctx.fault == "truncate")
        sendTruncated(res, text(body), kJsonType);
    else
        res.set_content(text(body), kJsonType);
}

// Takes the first fault in list order that fits the verb (empty fits any), the kept-connection
// rule and the path. The path test is regex_search, so a match anywhere in the path is enough.
// Each use lowers count and removes the fault at zero. For example, count 2 fires on two requests,
// and a count of 0 or less fires once.
bool Server::takeFault(const httplib::Request& req, Fault& out)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!it->verb.empty() && it->verb != req.method)
            continue;
        // Waits for a request that comes over a connection used before.
        if (it->kind == "drop_kept" && !t_keptConnection)
            continue;
        if (!std::regex_search(req.path, it->match))
            continue;
        out = *it;
        if (--it->count <= 0)
            m_faults.erase(it);
        return true;
    }
    return false;
}

// The flag is set under the mutex before the notify, so a pause that starts later still sees it
// and returns at once.
void Server::stop()
{
    {
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_http.stop();
}

// Returns true when the full time passed and false when the server is stopping. The trickle
// provider uses this to end early.
bool Server::pause(int ms)
{
    std::unique_lock lock(m_stopMutex);
    return !m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

httplib::Server::HandlerResponse Server::preRouting(const httplib::Request& req,
                                                    httplib::Response& res)
{
    t_ctx = RequestContext{};
    const ConnectionKey connection{req.remote_addr, req.remote_port, req.local_port};
    // Only a request on the worker's previous connection counts as kept, so the first request on
    // any connection is not.
    t_keptConnection = connection == t_lastConnection;
    t_lastConnection = connection;
    if (req.path.rfind("/_emulator/", 0) == 0) {
        t_ctx.control = true;
        return httplib::Server::HandlerResponse::Unhandled;
    }
    Fault f;
    if (!takeFault(req, f))
        return httplib::Server::HandlerResponse::Unhandled;
    t_ctx.fault = f.kind;
    if (boundFault(f, req, res))
        return httplib::Server::HandlerResponse::Handled;
    if (f.kind == "delay") {
        // After the delay the request goes on to normal routing.
        pause(f.ms);
    } else if (f.kind == "drop" || f.kind == "drop_kept") {
        // Logged first: once the connection is gone the client moves on and
        // may read the log before the post-routing hook would run.
        res.status = 500;
        logRequest(req, res.status);
        dropConnection(req);
        return httplib::Server::HandlerResponse::Handled;
    } else if (f.kind == "html500") {
        // The body of a faulted request stays unread: the connection must not
        // be used again, or its rest would be taken for the next request.
        res.set_header("Connection", "close");
        res.status = 500;
        res.set_content(
            "<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>"
            "<body><h1>Internal Server Error</h1><p>The server encountered an internal error.</p>"
            "</body></html>\n",
            "text/html");
        return httplib::Server::HandlerResponse::Handled;
    } else if (f.kind == "trickle") {
        // A reply that does not end for the client's purposes: one byte every
        // ms milliseconds, no length. It gives up after a while, so a client
        // that went away never keeps the server from stopping.
        const int ms = std::max(f.ms, 1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kTrickleSeconds);
        res.status = 200;
        res.set_chunked_content_provider(
            kJsonType, [this, ms, until](std::size_t, httplib::DataSink& sink) {
                // Ends when stopping, after kTrickleSeconds, or when the write fails. For example,
                // ms 1000 sends about 30 spaces.
                return pause(ms) && std::chrono::steady_clock::now() < until && sink.write(" ", 1);
            });
        return httplib::Server::HandlerResponse::Handled;
    } else if (f.kind == "hold") {
        // Like "drop", but the connection stays open for ms milliseconds first, or less if the
        // server stops.
        res.status = 500;
        logRequest(req, res.status);
        pause(f.ms);
        dropConnection(req);
        return httplib::Server::HandlerResponse::Handled;
    } else if (f.kind == "revoke_token") {
        // The token expires now: this request and every later one with it fail.
        std::lock_guard lock(m_mutex);
        m_portal->revokeTokens();
        // Normal routing follows, and it meets the revoked token.
        return httplib::Server::HandlerResponse::Unhandled;
    } else if (f.kind == "expired_token_unread") {
        // The token expires, and the refusal's head goes out before a byte
        // of the body is read; then the connection is shut, its body unsent
        // and the request's unread. A client still sending meets a reset.
        {
            std::lock_guard lock(m_mutex);
            m_portal->revokeTokens();
        }
        res.status = 401;
        res.set_header("Connection", "close");
        const std::string body =
            text(errorReply(401, "invalid_token", "The access token expired").body);
        // The provider runs only when the body is due, after the head went out. It then shuts the
        // socket and returns false without writing. It holds req by reference.
        res.set_content_provider(body.size(), kJsonType,
                                 [&req](std::size_t, std::size_t, httplib::DataSink&) {
                                     dropConnection(req);
                                     return false;
                                 });
        return httplib::Server::HandlerResponse::Handled;
    } else if (f.kind == "expired_token") {
        res.set_header("Connection", "close");
        // send leaves this reply as it is, since the current fault kind matches none of its own
        // checks.
        send(res, errorReply(401, "invalid_token", "The access token expired"));
        return httplib::Server::HandlerResponse::Handled;
    } else if (f.kind == "forbidden") {
        send(res, errorReply(403, "forbidden", "Access to this item is denied."));
        return httplib::Server::HandlerResponse::Handled;
    } else if (f.kind == "reply") {
        // Only the first "@FILL@" is replaced, by fill copies of 'x' (3 gives "xxx"). Only the
        // first "@TOKEN@" is replaced, by the access_token parameter, which is empty when absent.
        std::string body = f.body;
        const std::string fill = "@FILL@";
        if (const auto at = body.find(fill); at != std::string::npos)
            body.replace(at, fill.size(), std::string(f.fill, 'x'));
        // A service that quotes the request's token back.
        const std::string token = "@TOKEN@";
        if (const auto at = body.find(token); at != std::string::npos)
            body.replace(at, token.size(), req.get_param_value("access_token"));
        res.status = f.status;
        res.set_header("Connection", "close");
        res.set_content(body, kJsonType);
        return httplib::Server::HandlerResponse::Handled;
    } else if (f.kind == "server_error") {
        send(res, errorReply(500, "server_error", "The service is down for maintenance."));
        return httplib::Server::HandlerResponse::Handled;
    }
    // Kinds not handled here still reach normal routing with t_ctx.fault set, for send, download
    // and endlessPaging.
    return httplib::Server::HandlerResponse::Unhandled;
}

void Server::postRouting(const httplib::Request& req, const httplib::Response& res)
{
    logRequest(req, res.status);
}

// Repeated headers are joined with ", ". For a multipart upload, the body in the entry is a
// one-line-per-part summary and "parts" carries the details.
void Server::logRequest(const httplib::Request& req, int status)
{
    if (t_ctx.control || t_ctx.logged)
        return;
    t_ctx.logged = true;
    const Json query = queryOf(req.target);
    Json headers = Json::object();
    for (const auto& [key, value] : req.headers) {
        if (isInternalHeader(key))
            continue;
        headers[key] =
            headers.contains(key) ? headers[key].get<std::string>() + ", " + value : value;
    }
    Json entry = {{"verb", req.method},
                  {"path", req.path},
                  {"query", query},
                  {"headers", headers},
                  {"body", req.body}};
    if (t_ctx.parts.is_array()) {
        std::string summary;
        for (const Json& p : t_ctx.parts)
            summary += "part name=\"" + p["name"].get<std::string>() + "\" filename=\"" +
                       p["filename"].get<std::string>() + "\" content-type=\"" +
                       p["contentType"].get<std::string>() +
                       "\" size=" + std::to_string(p["size"].get<std::int64_t>()) + "\n";
        entry["body"] = summary;
        entry["parts"] = t_ctx.parts;
    }
    entry["status"] = status;
    if (!t_ctx.fault.empty())
        entry["fault"] = t_ctx.fault;
    // The mutex is held only for the append, not while building the entry.
    std::lock_guard lock(m_mutex);
    m_log.push_back(std::move(entry));
}

// Works in three phases. It checks and creates the blob under the mutex, streams the body without
// it, and finishes under the mutex again. Other requests can therefore run while a large upload
// streams.
void Server::upload(const httplib::Request& req, httplib::Response& res,
                    const httplib::ContentReader& reader)
{
    const std::int64_t id = std::stoll(req.matches[3]);
    std::string uploader;
    BlobPtr blob;
    {
        std::lock_guard lock(m_mutex);
        if (const Member* m = authorize(req, res, Scope::Data)) {
            const Reply check = m_portal->checkUpload(id);
            if (check.status != 200)
                send(res, check);
            else if (!(blob = m_blobs.create()))
                send(res, errorReply(500, "server_error", "Cannot store the upload."));
            uploader = m->name;
        }
    }
    // A refusal still reads and drops the body, in the form matching its content type.
    if (!blob) { // refused: read and drop the body so the connection stays usable
        // A multipart body must be read through the multipart form of the reader.
        if (req.is_multipart_form_data())
            reader([](const httplib::MultipartFormData&) { return true; },
                   [](const char*, std::size_t) { return true; });
        else
            reader([](const char*, std::size_t) { return true; });
        return;
    }
    if (!req.is_multipart_form_data()) {
        reader([](const char*, std::size_t) { return true; });
        send(res, errorReply(400, "invalid_request", "A multipart/form-data body is expected."));
        return;
    }
    std::FILE* out = nullptr;
    // One 1 MiB stdio buffer per worker thread, reused across uploads.
    static thread_local std::vector<char> buffer(1 << 20);
    bool gotFile = false;
    std::vector<std::int64_t> sizes;
    Json parts = Json::array();
    const bool ok = reader(
        [&](const httplib::MultipartFormData& part) {
            if (out) {
                std::fclose(out);
                out = nullptr;
            }
            parts.push_back({{"name", part.name},
                             {"filename", part.filename},
                             {"contentType", part.content_type}});
            sizes.push_back(0);
            if (part.name == "file" && !gotFile) {
                gotFile = true;
                out = std::fopen(blob->path.c_str(), "wb");
                if (out)
                    std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
                return out != nullptr;
            }
            return true;
        },
        [&](const char* data, std::size_t n) {
            // Data before any part header is not counted.
            if (sizes.empty())
                return true;
            sizes.back() += static_cast<std::int64_t>(n);
            return !out || std::fwrite(data, 1, n, out) == n;
        });
    // With no file open at the end, there was nothing to close, which counts as closed.
    const bool closed = !out || std::fclose(out) == 0;
    for (std::size_t i = 0; i < parts.size(); ++i)
        parts[i]["size"] = sizes[i];
    t_ctx.parts = parts;
    if (!ok || !closed) {
        send(res, errorReply(400, "invalid_request", "The upload could not be read."));
        return;
    }
    if (!gotFile) {
        send(res, errorReply(400, "invalid_request", "The body has no \"file\" part."));
        return;
    }
    // The blob's size is the byte count of the part that was written.
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i]["name"] == "file") {
            blob->size = sizes[i];
            break;
        }
    std::lock_guard lock(m_mutex);
    send(res, m_portal->finishUpload(id, blob, uploader));
}

// The entry is looked up under the mutex, but the bytes are streamed after it is released.
void Server::download(const httplib::Request& req, httplib::Response& res)
{
    const std::int64_t id = std::stoll(req.matches[3]);
    BlobPtr blob;
    std::string type, name;
    {
        std::lock_guard lock(m_mutex);
        if (!authorize(req, res, Scope::Data))
            return;
        const Entry* e = m_portal->findEntry(id);
        if (!e) {
            send(res,
                 errorReply(404, "not_found", "No file with the id " + std::to_string(id) + "."));
            return;
        }
        if (e->isFolder()) {
            send(res, errorReply(400, "not_a_file", "\"" + e->name + "\" is a folder."));
            return;
        }
        blob = e->blob;
        type = e->contentType.empty() ? "application/octet-stream" : e->contentType;
        name = e->name;
    }
    std::string safeName;
    // Control characters, '"' and '\\' become '_', so a"b is sent as a_b.
    for (unsigned char c : name)
        safeName += (c < 0x20 || c == '"' || c == '\\') ? '_' : static_cast<char>(c);
    res.set_header("Content-Disposition", "attachment; filename=\"" + safeName + "\"");
    const std::size_t size = blob ? static_cast<std::size_t>(blob->size) : 0;
    // A missing blob or an empty file answers with an empty body and no provider.
    if (size == 0) {
        res.set_content("", type);
        return;
    }
    // Shared between the provider and the releaser, which closes it.
    auto fd = std::make_shared<int>(::open(blob->path.c_str(), O_RDONLY | O_CLOEXEC));
    if (*fd < 0) {
        send(res, errorReply(500, "server_error", "The file's contents are missing."));
        return;
    }
    // With "truncate" the declared length stays the whole file, but bytes stop at half. For
    // example, a 1000-byte file announces 1000 and sends 500.
    const std::size_t limit = t_ctx.fault == "truncate" ? size / 2 : size;
    // "oversize": the file, then NUL bytes, behind a length that matches them.
    const std::size_t extra = t_ctx.fault == "oversize" ? kOversizeExtra : 0;
    res.set_content_provider(
        size + extra, type,
        [fd, blob, limit, size, extra](std::size_t off, std::size_t len, httplib::DataSink& sink) {
            static thread_local std::vector<char> chunk(256 * 1024);
            // The padding region after the file is served as zeros, at most 256 KiB per call.
            if (off >= size && off < size + extra) {
                const std::size_t n = std::min({len, size + extra - off, chunk.size()});
                std::fill_n(chunk.data(), n, '\0');
                return sink.write(chunk.data(), n);
            }
            if (off >= limit)
                return false;
            const std::size_t want = std::min({len, limit - off, chunk.size()});
            // pread reads at an explicit offset, so no file position is shared between calls. A
            // result of 0 or -1 ends the transfer.
            const ssize_t got = ::pread(*fd, chunk.data(), want, static_cast<off_t>(off));
            return got > 0 && sink.write(chunk.data(), static_cast<std::size_t>(got));
        },
        [fd](bool) { ::close(*fd); });
}

} // namespace qs::emu
