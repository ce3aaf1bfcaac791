// The portal's routes and the control endpoints.
#include "Server.h"
#include "TransferFaults.h"

namespace qs::emu {

// Called inside each listing handler on every request, not once at registration, so each page sees
// its current value.
bool endlessPaging(); // Server.cpp

namespace {

// Each pattern extends the one before, so capture numbers stay fixed. For
// "/v2/accounts/7/groups/g1/files/42", matches[1] is "7", [2] is "g1" and [3] is "42". The share
// routes add the share as [4].
const std::string kAccount = R"(/v2/accounts/(\d+))";
const std::string kGroup = kAccount + R"(/groups/([^/]+))";
const std::string kFile = kGroup + R"(/files/(\d+))";

// An empty value, any non-digit (a sign included) or more than 9 digits falls back to page 1. Nine
// digits always fit an int for stoi. "0" also becomes 1, so "?page=abc" and "?page=0" both ask for
// page 1, and "?page=12" for page 12.
int pageOf(const httplib::Request& req)
{
    const std::string p = req.get_param_value("page");
    if (p.empty() || p.size() > 9 || p.find_first_not_of("0123456789") != std::string::npos)
        return 1;
    return std::max(1, std::stoi(p));
}

// i must index a \d+ capture of the route's pattern, so the text is all digits.
std::int64_t idAt(const httplib::Request& req, std::size_t i)
{
    return std::stoll(req.matches[i]);
}

// Parsing with exceptions off turns a malformed or empty body into a discarded value rather than a
// throw. The Portal method then decides what that value means.
Json bodyJson(const httplib::Request& req)
{
    return Json::parse(req.body, nullptr, false);
}

} // namespace

// The checks run in a fixed order, so a bad token is a 401 before any 404 for account or group,
// and those come before the 403 of a disabled account.
const Member* Server::authorize(const httplib::Request& req, httplib::Response& res, Scope scope)
{
    const Member* m = m_portal->memberForToken(req.get_param_value("access_token"));
    if (!m) {
        send(res, errorReply(401, "invalid_token", ""));
        return nullptr;
    }
    // "/v2/accounts" has no capture, so matches holds only the whole path and the account check is
    // skipped.
    if (req.matches.size() > 1 && req.matches[1] != std::to_string(m_portal->accountId())) {
        send(res, errorReply(404, "not_found", "No such account."));
        return nullptr;
    }
    // The "/groups/" test keeps this to patterns built on kGroup. On guest and member routes
    // matches[2] is a guest id or member name, not a group. The "/groups" listing itself has no
    // trailing slash, so it is skipped too.
    if (req.path.find("/groups/") != std::string::npos && req.matches.size() > 2 &&
        req.matches[2] != m_portal->groupId()) {
        send(res, errorReply(404, "not_found", "No such group."));
        return nullptr;
    }
    // Account-scope routes (accounts, quota, groups) still answer for a disabled account; only
    // data routes are refused.
    if (scope == Scope::Data && !m_portal->enabled()) {
        send(res, errorReply(403, "account_disabled", "This account is disabled."));
        return nullptr;
    }
    return m;
}

void Server::route(const char* verb, const std::string& pattern, Scope scope, Handler h)
{
    httplib::Server::Handler fn = [this, scope, h](const httplib::Request& req,
                                                   httplib::Response& res) {
        // The lock spans both authorize and the handler, so no other request holding the state
        // lock can change the portal between the checks and the work. The Member reference passed
        // to h stays in step with what authorize saw.
        std::lock_guard lock(m_mutex);
        if (const Member* m = authorize(req, res, scope))
            send(res, h(req, *m));
    };
    const std::string v = verb;
    // Any verb other than GET, POST or PUT is registered as DELETE.
    if (v == "GET")
        m_http.Get(pattern, fn);
    else if (v == "POST")
        m_http.Post(pattern, fn);
    else if (v == "PUT")
        m_http.Put(pattern, fn);
    else
        m_http.Delete(pattern, fn);
}

void Server::registerRoutes()
{
    // Registered directly rather than through route(), since a token request carries no token to
    // check. It still takes the state lock around the portal.
    m_http.Get("/oauth/token", httplib::Server::Handler([this](const httplib::Request& req,
                                                               httplib::Response& res) {
                   std::lock_guard lock(m_mutex);
                   send(res, m_portal->grantToken(req.get_param_value("grant_type"),
                                                  req.get_param_value("client_id"),
                                                  req.get_param_value("username"),
                                                  req.get_param_value("password")));
               }));
    route("GET", "/v2/accounts", Scope::Account, [this](const httplib::Request&, const Member&) {
        return Reply{200, m_portal->accountsJson()};
    });
    route("GET", kAccount + "/quota", Scope::Account,
          [this](const httplib::Request&, const Member&) {
              return Reply{200, m_portal->quotaJson()};
          });
    route("GET", kAccount + "/groups", Scope::Account,
          [this](const httplib::Request&, const Member&) {
              return Reply{200, m_portal->groupsJson()};
          });
    registerFileRoutes();
    registerPeopleRoutes();
}

void Server::registerFileRoutes()
{
    // The group-level routes pass 0 where the file routes pass the captured file id.
    route("GET", kGroup + "/files", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->listChildren(0, pageOf(req), endlessPaging());
          });
    route("POST", kGroup + "/files", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->postEntry(0, bodyJson(req));
          });
    route("GET", kFile, Scope::Data, [this](const httplib::Request& req, const Member&) {
        return m_portal->file(idAt(req, 3));
    });
    route("POST", kFile, Scope::Data, [this](const httplib::Request& req, const Member&) {
        return m_portal->postEntry(idAt(req, 3), bodyJson(req));
    });
    route("DELETE", kFile, Scope::Data, [this](const httplib::Request& req, const Member&) {
        return m_portal->deleteEntry(idAt(req, 3));
    });
    route("GET", kFile + "/children", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->listChildren(idAt(req, 3), pageOf(req), endlessPaging());
          });
    // Upload and download bypass route(), so neither the state lock nor authorize is applied at
    // this point. The upload handler takes a ContentReader, so httplib hands it the body through
    // the reader instead of in req.body.
    m_http.Post(kFile + "/data",
                httplib::Server::HandlerWithContentReader(
                    [this](const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) { upload(req, res, reader); }));
    m_http.Get(kFile + "/download",
               httplib::Server::Handler([this](const httplib::Request& req,
                                               httplib::Response& res) { download(req, res); }));
    route("GET", kFile + "/shares", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->folderShares(idAt(req, 3));
          });
    route("POST", kFile + "/shares", Scope::Data,
          [this](const httplib::Request& req, const Member& m) {
              return m_portal->addShare(idAt(req, 3), bodyJson(req), m.name);
          });
    // The share key is capture 4, after account, group and file id.
    route("PUT", kFile + "/shares/([^/]+)", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->updateShare(idAt(req, 3), req.matches[4], bodyJson(req));
          });
    route("DELETE", kFile + "/shares/([^/]+)", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->deleteShare(idAt(req, 3), req.matches[4]);
          });
    // Permission routes take their arguments from the query string, not from a JSON body.
    route("POST", kFile + "/permission", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->setPermission(idAt(req, 3), req.get_param_value("tokenKey"),
                                             req.get_param_value("permission"));
          });
    route("DELETE", kFile + "/permission", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->deletePermission(idAt(req, 3), req.get_param_value("tokenKey"));
          });
}

