/*
 * Builds a mail client object model from JSON for tests: a tree of Nodes (folders holding items)
 * under an unnamed root that stands for the namespace. FakeApplication, FakeNameSpace, FakeFolder
 * and FakeItem are thin views over shared Nodes. Every access goes through FakeMailClient::touch,
 * which reports it to onAccess and throws MailClientError when the node's "fail" list names the
 * call. Connect and create failures are counted on the client, so they span every application it
 * creates. Folder and item indexes are 1-based.
 */
#include "support/FakeMailClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qs::test {

namespace {

using json = nlohmann::json;
using Node = FakeMailClient::Node;

// A missing key and a non-string value both give the fallback.
QString text(const json& j, const char* key, const QString& fallback = {})
{
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                            : fallback;
}

// Each entry must be a string; get<std::string> throws a json type error otherwise.
QSet<QString> failSet(const json& j)
{
    QSet<QString> s;
    if (auto it = j.find("fail"); it != j.end())
        for (const json& v : *it)
            s.insert(QString::fromStdString(v.get<std::string>()));
    return s;
}

std::shared_ptr<Node> readFolder(const json& j, const std::shared_ptr<Node>& parent,
                                 const QString& store)
{
    auto n = std::make_shared<Node>();
    n->name = text(j, "name");
    // entryId defaults to the name, and storeId to the parent's store or, at the top level,
    // "store-" plus the name.
    n->entryId = text(j, "entryId", n->name);
    n->storeId = text(j, "storeId", store.isEmpty() ? QStringLiteral("store-") + n->name : store);
    n->type = j.value("type", 0);
    n->fail = failSet(j);
    n->parent = parent;
    if (auto it = j.find("folders"); it != j.end())
        for (const json& c : *it)
            n->folders.push_back(readFolder(c, n, n->storeId));
    if (auto it = j.find("items"); it != j.end())
        for (const json& c : *it) {
            auto item = std::make_shared<Node>();
            item->messageClass = text(c, "class");
            item->entryId = text(c, "entryId");
            // hasFileAs records whether the key exists, so fileAs() can throw for an absent value
            // yet return an empty one that is present.
            item->hasFileAs = c.contains("fileAs");
            item->name = text(c, "fileAs");
            item->categories = text(c, "categories");
            item->fail = failSet(c);
            if (auto p = c.find("props"); p != c.end())
                for (auto& [k, v] : p->items())
                    item->props.insert(QString::fromStdString(k),
                                       QString::fromStdString(v.get<std::string>()));
            n->items.push_back(item);
        }
    return n;
}

// Depth-first, first match wins; an empty storeId matches any store, and the node passed in is
// never matched itself.
std::shared_ptr<Node> search(const std::shared_ptr<Node>& n, const QString& entryId,
                             const QString& storeId)
{
    for (const auto& c : n->folders) {
        if (c->entryId == entryId && (storeId.isEmpty() || c->storeId == storeId))
            return c;
        if (auto found = search(c, entryId, storeId))
            return found;
    }
    return nullptr;
}

// A node of the tree as the client hands it out: every call is counted
// (and may throw) before its value comes back.
class NodeRef {
protected:
    NodeRef(FakeMailClient& c, std::shared_ptr<Node> n) : m_c(c), m_n(std::move(n)) {}
    // touch runs first, so a failing call throws before any value comes back.
    template <class T> T get(QStringView call, T value)
    {
        m_c.touch(*m_n, call.toString());
        return value;
    }
    FakeMailClient& m_c;
    std::shared_ptr<Node> m_n;
};

class FakeItem : public MailItem, private NodeRef {
public:
    FakeItem(FakeMailClient& c, std::shared_ptr<Node> n) : NodeRef(c, std::move(n)) {}
    QString messageClass() override { return get(u"messageClass", m_n->messageClass); }
    QString entryId() override { return get(u"entryId", m_n->entryId); }
    QString fileAs() override
    {
        m_c.touch(*m_n, QStringLiteral("fileAs"));
        if (!m_n->hasFileAs)
            throw MailClientError(QStringLiteral("no such property"));
        return m_n->name;
    }
    QString categories() override { return get(u"categories", m_n->categories); }
    std::optional<QString> userProperty(const QString& name) override
    {
        m_c.touch(*m_n, QStringLiteral("userProperty"));
        auto it = m_n->props.constFind(name);
        // An absent property gives nullopt, not an exception as fileAs does.
        return it == m_n->props.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
};

class FakeFolder : public MailFolder, private NodeRef {
public:
    FakeFolder(FakeMailClient& c, std::shared_ptr<Node> n) : NodeRef(c, std::move(n)) {}
    QString name() override { return get(u"name", m_n->name); }
    QString entryId() override { return get(u"entryId", m_n->entryId); }
    QString storeId() override { return get(u"storeId", m_n->storeId); }
    int defaultItemType() override { return get(u"defaultItemType", m_n->type); }
    int folderCount() override { return get(u"folderCount", int(m_n->folders.size())); }
    std::shared_ptr<MailFolder> folder(int index) override
    {
        m_c.touch(*m_n, QStringLiteral("folder"));
        return std::make_shared<FakeFolder>(m_c, at(m_n->folders, index));
    }
    int itemCount() override { return get(u"itemCount", int(m_n->items.size())); }
    std::shared_ptr<MailItem> item(int index) override
    {
        m_c.touch(*m_n, QStringLiteral("item"));
        return std::make_shared<FakeItem>(m_c, at(m_n->items, index));
    }
    std::shared_ptr<MailFolder> parent() override
    {
        m_c.touch(*m_n, QStringLiteral("parent"));
        auto p = m_n->parent.lock();
        // A top-level folder's parent is the root, which is no folder, so it gives null.
        return p && p != m_c.root ? std::make_shared<FakeFolder>(m_c, p) : nullptr;
    }

