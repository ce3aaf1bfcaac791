/*
 * Sets up job records with their defaults and matches source file extensions.
 * InitDefaultRecConvertJob builds on InitRecConvertJob, and JobsShareExtension on
 * JobAcceptsExtension.
 */
#include "data/jobs/ConvertJobRecord.h"

#include <QStringList>

namespace qs {

void InitRecConvertJob(TRecConvertJob& R)
{
    // Resets the record first, so every field not set below is zero, empty or false.
    R = TRecConvertJob{};
    R.Enabled = true;
    R.Recurse = true;
    R.KeepSubFolders = true;
    R.SourceFileExts = QStringLiteral("PDF,TIF,TIFF");
    R.PagesAsDoc = 1;
    R.EmbedText = true;
    R.Separators = true;
    R.Engine = 4;
    R.Timeout = 120;
    R.PDFPageSize = 5;
    R.PDFDefaultDPI = 0;
    R.PDFPageSizeOption = 0;
    R.PDFCompressColor = 0;
    R.PDFCompressIndex = 0;
    R.PDFCompressMono = 1;
    R.PDFCompressJPEG = 75;
}

void InitDefaultRecConvertJob(TRecConvertJob& R)
{
    InitRecConvertJob(R);
    R.Separators = false;
    R.JobID = 1;
    R.Name = QStringLiteral("#DEFAULT#");
    R.SkipBackup = true;
}

bool JobAcceptsExtension(const TRecConvertJob& AJob, const QString& AExt)
{
    // Whole entries: "PDF" is no entry of "XPDF,TIF".
    const QString ext = QString(AExt).remove(u'.').trimmed().toUpper();
    // An extension that is empty once dots and spaces are removed never matches, not even the
    // empty entry in "PDF,,TIF".
    if (ext.isEmpty())
        return false;
    for (const QString& entry : AJob.SourceFileExts.split(u','))
        if (QString(entry).remove(u'.').trimmed().toUpper() == ext)
            return true;
    return false;
}

// JobAcceptsExtension normalises each of AJob1's entries, so ".tif" in one job and "TIF" in the
// other count as shared; empty entries never do.
bool JobsShareExtension(const TRecConvertJob& AJob1, const TRecConvertJob& AJob2)
{
    for (const QString& entry : AJob1.SourceFileExts.split(u','))
        if (JobAcceptsExtension(AJob2, entry))
            return true;
    return false;
}

} // namespace qs
