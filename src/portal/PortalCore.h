#pragma once

#include "portal/PortalModels.h"
#include "portal/PortalSession.h"
#include "portal/net/PortalJson.h"
#include "portal/net/PortalProtocolBodies.h"
#include "portal/net/PortalRecords.h"
#include "portal/net/PortalTime.h"
#include "portal/net/PortalTransport.h"
#include "portal/net/PortalUploadNotes.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QItemSelectionModel;
class QTreeView;
class QWidget;

namespace qs {

// Events of the portal client. An empty AMsg asks the host to hide its
// progress display; ACancel comes back set when the user cancelled.
using TOnGetInfo = std::function<void(QString& AFolder, QString& AFilesAsText)>;
using TOnProgress = std::function<void(const QString& AMsg, bool& ACancel, bool AResetCancel)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;

// The saved password's entry in the credential store.
QString portalCredentialKey(const QString& AUserName);

// The portal client. Every instance shares one PortalSession; each has its
// own transport, last error and six lists. Creating one reads
// "RaRavadu.ini", destroying one writes it. Only the main client (AIsMain)
// reads and writes the user name and the credential store; a dialog's client
// shares the session's sign-in as it is.
class TRaRavadu : public QObject {
    Q_OBJECT
public:
    explicit TRaRavadu(std::shared_ptr<PortalSession> session = portalSession(),
                       const PortalConfig& config = portalConfig(), bool AIsMain = true);
    ~TRaRavadu() override;
    TRaRavadu(const TRaRavadu&) = delete;
    TRaRavadu& operator=(const TRaRavadu&) = delete;

    bool isMain() const { return FIsMain; }
    PortalSession& session() { return *FSession; }
    PortalTransport& transport() { return *FTransport; }
    const TRecError& lastError() const { return FRecError; }
    // The last error as the window may show it: the service's description,
    // else its code, through ServiceWords (PortalText.h).
    QString errorWords() const;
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
    // A record with a text past kMaxNameLength (PortalJson.h) is unreadable:
    // an all-zero record comes back, and refusedRecords() counts it.
    TRecFile JSONToFile(const json& jObj);
    // With AFailed the caller reports unreadable guests itself (once per list).
    TRecGuest JSONToGuest(const json& jObj, bool* AFailed = nullptr);
    TRecUser JSONToUser(const json& jObj);
    TRecShare JSONToShare(const json& jObj);
    // A quota lacking a figure, or with one that is no whole number, is none
    // (account id 0).
    TRecQuota JSONToQuota(const json& jObj);

    // Sign-in requests; they show no box, their callers judge the result,
    // except that a list of accounts or groups that came but cannot be read
    // is reported as an unreadable list is.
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
    // announces a next page. element() gets each object of a page. From the
    // second page on the progress shows the page, and Cancel stops the list
    // between pages (CancelListing also ends the page in flight). A page that
    // is not JSON, or that repeats an earlier page, fails the list.
    struct PagedList {
        std::function<QString(int page)> url;
        QString message;             // shown when a page cannot be read
        bool messageOnFetch = false; // also when a page does not arrive
        QString progress;            // "Loading Folders...": the page number follows
        std::function<void(const json& element)> element;
    };
    enum class ListingEnd { Complete, Cancelled, Failed };
    ListingEnd RequestPages(const PagedList& AList);
    // How the last paged list ended.
    ListingEnd lastListingEnd() const { return FLastListing; }
    // Records the converters refused so far, as a running count.
    int refusedRecords() const { return FRefusedRecords; }
    bool isListing() const { return FIsListing; }
    // The frame's Cancel during a list: it ends after the page in hand.
    void CancelListing();
    // Runs after each page of a list has been taken in, with its number:
    // tests act between two pages there, whatever the speed of the pages.
    void setPageReadHook(std::function<void(int page)> hook) { FPageReadHook = std::move(hook); }

