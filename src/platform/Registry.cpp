/*
 * Keeps each hive as a tree of KeyNode maps keyed by case-folded names, so lookups ignore case
 * while each key and value keeps the name it was created with. Reads lock the store's mutex, let
 * the subclass refresh the hive, then walk the tree. Every change goes through change(), which
 * edits a copy of the tree and swaps it in only after the subclass commits it, so a failed commit
 * leaves the previous tree in place. registryToJson and registryFromJson convert a tree to the
 * JSON that a commit may store and back, checking depth, names and value types on the way in.
 */
#include "platform/Registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace qs {

// Checks that the QVariant holds exactly the C++ type this value type calls for. REG_NONE and any
// unlisted type number are invalid, so writeValue refuses them.
bool RegValue::isValid() const
{
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return data.metaType() == QMetaType::fromType<QString>();
    case REG_BINARY:
        return data.metaType() == QMetaType::fromType<QByteArray>();
    case REG_DWORD:
        return data.metaType() == QMetaType::fromType<quint32>();
    case REG_MULTI_SZ:
        return data.metaType() == QMetaType::fromType<QStringList>();
    default:
        return false;
    }
}

// Equality needs the same type number and equal QVariant contents; the name a value is stored
// under plays no part.
bool operator==(const RegValue& a, const RegValue& b)
{
    return a.type == b.type && a.data == b.data;
}

namespace reg {

namespace {

// Deeper keys cannot be read back from the hive file (its reader, and the
// JSON parser's nesting limit below it, stop there), so none is written.
constexpr int kMaxKeyDepth = 500;

} // namespace

// SkipEmptyParts makes "\A\\B\" split into A and B and makes the empty string split into no parts,
// which findNode and makeNode treat as the root.
QStringList splitKeyPath(const QString& key)
{
    return key.split(u'\\', Qt::SkipEmptyParts);
}

// Full Unicode case folding gives the map key, so names that differ only in case share one entry.
QString fold(const QString& name)
{
    return name.toCaseFolded();
}

namespace {

// Descends one folded part per level and returns nullptr as soon as a part is missing. An empty
// list returns the root itself.
KeyNode* findNode(KeyNode& root, const QStringList& parts)
{
    KeyNode* node = &root;
    for (const QString& part : parts) {
        auto it = node->subKeys.find(fold(part));
        if (it == node->subKeys.end())
            return nullptr;
        node = &it->second;
    }
    return node;
}

// Creates each missing part on the way down. A newly inserted node takes the caller's spelling,
// while an existing one keeps its own, so creating "software" under an existing "Software" leaves
// "Software".
KeyNode& makeNode(KeyNode& root, const QStringList& parts)
{
    KeyNode* node = &root;
    for (const QString& part : parts) {
        auto [it, inserted] = node->subKeys.try_emplace(fold(part));
        if (inserted)
            it->second.name = part;
        node = &it->second;
    }
    return *node;
}

} // namespace
} // namespace reg

using reg::KeyNode;

// Runs a change under the mutex and the subclass's cross-process lock. The tree is refreshed after
// the lock is taken, so the edit starts from the latest stored state. fn edits a copy, and the
// copy replaces the tree only when both fn and commit succeed. endChange runs whatever the result,
// but only after beginChange succeeded.
template <typename Fn> bool TreeRegistryStore::change(RegHive hive, Fn&& fn)
{
    QMutexLocker lock(&m_mutex);
    if (!beginChange(hive))
        return false;
    refresh(hive);
    KeyNode copy = tree(hive);
    // Short-circuit: when fn reports that nothing was found, commit is skipped and nothing is
    // stored.
    bool ok = fn(copy) && commit(hive, copy);
    if (ok)
        tree(hive) = std::move(copy);
    endChange(hive);
    return ok;
}

// Callers hold m_mutex. Refreshing first makes a file changed by another process visible before
// the lookup.
const KeyNode* TreeRegistryStore::find(RegHive hive, const QString& key)
{
    refresh(hive);
    return reg::findNode(tree(hive), reg::splitKeyPath(key));
}

bool TreeRegistryStore::keyExists(RegHive hive, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    return find(hive, key) != nullptr;
}

bool TreeRegistryStore::createKey(RegHive hive, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    // An existing key returns true before the depth check, without taking the change lock or
    // storing anything.
    if (find(hive, key))
        return true;
    const QStringList parts = reg::splitKeyPath(key);
    // Paths deeper than kMaxKeyDepth could not be read back, so they are refused here before any
    // change starts.
    if (parts.size() > reg::kMaxKeyDepth)
        return false;
    return change(hive, [&](KeyNode& root) {
        reg::makeNode(root, parts);
        return true;
    });
}

std::optional<RegValue> TreeRegistryStore::readValue(RegHive hive, const QString& key,
                                                     const QString& name)
{
    QMutexLocker lock(&m_mutex);
    const KeyNode* node = find(hive, key);
    if (!node)
        return std::nullopt;
    auto it = node->values.find(reg::fold(name));
    if (it == node->values.end())
        return std::nullopt;
    // Returns a copy of the stored value; the stored spelling of the name is not reported.
    return it->second.second;
}

