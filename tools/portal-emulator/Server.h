#pragma once
// The HTTPS front of the emulator: the portal's routes, the request log,
// fault injection and the control endpoints under "/_emulator/".

#include "Portal.h"

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>

namespace qs::emu {

struct Fault {
    std::string pattern;
    std::regex match;
    std::string verb; // empty: any verb
    int count = 1;
    std::string kind;
    int ms = 0;
    // "reply": the status and body sent, "@FILL@" in the body standing
    // for fill bytes of "x", "@TOKEN@" for the request's access token.
    int status = 200;
    std::string body;
    std::size_t fill = 0;
};

class Server {
public:
    // A kept connection idle for idleSeconds is closed (with a TLS
    // close_notify first, as real services do).
    Server(const std::string& certFile, const std::string& keyFile, const std::string& blobDir,
           int defaultPageSize, int idleSeconds);
    bool valid() const { return m_http.is_valid(); }
    // Loads a seed (empty: the default seed); the error text on failure.
    std::string reset(const std::string& seedText);
    // Binds 127.0.0.1; port 0 picks a free one. Returns the port or -1.
    int bind(int port);
    bool run() { return m_http.listen_after_bind(); }
    // Ends the delays and trickles in progress, then the server.
    void stop();

private:
    // A route of the portal: gets the signed-in member and the path's
    // captures, answers with a reply. Runs under the state lock.
    using Handler = std::function<Reply(const httplib::Request&, const Member&)>;
    enum class Scope { Account, Data };

    void registerRoutes();
    void registerFileRoutes();
    void registerPeopleRoutes();
    void registerControlRoutes();
    void route(const char* verb, const std::string& pattern, Scope scope, Handler h);
    // Auth, account and group checks; nullptr with res filled on failure.
    const Member* authorize(const httplib::Request& req, httplib::Response& res, Scope scope);
    void send(httplib::Response& res, const Reply& reply);
    void upload(const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader& reader);
    void download(const httplib::Request& req, httplib::Response& res);

    httplib::Server::HandlerResponse preRouting(const httplib::Request& req,
                                                httplib::Response& res);
    void postRouting(const httplib::Request& req, const httplib::Response& res);
    // Adds the request to the log once; a request is logged before its
    // client can see how it ended.
    void logRequest(const httplib::Request& req, int status);
    bool takeFault(const httplib::Request& req, Fault& out);
    // Floods, endless or non-JSON pages and cut refusals (ServerBoundFaults.cpp);
    // false when f is none of them.
    bool boundFault(const Fault& f, const httplib::Request& req, httplib::Response& res);
    // Sleeps for ms, or less when the server stops; false once it stops.
    bool pause(int ms);

    httplib::SSLServer m_http;
    BlobStore m_blobs;
    std::unique_ptr<Portal> m_portal;
    int m_defaultPageSize;
    std::mutex m_mutex; // guards everything below and m_portal, m_blobs
    std::vector<Fault> m_faults;
    Json m_log = Json::array();
    std::mutex m_stopMutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
};

// The kinds boundFault() answers.
bool isBoundFaultKind(const std::string& kind);

// Shuts the TCP connection of a request down, so the client gets no reply.
void dropConnection(const httplib::Request& req);

} // namespace qs::emu
