/*
 * Declares the six settings records as plain value structs, each field one key of its record's
 * text. The settings object fills them and writes them through the readers and writers of
 * SettingsText.h. At load, the active group sets TCOMData's force switches to impose its values,
 * and TPOLData's switches come from the user's groups. The other four records are read straight
 * from their files. Each defaulted operator== compares every member in declaration order.
 */
#pragma once

#include <QString>

// The six settings records: common settings, policy switches and the window
// state of the suite's main, Save/Open, conversion and admin programs. Each
// is one INI-style text (SettingsText.h). A fresh record holds zeros; the
// settings object gives each its defaults by reading an empty text. Keys are
// the member names except "CabRootPath " (with its trailing blank) and
// "OCRScanSnapPRofile".
namespace qs {

// The group merge copies group values over the fields whose Force flag is set, and GetCOMDataText
// copies the user's own values back before a save.
struct TCOMData {
    // Any single differing field makes two records unequal.
    bool operator==(const TCOMData&) const = default;

    // A group whose record lacks it forces nothing, and a user whose record lacks it takes the
    // active group's record whole.
    bool HasData = false;
    // With this set, a group is ignored for administrators in both the COMData and the POLData
    // sync.
    bool EnableAllForAdmin = false;
    // Each Force flag is set only from the active group and cleared in what gets saved, and it
    // picks a value the group imposes. This one covers SeparatorsPath and SeparatorsUsePath
    // together.
    bool ForceSeparatorsPath = false;
    // Forced only when the group's IndexNetworkRootPath is not blank.
    bool ForceIndexNetworkRootPath = false;
    // Forced only when the group's IndexExcludes is not blank.
    bool ForceIndexExcludes = false;
    // This flag and the three after it force their value whatever the group holds, a blank value
    // included.
    bool ForceStartupMode = false;
    bool ForceRecyclePath = false;
    bool ForceDateFormats = false;
    bool ForceBarCodes = false;
    int StartupLayout = 0;
    int StartupMode = 0;
    bool ManageTabFirst = false;
    int Theme = 0;
    int ThemeID = 0;
    int ThemeAccentID = 0;
    bool ThemeSmall = false;
    int ButtonSeparators = 0;
    int ButtonScan = 0;
    bool DefaultPDF = false;
    bool DefaultTIF = false;
    bool TipsOff = false;
    bool LargerFont = false;
    bool PDFGenericThumbs = false;
    int PDFOpenID = 0;
    bool OutlookDragDrop = false;
    int ShowCabFiles = 0;
    bool HideItemCount = false;
    bool ConfirmDrop = false;
    bool ConfirmDropToNo = false;
    bool ConfirmFileIt = false;
    bool OldThumbs = false;
    bool InLineEditing = false;
    bool FileHintsOn = false;
    bool DoubleClickExpand = false;
    int FolderOverlay = 0;
    int FileWinColor = 0;
    bool FullFileRefresh = false;
    bool ShellNotifyOff = false;
    bool KernalNotifyOff = false;
    bool MappedNotifyOff = false;
    bool ForceInboxFolders = false;
    bool AdvShellRefreshOff = false;
    QString CabRootPath;
    int VersionIncrement = 0;
    bool FillIncrementGaps = false;
    bool UseUnderscore = false;
    QString FileFilters;
    // Taken from the group when ForceRecyclePath is set.
    QString RecyclePath;
    bool NoEmailTagLine = false;
    bool UseSendMail = false;
    bool KeepSharedDBCn = false;
    bool HidePortalButton = false;
    QString BackupAppPath;
    int ScanTransfer = 0;
    int ScanMode = 0;
    bool ScanLog = false;
    QString ScanDefaultProfile;
    bool ScanInMemory = false;
    bool ScanUseOld = false;
    bool ScanNoProgress = false;
    bool SkipScanSnapRename = false;
    bool NoScanSnapSelName = false;
    QString OCRDefaultProfile;
    bool OCRScanSnap = false;
    QString OCRScanSnapProfile;
    bool OCRUseBatchDir = false;
    QString OCRBatchDir;
    int SearchEngine = 0;
    int SearchPDFHits = 0;
    int SearchLimit = 0;
    bool DtSearch = false;
    bool IndexAutoDisabled = false;
    int IndexAutoOption = 0;
    int IndexInterval = 0;
    QString IndexTime;
    bool IndexOutlook = false;
    QString IndexRootPath;
    QString IndexNetworkRootPath;
    QString IndexExcludes;
    int ViewerFormat = 0;
    int ViewerLoc = 0;
    int ViewerPDF = 0;
    int ViewerMain = 0;
    QString ViewerExcludes;
    bool SaoIgnoreLoc = false;
    bool SaoSyncLoc = false;
    bool SaoAllowThumbsEn = false;
    bool SaoUseThread = false;
    bool SeparatorsKeepPages = false;
    bool SeparatorsUsePath = false;
    // Replaced by the group's path only when that path is not blank.
    QString SeparatorsPath;
    bool BarCodesDilate = false;
    bool OutlookDisable = false;
    bool OutlookDrawerPrompt = false;
    bool OutlookIncludePublic = false;
    int ConvertLogExpiry = 0;
    QString ConvertBackupPath;
    int ConvertThreads = 0;
    int ConvertMaxQueue = 0;
    bool ConvertRunAsService = false;
    bool ConvertSkipLockCheck = false;
    // The "[DateFormats]" and "[BarCodes]" blocks: one entry per line.
    QString DateFormatsText;
    // Imposed whole by ForceBarCodes, as DateFormatsText is by ForceDateFormats.
    QString BarCodesText;
};

// Window and view state of the main program, read from its own file and saved back with no group
// merge.
struct THUBData {
    bool operator==(const THUBData&) const = default;

