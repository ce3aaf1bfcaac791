#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The conversion-job record and the per-run records that this program and
// the conversion agent exchange through files: one input, its outputs and
// the options of one processing run. Records only: their text is in
// DataUtils.h (ConvertJobText.cpp), the routing in Destinations.h.
namespace qs {

struct TRecDestination {
    int ID = 0; // not stored
    int SepID = 0;
    int TypeID = 0;
    QString MainDir;       // full path, or relative to the input file's folder
    QString BaseDir;       // source base folder whose structure is mirrored
    int FileTypeID = 0;    // index of DestinationExtension
    QString FileNameExp;   // naming expression of the file name
    int FileNameInc = 0;   // digits of the number the naming appends
    QString FolderNameExp; // naming expression of a sub-folder
    bool Delete = false;
    QString CabName;    // not stored
    QString DrawerName; // not stored
};
using TRecDestinations = QList<TRecDestination>;

struct TRecConvertJob {
    int ID = 0;
    int StatusID = 0;
    int TagID = 0;
    QString Name;
    int JobID = 0; // 1 for "#DEFAULT#", else 2..100000
    bool Enabled = false;
    int PriorityID = 0; // 0 none, 1 low, 2 medium, 3 high
    QString SourceDir;
    int SourceFileTypes = 0;
    QString SourceFileExts; // comma list: "PDF,TIF,TIFF"
    bool Recurse = false;
    QString BatchDir;
    bool UseBatchDir = false;
    QString BackupDir;
    bool SkipBackup = false;
    bool KeepSubFolders = false;
    bool UseBothDests = false;
    bool KeepSepPages = false;
    bool EnablePagesAsDoc = false;
    int PagesAsDoc = 0;
    bool BarCodes = false;
    bool BarCodesUnique = false;
    bool BarCodesSepDB = false;
    bool BarCodesPath = false;
    bool BarCodesRemove = false;
    bool ZonesAsBarCodes = false;
    bool DeleteSepSource = false;
    bool RedoHiddenText = false;
    bool RouteSearchable = false;
    bool SkipIfOutput = false;
    bool DeleteSource = false;
    int DateTimeID = 0;
    bool FailedLog = false;
    int PDFMode = 0;
    bool EmbedText = false;
    bool Separators = false;
    bool AutoRotate = false;
    bool SendToWord = false;
    bool UsePrintDriver = false;
    bool RemoveBlanks = false;
    int Engine = 0;
    int EmbedFormat = 0;
    int LineBreakID = 0;
    int Timeout = 0;
    bool LimitPages = false;
    int PageLimit = 0;
    int OCRThreads = 0;
    int RemoveBlanksThreshold = 0;
    int PDFPageSize = 0;
    int PDFDefaultDPI = 0;
    int PDFPageSizeOption = 0;
    int PDFCompressColor = 0;
    int PDFCompressIndex = 0;
    int PDFCompressMono = 0;
    int PDFCompressJPEG = 0;
    bool TIFForceBW = false;
    bool PDFForceBW = false;
    int EmailAttachments = 0;
    QString MDTitle;
    QString MDAuthor;
    QString MDSubject;
    QString MDKeywords;
    bool MDReplaceKeywords = false;
    QString Passwords;           // PDF passwords the agent applies
    int ScheduleInterval = 0;    // minutes
    int SchedulePeriod = 0;      // 0 manual, 1 interval, 2 daily window, 3 weekly window
    QDateTime ScheduleStartTime; // invalid: unset
    QDateTime ScheduleEndTime;
    int ScheduleStartDay = 0; // 1 Monday .. 7 Sunday
    int ScheduleEndDay = 0;
    int SchedulePeriod2 = 0;
    QDateTime ScheduleStartTime2;
    QDateTime ScheduleEndTime2;
    int ScheduleStartDay2 = 0;
    int ScheduleEndDay2 = 0;
    TRecDestinations Destinations;
};

struct TRecInput {
    int ID = 0;
    int PriorityID = 0;
    int StatusID = 0; // 1 taken from a queue, 4 failed
    QString Path;
    QString BackupPath;
    QDateTime DateCreated;
    QDateTime DateModified;
    int Size = 0; // kilobytes
    int OutputSize = 0;
    bool NoSkipList = false;
    int Pages = 0;
    QString BlankPagesRemoved;
    QString BlanksInfo;
    int Outputs = 0;
    int OCRPages = 0;
    int Separators = 0;
    int PagesAsDocSeps = 0;
    int FailedSeparators = 0;
    int Errors = 0;
    QString Messages;
    QString Log;
    QDateTime TimeStart;
    QDateTime TimeEnd;
    int TimeElapsed = 0;
    int JobID = 0;
    QString JobName;
    QString LogIDStr;
    int ProcessIndex = 0;
    QString OptionsFile;
};

struct TRecOutput {
    int ID = 0;
    int InputID = 0;
    int JobID = 0;
    QString Path;
    int StatusID = 0;
    int Pages = 0;
    int Size = 0;
    bool IsSep = false;
    QString SepName;
    QString SepCode;
    int SepDests = 0;
    int SepPage = 0;
    QString PageRange;
};
using TRecOutputs = QList<TRecOutput>;

struct TRecProcessOptions {
    QString InputToOpenFile;
    bool DeleteSource = false;
    bool SkipIfOutput = false;
    bool RedoHiddenText = false;
    bool RouteSearchable = false;
    bool OverWriteOnRoute = false;
    bool ForceOverWriteOnRoute = false;
    int DateTimeID = 0;
    QString Keywords;
    bool CopyMetaData = false;
    bool EmbedText = false;
    bool AutoRotate = false;
    bool SendToWord = false;
    int Engine = 0;
    int Timeout = 0;
    int OCRThreads = 0;
    int EmbedFormat = 0;
    int LineBreakID = 0;
    bool LimitPages = false;
    int PageLimit = 0;
    int PagesAsDoc = 0;
    bool Separators = false;
    bool UseBothDests = false;
    bool KeepSepPages = false;
    bool BarCodes = false;
    bool BarCodesUnique = false;
    bool BarCodesSepDB = false;
    bool BarCodesPath = false;
    bool BarCodesRemove = false;
    bool BarCodesDilate = false;
    bool ZonesAsBarCodes = false;
    bool DeleteSepSource = false;
    QString BarCodesAsText;
    int PDFDefaultDPI = 0;
    int PDFPageSizeOption = 0;
    int PDFPageSize = 0;
    int PDFCompressColor = 0;
    int PDFCompressIndex = 0;
    int PDFCompressMono = 0;
    int PDFCompressJPEG = 0;
    bool TIFForceBW = false;
    bool PDFForceBW = false;
    int EmailAttachments = 0;
    QString MDTitle;
    QString MDAuthor;
    QString MDSubject;
    QString MDKeywords;
    bool MDReplaceKeywords = false;
    QString Passwords;
    int PDFMode = 0;
    bool UsePrintDriver = false;
    bool RemoveBlanks = false;
    int RemoveBlanksThreshold = 0;
    bool ConvertToPDF = false;
    bool ConvertToTIF = false;
    bool ConvertToZoneTIF = false; // never stored
    bool PrintToPDF = false;
    bool ExtractText = false;
    bool SendToEmail = false;
    bool IsEditTab = false;
    bool MakeNew = false;
    int AfterPage = 0;
    QString CabName;
    QString DrawerName;
    QString RouteFailedText;
    TRecInput Input;
    TRecDestinations Destinations;
    TRecOutputs Outputs;
};

// The defaults of a new job.
void InitRecConvertJob(TRecConvertJob& R);
// The main program's built-in job "#DEFAULT#".
void InitDefaultRecConvertJob(TRecConvertJob& R);
// AExt (dots ignored, any case) is a whole entry of the job's SourceFileExts.
bool JobAcceptsExtension(const TRecConvertJob& AJob, const QString& AExt);
// Some entry of AJob1's SourceFileExts is accepted by AJob2.
bool JobsShareExtension(const TRecConvertJob& AJob1, const TRecConvertJob& AJob2);

} // namespace qs