bool TreeRegistryStore::writeValue(RegHive hive, const QString& key, const QString& name,
                                   const RegValue& value)
{
    // Invalid values are refused before any lock is taken, so no value is ever stored with data
    // that does not match its type.
    if (!value.isValid())
        return false;
    const QStringList parts = reg::splitKeyPath(key);
    if (parts.size() > reg::kMaxKeyDepth)
        return false;
    return change(hive, [&](KeyNode& root) {
        KeyNode& node = reg::makeNode(root, parts);
        // try_emplace builds the (name, value) pair only for a new folded name. An existing entry
        // keeps its first spelling and gets only the new value.
        auto [it, inserted] = node.values.try_emplace(reg::fold(name), name, value);
        if (!inserted)
            it->second.second = value; // the name keeps the case it was created with
        return true;
    });
}

bool TreeRegistryStore::deleteValue(RegHive hive, const QString& key, const QString& name)
{
    const QStringList parts = reg::splitKeyPath(key);
    return change(hive, [&](KeyNode& root) {
        KeyNode* node = reg::findNode(root, parts);
        // A missing key or value gives false, which makes change skip the commit.
        return node && node->values.erase(reg::fold(name)) > 0;
    });
}

bool TreeRegistryStore::deleteKey(RegHive hive, const QString& key)
{
    QStringList parts = reg::splitKeyPath(key);
    // An empty path, including one made only of separators, names the root, which cannot be
    // deleted.
    if (parts.isEmpty())
        return false;
    // The last part is erased from its parent, so its whole subtree goes with it. A missing parent
    // or child gives false.
    const QString last = parts.takeLast();
    return change(hive, [&](KeyNode& root) {
        KeyNode* parent = reg::findNode(root, parts);
        return parent && parent->subKeys.erase(reg::fold(last)) > 0;
    });
}

std::optional<QStringList> TreeRegistryStore::subKeyNames(RegHive hive, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    const KeyNode* node = find(hive, key);
    if (!node)
        return std::nullopt;
    QStringList names;
    // std::map orders entries by folded name, so the names come out sorted without case but in
    // their stored spelling.
    for (const auto& [folded, sub] : node->subKeys)
        names.append(sub.name);
    return names;
}

std::optional<QStringList> TreeRegistryStore::valueNames(RegHive hive, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    const KeyNode* node = find(hive, key);
    if (!node)
        return std::nullopt;
    QStringList names;
    for (const auto& [folded, entry] : node->values)
        names.append(entry.first);
    return names;
}

// Nothing is written anywhere. The result only decides whether change keeps the edited copy, so a
// read-only hive rejects every change.
bool MemoryRegistry::commit(RegHive hive, const KeyNode&)
{
    return !m_readOnly[static_cast<int>(hive)];
}

// ---- JSON form -------------------------------------------------------------