    // ---- settings, sign-in, events -----------------------------------
    void LoadSettings();
    // False when "RaRavadu.ini" holds other values than the session's and
    // could not be written (or, unread, must not be).
    bool SaveSettings();
    QString settingsFilePath() const;
    // Signs in unless signed in already; the outcome is in the session
    // (PortalInitialized, PortalLoginFailed, PortalSignInFailure).
    void Initialize();
    // Stops a sign-in in progress (its request in flight, and the rest).
    void CancelSignIn();
    bool isSigningIn() const { return FSigningIn; }
    // Logout: the saved user name and password are forgotten at once.
    void ForgetSavedCredentials();
    void ClearAll();
    void GoToOverviewPage();
    QString overviewPageUrl() const;

    TOnGetInfo OnGetInfo;
    TOnProgress OnProgress;
    TNotifyEvent OnChange;
    TNotifyEvent OnChecked;
    void FireGetInfo(QString& AFolder, QString& AFilesAsText);
    void FireProgress(const QString& AMsg, bool& ACancel, bool AResetCancel);
    void FireProgress(const QString& AMsg = {});
    void FireChange(QObject* Sender);
    bool IsGuestShare() const { return FIsGuestShare; }
    void setIsGuestShare(bool AValue) { FIsGuestShare = AValue; }
    QString FolderFilter() const { return FFolderFilter; }
    QString GuestFilter() const { return FGuestFilter; }
    bool cancelled() const { return FCancel; }
    void setSkipEndProgress(bool AValue) { FSkipEndProgress = AValue; }
    bool isLoadingFolders() const { return FIsLoadingFolders; }
    bool isLoadingShares() const { return FIsLoadingShares; }

    // ---- the six lists -----------------------------------------------
    PortalFoldersModel* vstFolders() const { return FFolders; }
    PortalFilesModel* vstFiles() const { return FFiles; }
    PortalGuestsModel* vstGuests() const { return FGuests; }
    PortalSharesModel* vstShares() const { return FShares; }
    PortalUsersModel* vstUsers() const { return FUsers; }
    PortalItemsModel* vstItems() const { return FItems; }
    PortalModelBase* model(PortalTree which) const;
    QItemSelectionModel* selectionModel(PortalTree which) const;
    // A view on one list, placed in parent by the frame or a share dialog.
    // The list's loader runs only once its view is placed (or the host said
    // so with setTreePlaced, for work without a window).
    QTreeView* CreateTreeView(PortalTree which, QWidget* parent);
    QTreeView* view(PortalTree which) const;
    void setTreePlaced(PortalTree which, bool placed);
    bool isTreePlaced(PortalTree which) const;

    // Handlers of the lists (also called by the views).
    void VstChange(PortalTree which, const QModelIndex& node);
    void VstNodeClick(PortalTree which, const QModelIndex& hit);
    void VstExpanding(const QModelIndex& node);
    void VstHeaderClick(int column);
    void VstExit(PortalTree which);
    void VstChecked(const QModelIndex& node);
    int filesSortColumn() const { return FFilesSortColumn; }
    Qt::SortOrder filesSortOrder() const { return FFilesSortOrder; }

    void LoadFilteredFolders(const QString& AFilter);
    void LoadFilteredGuests(const QString& AFilter);

    // Selection: copies of the first selected record (all-zero when none).
    TRecFile GetSelectedFolder() const;
    TRecFile GetSelectedFile() const;
    TRecFiles GetSelectedFiles() const;
    TRecGuest GetSelectedGuest() const;
    TRecShare GetSelectedShare() const;
    TRecShares GetSelectedShares() const;
    TRecUser GetSelectedUser() const;
    QModelIndex selectedFolderNode() const;
    TRecGuests GetCheckedGuests() const;
    // "7|12|40|" for the checked guests 7, 12 and 40.
    QString GetCheckedGuestStr() const;
    void UncheckAllGuests();
    void SelectFolderNode(const QModelIndex& AParentNode, qint32 AFileID);
    void SelectFileNode(qint32 AFileID);
    void SelectGuestNode(qint32 AGuestID);
    void SelectShareNode(qint32 AShareID);
    void SelectUserNode(qint32 AUserID);
    // The id of the node after ANode (before it when ANode is the last); 0
    // for no node or a lone one.
    qint32 GetNextFileID(const QModelIndex& ANode) const;
    qint32 GetNextFolderID(const QModelIndex& ANode) const;
    qint32 GetNextGuestID(const QModelIndex& ANode) const;
    qint32 GetNextShareID(const QModelIndex& ANode) const;
    qint32 GetNextUserID(const QModelIndex& ANode) const;

