#pragma once

#include <QString>

// The conversion-job record, as far as the job defaults and the extension
// tests need it; the conversion jobs complete it.
namespace qs {

struct TRecConvertJob {
    int JobID = 0;
    QString Name;
    bool Enabled = false;
    bool Recurse = false;
    bool KeepSubFolders = false;
    QString SourceFileExts; // comma list: "PDF,TIF,TIFF"
    int PagesAsDoc = 0;
    bool EmbedText = false;
    bool Separators = false;
    int Engine = 0;
    int Timeout = 0;
    int PDFPageSize = 0;
    int PDFDefaultDPI = 0;
    int PDFPageSizeOption = 0;
    int PDFCompressColor = 0;
    int PDFCompressIndex = 0;
    int PDFCompressMono = 0;
    int PDFCompressJPEG = 0;
    bool SkipBackup = false;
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