namespace {

// Qt's JSON writer drops U+FEFF from strings. Such a character goes out as
// a stand-in that no text of the hive holds, and the stand-in's bytes are
// then replaced by the escape "\ufeff", which the reader turns back.
struct BomStandIn {
    // A null standIn means no U+FEFF was found, or no free character was left. In that case apply
    // returns strings unchanged.
    QChar standIn;
    QString apply(const QString& s) const
    {
        return standIn.isNull() ? s : QString(s).replace(QChar(0xFEFF), standIn);
    }
};

// Gathers every UTF-16 unit of key names, value names and string data in the subtree. Binary and
// DWORD data are not text and are skipped.
void collectChars(const KeyNode& node, QSet<char16_t>& used)
{
    auto add = [&](const QString& s) {
        for (QChar c : s)
            used.insert(c.unicode());
    };
    add(node.name);
    for (const auto& [folded, entry] : node.values) {
        add(entry.first);
        if (entry.second.isString())
            add(entry.second.data.toString());
        else if (entry.second.type == REG_MULTI_SZ)
            for (const QString& item : entry.second.data.toStringList())
                add(item);
    }
    for (const auto& [folded, sub] : node.subKeys)
        collectChars(sub, used);
}

// A replacement is chosen only when some text holds U+FEFF. It is the first private-use code from
// U+E000 that no text uses, so replacing it later in the output bytes cannot touch real text.
BomStandIn bomStandIn(const KeyNode& root)
{
    QSet<char16_t> used;
    collectChars(root, used);
    if (!used.contains(0xFEFF))
        return {};
    // A private-use character the hive does not use (it has far fewer
    // characters than the area holds).
    for (char16_t c = 0xE000; c <= 0xF8FF; ++c)
        if (!used.contains(c))
            return {QChar(c)};
    return {};
}

// Stores the type number beside the data, in a form that depends on the type: hex text for binary,
// a JSON number for a DWORD, an array for multi-strings, and text otherwise. A DWORD goes through
// qint64, so a value such as 4294967295 stays positive.
QJsonObject valueToJson(const RegValue& v, const BomStandIn& bom)
{
    QJsonObject o;
    o.insert(QStringLiteral("type"), v.type);
    switch (v.type) {
    case REG_BINARY:
        o.insert(QStringLiteral("data"), QString::fromLatin1(v.data.toByteArray().toHex()));
        break;
    case REG_DWORD:
        o.insert(QStringLiteral("data"), static_cast<qint64>(v.data.value<quint32>()));
        break;
    case REG_MULTI_SZ: {
        QStringList items = v.data.toStringList();
        for (QString& item : items)
            item = bom.apply(item);
        o.insert(QStringLiteral("data"), QJsonArray::fromStringList(items));
        break;
    }
    default:
        o.insert(QStringLiteral("data"), bom.apply(v.data.toString()));
        break;
    }
    return o;
}

// Rebuilds a value and checks its shape. A missing or non-integer type reads as -1 and is refused,
// and data must have the JSON kind its type needs.
std::optional<RegValue> valueFromJson(const QJsonObject& o)
{
    const QJsonValue data = o.value(QStringLiteral("data"));
    RegValue v;
    v.type = o.value(QStringLiteral("type")).toInt(-1);
    switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        if (!data.isString())
            return std::nullopt;
        v.data = data.toString();
        break;
    case REG_BINARY: {
        const QByteArray hex = data.toString().toLatin1();
        // Odd-length hex cannot be decoded into whole bytes and is refused. toString yields an
        // empty string for a non-string value, and the isString check then rejects it.
        if (!data.isString() || hex.size() % 2 != 0)
            return std::nullopt;
        v.data = QByteArray::fromHex(hex);
        break;
    }
    case REG_DWORD: {
        const double d = data.toDouble(-1);
        // A DWORD must be a JSON number between 0 and 4294967295, the range of quint32.
        if (!data.isDouble() || d < 0 || d > 4294967295.0)
            return std::nullopt;
        v.data = QVariant::fromValue(static_cast<quint32>(d));
        break;
    }
    case REG_MULTI_SZ: {
        if (!data.isArray())
            return std::nullopt;
        QStringList l;
        for (const QJsonValue& s : data.toArray())
            l.append(s.toString());
        v.data = l;
        break;
    }
    default:
        return std::nullopt;
    }
    return v;
}

QJsonObject keyToJson(const KeyNode& node, const BomStandIn& bom)
{
    QJsonObject o;
    if (!node.subKeys.empty()) {
        QJsonObject keys;
        for (const auto& [folded, sub] : node.subKeys)
            keys.insert(bom.apply(sub.name), keyToJson(sub, bom));
        o.insert(QStringLiteral("keys"), keys);
    }
    if (!node.values.empty()) {
        QJsonObject values;
        for (const auto& [folded, entry] : node.values)
            values.insert(bom.apply(entry.first), valueToJson(entry.second, bom));
        o.insert(QStringLiteral("values"), values);
    }
    return o;
}

// The root is depth 0, so a tree nested deeper than kMaxKeyDepth is refused as a whole. A sub-key
// name that is empty or holds a backslash could not be reached by a path and rejects the whole
// file. Two names that fold alike share one node, and the later spelling is kept.
bool keyFromJson(const QJsonObject& o, KeyNode& node, int depth)
{
    if (depth > reg::kMaxKeyDepth)
        return false;
    const QJsonObject keys = o.value(QStringLiteral("keys")).toObject();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (it.key().isEmpty() || it.key().contains(u'\\') || !it.value().isObject())
            return false;
        KeyNode& sub = node.subKeys[reg::fold(it.key())];
        sub.name = it.key();
        if (!keyFromJson(it.value().toObject(), sub, depth + 1))
            return false;
    }
    const QJsonObject values = o.value(QStringLiteral("values")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        std::optional<RegValue> v = valueFromJson(it.value().toObject());
        if (!v)
            return false;
        node.values[reg::fold(it.key())] = {it.key(), *v};
    }
    return true;
}

} // namespace

QByteArray registryToJson(const KeyNode& root)
{
    QJsonObject doc;
    doc.insert(QStringLiteral("format"), QStringLiteral("quillstack-registry-1"));
    const BomStandIn bom = bomStandIn(root);
    doc.insert(QStringLiteral("root"), keyToJson(root, bom));
    QByteArray json = QJsonDocument(doc).toJson(QJsonDocument::Indented);
    if (!bom.standIn.isNull())
        json.replace(QString(bom.standIn).toUtf8(), QByteArrayLiteral("\\ufeff"));
    return json;
}

// Refuses anything that is not a JSON object with the expected format tag, and any root tree that
// keyFromJson rejects. A missing "root" reads as an empty object, which gives an empty hive.
std::optional<KeyNode> registryFromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toString() != QStringLiteral("quillstack-registry-1"))
        return std::nullopt;
    KeyNode root;
    if (!keyFromJson(o.value(QStringLiteral("root")).toObject(), root, 0))
        return std::nullopt;
    return root;
}

} // namespace qs