    int WindowState = 0;
    int Monitor = 0;
    int AppHeight = 0;
    int AppWidth = 0;
    int DrawerWidth = 0;
    int FolderHeight = 0;
    int FolderWidth = 0;
    int ExpTreeWidth = 0;
    int SplitHeight = 0;
    int SplitDrawerWidth = 0;
    int SplitFolderHeight = 0;
    int SplitFolderWidth = 0;
    int SplitExpTreeWidth = 0;
    bool CabInCombo = false;
    bool FilesBelow = false;
    int FileViewStyle = 0;
    QString CabFileCols;
    QString ExpFileCols;
    int ThumbSize = 0;
    int ViewerHeight = 0;
    int ViewerWidth = 0;
    bool ViewerState = false;
    int ViewerWinTop = 0;
    int ViewerWinLeft = 0;
    int ViewerWinHeight = 0;
    int ViewerWinWidth = 0;
    int ViewerWinMonitor = 0;
    int ViewerFindWidth = 0;
    int ImgEditorHeight = 0;
    int ImgEditorWidth = 0;
    int ImgEditorState = 0;
    bool InboxSplitOn = false;
    bool UsedOnce = false;
    bool UsedOnceV9 = false;
    QString SelCabName;
    QString LastExpPath;
    QString LastInboxPath;
    bool ShowHiddenItems = false;
    bool ScanDetails = false;
    bool MoveCopyRenameChecked = false;
    int TipIndex = 0;
    bool AppBarState = false;
    bool AppBarSmallIcons = false;
    int TextViewHeight = 0;
    int OutputViewHeight = 0;
    int PagesThumbSize = 0;
    bool InsertBefore = false;
    bool SearchType = false;
    bool SearchHitNav = false;
    bool SearchFuzzy = false;
    bool SearchStemming = false;
    QString SearchFileCols;
    QString SearchSelCabs;
    int FormsHeight = 0;
    int FormsWidth = 0;
    int FormsManageHeight = 0;
    int FormsManageWidth = 0;
    int FormsPrintToIndex = 0;
    QString FormsPrintToDrawerFolder;
    bool LastCombineDeleteDef = false;
    bool LastCombineDelete = false;
    bool LastDropDelete = false;
    bool LastDropAppend = false;
    bool LastUsePrintDriver1 = false;
    bool LastUsePrintDriver2 = false;
    int AppPointY = 0;
    int AppPointX = 0;
};

// Window state and the last location of the Save and Open dialogs, with no group merge.
struct TSAOData {
    bool operator==(const TSAOData&) const = default;