void Server::registerPeopleRoutes()
{
    // People routes build on kAccount alone, so a guest id or member name is capture 2.
    route("GET", kAccount + "/guests", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->listGuests(pageOf(req), endlessPaging());
          });
    route("POST", kAccount + "/guests", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->addGuest(bodyJson(req));
          });
    route("PUT", kAccount + R"(/guests/(\d+))", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->updateGuest(idAt(req, 2), bodyJson(req));
          });
    route("DELETE", kAccount + R"(/guests/(\d+))", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->deleteGuest(idAt(req, 2));
          });
    route("GET", kAccount + R"(/guests/(\d+)/shares)", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->guestShares(idAt(req, 2));
          });
    route("GET", kAccount + "/members", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->listMembers(pageOf(req), endlessPaging());
          });
    route("POST", kAccount + "/members", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->addMember(bodyJson(req));
          });
    // Members are updated with POST, where guests use PUT.
    route("POST", kAccount + "/members/([^/]+)", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->updateMember(req.matches[2], bodyJson(req));
          });
    route("DELETE", kAccount + "/members/([^/]+)", Scope::Data,
          [this](const httplib::Request& req, const Member&) {
              return m_portal->deleteMember(req.matches[2]);
          });
}

void Server::registerControlRoutes()
{
    using Req = const httplib::Request&;
    using Res = httplib::Response&;
    // Dumps compactly, and the replace handler swaps invalid UTF-8 in strings for a replacement
    // character. Without it, dump would throw on such a string.
    const auto json = [](Res res, const Json& j, int status = 200) {
        res.status = status;
        res.set_content(j.dump(-1, ' ', false, Json::error_handler_t::replace),
                        "application/json; charset=utf-8");
    };
    m_http.Post("/_emulator/reset", httplib::Server::Handler([this, json](Req req, Res res) {
                    // The seed is the raw request body; an empty error string means the seed
                    // loaded.
                    const std::string error = reset(req.body);
                    if (error.empty())
                        json(res, {{"ok", true}});
                    else
                        json(res, errorReply(400, "bad_seed", error).body, 400);
                }));
    m_http.Get("/_emulator/state", httplib::Server::Handler([this, json](Req, Res res) {
                   std::lock_guard lock(m_mutex);
                   json(res, m_portal->dump());
               }));
    m_http.Get("/_emulator/requests", httplib::Server::Handler([this, json](Req, Res res) {
                   std::lock_guard lock(m_mutex);
                   json(res, m_log);
               }));
    m_http.Delete("/_emulator/requests", httplib::Server::Handler([this, json](Req, Res res) {
                      std::lock_guard lock(m_mutex);
                      m_log = Json::array();
                      json(res, {{"ok", true}});
                  }));
    m_http.Get("/_emulator/outbox", httplib::Server::Handler([this, json](Req, Res res) {
                   std::lock_guard lock(m_mutex);
                   json(res, m_portal->outbox());
               }));
    // Parsing happens before the lock; a malformed body reaches setAccount as a discarded value.
    // Any exception setAccount throws becomes a 400 instead of escaping the handler.
    m_http.Post("/_emulator/account", httplib::Server::Handler([this, json](Req req, Res res) {
                    const Json body = Json::parse(req.body, nullptr, false);
                    std::lock_guard lock(m_mutex);
                    try {
                        const Reply r = m_portal->setAccount(body);
                        json(res, r.body, r.status);
                    } catch (const std::exception& e) {
                        json(res, errorReply(400, "invalid_request", e.what()).body, 400);
                    }
                }));
    m_http.Post("/_emulator/faults", httplib::Server::Handler([this, json](Req req, Res res) {
                    const Json body = Json::parse(req.body, nullptr, false);
                    Fault f;
                    // at() throws on a missing key, and at() or value() throws on a body that is
                    // not an object. get<> and value() throw on a wrong type, and std::regex
                    // throws on a bad pattern. Every such case ends in the 400 below.
                    try {
                        f.pattern = body.at("match").get<std::string>();
                        f.match = std::regex(f.pattern);
                        f.verb = body.value("verb", std::string());
                        f.count = body.value("count", 1);
                        f.kind = body.at("kind").get<std::string>();
                        f.ms = body.value("ms", 0);
                        f.status = body.value("status", 200);
                        f.body = body.value("body", std::string());
                        f.fill = body.value("fill", std::size_t(0));
                    } catch (const std::exception& e) {
                        json(res, errorReply(400, "invalid_request", e.what()).body, 400);
                        return;
                    }
                    // Kinds handled outside ServerBoundFaults and TransferFaults; the two checks
                    // below add theirs.
                    static const char* const kinds[] = {
                        "drop",           "delay",         "html500",   "truncate",
                        "endless_paging", "expired_token", "status200", "trickle",
                        "oversize",       "revoke_token",  "drop_kept", "expired_token_unread",
                        "forbidden",      "server_error",  "reply"};
                    const bool known =
                        std::find(std::begin(kinds), std::end(kinds), f.kind) != std::end(kinds) ||
                        isTransferFaultKind(f.kind) || isBoundFaultKind(f.kind);
                    // Bounds: count at least 1, a non-negative delay, an HTTP status from 100 to
                    // 599, and at most 64 MiB (64 << 20 = 67108864 bytes) of fill.
                    if (!known || f.count < 1 || f.ms < 0 || f.status < 100 || f.status > 599 ||
                        f.fill > (std::size_t(64) << 20)) {
                        json(res,
                             errorReply(400, "invalid_request",
                                        "Unknown fault kind, or a bad count or delay.")
                                 .body,
                             400);
                        return;
                    }
                    // Faults accumulate in arrival order. The reply reports how many are now
                    // queued, so the first accepted fault answers {"faults":1}.
                    std::lock_guard lock(m_mutex);
                    m_faults.push_back(f);
                    json(res, {{"faults", m_faults.size()}});
                }));
    // Removes every queued fault at once, counts included.
    m_http.Delete("/_emulator/faults", httplib::Server::Handler([this, json](Req, Res res) {
                      std::lock_guard lock(m_mutex);
                      m_faults.clear();
                      json(res, {{"faults", 0}});
                  }));
}

} // namespace qs::emu
