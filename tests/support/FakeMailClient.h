#pragma once

#include "platform/MailClient.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace qs::test {

// A mail client built from a JSON tree, for the contact-folder tests:
//
//   { "installed": true, "version": "16.0",
//     "connectFailures": 0,     connect() calls that fail, then it works
//     "newFailures": 0,         connectToNew() calls that fail
//     "fail": ["folderCount"],  namespace calls that throw
//     "deletedItems": "D1",     entry id of the deleted-items folder
//     "folders": [ folder, ... ] }
//   folder: { "name": "...", "entryId": "..." (default: the name),
//             "storeId": "..." (default: the top folder's "store"),
//             "type": 2, "fail": ["name", "folder", ...],
//             "folders": [ ... ], "items": [ item, ... ] }
//   item:   { "class": "IPM.Contact", "entryId": "...", "fileAs": "..."
//             (none: reading it throws), "categories": "...",
//             "props": { "name": "value" }, "fail": ["entryId", ...] }
//
// "fail" lists the calls of that node that throw MailClientError.
class FakeMailClient : public MailClient {
public:
    struct Node {
        QString name, entryId, storeId;
        int type = 0;
        QSet<QString> fail;
        std::vector<std::shared_ptr<Node>> folders;
        std::weak_ptr<Node> parent;
        // Items: name holds the file-as text.
        QString messageClass, categories;
        bool hasFileAs = false;
        QHash<QString, QString> props;
        std::vector<std::shared_ptr<Node>> items;
    };

    // Aborts the test (ADD_FAILURE) on malformed JSON.
    explicit FakeMailClient(const QByteArray& json);

    bool isInstalled() override { return installed; }
    std::unique_ptr<MailApplication> createApplication() override;

    // Called before every call on a node, with the node's name and the call.
    std::function<void(const QString& node, const QString& call)> onAccess;

    bool installed = true;
    QString version;
    int connectFailures = 0;
    int newFailures = 0;
    QString deletedItems;
    std::shared_ptr<Node> root;

    // What was asked.
    int applicationsCreated = 0;
    int connectCalls = 0;
    int newCalls = 0;
    int disconnectCalls = 0;
    QStringList newClassNames;

    // Throws MailClientError when the node lists the call.
    void touch(const Node& node, const QString& call);
    std::shared_ptr<Node> findById(const QString& entryId, const QString& storeId) const;
};

} // namespace qs::test
