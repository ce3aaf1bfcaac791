// Faults of a service that knows no bounds or sends what is no reply at
// all: floods of reply or header bytes, listings that never end, pages that
// are not JSON, a refusal cut short.
#include "Server.h"

#include <algorithm>
#include <chrono>

namespace qs::emu {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
// Far beyond any bound a client may set, and yet an end, so a client that
// reads on never keeps the server from stopping.
constexpr std::size_t kFloodBytes = 128u * 1024 * 1024;
constexpr int kFloodSeconds = 60;
constexpr std::size_t kHeaderFloodLines = 8192;
constexpr std::size_t kHeaderFloodLineBytes = 2048;
// Bytes a cut refusal leaves out of its announced length.
constexpr std::size_t kCutBytes = 100;

int pageParam(const httplib::Request& req)
{
    const std::string p = req.get_param_value("page");
    if (p.empty() || p.size() > 9 || p.find_first_not_of("0123456789") != std::string::npos)
        return 1;
    return std::max(1, std::stoi(p));
}

// A folder of an endless listing: new ids on every page.
Json endlessFolder(std::int64_t id)
{
    return {{"id", id},
            {"friendlyName", "Endless " + std::to_string(id)},
            {"name", "endless-" + std::to_string(id)},
            {"contentType", "@folder"},
            {"size", 0},
            {"lastModified", 1700000000000},
            {"parent", {{"type", "group"}, {"id", 0}}},
            {"uploaded", {{"name", "flood"}}},
            {"dateCreated", 1700000000000}};
}

} // namespace

bool isBoundFaultKind(const std::string& kind)
{
    static const char* const kinds[] = {"json_flood", "header_flood", "endless_pages",
                                        "same_page",  "html200",      "huge_number",
                                        "cut401",     "malformed500"};
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

bool Server::boundFault(const Fault& f, const httplib::Request& req, httplib::Response& res)
{
    if (f.kind == "json_flood") {
        // A listing page that never closes its array: element after element.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kFloodSeconds);
        res.status = 200;
        res.set_chunked_content_provider(
            kJsonType, [this, until](std::size_t offset, httplib::DataSink& sink) {
                static const std::string head = R"({"nextPage":false,"page":[)";
                static const std::string element = [] {
                    std::string one = endlessFolder(1).dump() + ",";
                    std::string piece;
                    while (piece.size() < 64 * 1024)
                        piece += one;
                    return piece;
                }();
                if (offset >= kFloodBytes || std::chrono::steady_clock::now() >= until || !pause(0))
                    return false;
                return offset == 0 ? sink.write(head.data(), head.size())
                                   : sink.write(element.data(), element.size());
            });
        return true;
    }
    if (f.kind == "header_flood") {
        // Header lines far beyond any sensible block, then a short reply.
        const std::string filler(kHeaderFloodLineBytes, 'x');
        for (std::size_t i = 0; i < kHeaderFloodLines; ++i)
            res.set_header("X-Flood-" + std::to_string(i), filler);
        res.status = 200;
        res.set_content(R"({"nextPage":false,"page":[]})", kJsonType);
        return true;
    }
    if (f.kind == "endless_pages" || f.kind == "same_page") {
        // Every page full and another announced; "same_page" answers every
        // page number with the first page.
        int size = 1;
        {
            std::lock_guard lock(m_mutex);
            size = std::max(1, m_portal->pageSize());
        }
        const int page = f.kind == "same_page" ? 1 : pageParam(req);
        Json items = Json::array();
        for (int i = 0; i < size; ++i)
            items.push_back(
                endlessFolder(9000000 + static_cast<std::int64_t>(page - 1) * size + i));
        res.status = 200;
        res.set_content(Json{{"nextPage", true}, {"page", items}}.dump(), kJsonType);
        return true;
    }
    if (f.kind == "html200") {
        res.status = 200;
        res.set_content("<html>maintenance</html>", "text/html");
        return true;
    }
    if (f.kind == "huge_number") {
        // A number no double holds; the text stays as a service would send it.
        res.status = 200;
        res.set_content(
            R"({"nextPage":false,"page":[{"id":9000001,"friendlyName":"Huge","name":"huge",)"
            R"("contentType":"text/plain","size":1e400,"lastModified":1700000000000,)"
            R"("parent":{"type":"group","id":0},"uploaded":{"name":"flood"}}]})",
            kJsonType);
        return true;
    }
    if (f.kind == "cut401") {
        // The token expires, and its refusal breaks off before its announced end.
        {
            std::lock_guard lock(m_mutex);
            m_portal->revokeTokens();
        }
        auto body = std::make_shared<std::string>(
            errorReply(401, "invalid_token", "The access token expired").body.dump());
        res.status = 401;
        res.set_header("Connection", "close");
        res.set_content_provider(body->size() + kCutBytes, kJsonType,
                                 [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     return offset == 0 && sink.write(body->data(), body->size());
                                 });
        return true;
    }
    if (f.kind == "malformed500") {
        // A chunked error reply that also claims a length of one byte.
        res.status = 500;
        res.set_header("Connection", "close");
        res.set_header("Content-Length", "1");
        res.set_chunked_content_provider(
            kJsonType, [](std::size_t offset, httplib::DataSink& sink) {
                static const std::string body = R"({"error":"server_error"})";
                if (offset > 0) {
                    sink.done();
                    return true;
                }
                return sink.write(body.data(), body.size());
            });
        return true;
    }
    return false;
}

} // namespace qs::emu
