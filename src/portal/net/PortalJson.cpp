/*
 * Turns the service's JSON replies into Qt values and request bodies into text. The loose
 * converters (jsonText, jsonInt64, jsonInt32, jsonBool) take numbers as text and text as numbers
 * and fall back to empty, 0 or false, while jsonWholeNumber and jsonName report failure with
 * nullopt. JsonObjectReader sends each keyed read through find, which clears m_ok at the first
 * missing key or non-object so every later read fails, and name also sets m_refused. parseJson
 * screens nesting depth before handing the text to nlohmann's non-throwing parser.
 */
#include "portal/net/PortalJson.h"

#include <cmath>

namespace qs {

QString toQString(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString jsonText(const json& v)
{
    // A string is taken as it is; any other value is dumped compactly with bad UTF-8 replaced, so
    // 12 gives "12", true gives "true" and an object gives its JSON text.
    switch (v.type()) {
    case json::value_t::string:
        return toQString(v.get_ref<const std::string&>());
    case json::value_t::null:
    case json::value_t::discarded:
        return {};
    default:
        return toQString(v.dump(-1, ' ', false, json::error_handler_t::replace));
    }
}

std::optional<qint64> jsonWholeNumber(const json& v)
{
    if (v.is_number_integer()) {
        // An unsigned value above INT64_MAX would wrap when read as int64, so it is refused
        // instead.
        if (v.is_number_unsigned() &&
            v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return v.get<std::int64_t>();
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The 9.0e18 bound keeps the cast within qint64's range; 3.0 gives 3, while 2.5, NaN and
        // 1e19 give nullopt.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18)
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    if (v.is_string()) {
        bool ok = false;
        // Surrounding blanks are dropped, so " 42 " gives 42, while "4.2" or "" fail.
        const qint64 n = jsonText(v).trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    return std::nullopt;
}

qint64 jsonInt64(const json& v)
{
    return jsonWholeNumber(v).value_or(0);
}

qint32 jsonInt32(const json& v)
{
    const qint64 n = jsonInt64(v);
    // Out-of-range values give 0 rather than being cut to 32 bits: 3000000000 gives 0.
    return (n < INT32_MIN || n > INT32_MAX) ? 0 : static_cast<qint32>(n);
}

bool jsonBool(const json& v)
{
    if (v.is_boolean())
        return v.get<bool>();
    // Any nonzero number is true, 0.5 included.
    if (v.is_number())
        return v.get<double>() != 0.0;
    if (v.is_string()) {
        const QString t = jsonText(v).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        // Besides "true" in any case, text counts as true only when it reads as a nonzero integer,
        // so "yes" and "false" are both false.
        const qint64 n = t.toLongLong(&ok);
        return ok && n != 0;
    }
    return false;
}

const json* JsonObjectReader::find(const char* key)
{
    if (!m_ok)
        return nullptr;
    // Once m_ok is false every later lookup returns nullptr at once, which is what makes the
    // reader stop at the first failure.
    if (!m_obj->is_object()) {
        m_ok = false;
        return nullptr;
    }
    const auto it = m_obj->find(key);
    if (it == m_obj->end()) {
        m_ok = false;
        return nullptr;
    }
    return &*it;
}

bool JsonObjectReader::has(const char* key) const
{
    // Only checks; it neither reads m_ok nor clears it, so probing an optional key never stops the
    // reading.
    return m_obj->is_object() && m_obj->contains(key);
}

bool JsonObjectReader::text(const char* key, QString& out)
{
    const json* v = find(key);
    if (v)
        out = jsonText(*v);
    return v != nullptr;
}

std::optional<QString> jsonName(const json& v)
{
    // A UTF-16 code unit takes at most three bytes of UTF-8.
    if (v.is_string() && v.get_ref<const std::string&>().size() > size_t(3 * kMaxNameLength))
        return std::nullopt;
    QString text = jsonText(v);
    if (text.size() > kMaxNameLength)
        return std::nullopt;
    return text;
}

bool JsonObjectReader::name(const char* key, QString& out)
{
    const json* v = find(key);
    if (!v)
        return false;
    std::optional<QString> text = jsonName(*v);
    if (!text) {
        // Unlike a missing key, an overlong one also marks the record refused.
        m_ok = false;
        m_refused = true;
        return false;
    }
    out = std::move(*text);
    return true;
}

bool JsonObjectReader::int32(const char* key, qint32& out)
{
    const json* v = find(key);
    if (v)
        out = jsonInt32(*v);
    return v != nullptr;
}

bool JsonObjectReader::int64(const char* key, qint64& out)
{
    const json* v = find(key);
    if (v)
        out = jsonInt64(*v);
    return v != nullptr;
}

bool JsonObjectReader::boolean(const char* key, bool& out)
{
    const json* v = find(key);
    if (v)
        out = jsonBool(*v);
    return v != nullptr;
}

bool JsonObjectReader::wholeNumber(const char* key, qint64& out)
{
    const json* v = find(key);
    // Unlike int64, a present but unreadable value (null, "abc", 2.5) also stops the reading.
    const std::optional<qint64> n = v ? jsonWholeNumber(*v) : std::nullopt;
    if (!n) {
        m_ok = false;
        return false;
    }
    out = *n;
    return true;
}

bool JsonObjectReader::wholeNumber(const char* key, qint32& out)
{
    qint64 n = 0;
    if (!wholeNumber(key, n))
        return false;
    // A value that fits 64 bits but not 32, such as 3000000000, stops the reading too.
    if (n < INT32_MIN || n > INT32_MAX) {
        m_ok = false;
        return false;
    }
    out = static_cast<qint32>(n);
    return true;
}

const json* JsonObjectReader::object(const char* key)
{
    const json* v = find(key);
    // A present value that is not an object stops the reading just as a missing one does.
    if (v && !v->is_object()) {
        m_ok = false;
        return nullptr;
    }
    return v;
}

bool jsonNestedTooDeep(const QString& text)
{
    // One pass over the text, brackets inside strings left out.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const QChar c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'[' || c == u'{') {
            // Depth is counted across the whole text, so the 65th unclosed bracket returns true
            // before the rest is scanned.
            if (++depth > kMaxJsonDepth)
                return true;
        } else if (c == u']' || c == u'}') {
            --depth;
        }
    }
    return false;
}

json parseJson(const QString& text)
{
    // The reader and the converters recurse once per level.
    if (jsonNestedTooDeep(text))
        return json(json::value_t::discarded);
    const QByteArray utf8 = text.toUtf8();
    // With exceptions off, malformed input yields a discarded value rather than throwing.
    return json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
}

QString dumpBody(const ordered_json& body)
{
    return toQString(body.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

} // namespace qs
