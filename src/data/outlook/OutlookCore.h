#pragma once

#include "data/outlook/OutlookFolders.h"
#include "data/store/ItemTypes.h"
#include "platform/MailClient.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Reading the mail client's contact folders: the connection to the client,
// the walk over its folders for those that hold contacts, the list of
// contact folders the cabinets are bound to, and the contacts of one folder
// as drawers. Everything runs on the main thread and reports through the
// progress channel, whose Cancel ends folder walks and contact reads.
namespace qs {

class TCabinet;

using TMAPIFolderArray = QList<std::shared_ptr<MailFolder>>;

// User-defined contact properties, by index; only the drawer path is read here.
enum {
    cpMailPaths = 0,
    cpDrawerPath = 1,
    cpInboxPath = 2,
    cpOutboxPath = 3,
    cpStatus = 4,
};
inline const QStringList kContactUserProperties = {
    QStringLiteral("QuillstackMailPaths"), QStringLiteral("QuillstackDrawerPath"),
    QStringLiteral("QuillstackInboxPath"), QStringLiteral("QuillstackOutboxPath"),
    QStringLiteral("QuillstackStatus")};

inline const QString kOutlookClassName = QStringLiteral("Outlook.Application");

// One connection to the mail client.
class TOutlookCore {
public:
    // AOutlookApp: a component the caller owns; without one the object
    // creates (and later frees) its own.
    explicit TOutlookCore(MailApplication* AOutlookApp = nullptr);
    ~TOutlookCore();
    TOutlookCore(const TOutlookCore&) = delete;
    TOutlookCore& operator=(const TOutlookCore&) = delete;

    // Five tries; after the fifth failure a pause, and the object never
    // tries again (HasOutlook turns False).
    bool ConnectToOutlook();
    void DisconnectOutlook();

    MailApplication* OutlookApp() const { return FOutlookApp; }
    void SetOutlookApp(MailApplication* AValue) { FOutlookApp = AValue; }
    // Empty until connected.
    MailNameSpace* NameSpace() const { return FNameSpace.get(); }
    QString Version() const { return FVersion; }
    bool IsConnected() const { return FIsConnected; }
    void SetIsConnected(bool AValue) { FIsConnected = AValue; }
    bool HasOutlook() const { return FHasOutlook; }

private:
    void createOwnApp();

    MailApplication* FOutlookApp = nullptr;
    std::unique_ptr<MailApplication> FOwnedApp;
    std::shared_ptr<MailNameSpace> FNameSpace;
    QString FVersion;
    bool FIsConnected = false;
    bool FHasOutlook = false;
    bool FCreatedOutlookApp = false;
};

// Refreshes the cabinets' contact-folder list and its file. Without a
// namespace a connection is made for the call. A Cancel, a failed
// connection or an error during the walk keeps the saved list.
void UpdateContactFolders(MailNameSpace* ANameSpace, bool AIncludePublic);

// The contacts of the cabinet's folder as drawers. False (ADrawers left as
// it was) when there is no folder, on Cancel and on errors.
bool FindOutlookContacts(MailNameSpace* ANameSpace, TCabinet* ACabinet, TRecDrawers& ADrawers);

// The contacts of AFolder as drawers: each below ACabPath by its one-line
// name, or, without a cabinet path, at the contact's own drawer-path
// property when that is an absolute path below ADrawerRoot (anyone who can
// edit the contact sets that property, so it never points elsewhere). False
// (ADrawers left as it was) on Cancel and on errors outside single contacts.
bool GetContactsAsDrawers(MailFolder& AFolder, const QString& ACabPath, TRecDrawers& ADrawers,
                          const QString& ADrawerRoot);

// The folders of the item type (-1: none) below the namespace's top
// folders, depth first; deleted items and the special stores are skipped.
// Errors are appended to AError as text lines.
void GetOutlookFolders(int AItemType, MailNameSpace& ANameSpace, bool AIncludePublic,
                       bool AStopAtMatch, QString& AError, TMAPIFolderArray& AFolders);
// The same below one folder; ASeen holds the entry identifiers already walked.
void EnumOutlookFolders(int AItemType, MailFolder& AFolder, QStringList& ASeen, bool AStopAtMatch,
                        QString& AError, TMAPIFolderArray& AFolders);
void FoldersToRecords(const TMAPIFolderArray& AFolders, TRecOutlookFolders& ARecords);

// The name of the outermost folder above AFolder (its own for a top folder).
QString GetTopFolderName(MailFolder& AFolder);
// False (AFolder empty) when the cabinet is bound to no folder or the
// client does not find it.
bool GetContactFolderOfCabinet(MailNameSpace& ANameSpace, const TCabinet& ACabinet,
                               std::shared_ptr<MailFolder>& AFolder);
bool IsContactItem(MailItem& AItem);
// The trimmed value of a contact user property (kContactUserProperties);
// empty when the contact lacks it.
QString GetContactProperty(MailItem& AContact, int AIndex);

} // namespace qs