    // ---- list loading --------------------------------------------------
    void LoadFolders(const QModelIndex& ANode, bool AForce);
    void LoadGuests(bool AForce, qint32 ASelGuestID = 0, const QString& ACheckedStr = {});
    void LoadUsers(bool AForce, qint32 ASelUserID = 0);
    void LoadItems(bool AForce);
    void LoadSharesFromSelectedFolder(bool AForce);
    void LoadSharesFromSelectedGuest(bool AForce);
    void LoadSharesFromFolderID(qint32 AFolderID);
    void LoadSharesCore(TRecShares& AShares);
    void AddInheritedShares(qint32 AFolderID, TRecShares& AShares);
    TRecShares GetInheritedSharesFromFolderArray(qint32 AFolderID) const;
    void UpdateSharesColumns();
    TRecFiles RequestFoldersAndFiles(qint32 AFileID);
    TRecExGuests RequestGuests();
    // AOk (optional) tells whether the list arrived.
    TRecShares RequestSharesFromFolder(const TRecFile& AFolder, bool* AOk = nullptr);
    TRecShares RequestSharesFromGuest(const TRecGuest& AGuest, bool* AOk = nullptr);
    TRecFile RequestSingleFolder(qint32 AFileID);
    void GetNestedItems(qint32 AFolderID, TRecFiles& AItems, bool AOnlyFolders);

    // ---- upload and download --------------------------------------------
    // (PortalTransfer.cpp; the entry request in PortalUploadEntry.cpp)
    // Local files named by OnGetInfo go into the selected portal folder: an
    // entry first (GetNewFileID), then the data. The data counts only with a
    // 2xx status, a complete reply and no error object; otherwise the new
    // entry is deleted again, so no empty entry stays behind.
    void UploadFiles();
    bool RequestUploadFile(const QString& AFileName, const QString& AFriendlyName);
    // The new entry's id, or 0. Refused names are retried as "name_2.ext"
    // up to "_100"; a failure that is not about the name ends at once.
    qint32 GetNewFileID(qint32 AParentFileID, const QString& AFileName,
                        const QString& AFriendlyName);
    bool ResendSelectedFolderShares();
    // The selected portal files go into the folder named by OnGetInfo, each
    // through a ".part" file renamed only after a complete 2xx reply
    // (PortalDownloadFile.h), so a failed or cancelled download leaves nothing.
    void DownloadFiles();
    // Aborts the request in flight and ends the running transfer; the
    // frame's Cancel button calls it besides setting the cancel flag.
    void CancelTransfer();
    bool isUploading() const { return FIsUploading; }
    bool isTransferring() const { return FIsUploading || FIsDownloading; }
    // The local name a portal name may have: its last path component with
    // forbidden and control characters (and "." / "..") replaced.
    static QString LocalDownloadName(const QString& AName);
    // (PortalUploadCleanup.cpp) The notes of the uploads to this service
    // host and account (PortalUploadNotes.h): each entry an upload creates,
    // until its data has arrived.
    UploadNotes uploadNotes() const;

