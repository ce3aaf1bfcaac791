#pragma once

#include "data/core/ComponentDetector.h"
#include "data/core/DataAppCore.h"
#include "data/core/DataCoreAccess.h"
#include "data/core/DataModel.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The data core: the office's shared folder (from "QSKey.ini", cached until
// that file changes), its sub-folders, whether sharing is off or the folder
// unreachable, who administers it, the change notices computers leave each
// other, the local copy of the shared folders, the start-up load of the whole
// catalogue and the suite's feature switches.
//
// Administrators and deny switches are advisory: "Administrators.ini" is a
// plain file in the shared folder, and whoever can write there (or to their
// own settings files) can change them. They steer the program's own
// behaviour; they are not a security boundary.
namespace qs {

using TWriteToSplash = std::function<void(const QString& AStr)>;

// One change notice as read back: the computer, user and program that wrote it.
struct TRecTransaction {
    QString Computer;
    QString Username;
    QString Application;
};

class TDataCore : public DataCoreAccess {
public:
    explicit TDataCore(DataModel& AModel);
    ~TDataCore() override;

    // ---- state ----
    mutable QDateTime LastKeyFileDate;
    TWriteToSplash WriteToSplash;
    QString OldSharedGroupDir; // nothing assigns it: conversions from it are skipped
    bool IsSharedCached = false;
    bool HasImports = false;
    bool IsAdministrator = false;
    // The running program's file name, written into change notices.
    QString ApplicationName;
    std::unique_ptr<TAppCore> Quillstack;
    std::unique_ptr<TAppCore> VellConvert;
    TConfigFile& Config() const;

    // Installs a component detector (not owned); nullptr restores the default.
    void SetComponentDetector(ComponentDetector* ADetector);
    ComponentDetector& Components() const;

    // ---- shared folder and caches ----
    bool HasKeyFileChanged() const;
    void ResetSharedDirInfo() const;
    QString GetSharedDir() const;
    // The setters return whether the configuration file holds the value
    // now; where it does not, what the file says stays in force.
    bool SetSharedDir(const QString& AValue);
    bool GetSharedDisabled() const;
    bool SetSharedDisabled(bool AValue);
    // The folder and the switch in one write, as the connect window stores
    // them: both or neither.
    bool SetSharedSettings(const QString& ADir, bool ADisabled);
    bool CanAccessSharedDir() const;
    // Sub-folders of the shared folder; empty while it does not exist.
    QString SharedDirSettings() const;
    QString SharedDirRecycleBin() const;
    QString SharedDirIndexes() const;
    QString SharedDirSeparators() const;
    QString SharedDirTransactions() const;
    QString GetAdminDir() const;
    // False when the pointer file could not be written; the folder is kept
    // for this run all the same.
    bool SetAdminDir(const QString& AValue);
    bool HasAdminDir() const;
    QString GetFormsFolder(bool AIsAdmin) const;
    QString GetPathSettingsFile(bool AShared) const;
    TAppCore& GetApp(TAppType AAppType) const;
    void WriteToStatusEx(const QString& AStr) const;
    QString OpenInCaption() const;

    // ---- administrators ----
    QString GetPathAdministratorsFile() const;
    QString GetAdministrators() const;
    bool UpdateIsAdministrator();
    void BecomeAdministrator();
    bool GetIsTransactionComputer(const QString& ANamesAsCommaText) const;

    // ---- change notices ----
    // APath empty: the shared folder's Transactions/Local. Written only into
    // an existing folder; failures are ignored. A notice is one XML element
    // in Windows-1252 (names may hold "&", "<" or quotes), in a file of its
    // own created exclusively, never over another computer's notice; the
    // reader refuses a document type.
    void PostTransactionUpdateMessage(const QString& APath);
    static bool ReadTransactionUpdateMessage(const QString& AFileName, TRecTransaction& ARec);
    // Deletes everything in the local and the shared Transactions folders:
    // an administrator's explicit action, never part of a load.
    void ClearTransactionsFolders();

    // ---- local copy of the shared folders ----
    // Copies the shared folder named AFolder (one name, never a path) to
    // "<data>/Shared/<AFolder>": into a sibling first, swapped in only when
    // complete, so a share that drops mid-copy keeps the old local copy that
    // an unreachable share falls back on.
    void CopySharedFolder(const QString& AFolder);
    void CopySharedFolders();
    void CleanPIDsFolder();

