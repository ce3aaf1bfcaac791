#pragma once

#include "data/jobs/ConvertJobRecord.h"

#include <QString>
#include <QStringList>

// The records of scan and OCR profiles and the scan options handed to the
// scanning program. The codes of ColorRes, DPI, PaperSize, PDFMode, Engine,
// EmbedFormat, LineBreakID, Action, Mode and Transfer belong to the scanning
// and recognition programs; here they are stored and carried only.
namespace qs {

struct TRecOCRJob {
    int ID = 0;
    int StatusID = 0;
    int TagID = 0;
    QString Name;
    int PDFMode = 0;
    bool EmbedText = false;
    bool Separators = false;
    bool AutoRotate = false;
    bool RemoveBlanks = false;
    bool UsePrintDriver = false;
    int Engine = 0;
    int EmbedFormat = 0;
    int LineBreakID = 0;
    int Timeout = 0;
    bool LimitPages = false;
    int PageLimit = 0;
    int OCRThreads = 0;
    bool SendToWord = false;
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
    QString Passwords; // PDF passwords; kept in local files only
    int DateTimeID = 0;
};

struct TRecScanJob {
    int ID = 0;
    int StatusID = 0;
    int TagID = 0;
    QString Name;
    int PDFMode = 0;
    int ScanType = 0; // 0 PDF, 1 TIFF, 2 JPEG
    int ColorRes = 0;
    int DPI = 0;       // choice index
    int PaperSize = 0; // choice index
    bool ShowUI = false;
    bool SingleSheet = false;
    bool Duplex = false;
    bool ManualDuplex = false;
    bool PromptForMore = false;
    bool OmitBlanks = false;
    bool Deskew = false;
    bool Invert = false;
    bool AutoCrop = false;
    int Brightness = 0;
    int Contrast = 0;
    int Threshold = 0;
    int PagesAsDoc = 0;
    QString DefaultName; // proposed for a new scan
    int DefaultNamingID = 0;
    int BeforeIndex = 0;
    TRecOCRJob OCRJob;
};

struct TRecScanOptions {
    int Action = 0;
    QString SourceName;
    QString OutputDir;
    QString OutputName;
    int MainWnd = 0; // the calling window's handle; 0 here, no native window is handed on
    int PaperSize = 0;
    int ColorRes = 0;
    int DPI = 0;
    bool Duplex = false;
    int Contrast = 0;
    int Brightness = 0;
    int Threshold = 0;
    bool ShowUI = false;
    bool Deskew = false;
    bool Invert = false;
    bool AutoCrop = false;
    bool ManualDuplex = false;
    bool SingleSheet = false;
    bool OmitBlanks = false;
    bool Append = false;
    bool Prepend = false;
    bool Insert = false;
    int InsertAfterPage = 0;
    bool IsNew = false;
    bool IsTIF = false;
    bool IsJPG = false;
    bool PromptForMore = false;
    int PagesAsDoc = 0;
    QString DefaultName;
    int DefaultNamingID = 0;
    int BeforeIndex = 0;
    QString Bookmark;
    int OmitBlanksThreshold = 0;
    int Mode = 0;
    int Transfer = 0;
    bool InMemory = false;
    bool NoProgress = false;
    bool UseOld = false;
    QString Profile;
    QString ProcessFileName; // not stored
    int OrigPageCount = 0;   // not stored
    TRecProcessOptions ProcessOpts;
    QStringList* FileNameList = nullptr; // the caller's, never stored
};

} // namespace qs