    // ---- folder and file operations -------------------------------------
    // (PortalFolderOps.cpp)
    // Creates (or finds, ignoring case) the folder below AParentNode (none:
    // the top level), shares it with AShares, reloads and selects it.
    TRecFile NewFolder(const QModelIndex& AParentNode, const QString& AName,
                       const TRecShares& AShares = {});
    // The same by parent id, without touching the lists. Without
    // AReloadShares the shares are created but the share and guest lists are
    // left for the caller to reload (a run of many folders does it once).
    TRecFile NewFolderCore(qint32 AParentFileID, const QString& AName,
                           const TRecShares& AShares = {}, bool AReloadShares = true);
    // Rename through the suite's rename dialog with the item's bare name.
    void RenamedSelectedFolder();
    void RenamedSelectedFile();
    void RenamedSelectedNode();
    // A folder goes children first (each sub-folder after the folders below
    // it), so every request names an existing folder whether or not the
    // service deletes contents with their folder.
    void DeleteSelectedFolder();
    void DeleteSelectedFiles();
    void DeleteSelectedNode();
    // The web portal's page of the selected folder or file; empty when the
    // account has no usable address.
    QString SelectedPortalPageUrl(bool AIsFile) const;
    bool OpenSelectedInPortal(bool AIsFile);
    QString GetFullName(qint32 AFileID) const;
    QString GetFullURLName(qint32 AFileID, qint32 AParentID) const;
    TRecFile GetFolderFromArrayEx(qint32 AParentFileID, const QString& AName) const;
    TRecFile GetFolderFromArray(qint32 AFolderID) const;
    TRecFile GetFileFromArray(qint32 AParentID, qint32 AFileID) const;
    // Creates the folders of a tab-indented template below the selected folder.
    void ApplyFolderTemplate(const QString& ATreeText);

    // ---- guests and members ---------------------------------------------
    // (PortalPeopleOps.cpp)
    void AddGuest();
    void EditGuest();
    // Sends the guest when it differs from AInitGuest; an e-mail change is
    // carried into the guest's shares. True when something was sent.
    bool UpdateGuest(TRecGuest& AGuest, const TRecGuest& AInitGuest);
    void DeleteSelectedGuests();
    void DeleteGuestShares(const TRecGuest& AGuest);
    void AddUser();
    void EditUser();
    void DeleteSelectedUsers();
    // One guest per row, optionally with a top-level folder shared with it.
    void AddMultipleGuests(const TRecShares& AShares, bool ADoFolders, bool ADoShares,
                           bool ADoEnablePassword);

    // ---- shares ---------------------------------------------------------
    // (PortalShareOps.cpp)
    // The shared session, for the share dialog's own client.
    std::shared_ptr<PortalSession> sharedSession() const { return FSession; }
    // "Share Folder with Guest": new shares of the selected folder.
    void AddFolderShare();
    // Creates the shares in order, then refreshes the share list and the guests.
    void AddFolderShareCore(const TRecShares& AShares);
    // The creating part of it, without any reload.
    void createFolderShares(const TRecShares& AShares);
    void EditShare();
    void ResendShare();
    void DeleteSelectedShares();
    // Creates (ID 0) or updates one share; a new share, or one whose uploads
    // setting changed (AUpdatePermission), then grants its key below the
    // folder. Returns the share as saved, all-zero when the service refused it.
    TRecShare RequestAddUpdateShare(const TRecShare& AShare, bool AUpdatePermission);
    bool RequestDeleteShare(const TRecShare& AShare);
    bool RequestUpdateSharePermission(qint32 AFileID, const QString& AShareToken, bool AUploads);
    bool RequestDeleteSharePermission(qint32 AFileID, const QString& AShareToken);
    // Some row of vstShares names this e-mail (without case).
    bool IsGuestInShareList(const QString& AEmail) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showPortalError(const QString& AText);
    // "Portal Error" box with the message and, when there is one, the detail.
    void showErrorWithDetail(const QString& AErrorMsg);
    // The service refused the session's token: the session counts as signed out.
    void noteTokenRefused();
    // Signs in again when the token was refused since the last sign-in.
    void signInAgainIfTokenRefused();
    // The reply reader under GetJSONObject and GetJSONArray: the reply as a
    // JSON value of kind AKind, or none (FRecError and the reply flags say why).
    std::optional<json> parseReply(const QString& jStr, const QString& AErrorMsg,
                                   json::value_t AKind);
    // After a list's reply gave nothing: a reply that came but cannot be
    // read (no JSON, an error status, a refusal, JSON of another kind)
    // fails the list with AMessage and its detail, a refused token aside;
    // AShown: its read showed AMessage already (for all but a reply that
    // is no JSON).
    void reportUnreadableList(const QString& AMessage, bool AShown = false);
    // The last list read came but could not be used (a refusal included).
    bool lastListUnreadable() const
    {
        return FReplyWasNotJson || FReplyWasHttpFailure || FReplyWasWrongKind || FReplyWasRefusal ||
               FReplyRecordRefused;
    }
    // A converter met a text past its bound: the record is unreadable, and
    // FRecError says so.
    void noteRefusedRecord();
    // The record of the last reply was unreadable: the box of AErrorMsg says
    // so. True when it was.
    bool reportRefusedReply(const QString& AErrorMsg);
    // A list left ACount entries out as unreadable: one box of AMessage says
    // how many.
    void reportRefusedRecords(const QString& AMessage, int ACount);

