// The text of scan and OCR profiles and of the scan options, and the
// conversions from a scan profile to scan options.
#include "data/store/DataUtils.h"

namespace qs {

namespace {

// Each record is written as a block under its own bracketed header, so one text can hold a
// [ScanJob] block and an [OCRJob] block side by side, and each reader picks out only its own
// block.
const QString kScanJobHeader = QStringLiteral("[ScanJob]");
const QString kOCRJobHeader = QStringLiteral("[OCRJob]");
const QString kScanOptionsHeader = QStringLiteral("[ScanOptions]");

// AStandAlone: the defaults of EmbedText, Separators and AutoRotate.
RecordTable<TRecOCRJob> makeOCRJobTable(bool AStandAlone)
{
    using O = TRecOCRJob;
    // Each entry ties a key to a member. A third value is that key's default. With AStandAlone
    // true, a stand-alone OCR profile starts with EmbedText, Separators and AutoRotate on; the OCR
    // part of a scan profile starts with them off. The other defaults are the same in both tables,
    // for example Timeout 120 and PDFCompressJPEG 75.
    return {
        {"ID", &O::ID},
        {"StatusID", &O::StatusID},
        {"TagID", &O::TagID},
        {"Name", &O::Name},
        {"PDFMode", &O::PDFMode},
        {"EmbedText", &O::EmbedText, AStandAlone},
        {"Separators", &O::Separators, AStandAlone},
        {"AutoRotate", &O::AutoRotate, AStandAlone},
        {"RemoveBlanks", &O::RemoveBlanks},
        {"UsePrintDriver", &O::UsePrintDriver},
        {"Engine", &O::Engine, 4},
        {"EmbedFormat", &O::EmbedFormat},
        {"LineBreakID", &O::LineBreakID},
        {"Timeout", &O::Timeout, 120},
        {"PageLimit", &O::PageLimit, 1},
        {"OCRThreads", &O::OCRThreads, 2},
        {"LimitPages", &O::LimitPages},
        {"SendToWord", &O::SendToWord},
        {"UseBothDests", &O::UseBothDests},
        {"KeepSepPages", &O::KeepSepPages},
        {"EnablePagesAsDoc", &O::EnablePagesAsDoc},
        {"PagesAsDoc", &O::PagesAsDoc},
        {"BarCodes", &O::BarCodes},
        {"BarCodesUnique", &O::BarCodesUnique},
        {"BarCodesSepDB", &O::BarCodesSepDB},
        {"BarCodesPath", &O::BarCodesPath},
        {"BarCodesRemove", &O::BarCodesRemove},
        {"ZonesAsBarCodes", &O::ZonesAsBarCodes},
        {"DeleteSepSource", &O::DeleteSepSource},
        {"RemoveBlanksThreshold", &O::RemoveBlanksThreshold},
        {"PDFPageSize", &O::PDFPageSize, 5},
        {"PDFDefaultDPI", &O::PDFDefaultDPI},
        {"PDFPageSizeOption", &O::PDFPageSizeOption},
        {"PDFCompressColor", &O::PDFCompressColor},
        {"PDFCompressIndex", &O::PDFCompressIndex},
        {"PDFCompressMono", &O::PDFCompressMono, 1},
        {"PDFCompressJPEG", &O::PDFCompressJPEG, 75},
        {"TIFForceBW", &O::TIFForceBW},
        {"PDFForceBW", &O::PDFForceBW},
        {"EmailAttachments", &O::EmailAttachments},
        {"MDTitle", &O::MDTitle},
        {"MDAuthor", &O::MDAuthor},
        {"MDSubject", &O::MDSubject},
        {"MDKeywords", &O::MDKeywords},
        {"MDReplaceKeywords", &O::MDReplaceKeywords},
        {"Passwords", &O::Passwords},
        {"DateTimeID", &O::DateTimeID},
    };
}

const RecordTable<TRecOCRJob>& ocrJobTable(bool AStandAlone)
{
    // Both tables are built once, on first use, and kept for the life of the process. The language
    // makes the first build of a function-local static thread-safe.
    static const RecordTable<TRecOCRJob> standAlone = makeOCRJobTable(true);
    static const RecordTable<TRecOCRJob> inScanJob = makeOCRJobTable(false);
    return AStandAlone ? standAlone : inScanJob;
}

const RecordTable<TRecScanJob>& scanJobTable()
{
    using S = TRecScanJob;
    // Holds only the scan fields. The nested OCRJob member has no entry here; it goes through the
    // OCR table as a separate block.
    static const RecordTable<S> t{
        {"ID", &S::ID},
        {"StatusID", &S::StatusID},
        {"TagID", &S::TagID},
        {"Name", &S::Name},
        {"PDFMode", &S::PDFMode},
        {"ScanType", &S::ScanType},
        {"ColorRes", &S::ColorRes},
        {"DPI", &S::DPI, 2},
        {"PaperSize", &S::PaperSize, 5},
        {"ShowUI", &S::ShowUI},
        {"SingleSheet", &S::SingleSheet},
        {"Duplex", &S::Duplex},
        {"ManualDuplex", &S::ManualDuplex},
        {"PromptForMore", &S::PromptForMore},
        {"OmitBlanks", &S::OmitBlanks},
        {"Deskew", &S::Deskew},
        {"Invert", &S::Invert},
        {"AutoCrop", &S::AutoCrop},
        {"Brightness", &S::Brightness},
        {"Contrast", &S::Contrast},
        {"Threshold", &S::Threshold, 128},
        {"PagesAsDoc", &S::PagesAsDoc},
        {"DefaultName", &S::DefaultName, "New Scan"},
        {"DefaultNamingID", &S::DefaultNamingID},
        {"BeforeIndex", &S::BeforeIndex},
    };
    return t;
}

// ProcessFileName, OrigPageCount and FileNameList are not stored.
const RecordTable<TRecScanOptions>& scanOptionsTable()
{
    using S = TRecScanOptions;
    static const RecordTable<S> t{
        {"Action", &S::Action},
        {"SourceName", &S::SourceName},
        {"OutputDir", &S::OutputDir},
        {"OutputName", &S::OutputName},
        {"MainWnd", &S::MainWnd},
        {"ColorRes", &S::ColorRes},
        {"DPI", &S::DPI},
        {"Duplex", &S::Duplex},
        {"Contrast", &S::Contrast},
        {"Brightness", &S::Brightness},
        {"Threshold", &S::Threshold, 128},
        {"ShowUI", &S::ShowUI},
        {"Deskew", &S::Deskew},
        {"Invert", &S::Invert},
        {"AutoCrop", &S::AutoCrop},
        {"ManualDuplex", &S::ManualDuplex},
        {"SingleSheet", &S::SingleSheet},
        {"OmitBlanks", &S::OmitBlanks},
        {"Append", &S::Append},
        {"Prepend", &S::Prepend},
        {"Insert", &S::Insert},
        {"InsertAfterPage", &S::InsertAfterPage},
        {"IsNew", &S::IsNew},
        {"IsTIF", &S::IsTIF},
        {"IsJPG", &S::IsJPG},
        {"PromptForMore", &S::PromptForMore},
        {"PaperSize", &S::PaperSize},
        {"PagesAsDoc", &S::PagesAsDoc},
        {"DefaultName", &S::DefaultName},
        {"DefaultNamingID", &S::DefaultNamingID},
        {"BeforeIndex", &S::BeforeIndex},
        {"Bookmark", &S::Bookmark},
        {"OmitBlanksThreshold", &S::OmitBlanksThreshold},
        {"Mode", &S::Mode},
        {"Transfer", &S::Transfer},
        {"InMemory", &S::InMemory},
        {"NoProgress", &S::NoProgress},
        {"UseOld", &S::UseOld},
        {"Profile", &S::Profile},
    };
    return t;
}

} // namespace

QString TDataUtils::RecOCRJobToText(const TRecOCRJob& ARec)
{
    // Writing always uses the stand-alone table, even for a scan profile's OCR part. The keys
    // written are the same in both tables; only the defaults used when reading differ.
    return WriteBlock(kOCRJobHeader, ARec, ocrJobTable(true));
}

void TDataUtils::TextToRecOCRJob(const QString& AText, TRecOCRJob& ARec, bool AStandAlone,
                                 bool isNew)
{
    ReadBlock(AText, kOCRJobHeader, ARec, ocrJobTable(AStandAlone), isNew);
}

QString TDataUtils::RecScanJobToText(const TRecScanJob& ARec)
{
    // Both blocks are trimmed, joined by one blank line, and the whole is trimmed again. The text
    // therefore never starts or ends with blank lines, whatever WriteBlock adds around a block.
    return (WriteBlock(kScanJobHeader, ARec, scanJobTable()).trimmed() + QStringLiteral("\n\n") +
            RecOCRJobToText(ARec.OCRJob))
        .trimmed();
}

void TDataUtils::TextToRecScanJob(const QString& AText, TRecScanJob& ARec, bool isNew)
{
    ReadBlock(AText, kScanJobHeader, ARec, scanJobTable(), isNew);
    // The OCR part is always read with isNew set and with the embedded table, whatever the caller
    // passed for the scan part. Keys missing from the [OCRJob] block therefore get the embedded
    // defaults, with EmbedText, Separators and AutoRotate off.
    TextToRecOCRJob(AText, ARec.OCRJob, false, true);
}

QString TDataUtils::RecScanOptionsToText(const TRecScanOptions& ARec, bool ASkipProcessOptions)
{
    const QString block = WriteBlock(kScanOptionsHeader, ARec, scanOptionsTable());
    // With ASkipProcessOptions only the [ScanOptions] block is produced. Otherwise the process
    // options follow after one blank line, joined the same way as a scan profile's two blocks.
    if (ASkipProcessOptions)
        return block;
    return (block.trimmed() + QStringLiteral("\n\n") + RecProcessOptionsToText(ARec.ProcessOpts))
        .trimmed();
}

void TDataUtils::TextToRecScanOptions(const QString& AText, TRecScanOptions& ARec, bool isNew)
{
    // FileNameList points at the caller's list and has no table entry. It is saved here and put
    // back after ReadBlock, so the caller's pointer survives the read, even a read as new.
    QStringList* const callersList = ARec.FileNameList;
    ReadBlock(AText, kScanOptionsHeader, ARec, scanOptionsTable(), isNew);
    ARec.FileNameList = callersList;
    // The process options are always read as new, whatever the caller passed for the scan options.
    TextToRecProcessOptions(AText, ARec.ProcessOpts, true);
}

void TDataUtils::RecScanJobToRecScanOptions(const TRecScanJob& AJob, TRecScanOptions& AOptions,
                                            bool isNew)
{
    // With isNew, reading an empty text as new first resets the options. Fields the profile does
    // not set, such as Action, OutputDir, Mode or Profile, then get their table defaults. Without
    // isNew they keep the caller's values.
    if (isNew)
        TextToRecScanOptions(QString(), AOptions, true);
    // ScanType 0 (PDF) sets neither flag. ScanType 1 sets only IsTIF, and ScanType 2 sets only
    // IsJPG.
    AOptions.IsTIF = AJob.ScanType == 1;
    AOptions.IsJPG = AJob.ScanType == 2;
    AOptions.ShowUI = AJob.ShowUI;
    AOptions.ColorRes = AJob.ColorRes;
    AOptions.DPI = AJob.DPI;
    AOptions.Duplex = AJob.Duplex;
    AOptions.ManualDuplex = AJob.ManualDuplex;
    AOptions.SingleSheet = AJob.SingleSheet;
    AOptions.OmitBlanks = AJob.OmitBlanks;
    AOptions.Deskew = AJob.Deskew;
    AOptions.Invert = AJob.Invert;
    AOptions.AutoCrop = AJob.AutoCrop;
    AOptions.Brightness = AJob.Brightness;
    AOptions.Contrast = AJob.Contrast;
    AOptions.Threshold = AJob.Threshold;
    AOptions.PromptForMore = AJob.PromptForMore;
    AOptions.PaperSize = AJob.PaperSize;
    AOptions.PagesAsDoc = AJob.PagesAsDoc;
    AOptions.DefaultName = AJob.DefaultName;
    AOptions.DefaultNamingID = AJob.DefaultNamingID;
    // A profile never asks to add pages to an existing document, so the append, prepend and insert
    // fields are always cleared here.
    AOptions.Append = false;
    AOptions.Prepend = false;
    AOptions.Insert = false;
    AOptions.InsertAfterPage = 0;
    RecOCRJobToRecProcessOptions(AJob.OCRJob, AOptions.ProcessOpts, true);
    // This runs after the OCR conversion, so the scan profile's PagesAsDoc replaces whatever
    // RecOCRJobToRecProcessOptions put into the process options.
    AOptions.ProcessOpts.PagesAsDoc = AJob.PagesAsDoc;
}

} // namespace qs
