#pragma once
// Runs tools/portal-emulator as a child process for one test (or a group of
// tests) and talks to its control endpoints. The server listens on
// 127.0.0.1 on a free port, with a certificate signed by a CA made for this
// test process; caFile() is the only certificate a client should trust.
//
// The default seed (an empty seed text) holds account 1001 ("Test Account",
// group 2001) with one member, the creator: user name "owner", password
// "owner-pass", e-mail "owner@example.com". Any client_id is accepted.

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

class QProcess;
namespace httplib {
class SSLClient;
}

namespace qs::test {

// A name that the emulator's certificate also holds and no resolver knows:
// tests reach it through a stand-in proxy (ConnectProxy.h) or a private
// hosts entry (BindMount.h).
inline const QString kProxiedHostName = QStringLiteral("portal.test");

// The requests that reached the emulator, as tests look at them.
class RequestLog {
public:
    RequestLog() = default;
    explicit RequestLog(nlohmann::json entries) : m_entries(std::move(entries)) {}

    // {verb, path, query (decoded), headers, body, status[, parts, fault]} each.
    const nlohmann::json& entries() const& { return m_entries; }
    // By value from a temporary, so a loop over readLog().with(...).entries() is safe.
    nlohmann::json entries() && { return std::move(m_entries); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // "VERB /path", or "VERB /path status" with withStatus, one a request.
    QStringList lines(bool withStatus = false) const;
    // The requests with this verb (any verb when empty) whose path ends with pathEnd.
    RequestLog with(std::string_view verb, std::string_view pathEnd = {}) const;
    QStringList paths() const;
    // The bodies, parsed; one that is not JSON gives a discarded value.
    QList<nlohmann::json> bodies() const;

private:
    nlohmann::json m_entries = nlohmann::json::array();
};

// The certificate the emulator shows: its own, or one a client must refuse.
enum class ServerCertificate {
    Valid,
    Expired,   // for the emulator's names, expired yesterday
    OtherName, // for elsewhere.test alone
};

class PortalEmulator {
public:
    // Starts the emulator and waits until it listens; throws std::runtime_error
    // when it does not come up. With idleSeconds (0: the emulator's 30) it
    // closes connections idle that long, sending a TLS close_notify first.
    // With a certificate other than Valid, control requests (and so a seed)
    // fail, as the control client checks the certificate too.
    explicit PortalEmulator(const std::string& seedJson = {}, int idleSeconds = 0,
                            ServerCertificate certificate = ServerCertificate::Valid);
    ~PortalEmulator();
    PortalEmulator(const PortalEmulator&) = delete;
    PortalEmulator& operator=(const PortalEmulator&) = delete;

    QString host() const; // "127.0.0.1:<port>"
    int port() const { return m_port; }
    QString caFile() const;

    // The portal requests since the last clear: an array of {verb, path,
    // query (decoded), headers, body, status[, parts, fault]}.
    nlohmann::json requestLog() const;
    void clearRequestLog();
    RequestLog readLog() const { return RequestLog(requestLog()); }
    // The log since the last clear, which it clears.
    RequestLog takeLog();
    // Some request to this path has reached the emulator (and so holds the
    // fault meant for it).
    bool hasLogged(const std::string& path) const;
    nlohmann::json outbox() const;
    nlohmann::json state() const;
    // A new state from seedJson (empty: the default seed); clears the log and faults.
    void reset(const std::string& seedJson = {});
    // {"match": path regex, "verb": optional, "count": N, "kind": "drop" |
    // "delay" | "html500" | "truncate" | "endless_paging" | "expired_token" |
    // "status200" (an error object under status 200) | "trickle" (one byte
    // per ms, without a length, for 30 s) | "oversize" (a download with 6 MiB of NULs more
    // than the file) | "revoke_token" (every token issued so far expires
    // before this request) | "expired_token_unread" (every token expires and
    // the 401 goes out before the body is read; the connection then closes)
    // | "drop_kept" ("drop", but only for a request over a connection that
    // served an earlier one; others pass it by) | "negative_size" (files in
    // the reply are listed with the size -1) | "hold" (logged on arrival,
    // then held unanswered for ms and dropped) | "forbidden" (a 403 error
    // object) | "server_error" (a 500 error object with a description) |
    // "expire_after" (done, then every token expires and the answer is
    // their 401) | "wrong_kind" (an object comes as a list holding it, a
    // list as an object) | "without:KEY" (an object in the reply comes
    // without KEY) | "reply" (this "status" and "body", "@FILL@" in the body
    // standing for "fill" bytes of "x", at most 64 MiB, and "@TOKEN@" for the
    // request's access token), "ms": delay}
    // Kinds without bound or sense: "json_flood" (a page whose array never
    // closes, 128 MiB), "header_flood" (16 MiB of header lines), "endless_pages"
    // (every page full of new folders, and another announced), "same_page"
    // (every page number gets the first page), "html200" ("<html>maintenance</html>"
    // under 200), "huge_number" (a page with "size": 1e400), "cut401" (every
    // token expires; the 401 breaks off 100 bytes before its announced end),
    // "malformed500" (a chunked 500 that also claims "Content-Length: 1").
    void injectFault(const nlohmann::json& fault);
    // Any request to the emulator; the reply parsed as JSON (a string when it
    // is not JSON). Throws std::runtime_error when no reply comes.
    nlohmann::json control(const std::string& verb, const std::string& path,
                           const std::string& body = {}) const;

    // The demo seed shipped with the emulator.
    static std::string demoSeed();

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    int m_idleSeconds = 0;
    // One client for every control request: its TLS context and kept
    // connection are set up once.
    mutable std::unique_ptr<httplib::SSLClient> m_client;
};

} // namespace qs::test
