#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

namespace qs {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Reply values are read tolerantly: a number may come as text and the other
// way round; anything unreadable gives 0, false or the empty text.
QString jsonText(const json& v);
qint32 jsonInt32(const json& v);
qint64 jsonInt64(const json& v);
bool jsonBool(const json& v);
// A whole number, also as text; nullopt for anything else (null, other
// text, a fraction, a number past 64 bits), where jsonInt64 gives 0.
std::optional<qint64> jsonWholeNumber(const json& v);

// The longest name, e-mail or other text of a record that a reply may
// hold: far above what the service allows, and short enough that no list
// or label slows down for it.
constexpr qsizetype kMaxNameLength = 4096;

// Reads keys in order and stops at the first one that is missing (or a
// nested value that is not an object): the fields read so far keep their
// values, every later read does nothing and returns false.
class JsonObjectReader {
public:
    explicit JsonObjectReader(const json& object) : m_obj(&object) {}

    bool text(const char* key, QString& out);
    // A text of a record: one past kMaxNameLength stops the reading as a
    // missing one does, and makes the record unreadable (refused()).
    bool name(const char* key, QString& out);
    bool int32(const char* key, qint32& out);
    bool int64(const char* key, qint64& out);
    bool boolean(const char* key, bool& out);
    // A figure that must be a whole number (jsonWholeNumber) within out's
    // range: otherwise it counts as missing.
    bool wholeNumber(const char* key, qint32& out);
    bool wholeNumber(const char* key, qint64& out);
    // A nested object; nullptr (and the reading stops) when it is missing.
    const json* object(const char* key);
    bool has(const char* key) const;
    bool ok() const { return m_ok; }
    bool refused() const { return m_refused; }

private:
    const json* find(const char* key);
    const json* m_obj;
    bool m_ok = true;
    bool m_refused = false;
};

// The text of v when it is no longer than kMaxNameLength; nullopt otherwise
// (judged by its bytes first, so a flood is never converted).
std::optional<QString> jsonName(const json& v);

// No reply of the service nests this deep; deeper ones are refused before
// parsing, as every step that reads them recurses once per level.
constexpr int kMaxJsonDepth = 64;
bool jsonNestedTooDeep(const QString& text);
// Parses reply text; a discarded value when it is not JSON or nests deeper
// than kMaxJsonDepth.
json parseJson(const QString& text);
QString toQString(const std::string& s);
// A body as UTF-8 text; invalid characters are replaced, never thrown on.
QString dumpBody(const ordered_json& body);

} // namespace qs
