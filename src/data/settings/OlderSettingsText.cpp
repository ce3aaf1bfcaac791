// Readers of the suite's older settings texts: plain Name=Value lines under
// older key names, mapped by tables onto the members of the present records.
// Unlike the present texts, a missing key gives 0, false or "" unless a
// table says otherwise, and fields a table does not name keep their values.
#include "data/store/DataUtils.h"

#include "data/settings/SettingsData.h"

namespace qs {

namespace {

// Loads the Name=Value text into a TMyDataUtils list, then lets ReadRecord apply the table: in
// each entry the first value is the older key, the second is the member it fills, and an optional
// third is the value used when the key is absent.
template <class R> void readOld(const QString& AText, R& ARec, const RecordTable<R>& ATable)
{
    TMyDataUtils list;
    list.setText(AText);
    ReadRecord(list, ARec, ATable);
}

const RecordTable<TCOMData>& oldCOMTable()
{
    using C = TCOMData;
    // A function-local static, built once on the first call and returned by reference, so every
    // read shares one table. The key names, not the members, follow the older files: HubLargeFonts
    // fills LargerFont, and ImgThumbType fills PDFGenericThumbs.
    static const RecordTable<C> t{
        {"HubStartupLayout", &C::StartupLayout},
        {"HubExpModeStart", &C::StartupMode},
        {"HubTheme", &C::Theme},
        {"ImgSeparatorButton", &C::ButtonSeparators},
        {"ImgScanButton", &C::ButtonScan},
        {"HubDefaultPDF", &C::DefaultPDF},
        {"HubDefaultTIF", &C::DefaultTIF},
        {"HubTipsOff", &C::TipsOff},
        {"HubLargeFonts", &C::LargerFont},
        {"ImgThumbType", &C::PDFGenericThumbs},
        {"HubShowCabFiles", &C::ShowCabFiles},
        {"HubHideItemCount", &C::HideItemCount},
        {"HubConfirmDrop", &C::ConfirmDrop},
        {"HubInLineEditing", &C::InLineEditing},
        {"HubFileHintsOn", &C::FileHintsOn},
        {"HubFullFileRefresh", &C::FullFileRefresh},
        // The older files wrote this key with a trailing blank.
        {"HubCabRootPath ", &C::CabRootPath},
        {"HubVersionIncrement", &C::VersionIncrement},
        {"HubFillIncrementGaps", &C::FillIncrementGaps},
        {"UseUnderscore", &C::UseUnderscore},
        {"ImgScanMode", &C::ScanMode},
        {"ImgScanLog", &C::ScanLog},
        {"ScanDefaultProfile", &C::ScanDefaultProfile},
        {"OCRScanSnap", &C::OCRScanSnap},
        {"ImgScanSnapOCRPRofile", &C::OCRScanSnapProfile},
        {"HubSearchEngine", &C::SearchEngine},
        {"HubAutoIndexDisabled", &C::IndexAutoDisabled},
        {"HubAutoIndexOption", &C::IndexAutoOption},
        {"HubIndexInterval", &C::IndexInterval},
        {"HubIndexTime", &C::IndexTime},
        {"HubIndexOutlook", &C::IndexOutlook},
        {"HubIndexRootPath", &C::IndexRootPath},
        {"HubNetworkIndexRootPath", &C::IndexNetworkRootPath},
        {"HubIndexExcludes", &C::IndexExcludes},
        {"HubViewerFormat", &C::ViewerFormat},
        {"HubViewerLoc", &C::ViewerLoc},
        {"HubPDFViewer", &C::ViewerPDF},
        {"HubRecyclePath", &C::RecyclePath},
        {"HubNoEmailTagLine", &C::NoEmailTagLine},
        {"HubUseSendMail", &C::UseSendMail},
        {"HubIgnoreLocInSAO", &C::SaoIgnoreLoc},
        {"CvtKeepSepPages", &C::SeparatorsKeepPages},
        {"CvtUseSeparatorsPath", &C::SeparatorsUsePath},
        {"CvtSeparatorsPath", &C::SeparatorsPath},
        {"HubOutlookDisable", &C::OutlookDisable},
        {"HubOutlookDrawerPrompt", &C::OutlookDrawerPrompt},
        {"HubOutlookIncludePublic", &C::OutlookIncludePublic},
        {"CvtDefaultBackupPath", &C::ConvertBackupPath},
        {"CvtThreads", &C::ConvertThreads},
        {"CvtMaxQueue", &C::ConvertMaxQueue},
        {"CvtRunAsService", &C::ConvertRunAsService},
    };
    return t;
}

const RecordTable<THUBData>& oldHUBTable()
{
    using H = THUBData;
    // The window and layout values of the older hub texts; keys with several prefixes (Hub, Img,
    // Find) all land in this one record.
    static const RecordTable<H> t{
        {"HubWindowState", &H::WindowState},
        {"HubAppHeight", &H::AppHeight},
        {"HubAppWidth", &H::AppWidth},
        {"HubDrawerWidth", &H::DrawerWidth},
        {"HubFolderHeight", &H::FolderHeight},
        {"HubFolderWidth", &H::FolderWidth},
        {"HubExpTreeWidth", &H::ExpTreeWidth},
        {"HubCabInCombo", &H::CabInCombo},
        {"HubFilesBelow", &H::FilesBelow},
        {"HubFileViewStyle", &H::FileViewStyle},
        {"HubCabFileCols", &H::CabFileCols},
        {"HubExpFileCols", &H::ExpFileCols},
        {"HubThumbSize", &H::ThumbSize},
        {"HubViewerHeight", &H::ViewerHeight},
        {"HubViewerWidth", &H::ViewerWidth},
        {"HubViewerState", &H::ViewerState},
        {"HubViewerWinTop", &H::ViewerWinTop},
        {"HubViewerWinLeft", &H::ViewerWinLeft},
        {"HubViewerWinHeight", &H::ViewerWinHeight},
        {"HubViewerWinWidth", &H::ViewerWinWidth},
        {"HubUsedOnce", &H::UsedOnce},
        {"HubSelCabName", &H::SelCabName},
        {"HubShowHiddenItems", &H::ShowHiddenItems},
        {"ImgScanDetails", &H::ScanDetails},
        {"HubMoveCopyRenameChecked", &H::MoveCopyRenameChecked},
        {"HubTipIndex", &H::TipIndex},
        {"HubAppBarState", &H::AppBarState},
        {"HubAppBarSmallIcons", &H::AppBarSmallIcons},
        {"ImgOCRViewHeight", &H::TextViewHeight},
        {"ImgOutputViewHeight", &H::OutputViewHeight},
        {"ImgThumbSize", &H::PagesThumbSize},
        {"ImgInsertBefore", &H::InsertBefore},
        {"FindSearchType", &H::SearchType},
        {"FindHitNav", &H::SearchHitNav},
        {"FindFuzzy", &H::SearchFuzzy},
        {"FindStemming", &H::SearchStemming},
        {"FindFileCols", &H::SearchFileCols},
        {"FindSelCabs", &H::SearchSelCabs},
        {"HubFormsHeight", &H::FormsHeight},
        {"HubFormsWidth", &H::FormsWidth},
        {"HubFormsManageHeight", &H::FormsManageHeight},
        {"HubFormsManageWidth", &H::FormsManageWidth},
        {"HubPrintToIndex", &H::FormsPrintToIndex},
        {"HubPrintToDrawerFolder", &H::FormsPrintToDrawerFolder},
        {"HubAppPointY", &H::AppPointY},
        {"HubAppPointX", &H::AppPointX},
    };
    return t;
}

const RecordTable<TSAOData>& oldSAOTable()
{
    using S = TSAOData;
    // Sao keys map onto member names shared with THUBData; for example, SaoHeight fills AppHeight
    // and SaoFileCols fills CabFileCols.
    static const RecordTable<S> t{
        {"SaoWindowState", &S::WindowState},
        {"SaoHeight", &S::AppHeight},
        {"SaoWidth", &S::AppWidth},
        {"SaoDrawerWidth", &S::DrawerWidth},
        {"SaoFolderHeight", &S::FolderHeight},
        {"SaoFolderWidth", &S::FolderWidth},
        {"SaoCabInCombo", &S::CabInCombo},
        {"SaoFilesBelow", &S::FilesBelow},
        {"SaoFileViewStyle", &S::FileViewStyle},
        {"SaoFileCols", &S::CabFileCols},
        {"SaoViewerHeight", &S::ViewerHeight},
        {"SaoViewerWidth", &S::ViewerWidth},
        {"SaoViewerState", &S::ViewerState},
        {"SaoNoFilter", &S::NoFilter},
        {"SaoDNSAWelcome", &S::DNSAWelcome},
        {"SaoPath", &S::Path},
        {"SaoCabinet", &S::Cabinet},
        {"SaoDrawer", &S::Drawer},
    };
    return t;
}

const RecordTable<TCVTData>& oldCVTTable()
{
    using C = TCVTData;
    // Only these four keys are read; every other member of the record keeps what the caller passed
    // in.
    static const RecordTable<C> t{
        {"CvtWindowState", &C::WindowState},
        {"CvtAppHeight", &C::AppHeight},
        {"CvtAppWidth", &C::AppWidth},
        {"CvtShowNetworkWarning", &C::ShowNetworkWarning},
    };
    return t;
}

// A stored "1" denies, as in the present text.
const RecordTable<TPOLData>& oldPOLTable()
{
    using P = TPOLData;
    // Each key names a feature and its member names the denial, so SettingsDlg fills DenySettings;
    // no entry gives a default, so a missing key reads as false, that is, not denied.
    static const RecordTable<P> t{
        {"SysFilesPathEdit", &P::DenySharedDirEdit},
        {"SharedSettingsEdit", &P::DenySharedSettingsEdit},
        {"CabinetsDlg", &P::DenyCabinets},
        {"DrawersEdit", &P::DenyDrawersEdit},
        {"SettingsDlg", &P::DenySettings},
        {"SAOSettingsEdit", &P::DenySAOSettingsEdit},
        {"QSSettingsEdit", &P::DenySettingsEdit},
        {"ScanIt", &P::DenyScanning},
        {"Favorites", &P::DenyFavorites},
        {"NamingOptions", &P::DenyNamingOptions},
        {"FolderTemplates", &P::DenyFolderTemplates},
        {"RecycleBin", &P::DenyRecycleBin},
        {"RecycleBinEmpty", &P::DenyRecycleBinEmpty},
        {"ExplorerView", &P::DenyExplorerView},
        {"DtSearch", &P::DenyDtSearch},
        {"Indexing", &P::DenyIndexing},
        {"Preview", &P::DenyPreview},
        {"Zip", &P::DenyZip},
        {"PDFConversion", &P::DenyPDFConversion},
        {"PDFEncryption", &P::DenyPDFEncryption},
        {"QSEncryption", &P::DenyEncryption},
        {"Shred", &P::DenyShred},
        {"CheckForUpdates", &P::DenyCheckForUpdates},
        {"HiddenItemsEdit", &P::DenyHiddenItemsEdit},
        {"AppBarEdit", &P::DenyAppBar},
        {"OpenCopyVersion", &P::DenyOpenCopyVersion},
    };
    return t;
}

const RecordTable<TADMData>& oldADMTable()
{
    using A = TADMData;
    // Three older admin keys fill the Trans members; the rest of TADMData is left untouched.
    static const RecordTable<A> t{
        {"AdminComputerName", &A::TransComputerName},
        {"AdminDoesSharedMessages", &A::TransComputerOnly},
        {"MessagesInterval", &A::TransInterval},
    };
    return t;
}

const RecordTable<TRecScanJob>& oldScanJobTable()
{
    using S = TRecScanJob;
    // Three entries carry a value for a missing key: DPI 1, PaperSize 5 and ShowUI true; every
    // other scan field here falls back to 0 or false.
    static const RecordTable<S> t{
        {"ScanType", &S::ScanType},
        {"ScanColorRes", &S::ColorRes},
        {"ScanDPI", &S::DPI, 1},
        {"ScanPaperSize", &S::PaperSize, 5},
        {"ScanShowUI", &S::ShowUI, true},
        {"ScanSingleSheet", &S::SingleSheet},
        {"ScanDuplex", &S::Duplex},
        {"ScanManualDuplex", &S::ManualDuplex},
        {"ScanPromptForMore", &S::PromptForMore},
        {"ScanOmitBlanks", &S::OmitBlanks},
        {"ScanDeskew", &S::Deskew},
        {"ScanInvert", &S::Invert},
        {"ScanAutoCrop", &S::AutoCrop},
        {"ScanPDFMode", &S::PDFMode},
    };
    return t;
}

// AIsScan: the profile inside a scan profile, whose three switches default off.
RecordTable<TRecOCRJob> makeOldOCRJobTable(bool AIsScan)
{
    using O = TRecOCRJob;
    // Returned by value and built twice, once for each AIsScan. Example: with AIsScan true, a
    // missing OCREmbedText gives false; with AIsScan false, it gives true. Engine 4, Timeout 120
    // and PageLimit 1 are the same in both tables.
    return {
        {"OCREmbedText", &O::EmbedText, !AIsScan},
        {"OCRSeparators", &O::Separators, !AIsScan},
        {"OCRAutoRotate", &O::AutoRotate, !AIsScan},
        {"OCRRemoveBlanks", &O::RemoveBlanks},
        {"OCRSendToWord", &O::SendToWord},
        {"OCREmbedAtTop", &O::EmbedFormat},
        {"OCRLineBreakID", &O::LineBreakID},
        {"OCREngine", &O::Engine, 4},
        {"OCRTimeout", &O::Timeout, 120},
        {"OCRPageLimit", &O::PageLimit, 1},
        {"OCRLimitPages", &O::LimitPages},
        {"OCRPDFMode", &O::PDFMode},
    };
}

} // namespace

void TDataUtils::OldTextToCOMData(const QString& AText, TCOMData& O)
{
    // Each OldTextTo reader passes the caller's record straight through, so fields outside its
    // table keep the values they had before the call.
    readOld(AText, O, oldCOMTable());
}

void TDataUtils::OldTextToHUBData(const QString& AText, THUBData& O)
{
    readOld(AText, O, oldHUBTable());
}

void TDataUtils::OldTextToSAOData(const QString& AText, TSAOData& O)
{
    readOld(AText, O, oldSAOTable());
}

void TDataUtils::OldTextToCVTData(const QString& AText, TCVTData& O)
{
    readOld(AText, O, oldCVTTable());
}

void TDataUtils::OldTextToPOLData(const QString& AText, TPOLData& O)
{
    readOld(AText, O, oldPOLTable());
}

void TDataUtils::OldTextToADMData(const QString& AText, TADMData& O)
{
    readOld(AText, O, oldADMTable());
}

void TDataUtils::OldTextToGroupCOMData(const QString& AText, TCOMData& O)
{
    // Unlike the other readers, this one uses no table: it reads present-style key names directly
    // and changes only the fields named below.
    TMyDataUtils list;
    list.setText(AText);
    // EnableAllForAdmin goes through SetBool with false as the default, unlike the paths below,
    // which skip an empty value.
    list.SetBool(QStringLiteral("SharedOwnerEnableAll"), O.EnableAllForAdmin, false);
    // A group value forces the members' own; an empty one changes nothing.
    auto forced = [&](const char* key, QString& value, bool& force) {
        const QString v = list.value(QString::fromLatin1(key));
        if (v.isEmpty())
            return;
        value = v;
        force = true;
    };
    // Example: SeparatorsPath=D:\Seps sets O.SeparatorsPath to that path and ForceSeparatorsPath
    // to true, while SeparatorsPath= leaves both as they were.
    forced("SeparatorsPath", O.SeparatorsPath, O.ForceSeparatorsPath);
    forced("NetworkIndexRootPath", O.IndexNetworkRootPath, O.ForceIndexNetworkRootPath);
    forced("IndexExcludes", O.IndexExcludes, O.ForceIndexExcludes);
    // The flag starts false, so a missing or false StartExplorerView leaves StartupMode and
    // ForceStartupMode untouched; only a true value sets the mode to 1 and forces it.
    bool explorerView = false;
    list.SetBool(QStringLiteral("StartExplorerView"), explorerView, false);
    if (explorerView) {
        O.StartupMode = 1;
        O.ForceStartupMode = true;
    }
}

void TDataUtils::OldTextToRecScanJob(const QString& AText, TRecScanJob& R)
{
    // The scan fields come from the scan table first; the same text then fills the embedded OCRJob
    // with AIsScan true, so its EmbedText, Separators and AutoRotate default off.
    readOld(AText, R, oldScanJobTable());
    OldTextToRecOCRJob(AText, R.OCRJob, true);
}

void TDataUtils::OldTextToRecOCRJob(const QString& AText, TRecOCRJob& R, bool AIsScan)
{
    // Both tables are built on the first call, whichever flag is passed, and then reused; static
    // initialisation makes that first build happen once, even across threads.
    static const RecordTable<TRecOCRJob> standAlone = makeOldOCRJobTable(false);
    static const RecordTable<TRecOCRJob> inScanJob = makeOldOCRJobTable(true);
    readOld(AText, R, AIsScan ? inScanJob : standAlone);
}

void TDataUtils::OldTextToRecConvertJob(const QString&, TRecConvertJob&, bool) {}

} // namespace qs
