#pragma once
// A bare HTTPS client for the emulator's own tests: speaks the portal's
// paths directly, trusting only the emulator's CA.

#include "support/PortalEmulator.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace qs::test {

using ojson = nlohmann::ordered_json;

inline std::string urlEncode(const std::string& s)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Keys of a JSON object in the order they came.
inline std::vector<std::string> keysOf(const ojson& obj)
{
    std::vector<std::string> keys;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

class EmulatorClient {
public:
    explicit EmulatorClient(const PortalEmulator& emu) : m_client("127.0.0.1", emu.port())
    {
        m_client.set_ca_cert_path(emu.caFile().toStdString().c_str());
        m_client.enable_server_certificate_verification(true);
        m_client.set_read_timeout(60);
    }

    httplib::Result tokenRequest(const std::string& user, const std::string& password)
    {
        return m_client.Get("/oauth/token?grant_type=password&client_id=qsportal-tests&username=" +
                            urlEncode(user) + "&password=" + urlEncode(password));
    }

    // Signs in; fails the test when no token comes.
    void signIn(const std::string& user = "owner", const std::string& password = "owner-pass")
    {
        auto r = tokenRequest(user, password);
        ASSERT_TRUE(r);
        const ojson j = ojson::parse(r->body);
        ASSERT_TRUE(j.contains("access_token")) << r->body;
        token = j["access_token"].get<std::string>();
    }

    // path below the account ("/quota"), or absolute when it starts with "/v2" or "/oauth".
    std::string url(const std::string& path, const std::string& query = {}) const
    {
        std::string full =
            path.rfind("/v2", 0) == 0 ? path : "/v2/accounts/" + std::to_string(account) + path;
        return full + "?access_token=" + urlEncode(token) + query;
    }
    std::string files(const std::string& rest = {}) const
    {
        return "/groups/" + std::to_string(group) + "/files" + rest;
    }

    httplib::Result get(const std::string& path, const std::string& query = {})
    {
        return m_client.Get(url(path, query));
    }
    httplib::Result post(const std::string& path, const ojson& body, const std::string& query = {})
    {
        return m_client.Post(url(path, query), body.is_null() ? std::string() : body.dump(),
                             "application/json; charset=utf-8");
    }
    httplib::Result put(const std::string& path, const ojson& body)
    {
        return m_client.Put(url(path), body.dump(), "application/json; charset=utf-8");
    }
    httplib::Result del(const std::string& path, const std::string& query = {})
    {
        return m_client.Delete(url(path, query));
    }

    // The reply body as JSON; fails the test when there is no reply.
    static ojson json(const httplib::Result& r)
    {
        EXPECT_TRUE(r) << "no reply: " << (r ? "" : httplib::to_string(r.error()));
        return r ? ojson::parse(r->body, nullptr, false) : ojson();
    }

    // A new folder or file entry below parent (0: the root); its id.
    std::int64_t createEntry(std::int64_t parent, const std::string& name, bool folder)
    {
        const ojson body = {{"friendlyName", name},
                            {"contentType", folder ? "@folder" : "application/octet-stream"},
                            {"size", 0},
                            {"sharing", "MEMBERS"},
                            {"memberPermission", 8}};
        const ojson j =
            json(post(parent > 0 ? files("/" + std::to_string(parent)) : files(), body));
        EXPECT_TRUE(j.contains("id")) << j.dump();
        return j.value("id", std::int64_t{0});
    }

    httplib::SSLClient& raw() { return m_client; }

    std::string token;
    std::int64_t account = 1001;
    std::int64_t group = 2001;

private:
    httplib::SSLClient m_client;
};

} // namespace qs::test
