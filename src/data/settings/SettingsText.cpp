/*
 * Converts each of the six settings records to and from its Key=Value text, and merges edits that
 * two writers made to one record's text. Each record has a static table that maps keys to members,
 * with an optional default: a constant, a DPI-scaled size or a folder path. writeSettings and
 * readSettings hand that table to WriteBlock and ReadBlock, using the header built from the item
 * type's name. COMData text also carries two list blocks, DateFormats and BarCodes, which
 * entryLines and entryBlock tidy on write and read. MergeChangedSettings cuts texts into header
 * blocks with blocksOf, applies what mine changed from base onto theirs, and joins the blocks
 * again with textOf.
 */
#include "data/settings/SettingsText.h"

#include "data/core/DataModel.h"
#include "data/store/ItemTypes.h"
#include "data/store/RecordTable.h"
#include "frame/AppCoreEnvironment.h"
#include "platform/TextCodec.h"

namespace qs {

namespace {

// A design-time pixel size at the model's DPI.
FieldDefault scaled(int pixels)
{
    // With a model the size goes through ScaleByDpi; with a null model the design pixels stand
    // unchanged, so scaled(250) read without a model gives 250.
    return FieldDefault(
        [pixels](const DataModel* m) { return m ? m->ScaleByDpi(pixels) : pixels; });
}

// The model argument is ignored: these defaults come from the user's folders, not from the screen,
// so they are the same with or without a model.
const FieldDefault myCabinets([](const DataModel*) { return GetMyCabinetsPath(); });
const FieldDefault myIndexes([](const DataModel*) { return GetMyIndexesPath(); });
const FieldDefault myBackups([](const DataModel*) { return GetMyBackupsPath(); });

// The reader finds these blocks by the same strings through SectionText, so writer and reader must
// keep using these constants.
const QString kDateFormatsHeader = QStringLiteral("[DateFormats]");
const QString kBarCodesHeader = QStringLiteral("[BarCodes]");

const RecordTable<TCOMData>& comDataTable()
{
    using R = TCOMData;
    // Static, so the table is built once on the first call and every later read and write shares
    // it. The key strings are what existing texts are read by, so changing one makes older texts
    // fall back to that key's default.
    static const RecordTable<R> t{
        {"HasData", &R::HasData},
        {"EnableAllForAdmin", &R::EnableAllForAdmin},
        {"ForceSeparatorsPath", &R::ForceSeparatorsPath},
        {"ForceIndexNetworkRootPath", &R::ForceIndexNetworkRootPath},
        {"ForceIndexExcludes", &R::ForceIndexExcludes},
        {"ForceStartupMode", &R::ForceStartupMode},
        {"ForceRecyclePath", &R::ForceRecyclePath},
        {"ForceDateFormats", &R::ForceDateFormats},
        {"ForceBarCodes", &R::ForceBarCodes},
        {"StartupLayout", &R::StartupLayout},
        {"StartupMode", &R::StartupMode},
        {"ManageTabFirst", &R::ManageTabFirst},
        {"Theme", &R::Theme},
        {"ThemeID", &R::ThemeID},
        {"ThemeAccentID", &R::ThemeAccentID},
        {"ThemeSmall", &R::ThemeSmall},
        {"ButtonSeparators", &R::ButtonSeparators},
        {"ButtonScan", &R::ButtonScan},
        {"DefaultPDF", &R::DefaultPDF},
        {"DefaultTIF", &R::DefaultTIF},
        {"TipsOff", &R::TipsOff},
        {"LargerFont", &R::LargerFont},
        {"PDFGenericThumbs", &R::PDFGenericThumbs},
        {"PDFOpenID", &R::PDFOpenID},
        {"OutlookDragDrop", &R::OutlookDragDrop},
        {"ShowCabFiles", &R::ShowCabFiles},
        {"HideItemCount", &R::HideItemCount, true},
        {"ConfirmDrop", &R::ConfirmDrop},
        {"ConfirmDropToNo", &R::ConfirmDropToNo},
        {"ConfirmFileIt", &R::ConfirmFileIt},
        {"OldThumbs", &R::OldThumbs},
        {"InLineEditing", &R::InLineEditing},
        {"FileHintsOn", &R::FileHintsOn},
        {"DoubleClickExpand", &R::DoubleClickExpand},
        {"FolderOverlay", &R::FolderOverlay},
        {"FileWinColor", &R::FileWinColor},
        {"FullFileRefresh", &R::FullFileRefresh},
        {"ShellNotifyOff", &R::ShellNotifyOff},
        {"KernalNotifyOff", &R::KernalNotifyOff},
        {"MappedNotifyOff", &R::MappedNotifyOff},
        {"ForceInboxFolders", &R::ForceInboxFolders},
        {"AdvShellRefreshOff", &R::AdvShellRefreshOff},
        {"CabRootPath ", &R::CabRootPath, myCabinets},
        {"VersionIncrement", &R::VersionIncrement, 2},
        {"FillIncrementGaps", &R::FillIncrementGaps},
        {"UseUnderscore", &R::UseUnderscore},
        {"FileFilters", &R::FileFilters, "pdf,doc*,xls*,ppt*,wpd"},
        {"RecyclePath", &R::RecyclePath, "."},
        {"NoEmailTagLine", &R::NoEmailTagLine},
        {"UseSendMail", &R::UseSendMail, true},
        {"KeepSharedDBCn", &R::KeepSharedDBCn},
        {"HidePortalButton", &R::HidePortalButton},
        {"BackupAppPath", &R::BackupAppPath},
        {"ScanTransfer", &R::ScanTransfer},
        {"ScanMode", &R::ScanMode, 2},
        {"ScanLog", &R::ScanLog},
        {"ScanDefaultProfile", &R::ScanDefaultProfile},
        {"ScanInMemory", &R::ScanInMemory},
        {"ScanUseOld", &R::ScanUseOld},
        {"ScanNoProgress", &R::ScanNoProgress},
        {"SkipScanSnapRename", &R::SkipScanSnapRename},
        {"NoScanSnapSelName", &R::NoScanSnapSelName},
        {"OCRDefaultProfile", &R::OCRDefaultProfile},
        {"OCRScanSnap", &R::OCRScanSnap},
        {"OCRScanSnapPRofile", &R::OCRScanSnapProfile},
        {"OCRUseBatchDir", &R::OCRUseBatchDir},
        {"OCRBatchDir", &R::OCRBatchDir},
        {"SearchEngine", &R::SearchEngine, 1},
        {"SearchPDFHits", &R::SearchPDFHits},
        {"SearchLimit", &R::SearchLimit, 500},
        {"DtSearch", &R::DtSearch},
        {"IndexAutoDisabled", &R::IndexAutoDisabled},
        {"IndexAutoOption", &R::IndexAutoOption, 1},
        {"IndexInterval", &R::IndexInterval, 3},
        {"IndexTime", &R::IndexTime},
        {"IndexOutlook", &R::IndexOutlook},
        {"IndexRootPath", &R::IndexRootPath, myIndexes},
        {"IndexNetworkRootPath", &R::IndexNetworkRootPath},
        {"IndexExcludes", &R::IndexExcludes},
        {"ViewerFormat", &R::ViewerFormat},
        {"ViewerLoc", &R::ViewerLoc, 1},
        {"ViewerPDF", &R::ViewerPDF, 2},
        {"ViewerMain", &R::ViewerMain, 1},
        {"ViewerExcludes", &R::ViewerExcludes},
        {"SaoIgnoreLoc", &R::SaoIgnoreLoc},
        {"SaoSyncLoc", &R::SaoSyncLoc},
        {"SaoAllowThumbsEn", &R::SaoAllowThumbsEn},
        {"SaoUseThread", &R::SaoUseThread, true},
        {"SeparatorsKeepPages", &R::SeparatorsKeepPages},
        {"SeparatorsUsePath", &R::SeparatorsUsePath},
        {"SeparatorsPath", &R::SeparatorsPath},
        {"BarCodesDilate", &R::BarCodesDilate},
        {"OutlookDisable", &R::OutlookDisable},
        {"OutlookDrawerPrompt", &R::OutlookDrawerPrompt, true},
        {"OutlookIncludePublic", &R::OutlookIncludePublic},
        {"ConvertLogExpiry", &R::ConvertLogExpiry, 7},
        {"ConvertBackupPath", &R::ConvertBackupPath, myBackups},
        {"ConvertThreads", &R::ConvertThreads, 1},
        {"ConvertMaxQueue", &R::ConvertMaxQueue, 1000},
        {"ConvertRunAsService", &R::ConvertRunAsService},
        {"ConvertSkipLockCheck", &R::ConvertSkipLockCheck},
    };
    return t;
}

const RecordTable<THUBData>& hubDataTable()
{
    using R = THUBData;
    // Window and pane sizes use scaled(), so a missing size follows the model's DPI, while the
    // Forms sizes are plain 600 and 800 and are never scaled.
    static const RecordTable<R> t{
        {"WindowState", &R::WindowState},
        {"Monitor", &R::Monitor},
        {"AppHeight", &R::AppHeight, scaled(700)},
        {"AppWidth", &R::AppWidth, scaled(1030)},
        {"DrawerWidth", &R::DrawerWidth, scaled(250)},
        {"FolderHeight", &R::FolderHeight, scaled(150)},
        {"FolderWidth", &R::FolderWidth, scaled(250)},
        {"ExpTreeWidth", &R::ExpTreeWidth, scaled(250)},
        {"SplitHeight", &R::SplitHeight},
        {"SplitDrawerWidth", &R::SplitDrawerWidth, scaled(250)},
        {"SplitFolderHeight", &R::SplitFolderHeight, scaled(150)},
        {"SplitFolderWidth", &R::SplitFolderWidth, scaled(250)},
        {"SplitExpTreeWidth", &R::SplitExpTreeWidth, scaled(250)},
        {"CabInCombo", &R::CabInCombo},
        {"FilesBelow", &R::FilesBelow},
        {"FileViewStyle", &R::FileViewStyle, 3},
        {"CabFileCols", &R::CabFileCols},
        {"ExpFileCols", &R::ExpFileCols},
        {"ThumbSize", &R::ThumbSize, scaled(150)},
        {"ViewerHeight", &R::ViewerHeight, scaled(130)},
        {"ViewerWidth", &R::ViewerWidth, scaled(300)},
        {"ViewerState", &R::ViewerState},
        {"ViewerWinTop", &R::ViewerWinTop, 1},
        {"ViewerWinLeft", &R::ViewerWinLeft, 1},
        {"ViewerWinHeight", &R::ViewerWinHeight, scaled(600)},
        {"ViewerWinWidth", &R::ViewerWinWidth, scaled(800)},
        {"ViewerWinMonitor", &R::ViewerWinMonitor},
        {"ViewerFindWidth", &R::ViewerFindWidth, scaled(300)},
        {"ImgEditorHeight", &R::ImgEditorHeight, scaled(600)},
        {"ImgEditorWidth", &R::ImgEditorWidth, scaled(800)},
        {"ImgEditorState", &R::ImgEditorState},
        {"InboxSplitOn", &R::InboxSplitOn},
        {"UsedOnce", &R::UsedOnce},
        {"UsedOnceV9", &R::UsedOnceV9},
        {"SelCabName", &R::SelCabName},
        {"LastExpPath", &R::LastExpPath},
        {"LastInboxPath", &R::LastInboxPath},
        {"ShowHiddenItems", &R::ShowHiddenItems},
        {"ScanDetails", &R::ScanDetails, true},
        {"MoveCopyRenameChecked", &R::MoveCopyRenameChecked},
        {"TipIndex", &R::TipIndex},
        {"AppBarState", &R::AppBarState},
        {"AppBarSmallIcons", &R::AppBarSmallIcons, true},
        {"TextViewHeight", &R::TextViewHeight},
        {"OutputViewHeight", &R::OutputViewHeight},
        {"PagesThumbSize", &R::PagesThumbSize, scaled(150)},
        {"InsertBefore", &R::InsertBefore},
        {"SearchType", &R::SearchType},
        {"SearchHitNav", &R::SearchHitNav},
        {"SearchFuzzy", &R::SearchFuzzy, true},
        {"SearchStemming", &R::SearchStemming, true},
        {"SearchFileCols", &R::SearchFileCols},
        {"SearchSelCabs", &R::SearchSelCabs},
        {"FormsHeight", &R::FormsHeight, 600},
        {"FormsWidth", &R::FormsWidth, 800},
        {"FormsManageHeight", &R::FormsManageHeight, 600},
        {"FormsManageWidth", &R::FormsManageWidth, 800},
        {"FormsPrintToIndex", &R::FormsPrintToIndex},
        {"FormsPrintToDrawerFolder", &R::FormsPrintToDrawerFolder},
        {"LastCombineDeleteDef", &R::LastCombineDeleteDef},
        {"LastCombineDelete", &R::LastCombineDelete},
        {"LastDropDelete", &R::LastDropDelete},
        {"LastDropAppend", &R::LastDropAppend, true},
        {"LastUsePrintDriver1", &R::LastUsePrintDriver1},
        {"LastUsePrintDriver2", &R::LastUsePrintDriver2},
        {"AppPointY", &R::AppPointY},
        {"AppPointX", &R::AppPointX},
    };
    return t;
}

const RecordTable<TSAOData>& saoDataTable()
{
    using R = TSAOData;
    // AppTop and AppLeft default to -1 rather than to a scaled size.
    static const RecordTable<R> t{
        {"WindowState", &R::WindowState},
        {"AppHeight", &R::AppHeight, scaled(500)},
        {"AppWidth", &R::AppWidth, scaled(700)},
        {"AppTop", &R::AppTop, -1},
        {"AppLeft", &R::AppLeft, -1},
        {"DrawerWidth", &R::DrawerWidth, scaled(200)},
        {"FolderHeight", &R::FolderHeight, scaled(150)},
        {"FolderWidth", &R::FolderWidth, scaled(200)},
        {"CabInCombo", &R::CabInCombo},
        {"FilesBelow", &R::FilesBelow},
        {"FileViewStyle", &R::FileViewStyle, 3},
        {"CabFileCols", &R::CabFileCols},
        {"ViewerHeight", &R::ViewerHeight},
        {"ViewerWidth", &R::ViewerWidth},
        {"ViewerState", &R::ViewerState},
        {"NoFilter", &R::NoFilter},
        {"ShowFiles", &R::ShowFiles},
        {"DNSAWelcome", &R::DNSAWelcome},
        {"Path", &R::Path},
        {"Cabinet", &R::Cabinet},
        {"Drawer", &R::Drawer},
    };
    return t;
}

const RecordTable<TCVTData>& cvtDataTable()
{
    using R = TCVTData;
    static const RecordTable<R> t{
        {"WindowState", &R::WindowState},
        {"AppHeight", &R::AppHeight, scaled(700)},
        {"AppWidth", &R::AppWidth, scaled(1030)},
        {"ShowNetworkWarning", &R::ShowNetworkWarning, true},
        {"AppPointY", &R::AppPointY},
        {"AppPointX", &R::AppPointX},
        {"LimitScan", &R::LimitScan},
        {"ScanLimit", &R::ScanLimit, 500},
        {"UsedOnce", &R::UsedOnce},
        {"ShowDetails", &R::ShowDetails},
        {"SelJobName", &R::SelJobName},
    };
    return t;
}

const RecordTable<TADMData>& admDataTable()
{
    using R = TADMData;
    // RCVendorPassword carries an empty default and the ffSecret flag; TextToADMData also puts
    // back the field's prior value after reading, so no text ever sets it.
    static const RecordTable<R> t{
        {"WindowState", &R::WindowState},
        {"AppHeight", &R::AppHeight, scaled(650)},
        {"AppWidth", &R::AppWidth, scaled(900)},
        {"TransComputerName", &R::TransComputerName},
        {"TransComputerOnly", &R::TransComputerOnly},
        {"TransInterval", &R::TransInterval, 10},
        {"TransPaused", &R::TransPaused},
        {"HCInBox", &R::HCInBox},
        {"HCOutBox", &R::HCOutBox},
        {"HCCabinetID", &R::HCCabinetID},
        {"HCTemplateID", &R::HCTemplateID},
        {"HCDrawerFormatID", &R::HCDrawerFormatID},
        {"HCDrawerFormat", &R::HCDrawerFormat},
        {"RCVendorUserName", &R::RCVendorUserName},
        {"RCVendorPassword", &R::RCVendorPassword, {}, ffSecret},
        {"RCPracticeUserName", &R::RCPracticeUserName},
        {"RCUserNames", &R::RCUserNames},
        {"RCBrowserURL", &R::RCBrowserURL},
        {"RCTimeStamp", &R::RCTimeStamp},
    };
    return t;
}

const RecordTable<TPOLData>& polDataTable()
{
    using R = TPOLData;
    // No Deny key names a default of its own here.
    static const RecordTable<R> t{
        {"DenySharedDirEdit", &R::DenySharedDirEdit},
        {"DenySharedSettingsEdit", &R::DenySharedSettingsEdit},
        {"DenyInbox", &R::DenyInbox},
        {"DenyCabinets", &R::DenyCabinets},
        {"DenyPortal", &R::DenyPortal},
        {"DenyDrawersEdit", &R::DenyDrawersEdit},
        {"DenySettings", &R::DenySettings},
        {"DenySettingsEdit", &R::DenySettingsEdit},
        {"DenySAOSettingsEdit", &R::DenySAOSettingsEdit},
        {"DenyScanning", &R::DenyScanning},
        {"DenyFavorites", &R::DenyFavorites},
        {"DenyNamingOptions", &R::DenyNamingOptions},
        {"DenyFolderTemplates", &R::DenyFolderTemplates},
        {"DenySeparators", &R::DenySeparators},
        {"DenyEmail", &R::DenyEmail},
        {"DenyRecycleBin", &R::DenyRecycleBin},
        {"DenyRecycleBinEmpty", &R::DenyRecycleBinEmpty},
        {"DenyExplorerView", &R::DenyExplorerView},
        {"DenyDtSearch", &R::DenyDtSearch},
        {"DenyIndexing", &R::DenyIndexing},
        {"DenyPreview", &R::DenyPreview},
        {"DenyZip", &R::DenyZip},
        {"DenyPDFConversion", &R::DenyPDFConversion},
        {"DenyPDFEncryption", &R::DenyPDFEncryption},
        {"DenyEncryption", &R::DenyEncryption},
        {"DenyShred", &R::DenyShred},
        {"DenyCheckForUpdates", &R::DenyCheckForUpdates},
        {"DenySetupWizard", &R::DenySetupWizard},
        {"DenySupportOptions", &R::DenySupportOptions},
        {"DenyHiddenItemsEdit", &R::DenyHiddenItemsEdit},
        {"DenyAppBar", &R::DenyAppBar},
        {"DenyProcessedFiles", &R::DenyProcessedFiles},
        {"DenyVovavUzodizExport", &R::DenyVovavUzodizExport},
        {"DenyOpenCopyVersion", &R::DenyOpenCopyVersion},
        {"DenyDisplayWinPath", &R::DenyDisplayWinPath},
        {"DenySAOSwitchToWindows", &R::DenySAOSwitchToWindows},
        {"DenyBackupButton", &R::DenyBackupButton},
        {"DenyDeleteFiles", &R::DenyDeleteFiles},
        {"DenyRenameFiles", &R::DenyRenameFiles},
        {"DenySearchTab", &R::DenySearchTab},
    };
    return t;
}

template <class R> QString writeSettings(TItemType type, const R& rec, const RecordTable<R>& table)
{
    // HeaderOf on the type's name gives the header that readSettings looks for, so a record must
    // be written and read with the same item type.
    return WriteBlock(HeaderOf(ItemTypeName(type)), rec, table);
}

template <class R>
void readSettings(TItemType type, const QString& text, R& rec, const RecordTable<R>& table,
                  const DataModel* model)
{
    // The model is passed through so scaled() defaults use its DPI; it may be null.
    ReadBlock(text, HeaderOf(ItemTypeName(type)), rec, table, false, model);
}

// One entry per line, trimmed, empty lines and lines that look like a
// header dropped (they would end the block on the next read); CR LF between
// entries, none after the last (the text is the list, not a file's tail).
QString entryLines(const QStringList& entries)
{
    // For example, {" a ", "", "b"} keeps "a" and "b" and gives "a\r\nb"; an empty or all-blank
    // list gives an empty string.
    QStringList kept;
    for (const QString& e : entries) {
        const QString t = e.trimmed();
        if (!t.isEmpty() && !IsHeaderLine(t))
            kept << t;
    }
    return kept.join(QStringLiteral("\r\n"));
}

// A block of the file: its entries, each line ending with CR LF.
QString entryBlock(const QString& AText)
{
    // An empty result is returned as it is, so an empty list adds no blank line; otherwise, for
    // example, "a\nb" becomes "a\r\nb\r\n".
    const QString lines = entryLines(text::splitLines(AText));
    return lines.isEmpty() ? lines : lines + QStringLiteral("\r\n");
}

} // namespace

QString DefaultDateFormats()
{
    // The list of 27 entries, kept in this order; TextToCOMData uses it whenever the DateFormats
    // block is empty.
    return entryLines({
        "yyyy-mm-dd",   "yyyy-m-d",      "yy-mm-dd",   "yy-m-d",      "mmm d, yyyy", "mmm dd, yyyy",
        "mmmm d, yyyy", "mmmm dd, yyyy", "mmmm yyyy",  "mmm yyyy",    "mm-dd-yyyy",  "m-d-yyyy",
        "mm-dd-yy",     "m-d-yy",        "d mmm yyyy", "d mmmm yyyy", "dd mmm yyyy", "dd mmmm yyyy",
        "dd-mm-yyyy",   "d-m-yyyy",      "dd-mm-yy",   "d-m-yy",      "yyyy",        "mm",
        "mmm",          "mmmm",          "dd",
    });
}

QString DefaultBarCodeTypes()
{
    // Splitting on commas gives the four names, which entryLines then joins with CR LF.
    return entryLines(
        QStringLiteral("BT_Code39,BT_Code39Extended,BT_MicroQRCode,BT_QRCode").split(u','));
}

namespace {

// A text's blocks: the header line as written (none for the lines before
// the first header) and the lines up to the next header.
struct TextBlock {
    // Kept as written, spaces included, so textOf gives back the same line; blockIndex compares
    // trimmed copies.
    QString header;
    QStringList lines;
};

QList<TextBlock> blocksOf(const QString& AText)
{
    // Starts with one header-less block so lines before the first header have a place to go; that
    // block is always first, even when it is empty.
    QList<TextBlock> blocks{{}};
    for (QString line : AText.split(u'\n')) {
        // Dropping the CR makes CR LF and LF texts split the same. Splitting on '\n' keeps empty
        // lines, including the empty last line after a final newline.
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Each header line opens a new block; a header that appears twice gives two blocks, and
        // blockIndex finds only the first of them.
        if (IsHeaderLine(line))
            blocks.append({line, {}});
        else
            blocks.last().lines.append(line);
    }
    return blocks;
}

QString textOf(const QList<TextBlock>& ABlocks)
{
    QStringList lines;
    for (const TextBlock& b : ABlocks) {
        // The leading block has no header, so only its lines are written.
        if (!b.header.isEmpty())
            lines << b.header;
        lines << b.lines;
    }
    // Lines are joined with CR LF and no terminator, yet a text ending in a newline still
    // round-trips: "a\r\n" splits into "a" and an empty line, which join back to "a\r\n".
    return lines.join(QStringLiteral("\r\n"));
}

qsizetype blockIndex(const QList<TextBlock>& ABlocks, const QString& AHeader)
{
    // A linear search that returns the first block whose trimmed header matches, or -1 when none
    // does.
    for (qsizetype i = 0; i < ABlocks.size(); ++i)
        if (ABlocks[i].header.trimmed() == AHeader.trimmed())
            return i;
    return -1;
}

qsizetype keyIndex(const QStringList& ALines, const QString& AKey)
{
    // A key matches only when '=' follows it at once, so "Scan" does not match "ScanMode=2" and
    // "ScanMode =2" is not found under "ScanMode"; the first such line wins.
    for (qsizetype i = 0; i < ALines.size(); ++i)
        if (ALines[i].startsWith(AKey) && ALines[i].size() > AKey.size() &&
            ALines[i].at(AKey.size()) == u'=')
            return i;
    return -1;
}

} // namespace

QString MergeChangedSettings(const QString& keyedHeader, const QString& base, const QString& mine,
                             const QString& theirs)
{
    // The output starts as theirs, so every block and key that mine left untouched keeps theirs'
    // text.
    QList<TextBlock> out = blocksOf(theirs);
    const QList<TextBlock> was = blocksOf(base);
    // The header-less leading block of mine is treated like any list block, and it is matched with
    // the leading blocks of base and theirs through their empty headers.
    for (const TextBlock& now : blocksOf(mine)) {
        const qsizetype w = blockIndex(was, now.header);
        qsizetype t = blockIndex(out, now.header);
        // A list block counts as one value. If base held [a, b], mine holds [a, b, c] and theirs
        // holds [a], the result is [a, b, c]. Had mine still held [a, b], theirs' [a] would stay.
        if (now.header.trimmed() != keyedHeader) {
            // A block that base lacks is never skipped here, so a new block of mine always reaches
            // the output.
            if (w >= 0 && was[w].lines == now.lines)
                continue;
            if (t >= 0)
                out[t].lines = now.lines;
            else
                out.append(now);
            continue;
        }
        for (const QString& line : now.lines) {
            const qsizetype eq = line.indexOf(u'=');
            // Lines without '=' and lines that start with '=' have no key, so they never reach the
            // output.
            if (eq <= 0)
                continue;
            const QString key = line.left(eq);
            const qsizetype k = w >= 0 ? keyIndex(was[w].lines, key) : -1;
            // A line unchanged from base keeps theirs' value. With base ScanMode=2 and theirs
            // ScanMode=1, a mine of ScanMode=2 gives ScanMode=1, and a mine of ScanMode=3 gives
            // ScanMode=3.
            if (k >= 0 && was[w].lines[k] == line)
                continue;
            // If theirs has no keyed block, one empty block under mine's header is added, only
            // once, and t then points to it so the block's later changed keys land there too.
            if (t < 0) {
                out.append({now.header, {}});
                t = out.size() - 1;
            }
            QStringList& lines = out[t].lines;
            // A key theirs already has is replaced where it stands, so theirs' key order is kept.
            const qsizetype at = keyIndex(lines, key);
            if (at >= 0) {
                lines[at] = line;
                continue;
            }
            // A key the file lacks goes after its block's last line.
            qsizetype end = lines.size();
            // Steps back over trailing blank lines so the new key goes before the blank line that
            // separates this block from the next header: for ["A=1", "B=2", ""] it is inserted at
            // 2.
            while (end > 0 && lines[end - 1].trimmed().isEmpty())
                --end;
            lines.insert(end, line);
        }
    }
    return textOf(out);
}

QString COMDataToText(TCOMData& O)
{
    // Sets HasData on the caller's record before writing, which is why this writer takes a
    // non-const record.
    O.HasData = true;
    QString text = writeSettings(itCOMData, O, comDataTable());
    // The CR LF before each list header separates it from the text above it, and entryBlock ends
    // each list with CR LF of its own.
    text += QStringLiteral("\r\n") + kDateFormatsHeader + QStringLiteral("\r\n");
    // entryBlock drops entries that look like a header; kept, they would start a new block when
    // read.
    text += entryBlock(O.DateFormatsText);
    text += QStringLiteral("\r\n") + kBarCodesHeader + QStringLiteral("\r\n");
    text += entryBlock(O.BarCodesText);
    return text;
}

void TextToCOMData(const QString& AText, TCOMData& O, const DataModel* AModel)
{
    // readSettings fills only the keyed fields; the two list blocks are read separately below.
    readSettings(itCOMData, AText, O, comDataTable(), AModel);
    // A block entry that looks like a header would end the block early, so
    // such lines never reach the text (entryLines keeps them out on write).
    const QString formats = SectionText(AText, kDateFormatsHeader, SectionMode::Block);
    // An empty or missing block gives the built-in list, so a list written empty reads back as the
    // defaults.
    O.DateFormatsText =
        formats.isEmpty() ? DefaultDateFormats() : entryLines(text::splitLines(formats));
    const QString codes = SectionText(AText, kBarCodesHeader, SectionMode::Block);
    // Handled in the same way as the date formats: an empty block gives the four built-in types.
    O.BarCodesText = codes.isEmpty() ? DefaultBarCodeTypes() : entryLines(text::splitLines(codes));
}

QString HUBDataToText(const THUBData& O)
{
    return writeSettings(itHUBData, O, hubDataTable());
}

void TextToHUBData(const QString& AText, THUBData& O, const DataModel* AModel)
{
    // With a null model, scaled() defaults keep their design pixels.
    readSettings(itHUBData, AText, O, hubDataTable(), AModel);
}

QString SAODataToText(const TSAOData& O)
{
    return writeSettings(itSAOData, O, saoDataTable());
}

void TextToSAOData(const QString& AText, TSAOData& O, const DataModel* AModel)
{
    readSettings(itSAOData, AText, O, saoDataTable(), AModel);
}

QString CVTDataToText(const TCVTData& O)
{
    return writeSettings(itCVTData, O, cvtDataTable());
}

void TextToCVTData(const QString& AText, TCVTData& O, const DataModel* AModel)
{
    readSettings(itCVTData, AText, O, cvtDataTable(), AModel);
}

QString POLDataToText(const TPOLData& O)
{
    return writeSettings(itPOLData, O, polDataTable());
}

void TextToPOLData(const QString& AText, TPOLData& O, const DataModel* AModel)
{
    readSettings(itPOLData, AText, O, polDataTable(), AModel);
}

QString ADMDataToText(const TADMData& O)
{
    return writeSettings(itADMData, O, admDataTable());
}

void TextToADMData(const QString& AText, TADMData& O, const DataModel* AModel)
{
    // The value is saved before the read and restored after it, because readSettings sets every
    // field, this one included, to its default.
    const QString secret = O.RCVendorPassword; // not in the text; keep what the store gave
    readSettings(itADMData, AText, O, admDataTable(), AModel);
    O.RCVendorPassword = secret;
}

QString ADMDataStoredVendorPassword(const QString& AText)
{
    TMyDataUtils list;
    // Reads the raw key straight from the ADMData block, since TextToADMData never takes this
    // field from text.
    list.setText(SectionText(AText, HeaderOf(ItemTypeName(itADMData)), SectionMode::Block));
    return list.value(QStringLiteral("RCVendorPassword")).trimmed();
}

} // namespace qs
