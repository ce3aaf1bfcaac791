/*
 * Rewrites a reply's JSON body under a transfer fault. isTransferFaultKind accepts four fixed
 * kinds and any "without:KEY" or well-formed "with:KEY=VALUE" kind. withTransferFault then changes
 * the body by kind. "hold" and "expire_after" pass the check, but withTransferFault has no branch
 * for them, so their body comes back unchanged.
 */
#include "TransferFaults.h"

namespace qs::emu {

namespace {

const std::string kWithout = "without:";
const std::string kWith = "with:";

// The key and value of a "with:" fault; a discarded value when it is none.
std::pair<std::string, Json> keyAndValue(const std::string& kind)
{
    // The first "=" splits key from value, so a value may itself contain "=". For
    // "with:storage=null" the "=" sits at index 12, giving the key "storage" (7 bytes from index
    // 5) and the value null. An empty key, or a value that is not JSON text, gives a discarded
    // value, which isTransferFaultKind rejects.
    const std::size_t equals = kind.find('=');
    if (kind.rfind(kWith, 0) != 0 || equals == std::string::npos || equals == kWith.size())
        return {{}, Json(Json::value_t::discarded)};
    return {kind.substr(kWith.size(), equals - kWith.size()),
            Json::parse(kind.substr(equals + 1), nullptr, false)};
}

void listSizeAsNegative(Json& file)
{
    // Only non-folder objects that already carry "size" change; folders keep theirs.
    if (file.is_object() && file.contains("size") &&
        file.value("contentType", std::string()) != "@folder")
        file["size"] = -1;
}

} // namespace

bool isTransferFaultKind(const std::string& kind)
{
    // A bare "without:" names no key and is not a kind.
    return kind == "negative_size" || kind == "hold" || kind == "expire_after" ||
           kind == "wrong_kind" ||
           (kind.rfind(kWithout, 0) == 0 && kind.size() > kWithout.size()) ||
           !keyAndValue(kind).second.is_discarded();
}

Json withTransferFault(const std::string& kind, const Json& body)
{
    if (kind == "wrong_kind")
        return body.is_array() ? Json{{"items", body}} : Json::array({body});
    Json out = body;
    // "without:" and "with:" touch only the top-level object, not the entries of its "page".
    if (kind.rfind(kWithout, 0) == 0 && out.is_object())
        out.erase(kind.substr(kWithout.size()));
    if (const auto [key, value] = keyAndValue(kind); !value.is_discarded() && out.is_object())
        out[key] = value;
    if (kind == "negative_size") {
        listSizeAsNegative(out);
        if (out.is_object() && out.contains("page") && out["page"].is_array())
            for (Json& file : out["page"])
                listSizeAsNegative(file);
    }
    return out;
}

} // namespace qs::emu
