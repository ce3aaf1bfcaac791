#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

// The desktop mail client's automation interface: its folders, the items in
// them and a connection to the client. Every call may fail; a failure is
// thrown as MailClientError, as the client's automation calls raise.
//
// This system has no mail client with such an interface, so the production
// service reports none installed; tests install a fake.
namespace qs {

class MailClientError : public std::runtime_error {
public:
    explicit MailClientError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// Default folder numbers and item types of the client.
enum { mailDeletedItemsFolder = 3 };
enum { mailContactItem = 2 };

// One item of a folder: a contact or anything else the folder holds.
class MailItem {
public:
    virtual ~MailItem() = default;
    virtual QString messageClass() = 0;
    virtual QString entryId() = 0;
    // Throws for items that carry no "file as" text (everything but contacts).
    virtual QString fileAs() = 0;
    virtual QString categories() = 0;
    // A user-defined property's value; nothing when the item lacks it.
    virtual std::optional<QString> userProperty(const QString& name) = 0;
};

class MailFolder {
public:
    virtual ~MailFolder() = default;
    virtual QString name() = 0;
    virtual QString entryId() = 0;
    virtual QString storeId() = 0;
    virtual int defaultItemType() = 0;
    // Sub-folders and items are numbered from 1.
    virtual int folderCount() = 0;
    virtual std::shared_ptr<MailFolder> folder(int index) = 0;
    virtual int itemCount() = 0;
    virtual std::shared_ptr<MailItem> item(int index) = 0;
    // The folder above; nullptr for a top folder (its parent is the namespace).
    virtual std::shared_ptr<MailFolder> parent() = 0;
};

class MailNameSpace {
public:
    virtual ~MailNameSpace() = default;
    // The top folders (one per store), numbered from 1.
    virtual int folderCount() = 0;
    virtual std::shared_ptr<MailFolder> folder(int index) = 0;
    virtual std::shared_ptr<MailFolder> defaultFolder(int kind) = 0;
    virtual std::shared_ptr<MailFolder> folderFromId(const QString& entryId,
                                                     const QString& storeId) = 0;
};

// The component that holds a connection to the client.
class MailApplication {
public:
    virtual ~MailApplication() = default;
    // To the running client, starting it when none runs.
    virtual void connect() = 0;
    // Creates a new automation object of the class and connects to it.
    virtual void connectToNew(const QString& className) = 0;
    virtual void disconnect() = 0;
    virtual QString version() = 0;
    virtual std::shared_ptr<MailNameSpace> nameSpace(const QString& type) = 0;
};

// The host's mail client.
class MailClient {
public:
    virtual ~MailClient() = default;
    virtual bool isInstalled() = 0;
    virtual std::unique_ptr<MailApplication> createApplication() = 0;
};

// No mail client: nothing installed, and every connection fails.
class NoMailClient : public MailClient {
public:
    bool isInstalled() override { return false; }
    std::unique_ptr<MailApplication> createApplication() override;
};

// The process's mail client: NoMailClient unless a test installed another.
MailClient& mailClient();
// Installs a client (not owned); nullptr restores the default.
void setMailClient(MailClient* client);

// Installs a client for the lifetime of the guard.
class ScopedMailClient {
public:
    explicit ScopedMailClient(MailClient& c) { setMailClient(&c); }
    ~ScopedMailClient() { setMailClient(nullptr); }
    ScopedMailClient(const ScopedMailClient&) = delete;
    ScopedMailClient& operator=(const ScopedMailClient&) = delete;
};

} // namespace qs