    TRecError FRecError;
    std::shared_ptr<PortalSession> FSession;
    std::unique_ptr<PortalTransport> FTransport;
    QObject* FMessageOwner = nullptr;
    int FMaxPages = 10000;
    // The last reply GetJSONObject saw was an error status without JSON.
    bool FReplyWasHttpFailure = false;
    // The last reply GetJSONObject saw was not JSON, under a status below 400.
    bool FReplyWasNotJson = false;
    // The last reply read was JSON of the other kind (an object where a list
    // was due, or the reverse), or an error object.
    bool FReplyWasWrongKind = false;
    bool FReplyWasRefusal = false;
    // A record of the last reply was refused for an over-long text.
    bool FReplyRecordRefused = false;
    int FRefusedRecords = 0;
    ListingEnd FLastListing = ListingEnd::Complete;
    bool FIsListing = false;
    std::function<void(int page)> FPageReadHook;
    // A run of transfers: after a refused token it signs in again, and ends
    // when that fails (a password refused once is refused for every file,
    // and a real service locks the account after a few). Set by a sign-in
    // of the batch until a file goes through with its token: only then may
    // a later refusal sign in again, so a service that refuses every new
    // token costs one sign-in, not one a file.
    bool FInBatch = false;
    bool FBatchSignInUsed = false;
    // The token was refused, and the batch may not sign in again.
    bool batchSignInFailed() const
    {
        return FInBatch && FBatchSignInUsed && FSession->PortalTokenRefused;
    }
    // Token refusals noted so far: a file's try that met one is worth another.
    int FTokenRefusals = 0;
    enum class BatchFile { Done, Failed, Refused, BatchEnded };
    // One file of a batch through ATry (true: it went through). A refused
    // token is renewed first; a try that met a refused token is made once
    // more with the new one. Refused: the new token was refused too (the
    // batch ends signed out, and its box says why). BatchEnded: signed out,
    // nothing more may go.
    BatchFile transferBatchFile(const std::function<bool()>& ATry);

private:
    void createTrees();
    void syncColumns(PortalTree which);
    void selectRow(PortalTree which, int row);
    void selectIndex(PortalTree which, const QModelIndex& index);
    template <class Model> int firstSelectedRow(PortalTree which, const Model* m) const;
    void getNestedItems(qint32 AFolderID, TRecFiles& AItems, bool AOnlyFolders,
                        QSet<qint32>& AVisited);
    void loadSharesFrame(const std::function<void(TRecShares&)>& fill);
    TRecShares requestShares(const QString& AUrl, bool* AOk,
                             const std::function<void(TRecShare&)>& keep);