    int WindowState = 0;
    int AppHeight = 0;
    int AppWidth = 0;
    int AppTop = 0;
    int AppLeft = 0;
    int DrawerWidth = 0;
    int FolderHeight = 0;
    int FolderWidth = 0;
    bool CabInCombo = false;
    bool FilesBelow = false;
    int FileViewStyle = 0;
    QString CabFileCols;
    int ViewerHeight = 0;
    int ViewerWidth = 0;
    bool ViewerState = false;
    bool NoFilter = false;
    bool ShowFiles = false;
    bool DNSAWelcome = false;
    QString Path;
    QString Cabinet;
    QString Drawer;
};

// Window state of the conversion program, with no group merge.
struct TCVTData {
    bool operator==(const TCVTData&) const = default;

    int WindowState = 0;
    int AppHeight = 0;
    int AppWidth = 0;
    bool ShowNetworkWarning = false;
    int AppPointY = 0;
    int AppPointX = 0;
    bool LimitScan = false;
    int ScanLimit = 0;
    bool UsedOnce = false;
    bool ShowDetails = false;
    QString SelJobName;
};

// Deny switches: true takes the named function away from the user.
struct TPOLData {
    // At load the switches start from defaults, whatever the user's file says, and only the groups
    // set them.
    bool operator==(const TPOLData&) const = default;

    bool DenySharedDirEdit = false;
    bool DenySharedSettingsEdit = false;
    bool DenyInbox = false;
    bool DenyCabinets = false;
    bool DenyPortal = false;
    bool DenyDrawersEdit = false;
    bool DenySettings = false;
    bool DenySettingsEdit = false;
    bool DenySAOSettingsEdit = false;
    bool DenyScanning = false;
    bool DenyFavorites = false;
    bool DenyNamingOptions = false;
    bool DenyFolderTemplates = false;
    bool DenySeparators = false;
    bool DenyEmail = false;
    bool DenyRecycleBin = false;
    bool DenyRecycleBinEmpty = false;
    bool DenyExplorerView = false;
    bool DenyDtSearch = false;
    bool DenyIndexing = false;
    bool DenyPreview = false;
    bool DenyZip = false;
    bool DenyPDFConversion = false;
    bool DenyPDFEncryption = false;
    bool DenyEncryption = false;
    bool DenyShred = false;
    bool DenyCheckForUpdates = false;
    bool DenySetupWizard = false;
    bool DenySupportOptions = false;
    bool DenyHiddenItemsEdit = false;
    bool DenyAppBar = false;
    bool DenyProcessedFiles = false;
    bool DenyVovavUzodizExport = false;
    bool DenyOpenCopyVersion = false;
    bool DenyDisplayWinPath = false;
    bool DenySAOSwitchToWindows = false;
    bool DenyBackupButton = false;
    bool DenyDeleteFiles = false;
    bool DenyRenameFiles = false;
    bool DenySearchTab = false;
};

// Loaded without a group merge; loading also moves a vendor password found in the file text into
// the credential store.
struct TADMData {
    bool operator==(const TADMData&) const = default;

    int WindowState = 0;
    int AppHeight = 0;
    int AppWidth = 0;
    QString TransComputerName;
    bool TransComputerOnly = false;
    int TransInterval = 0;
    bool TransPaused = false;
    QString HCInBox;
    QString HCOutBox;
    int HCCabinetID = 0;
    int HCTemplateID = 0;
    int HCDrawerFormatID = 0;
    QString HCDrawerFormat;
    QString RCVendorUserName;
    // Held here in memory; a save puts it into the credential store under
    // TSettings::VendorPasswordKey, and an empty value removes that entry.
    QString RCVendorPassword;
    QString RCPracticeUserName;
    QString RCUserNames;
    QString RCBrowserURL;
    QString RCTimeStamp;
};

} // namespace qs