    // ---- recycle bin and backup ----
    QString GetRecyclePath() const;
    bool RecycleBinEnabled() const;
    void OpenRecycleBin() const;
    QString GetBackupAppPath() const;
    bool Ver10() const;

    // ---- start-up ----
    // Loads of collections that join the catalogue, run in order at step
    // "Initializing Data I" with their error letters (H, H1, ... H7). An
    // older-file conversion belongs in its collection's load and runs once,
    // only while the collection's item folder is empty and the older file
    // exists (NeedsOlderFileConversion).
    struct CollectionLoad {
        QString step;
        std::function<void(DataModel&)> load;
    };
    std::vector<CollectionLoad> CollectionLoads;
    static bool NeedsOlderFileConversion(const QString& AItemFolder, const QString& AOlderFile);

    void InitializeData(bool ARunConversion);
    void InitializeDataCore();
    int ConvertToVer9();
    bool AddQuillstackToScanSnap();

    // ---- feature switches ----
    bool AllowOutlook() const;
    bool AllowSearch() const;
    bool AllowDtSearch() const;
    bool AllowBackupButton() const;
    bool AllowPreview() const;
    bool AllowIndexing() const;
    bool AllowShredding() const;
    bool AllowEncryption() const;
    bool AllowOutlookIndexing() const { return false; }
    bool AllowSeparators() const { return true; }
    bool AllowTrackerOCR() const { return false; }
    bool AllowUserGuide() const;
    bool AllowSetupWizard() const;
    bool AllowModiOCR() const;
    bool AllowOmniPageOCR() const;
    bool AllowTesseractOCR() const;
    bool AllowTransymOCR() const;
    bool AllowOmniCaptureOCR() const;
    bool AllowOmniCaptureFormats() const;
    bool CanInstallWindowsOCR() const;
    bool AllowWindowsOCR() const;
    bool AllowPaperPortOCR() const { return false; }
    bool AllowAdobeViewer() const;
    bool AllowJAMViewer() const { return true; }
    bool AllowDtSearchViewer() const;
    bool AllowPixTools() const;
    bool AllowPortal() const;
    bool AllowOutsideInViewer() const;
    bool AllowTips() const;
    // The configuration file's PartnerID as a number; 0 when empty or not one.
    int PartnerIDValue() const;

    // ---- DataCoreAccess ----
    // Sharing off or the shared folder unreachable.
    bool SharedDisabled() const override { return GetSharedDisabled(); }
    // Only the configuration switch and the program kind: an unreachable
    // folder still has a local copy to read shared items from.
    bool SharedSwitchedOff() const override;
    QString SharedDir() const override { return GetSharedDir(); }
    void SetIsSharedCached(bool AValue) override { IsSharedCached = AValue; }
    bool IsAdmin() const override { return IsAdministrator; }
    void PostTransactionUpdateMessage() override { PostTransactionUpdateMessage(QString()); }
    void SetHasImports(bool AValue) override { HasImports = AValue; }

private:
    QString keyFileName() const;
    QString sharedSub(const QString& AName) const;
    void moveImportsToTrash();

    DataModel& FModel;
    ComponentDetector* FDetector = nullptr;
    mutable QString FAdminDirEx;
    mutable QString FSharedDirEx;
    mutable QString FSharedDisabledEx;
    mutable QString FCanAccessSharedDirEx;
    bool FInitializing = false;
};

// The process's data core.
TDataCore& GetDataCore();

// Start-up: a fresh data model for the process with the data core
// installed, then the data core's InitializeData.
DataModel& InitializeData(bool ARunConversion, DataServices services = {});
// Shut-down: frees the process's data model; a failure is reported.
void FinalizeDataCore();

// Comma text as the suite's lists store it: entries separated by commas or
// blanks, an entry in double quotes may hold both ("" stands for one quote).
QStringList SplitCommaText(const QString& AText);
// The entries joined by commas, one with a blank, comma or quote in quotes.
QString JoinCommaText(const QStringList& AList);

} // namespace qs