    bool FIsMain = true;
    bool FSigningIn = false;
    bool FSignInCancelled = false;
    bool FIsUploading = false;
    bool FIsLoadingFolders = false;
    bool FIsLoadingShares = false;
    QString FAppDataDir;
    bool FIsGuestShare = false;
    bool FCancel = false;
    bool FSkipEndProgress = false;
    QString FFolderFilter;
    QString FGuestFilter;
    int FFilesSortColumn = 0;
    Qt::SortOrder FFilesSortOrder = Qt::AscendingOrder;
    // A folder load asked for while another ran; the latest one runs after it.
    struct PendingFolderLoad {
        bool set = false;
        QPersistentModelIndex node;
        bool topLevel = false;
        bool force = false;
    };
    PendingFolderLoad FPendingFolderLoad;
    QPersistentModelIndex FLoadingFolderNode;
    bool FSelectingFolder = false;

    PortalFoldersModel* FFolders = nullptr;
    PortalFilesModel* FFiles = nullptr;
    PortalGuestsModel* FGuests = nullptr;
    PortalSharesModel* FShares = nullptr;
    PortalUsersModel* FUsers = nullptr;
    PortalItemsModel* FItems = nullptr;
    std::array<QItemSelectionModel*, 6> FSelection{};
    std::array<QPointer<QTreeView>, 6> FViews{};
    std::array<bool, 6> FPlaced{};

    // ---- state of the upload and download loops ----
    bool FIsDownloading = false;
    // The last upload request was aborted by CancelTransfer.
    bool FTransferAborted = false;
    // Why the upload in hand failed, for the box; the first reason counts.
    QString FUploadReason;
    void noteUploadError(const QString& AText);
    // The service said the folder the uploads go to is gone.
    bool FUploadFolderGone = false;
    // The name of the entry the upload in hand made.
    QString FUploadEntryName;
    // The entry request of the file in hand that met a refused token: the
    // entry may have been made all the same (attempt 0: none), unless its
    // name was taken before the request.
    struct RefusedEntry {
        qint32 parent = 0;
        int attempt = 0; // whose name it asked for
        bool takenBefore = false;
    };
    RefusedEntry FRefusedEntry;
    // Names known taken in the batch, by folder: the upload folder's as
    // listed when the batch began, and every name the service answered for
    // since (made, or refused as taken). Case-folded: the service compares
    // names without case.
    QHash<qint32, QSet<QString>> FTakenNames;
    void noteListedNames(qint32 AFolderID);
    // The try in hand left on the service what a second try would double:
    // an entry it could not remove, or one a refused request may have made.
    // It is not made again, and its reason is its own, though the token was
    // refused.
    bool FLeftOnService = false;
    // Deletes the entry of an upload whose data failed; a token found
    // expired only here is renewed and the delete sent once more. True
    // when the entry is gone.
    bool deleteFailedUploadEntry(qint32 AFileID);
    // After a sign-in: deletes the entries that uploads of a killed run
    // noted and left empty, then their notes.
    void deleteEntriesOfKilledUploads();
    // Why a transfer (AWhat: "upload", "download") failed on the network or
    // at the service, for the user; a refused token is noted for the next
    // sign-in.
    QString transferFailureReason(const HttpResult& AResult, const QString& AWhat);

    // ---- state of the folder and file operations ----

    // ---- state of the guest and member operations ----
    // The owner of the guest and member dialogs.
    QWidget* dialogOwner() const;
    // The signed-in member: refused alone, skipped in a group.
    bool isUndeletableUser(const TRecUser& AUser) const;
    // A new guest without the per-request error box; the error text goes to AError.
    TRecGuest addGuestQuietly(const TRecGuest& AGuest, QString& AError);

    // ---- state of the share operations ----
    // Grants the share's key on every item; one box for all failures.
    void updateNestedPermissions(const TRecShare& AShare, bool AOnlyFolders);
    bool requestPermission(qint32 AFileID, const QString& AShareToken, bool AUploads,
                           const QString& AErrorMsg);
    void reloadSharesAfterChange(qint32 ASelectShareID);
};

} // namespace qs
