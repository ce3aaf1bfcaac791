// The text of conversion jobs and of the per-run records exchanged with the
// conversion agent: [ConvertJob], [Destination<n>], [Input], [Output<n>] and
// [ProcessOptions] with its [BarCodes] and [RouteFailures] blocks.
#include "data/store/DataUtils.h"

#include "data/settings/SettingsData.h"
#include "frame/MyUtilsFiles.h"

#include <QDir>
#include <QFileInfo>

namespace qs {

namespace {

// Headers of the single-record sections; the numbered headers come from destinationHeader and
// outputHeader.
const QString kConvertJobHeader = QStringLiteral("[ConvertJob]");
const QString kInputHeader = QStringLiteral("[Input]");
const QString kProcessOptionsHeader = QStringLiteral("[ProcessOptions]");
const QString kBarCodesHeader = QStringLiteral("[BarCodes]");
const QString kRouteFailuresHeader = QStringLiteral("[RouteFailures]");

// Counts from 1: the list entry at index i is written as [Destination<i+1>], the numbering that
// readNumbered starts from.
QString destinationHeader(int AIndex)
{
    return QStringLiteral("[Destination%1]").arg(AIndex);
}

QString outputHeader(int AIndex)
{
    return QStringLiteral("[Output%1]").arg(AIndex);
}

// Maps each key to its member for WriteBlock and ReadBlock, built once on the first call and
// shared by every read and write. Destinations has no entry here: RecConvertJobToText and
// TextToRecConvertJob write and read them as numbered [Destination<n>] blocks.
const RecordTable<TRecConvertJob>& convertJobTable()
{
    using J = TRecConvertJob;
    // A schedule time that is missing or unreadable is unset, never "now":
    // "now" would start a window the user never set.
    static const RecordTable<J> t{
        {"ID", &J::ID},
        {"StatusID", &J::StatusID},
        {"TagID", &J::TagID},
        {"Name", &J::Name},
        {"JobID", &J::JobID},
        {"Enabled", &J::Enabled},
        {"PriorityID", &J::PriorityID},
        {"SourceDir", &J::SourceDir},
        {"SourceFileTypes", &J::SourceFileTypes},
        {"SourceFileExts", &J::SourceFileExts},
        {"Recurse", &J::Recurse},
        {"BatchDir", &J::BatchDir},
        {"UseBatchDir", &J::UseBatchDir},
        {"BackupDir", &J::BackupDir},
        {"SkipBackup", &J::SkipBackup},
        {"KeepSubFolders", &J::KeepSubFolders},
        {"UseBothDests", &J::UseBothDests},
        {"KeepSepPages", &J::KeepSepPages},
        {"EnablePagesAsDoc", &J::EnablePagesAsDoc},
        {"PagesAsDoc", &J::PagesAsDoc},
        {"BarCodes", &J::BarCodes},
        {"BarCodesUnique", &J::BarCodesUnique},
        {"BarCodesSepDB", &J::BarCodesSepDB},
        {"BarCodesPath", &J::BarCodesPath},
        {"BarCodesRemove", &J::BarCodesRemove},
        {"ZonesAsBarCodes", &J::ZonesAsBarCodes},
        {"DeleteSepSource", &J::DeleteSepSource},
        {"RedoHiddenText", &J::RedoHiddenText},
        {"RouteSearchable", &J::RouteSearchable},
        {"SkipIfOutput", &J::SkipIfOutput},
        {"DeleteSource", &J::DeleteSource},
        {"DateTimeID", &J::DateTimeID},
        {"FailedLog", &J::FailedLog},
        {"PDFMode", &J::PDFMode},
        {"EmbedText", &J::EmbedText},
        {"Separators", &J::Separators},
        {"AutoRotate", &J::AutoRotate},
        {"SendToWord", &J::SendToWord},
        {"RemoveBlanks", &J::RemoveBlanks},
        {"UsePrintDriver", &J::UsePrintDriver},
        {"Engine", &J::Engine},
        {"EmbedFormat", &J::EmbedFormat},
        {"LineBreakID", &J::LineBreakID},
        {"Timeout", &J::Timeout, 120},
        {"LimitPages", &J::LimitPages},
        {"PageLimit", &J::PageLimit, 1},
        {"OCRThreads", &J::OCRThreads, 2},
        {"RemoveBlanksThreshold", &J::RemoveBlanksThreshold},
        {"PDFPageSize", &J::PDFPageSize, 5},
        {"PDFDefaultDPI", &J::PDFDefaultDPI},
        {"PDFPageSizeOption", &J::PDFPageSizeOption},
        {"PDFCompressColor", &J::PDFCompressColor},
        {"PDFCompressIndex", &J::PDFCompressIndex},
        {"PDFCompressMono", &J::PDFCompressMono, 1},
        {"PDFCompressJPEG", &J::PDFCompressJPEG, 75},
        {"TIFForceBW", &J::TIFForceBW},
        {"PDFForceBW", &J::PDFForceBW},
        {"EmailAttachments", &J::EmailAttachments},
        {"MDTitle", &J::MDTitle},
        {"MDAuthor", &J::MDAuthor},
        {"MDSubject", &J::MDSubject},
        {"MDKeywords", &J::MDKeywords},
        {"MDReplaceKeywords", &J::MDReplaceKeywords},
        {"Passwords", &J::Passwords},
        {"ScheduleInterval", &J::ScheduleInterval},
        {"SchedulePeriod", &J::SchedulePeriod},
        {"ScheduleStartTime", &J::ScheduleStartTime, {}, ffUnsetDateTime},
        {"ScheduleEndTime", &J::ScheduleEndTime, {}, ffUnsetDateTime},
        {"ScheduleStartDay", &J::ScheduleStartDay},
        {"ScheduleEndDay", &J::ScheduleEndDay},
        {"SchedulePeriod2", &J::SchedulePeriod2},
        {"ScheduleStartTime2", &J::ScheduleStartTime2, {}, ffUnsetDateTime},
        {"ScheduleEndTime2", &J::ScheduleEndTime2, {}, ffUnsetDateTime},
        {"ScheduleStartDay2", &J::ScheduleStartDay2},
        {"ScheduleEndDay2", &J::ScheduleEndDay2},
    };
    return t;
}

// ID, CabName and DrawerName are not stored.
const RecordTable<TRecDestination>& destinationTable()
{
    using D = TRecDestination;
    static const RecordTable<D> t{
        {"SepID", &D::SepID},
        {"TypeID", &D::TypeID},
        {"MainDir", &D::MainDir},
        {"BaseDir", &D::BaseDir},
        {"FileTypeID", &D::FileTypeID},
        {"FileNameExp", &D::FileNameExp},
        {"FileNameInc", &D::FileNameInc},
        {"FolderNameExp", &D::FolderNameExp},
        {"Delete", &D::Delete},
    };
    return t;
}

const RecordTable<TRecInput>& inputTable()
{
    using I = TRecInput;
    static const RecordTable<I> t{
        {"ID", &I::ID},
        {"PriorityID", &I::PriorityID},
        {"StatusID", &I::StatusID},
        {"Path", &I::Path},
        {"BackupPath", &I::BackupPath},
        {"DateCreated", &I::DateCreated},
        {"DateModified", &I::DateModified},
        {"Size", &I::Size},
        {"OutputSize", &I::OutputSize},
        {"NoSkipList", &I::NoSkipList},
        {"Pages", &I::Pages},
        {"BlankPagesRemoved", &I::BlankPagesRemoved},
        {"BlanksInfo", &I::BlanksInfo},
        {"Outputs", &I::Outputs},
        {"OCRPages", &I::OCRPages},
        {"Separators", &I::Separators},
        {"PagesAsDocSeps", &I::PagesAsDocSeps},
        {"FailedSeparators", &I::FailedSeparators},
        {"Errors", &I::Errors},
        {"Messages", &I::Messages},
        {"Log", &I::Log},
        {"TimeStart", &I::TimeStart},
        {"TimeEnd", &I::TimeEnd},
        {"TimeElapsed", &I::TimeElapsed},
        {"JobID", &I::JobID},
        {"JobName", &I::JobName},
        {"LogIDStr", &I::LogIDStr},
        {"ProcessIndex", &I::ProcessIndex},
        {"OptionsFile", &I::OptionsFile},
    };
    return t;
}

const RecordTable<TRecOutput>& outputTable()
{
    using O = TRecOutput;
    static const RecordTable<O> t{
        {"ID", &O::ID},
        {"InputID", &O::InputID},
        {"JobID", &O::JobID},
        {"Path", &O::Path},
        {"StatusID", &O::StatusID},
        {"Pages", &O::Pages},
        {"Size", &O::Size},
        {"IsSep", &O::IsSep},
        {"SepName", &O::SepName},
        {"SepCode", &O::SepCode},
        {"SepDests", &O::SepDests},
        {"SepPage", &O::SepPage},
        {"PageRange", &O::PageRange},
    };
    return t;
}

// ConvertToZoneTIF is never stored.
const RecordTable<TRecProcessOptions>& processOptionsTable()
{
    using P = TRecProcessOptions;
    // Input, Destinations, Outputs, BarCodesAsText and RouteFailedText have no entry; they are
    // written and read as sections of their own. Of the conversions below, only
    // COMDataToRecProcessOptions sets BarCodesDilate.
    static const RecordTable<P> t{
        {"PDFMode", &P::PDFMode},
        {"EmbedText", &P::EmbedText},
        {"Separators", &P::Separators},
        {"AutoRotate", &P::AutoRotate},
        {"RemoveBlanks", &P::RemoveBlanks},
        {"UsePrintDriver", &P::UsePrintDriver},
        {"Engine", &P::Engine, 4},
        {"EmbedFormat", &P::EmbedFormat},
        {"LineBreakID", &P::LineBreakID},
        {"Timeout", &P::Timeout, 120},
        {"LimitPages", &P::LimitPages},
        {"PageLimit", &P::PageLimit, 1},
        {"OCRThreads", &P::OCRThreads, 2},
        {"SendToWord", &P::SendToWord},
        {"ConvertToPDF", &P::ConvertToPDF},
        {"ConvertToTIF", &P::ConvertToTIF},
        {"PrintToPDF", &P::PrintToPDF},
        {"ExtractText", &P::ExtractText},
        {"SendToEmail", &P::SendToEmail},
        {"BarCodes", &P::BarCodes},
        {"BarCodesUnique", &P::BarCodesUnique},
        {"BarCodesSepDB", &P::BarCodesSepDB},
        {"BarCodesPath", &P::BarCodesPath},
        {"BarCodesRemove", &P::BarCodesRemove},
        {"BarCodesDilate", &P::BarCodesDilate},
        {"ZonesAsBarCodes", &P::ZonesAsBarCodes},
        {"DeleteSepSource", &P::DeleteSepSource},
        {"PagesAsDoc", &P::PagesAsDoc},
        {"Keywords", &P::Keywords},
        {"CopyMetaData", &P::CopyMetaData},
        {"MakeNew", &P::MakeNew},
        {"AfterPage", &P::AfterPage},
        {"PDFDefaultDPI", &P::PDFDefaultDPI},
        {"PDFPageSizeOption", &P::PDFPageSizeOption},
        {"PDFPageSize", &P::PDFPageSize, 5},
        {"PDFCompressColor", &P::PDFCompressColor},
        {"PDFCompressIndex", &P::PDFCompressIndex},
        {"PDFCompressMono", &P::PDFCompressMono, 1},
        {"PDFCompressJPEG", &P::PDFCompressJPEG, 75},
        {"TIFForceBW", &P::TIFForceBW},
        {"PDFForceBW", &P::PDFForceBW},
        {"EmailAttachments", &P::EmailAttachments},
        {"MDTitle", &P::MDTitle},
        {"MDAuthor", &P::MDAuthor},
        {"MDSubject", &P::MDSubject},
        {"MDKeywords", &P::MDKeywords},
        {"MDReplaceKeywords", &P::MDReplaceKeywords},
        {"Passwords", &P::Passwords},
        {"SkipIfOutput", &P::SkipIfOutput},
        {"UseBothDests", &P::UseBothDests},
        {"KeepSepPages", &P::KeepSepPages},
        {"OverWriteOnRoute", &P::OverWriteOnRoute},
        {"ForceOverWriteOnRoute", &P::ForceOverWriteOnRoute},
        {"RemoveBlanksThreshold", &P::RemoveBlanksThreshold, 10},
        {"InputToOpenFile", &P::InputToOpenFile},
        {"IsEditTab", &P::IsEditTab},
        {"RedoHiddenText", &P::RedoHiddenText},
        {"RouteSearchable", &P::RouteSearchable},
        {"DateTimeID", &P::DateTimeID},
        {"DeleteSource", &P::DeleteSource},
        {"CabName", &P::CabName},
        {"DrawerName", &P::DrawerName},
    };
    return t;
}

// Trims the first part and then the whole, so an empty part adds no blank lines. "A" and "" give
// "A"; "A" and "B" give A, an empty line, then B.
QString joinParts(const QString& AFirst, const QString& ASecond)
{
    return (AFirst.trimmed() + QStringLiteral("\n\n") + ASecond).trimmed();
}

// Reads the numbered blocks 1, 2, ... up to the first missing one. The text
// is split once: a job with thousands of blocks is read in one pass.
template <class R>
void readNumbered(const QString& AText, QList<R>& AList, bool isNew, const RecordTable<R>& ATable,
                  QString (*header)(int))
{
    // A new read drops the old records, so none of them becomes the starting point for a block
    // below.
    if (isNew)
        AList.clear();
    const SectionIndex sections(AText);
    qsizetype found = 0;
    for (int n = 1;; ++n) {
        // Stops at the first number whose block is missing or empty, so a text with only
        // [Destination1] and [Destination3] reads one record.
        const QString block = sections.block(header(n));
        if (block.isEmpty())
            break;
        // When updating, ReadRecord starts from the record already at this position; otherwise it
        // starts from a default-constructed one.
        R scratch = !isNew && found < AList.size() ? AList[found] : R{};
        TMyDataUtils list;
        list.setText(block);
        ReadRecord(list, scratch, ATable);
        // Writes back in place or appends, so the list grows only as far as blocks are found.
        if (found < AList.size())
            AList[found] = scratch;
        else
            AList.append(scratch);
        ++found;
    }
    // Drops the old records past the last block read: five records and three blocks leave three.
    AList.resize(found);
}

} // namespace

// ---- job ----

QString TDataUtils::RecConvertJobToText(const TRecConvertJob& ARec)
{
    // Writes the job section, then the numbered destinations with a blank line between them; an
    // empty destination list adds nothing.
    return joinParts(WriteBlock(kConvertJobHeader, ARec, convertJobTable()),
                     RecDestinationsToText(ARec.Destinations));
}

void TDataUtils::TextToRecConvertJob(const QString& AText, TRecConvertJob& ARec, bool isNew)
{
    ReadBlock(AText, kConvertJobHeader, ARec, convertJobTable(), isNew);
    // Destinations are always rebuilt from the text, whatever isNew is, so a job text with no
    // destination blocks leaves the list empty.
    TextToRecDestinations(AText, ARec.Destinations, true);
}

// ---- destinations and outputs ----

QString TDataUtils::RecDestinationToText(int AIndex, const TRecDestination& ARec)
{
    return WriteBlock(destinationHeader(AIndex), ARec, destinationTable());
}

void TDataUtils::TextToRecDestination(int AIndex, const QString& AText, bool isNew,
                                      TRecDestination& ARec)
{
    ReadBlock(AText, destinationHeader(AIndex), ARec, destinationTable(), isNew);
}

QString TDataUtils::RecDestinationsToText(const TRecDestinations& AList)
{
    QString text;
    for (qsizetype i = 0; i < AList.size(); ++i)
        text += RecDestinationToText(int(i) + 1, AList[i]) + u'\n';
    return text.trimmed();
}

void TDataUtils::TextToRecDestinations(const QString& AText, TRecDestinations& AList, bool isNew)
{
    readNumbered(AText, AList, isNew, destinationTable(), destinationHeader);
}

QString TDataUtils::RecInputToText(const TRecInput& ARec)
{
    return WriteBlock(kInputHeader, ARec, inputTable());
}

void TDataUtils::TextToRecInput(const QString& AText, TRecInput& ARec, bool isNew)
{
    ReadBlock(AText, kInputHeader, ARec, inputTable(), isNew);
}

QString TDataUtils::RecOutputToText(int AIndex, const TRecOutput& ARec)
{
    return WriteBlock(outputHeader(AIndex), ARec, outputTable());
}

void TDataUtils::TextToRecOutput(int AIndex, const QString& AText, bool isNew, TRecOutput& ARec)
{
    ReadBlock(AText, outputHeader(AIndex), ARec, outputTable(), isNew);
}

QString TDataUtils::RecOutputsToText(const TRecOutputs& AList)
{
    QString text;
    // Uses the same numbering as the destinations, so TextToRecOutputs reads the outputs back in
    // list order.
    for (qsizetype i = 0; i < AList.size(); ++i)
        text += RecOutputToText(int(i) + 1, AList[i]) + u'\n';
    return text.trimmed();
}

void TDataUtils::TextToRecOutputs(const QString& AText, TRecOutputs& AList, bool isNew)
{
    readNumbered(AText, AList, isNew, outputTable(), outputHeader);
}

// ---- processing options ----

QString TDataUtils::RecProcessOptionsToText(const TRecProcessOptions& ARec)
{
    // Layout: the [ProcessOptions] keys, an empty line, [BarCodes] with its text, an empty line,
    // [RouteFailures] with its text, then [Input], the destinations and the outputs, each added
    // through joinParts.
    TMyDataUtils list;
    list.append(kProcessOptionsHeader);
    WriteRecord(list, ARec, processOptionsTable());
    list.append(QString());
    list.append(kBarCodesHeader);
    list.append(WithoutHeaderLines(ARec.BarCodesAsText));
    list.append(QString());
    list.append(kRouteFailuresHeader);
    list.append(WithoutHeaderLines(ARec.RouteFailedText));
    QString text = list.text().trimmed();
    text = joinParts(text, RecInputToText(ARec.Input));
    text = joinParts(text, RecDestinationsToText(ARec.Destinations));
    return joinParts(text, RecOutputsToText(ARec.Outputs));
}

void TDataUtils::TextToRecProcessOptions(const QString& AText, TRecProcessOptions& ARec, bool isNew)
{
    // isNew applies only to the options block. The input, destinations and outputs are always read
    // as new, so each holds exactly what the text carries.
    ReadBlock(AText, kProcessOptionsHeader, ARec, processOptionsTable(), isNew);
    TextToRecInput(AText, ARec.Input, true);
    TextToRecDestinations(AText, ARec.Destinations, true);
    TextToRecOutputs(AText, ARec.Outputs, true);
    // The two free-text sections are taken whole, in SectionMode::Block, instead of through a
    // table.
    ARec.BarCodesAsText = SectionText(AText, kBarCodesHeader, SectionMode::Block);
    ARec.RouteFailedText = SectionText(AText, kRouteFailuresHeader, SectionMode::Block);
}

bool TDataUtils::ProcessOptionsToTextFile(const TRecProcessOptions& ARec, const QString& AFileName)
{
    // With a byte-order mark, so input paths outside the ANSI code page reach
    // the agent intact; its reader takes the encoding from the mark.
    const QString dir = QFileInfo(AFileName).absolutePath();
    // Returns false for an empty name, or when the file's folder cannot be forced, before anything
    // is written; otherwise it returns what TrySaveTextFile returns.
    if (AFileName.isEmpty() || !ForceFolder(dir))
        return false;
    // An older file of that name is no sign that these options arrived.
    return TrySaveTextFile(AFileName, RecProcessOptionsToText(ARec));
}

void TDataUtils::TextFileToRecProcessOptions(const QString& AFileName, TRecProcessOptions& ARec)
{
    // Resets the record first, so a missing file, a path that is no regular file or a failed load
    // all leave Input.Path empty. GetActiveFileList relies on that empty path to skip such files.
    ARec = TRecProcessOptions{};
    QString text;
    if (QFileInfo(AFileName).isFile() && TryLoadTextFile(AFileName, text))
        TextToRecProcessOptions(text, ARec, true);
}

// ---- conversions ----

namespace {

// The options an OCR profile, a job and processing options all carry; Dst
// and Src may differ in type.
template <class Dst, class Src> void copySharedOptions(Dst& d, const Src& s)
{
    // Copies only the members named here. Dst and Src must each have every one of them, or the
    // template does not compile for that pair.
    d.PDFMode = s.PDFMode;
    d.EmbedText = s.EmbedText;
    d.Separators = s.Separators;
    d.AutoRotate = s.AutoRotate;
    d.RemoveBlanks = s.RemoveBlanks;
    d.UsePrintDriver = s.UsePrintDriver;
    d.Engine = s.Engine;
    d.EmbedFormat = s.EmbedFormat;
    d.Timeout = s.Timeout;
    d.LimitPages = s.LimitPages;
    d.PageLimit = s.PageLimit;
    d.OCRThreads = s.OCRThreads;
    d.SendToWord = s.SendToWord;
    d.UseBothDests = s.UseBothDests;
    d.KeepSepPages = s.KeepSepPages;
    d.BarCodes = s.BarCodes;
    d.BarCodesUnique = s.BarCodesUnique;
    d.BarCodesSepDB = s.BarCodesSepDB;
    d.BarCodesPath = s.BarCodesPath;
    d.BarCodesRemove = s.BarCodesRemove;
    d.ZonesAsBarCodes = s.ZonesAsBarCodes;
    d.DeleteSepSource = s.DeleteSepSource;
    d.RemoveBlanksThreshold = s.RemoveBlanksThreshold;
    d.PDFPageSize = s.PDFPageSize;
    d.PDFDefaultDPI = s.PDFDefaultDPI;
    d.PDFPageSizeOption = s.PDFPageSizeOption;
    d.PDFCompressColor = s.PDFCompressColor;
    d.PDFCompressIndex = s.PDFCompressIndex;
    d.PDFCompressMono = s.PDFCompressMono;
    d.PDFCompressJPEG = s.PDFCompressJPEG;
    d.TIFForceBW = s.TIFForceBW;
    d.PDFForceBW = s.PDFForceBW;
    d.EmailAttachments = s.EmailAttachments;
    d.MDTitle = s.MDTitle;
    d.MDAuthor = s.MDAuthor;
    d.MDSubject = s.MDSubject;
    d.MDKeywords = s.MDKeywords;
    d.MDReplaceKeywords = s.MDReplaceKeywords;
    d.Passwords = s.Passwords;
    d.DateTimeID = s.DateTimeID;
}

// The options an OCR profile and a job share.
template <class Dst, class Src> void copyOCROptions(Dst& d, const Src& s)
{
    // These three stay out of copySharedOptions because TRecProcessOptions has no
    // EnablePagesAsDoc; jobToProcessOptions sets LineBreakID and PagesAsDoc its own way.
    copySharedOptions(d, s);
    d.LineBreakID = s.LineBreakID;
    d.EnablePagesAsDoc = s.EnablePagesAsDoc;
    d.PagesAsDoc = s.PagesAsDoc;
}

} // namespace

void TDataUtils::RecOCRJobToRecConvertJob(const TRecOCRJob& AJob, TRecConvertJob& AConvertJob)
{
    // Cleared first, so everything the copy does not carry, such as Name, SourceDir and
    // Destinations, is reset instead of kept from before.
    AConvertJob = TRecConvertJob{};
    copyOCROptions(AConvertJob, AJob);
}

void TDataUtils::RecConvertJobToRecOCRob(const TRecConvertJob& AConvertJob, TRecOCRJob& AJob)
{
    // Cleared first for the same reason: only the copied options come from the job.
    AJob = TRecOCRJob{};
    copyOCROptions(AJob, AConvertJob);
}

namespace {

// The processing options of a job or an OCR profile: what both carry.
template <class J> void jobToProcessOptions(const J& s, TRecProcessOptions& d)
{
    copySharedOptions(d, s);
    // A negative LineBreakID becomes 0. With EnablePagesAsDoc off, PagesAsDoc becomes 0, so a
    // PagesAsDoc of 3 with the switch off passes 0.
    d.LineBreakID = s.LineBreakID < 0 ? 0 : s.LineBreakID;
    d.PagesAsDoc = s.EnablePagesAsDoc ? s.PagesAsDoc : 0;
}

} // namespace

void TDataUtils::RecOCRJobToRecProcessOptions(const TRecOCRJob& AJob, TRecProcessOptions& AOptions,
                                              bool isNew)
{
    // With isNew, AOptions is first reset by reading an empty options text. Without it, every
    // member the copy does not set, such as Input and Outputs, keeps the caller's value.
    if (isNew)
        TextToRecProcessOptions(QString(), AOptions, true);
    jobToProcessOptions(AJob, AOptions);
}

void TDataUtils::RecConvertJobToRecProcessOptions(const TRecConvertJob& AJob,
                                                  TRecProcessOptions& AOptions, bool isNew)
{
    if (isNew)
        TextToRecProcessOptions(QString(), AOptions, true);
    jobToProcessOptions(AJob, AOptions);
    // Only this path sets these fields; the OCR-profile overload does not. The job's destinations
    // are copied whole.
    AOptions.RedoHiddenText = AJob.RedoHiddenText;
    AOptions.RouteSearchable = AJob.RouteSearchable;
    AOptions.DeleteSource = AJob.DeleteSource;
    AOptions.SkipIfOutput = AJob.SkipIfOutput;
    AOptions.Destinations = AJob.Destinations;
}

void TDataUtils::COMDataToRecProcessOptions(const TCOMData& O, TRecProcessOptions& AOptions)
{
    // Only the bar-code text and the dilate switch come from the COM data; every other option is
    // left as it was.
    AOptions.BarCodesAsText = O.BarCodesText;
    AOptions.BarCodesDilate = O.BarCodesDilate;
}

} // namespace qs
