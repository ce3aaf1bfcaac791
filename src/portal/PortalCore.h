#pragma once

#include "portal/PortalJson.h"
#include "portal/PortalRecords.h"
#include "portal/PortalSession.h"
#include "portal/PortalTime.h"
#include "portal/PortalTransport.h"

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace qs {

// Request bodies, keys in the order the service documents.
QString EntryBody(const QString& AName, const QString& AContentType, qint32 AFileID = 0);
QString GuestBody(const TRecGuest& AGuest);
QString MemberBody(const TRecUser& AUser);
QString ShareBody(const TRecShare& AShare);

// The portal client. Every instance shares one PortalSession; each has its
// own transport and last error.
class TRaRavadu {
public:
    explicit TRaRavadu(std::shared_ptr<PortalSession> session = portalSession(),
                       const PortalConfig& config = portalConfig());
    ~TRaRavadu();
    TRaRavadu(const TRaRavadu&) = delete;
    TRaRavadu& operator=(const TRaRavadu&) = delete;

    PortalSession& session() { return *FSession; }
    PortalTransport& transport() { return *FTransport; }
    const TRecError& lastError() const { return FRecError; }
    // The window that owns the error boxes; nullptr for the active window.
    void setMessageOwner(QObject* owner) { FMessageOwner = owner; }
    // A list stops after this many pages even when the service keeps
    // announcing another one.
    void setMaxPages(int pages) { FMaxPages = pages; }

    // Reply readers.
    static bool IsWebRequestError(const QString& jStr);
    bool IsJSONError(const json& jObj);
    std::optional<json> GetJSONObject(const QString& jStr, const QString& AErrorMsg);
    std::optional<json> GetJSONArray(const QString& jStr, const QString& AErrorMsg);

    // Converters; a file or guest read completely is merged into the session.
    TRecFile JSONToFile(const json& jObj);
    // With AFailed the caller reports unreadable guests itself (once per list).
    TRecGuest JSONToGuest(const json& jObj, bool* AFailed = nullptr);
    TRecUser JSONToUser(const json& jObj);
    TRecShare JSONToShare(const json& jObj);

    // Sign-in requests; they never show a box, their callers judge the result.
    QString RequestAccessToken();
    TRecAccount RequestAccount();
    TRecQuota RequestQuota();
    QString RequestGroup();

    TRecUsers RequestUsers();
    TRecFile RequestNewFolder(qint32 AParentFileID, const QString& AFolderName);
    TRecFile RequestRenameFolderOrFile(qint32 AFileID, qint32 AParentID, const QString& ANewName,
                                       const QString& AContentType);
    bool RequestDeleteFolderOrFile(qint32 AFileID);
    TRecGuest RequestAddUpdateGuest(const TRecGuest& AGuest);
    bool RequestDeleteGuest(qint32 AGuestID);
    TRecUser RequestAddUpdateUser(const TRecUser& AUser);
    bool RequestDeleteUser(const QString& AUsername);

    // One paged list: GET url(page) for page 1, 2, ... while the service
    // announces a next page. element() gets each object of a page. Returns
    // false when the list stopped on a failure.
    struct PagedList {
        std::function<QString(int page)> url;
        QString message;          // shown when a page cannot be read
        bool messageOnFetch = false; // also when a page does not arrive
        std::function<void(const json& element)> element;
    };
    bool RequestPages(const PagedList& AList);

protected:
    void showPortalError(const QString& AText);
    // "Portal Error" box with the message and, when there is one, the detail.
    void showErrorWithDetail(const QString& AErrorMsg);

    TRecError FRecError;
    std::shared_ptr<PortalSession> FSession;
    std::unique_ptr<PortalTransport> FTransport;
    QObject* FMessageOwner = nullptr;
    int FMaxPages = 10000;
    // The last reply GetJSONObject saw was an error status without JSON.
    bool FReplyWasHttpFailure = false;
};

} // namespace qs