    // 1-based: with 3 entries, index 1 gives v[0] and 3 gives v[2], while 0 or 4 throw.
    static std::shared_ptr<Node> at(const std::vector<std::shared_ptr<Node>>& v, int index)
    {
        if (index < 1 || index > int(v.size()))
            throw MailClientError(QStringLiteral("index out of range"));
        return v[size_t(index - 1)];
    }
};

class FakeNameSpace : public MailNameSpace {
public:
    explicit FakeNameSpace(FakeMailClient& c) : m_c(c) {}
    int folderCount() override
    {
        // Namespace calls touch the root, so a "fail" list at the top of the JSON makes them
        // throw.
        m_c.touch(*m_c.root, QStringLiteral("folderCount"));
        return int(m_c.root->folders.size());
    }
    std::shared_ptr<MailFolder> folder(int index) override
    {
        m_c.touch(*m_c.root, QStringLiteral("folder"));
        return std::make_shared<FakeFolder>(m_c, FakeFolder::at(m_c.root->folders, index));
    }
    std::shared_ptr<MailFolder> defaultFolder(int kind) override
    {
        m_c.touch(*m_c.root, QStringLiteral("defaultFolder"));
        // Only the deleted-items kind is known, found by the JSON's deletedItems id in any store;
        // an empty id gives null and so throws.
        auto n = kind == mailDeletedItemsFolder ? m_c.findById(m_c.deletedItems, {}) : nullptr;
        if (!n)
            throw MailClientError(QStringLiteral("no such default folder"));
        return std::make_shared<FakeFolder>(m_c, n);
    }
    std::shared_ptr<MailFolder> folderFromId(const QString& entryId,
                                             const QString& storeId) override
    {
        m_c.touch(*m_c.root, QStringLiteral("folderFromId"));
        auto n = m_c.findById(entryId, storeId);
        if (!n)
            throw MailClientError(QStringLiteral("folder not found"));
        return std::make_shared<FakeFolder>(m_c, n);
    }

private:
    FakeMailClient& m_c;
};

class FakeApplication : public MailApplication {
public:
    explicit FakeApplication(FakeMailClient& c) : m_c(c) {}
    void connect() override
    {
        // With connectFailures 2, the first two calls throw and the third connects; the count
        // lives on the client, so it spans applications.
        if (++m_c.connectCalls <= m_c.connectFailures)
            throw MailClientError(QStringLiteral("cannot connect"));
        m_connected = true;
    }
    void connectToNew(const QString& className) override
    {
        // The class name is recorded before the failure check, so failed attempts are listed too.
        m_c.newClassNames.append(className);
        if (++m_c.newCalls <= m_c.newFailures)
            throw MailClientError(QStringLiteral("cannot create"));
        m_connected = true;
    }
    void disconnect() override
    {
        ++m_c.disconnectCalls;
        m_connected = false;
    }
    QString version() override
    {
        if (!m_connected)
            throw MailClientError(QStringLiteral("not connected"));
        return m_c.version;
    }
    std::shared_ptr<MailNameSpace> nameSpace(const QString& type) override
    {
        // The access is reported before the connection check, so onAccess sees calls that then
        // fail.
        m_c.touch(*m_c.root, QStringLiteral("nameSpace"));
        if (!m_connected || type != u"MAPI")
            throw MailClientError(QStringLiteral("no namespace"));
        return std::make_shared<FakeNameSpace>(m_c);
    }

private:
    FakeMailClient& m_c;
    bool m_connected = false;
};

} // namespace

FakeMailClient::FakeMailClient(const QByteArray& data) : root(std::make_shared<Node>())
{
    // Parsing without exceptions marks malformed input as discarded; the client then keeps an
    // empty root and reports one test failure.
    const json j = json::parse(data.toStdString(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        ADD_FAILURE() << "malformed mail client JSON";
        return;
    }
    // A missing "installed" means installed, and a missing "version" gives "16.0".
    installed = j.value("installed", true);
    version = text(j, "version", QStringLiteral("16.0"));
    connectFailures = j.value("connectFailures", 0);
    newFailures = j.value("newFailures", 0);
    deletedItems = text(j, "deletedItems");
    root->fail = failSet(j);
    if (auto it = j.find("folders"); it != j.end())
        for (const json& c : *it)
            root->folders.push_back(readFolder(c, root, {}));
}

std::unique_ptr<MailApplication> FakeMailClient::createApplication()
{
    ++applicationsCreated;
    return std::make_unique<FakeApplication>(*this);
}

void FakeMailClient::touch(const Node& node, const QString& call)
{
    // The observer runs before the failure check, so it sees failing calls as well.
    if (onAccess)
        onAccess(node.name, call);
    if (node.fail.contains(call))
        throw MailClientError(node.name + QStringLiteral(": ") + call + QStringLiteral(" failed"));
}

std::shared_ptr<Node> FakeMailClient::findById(const QString& entryId, const QString& storeId) const
{
    // An empty entryId never matches, even where a node's entryId is empty.
    return entryId.isEmpty() ? nullptr : search(root, entryId, storeId);
}

} // namespace qs::test
