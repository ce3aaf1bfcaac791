/*
 * Writes, reads and deletes the suite's named logs in the logs folder. Each line write loads the
 * whole file (a missing one counts as empty), appends one cleaned entry, keeps only the newest
 * kMaxLogLines lines and saves the lines joined with CR LF; a file that cannot be read is left as
 * it is. Deleting first copies the file to its "_Last" name and then removes it with retries. The
 * per-log methods only pick a file name and whether the entry is dated. GetLogFile hands out one
 * object made on first use, which FreeLogFile and the cache reset drop.
 */
#include "frame/MyLogFile.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/FrameLog.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsShell.h"
#include "platform/CacheReset.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <memory>

namespace qs {

namespace {

// Indexed by the TLogFile value, so the order must match the enum exactly: LogFileName reads it by
// position.
const std::array<QString, kLogFileCount> kLogNames = {
    QStringLiteral("ConvertAgent"),
    QStringLiteral("ConvertAgentEx"),
    QStringLiteral("ConvertScheduler"),
    QStringLiteral("ConvertErrors"),
    QStringLiteral("DefaultLog"),
    QStringLiteral("ConvertService"),
    QStringLiteral("DocScanner"),
    QStringLiteral("DocProcessor0"),
    QStringLiteral("DocProcessor1"),
    QStringLiteral("DocProcessor2"),
    QStringLiteral("DocProcessor3"),
    QStringLiteral("DocProcessor4"),
    QStringLiteral("Hooks"),
    QStringLiteral("Indexing"),
    QStringLiteral("ProcessorActive"),
    QStringLiteral("SchedulerActive"),
};

// Copies for the "_Last" file: a few tries, since another program may be
// writing the log at that moment.
constexpr int kCopyTries = 3;
constexpr int kCopyPauseMs = 200;
// One try and six more (DeleteFileOrFolderRetry adds one to its count).
constexpr int kDeleteExtraTries = 5;

// A URL (scheme "://" up to the next blank) whose query names a secret.
QString withoutSecretQueries(const QString& text)
{
    // Group 1 is the query, from "?" up to a blank or "#"; the fragment lies outside the group and
    // is kept.
    static const QRegularExpression url(
        QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s?#]*(\?[^\s#]*))"));
    // A secret parameter name counts only at the query's start or right after "?", "&" or ";", in
    // any case.
    static const QRegularExpression secret(
        QStringLiteral(R"((^|[?&;])(access_token|refresh_token|password|client_secret)=)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    auto it = url.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!secret.match(m.captured(1)).hasMatch())
            continue;
        out += text.mid(from, m.capturedStart(1) - from);
        from = m.capturedEnd(1);
    }
    // Nothing was cut, since a captured query always ends after position 0, so the text is
    // returned unchanged.
    if (from == 0)
        return text;
    return out + text.mid(from);
}

bool isDocProcessor(int AID)
{
    // Only IDs 0 to 4 have a log; this keeps docProcessorLog from making a value outside the enum.
    return AID >= 0 && AID <= 4;
}

TLogFile docProcessorLog(int AID)
{
    // Relies on the five DocProcessor values being consecutive: AID 2 gives 7 + 2 = 9,
    // lfDocProcessor2.
    return static_cast<TLogFile>(lfDocProcessor0 + AID);
}

std::unique_ptr<TMyLogFile>& instance()
{
    // Held in an owning pointer so that FreeLogFile can destroy the object and GetLogFile can make
    // a new one.
    static std::unique_ptr<TMyLogFile> log;
    return log;
}

} // namespace

QString LogFileName(TLogFile ALogFile)
{
    const int i = static_cast<int>(ALogFile);
    // A value outside the table gives an empty name, so GetFileName would then yield just ".txt"
    // in the logs folder.
    return i >= 0 && i < kLogFileCount ? kLogNames[i] : QString();
}

QString TMyLogFile::EntryDateTimeText()
{
    return clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString TMyLogFile::CleanEntry(const QString& AStr)
{
    // Line breaks become blanks first, so the entry is one line before the URL queries are cut.
    return withoutSecretQueries(text::singleLine(AStr));
}

QString TMyLogFile::GetFileName(TLogFile ALogFile) const
{
    return IncludePathDelimiter(GetLogsPath()) +
           QStringLiteral("%1.txt").arg(LogFileName(ALogFile));
}

QString TMyLogFile::GetLogFileText(const QString& AFileName) const
{
    QString text;
    // A failed load (the cap is kLogFileMax) reads as an empty log.
    if (!TryLoadTextFile(AFileName, text, kLogFileMax))
        return QString();
    return text;
}

QString TMyLogFile::GetLogFileTextEx(TLogFile ALogFile, bool AGetLast) const
{
    const QString file = GetFileName(ALogFile);
    // With AGetLast, reads the copy that CopyAsLastFile keeps.
    return GetLogFileText(AGetLast ? AddFileNameSuffix(file, QStringLiteral("_Last")) : file);
}

void TMyLogFile::WriteLineToFile(const QString& AFileName, const QString& AStr, bool ASkipDate)
{
    QString old;
    // A missing file is an empty log; one we cannot read keeps its lines.
    if (!TryLoadTextFileIfAny(AFileName, old, kLogFileMax))
        return;
    QStringList lines = text::splitLines(old);
    const QString entry = CleanEntry(AStr);
    // A dated entry has the form "<date-time> - <entry>".
    lines.append(ASkipDate ? entry : QStringLiteral("%1 - %2").arg(EntryDateTimeText(), entry));
    // A file that arrived longer than the cap is cut down to it, not by one.
    if (lines.size() > kMaxLogLines)
        lines.remove(0, lines.size() - kMaxLogLines);
    // Example: a file of 1000 lines grows to 1001 and loses its oldest one; one that arrived with
    // 1200 lines grows to 1201 and loses its 201 oldest.
    if (!TrySaveTextFile(AFileName, lines.join(QStringLiteral("\r\n"))))
        qCWarning(lcFrame) << "Log file not written:" << AFileName;
}

void TMyLogFile::WriteLineToFileEx(TLogFile ALogFile, const QString& AStr)
{
    WriteLineToFile(GetFileName(ALogFile), AStr, false);
    // Only values below lfConvertErrors (ConvertAgent, ConvertAgentEx, ConvertScheduler) copy
    // entries that mention "Error", in any case, to the errors log; each write cleans and dates
    // the entry again.
    if (ALogFile < lfConvertErrors && AStr.contains(QStringLiteral("Error"), Qt::CaseInsensitive))
        WriteLineToFile(GetFileName(lfConvertErrors), AStr, false);
}

void TMyLogFile::WriteTextToFile(const QString& AFileName, const QString& AStr)
{
    // Replaces the whole text; secret queries are cut, but line breaks stay.
    if (!TrySaveTextFile(AFileName, withoutSecretQueries(AStr)))
        qCWarning(lcFrame) << "Log file not written:" << AFileName;
}

void TMyLogFile::CopyAsLastFile(const QString& AFileName)
{
    // A missing path or a folder gets no copy.
    if (!QFileInfo(AFileName).isFile())
        return;
    const QString last = AddFileNameSuffix(AFileName, QStringLiteral("_Last"));
    // The old copy goes first, so that the exists check below can only see the copy made now.
    DeleteFileOrFolder(last, true);
    for (int i = 0; i < kCopyTries; ++i) {
        // Counts as done when ShellCopy reports success or when the copy is there anyway.
        if (ShellCopy(AFileName, last, false, false, false) || QFileInfo::exists(last))
            return;
        // No pause after the last try: three tries, at most two pauses of 200 ms.
        if (i + 1 < kCopyTries)
            clock().sleep(kCopyPauseMs);
    }
}

void TMyLogFile::DeleteFile(const QString& AFileName)
{
    if (!QFileInfo::exists(AFileName))
        return;
    // The content survives as "_Last" before the file itself is removed.
    CopyAsLastFile(AFileName);
    DeleteFileOrFolderRetry(AFileName, kDeleteExtraTries, true);
}

void TMyLogFile::ConvertAgentWrite(const QString& AStr)
{
    WriteLineToFileEx(lfConvertAgent, AStr);
}

void TMyLogFile::ConvertAgentDelete()
{
    // Also deletes the errors and scheduler logs, each with its own "_Last" copy.
    DeleteFile(GetFileName(lfConvertAgent));
    DeleteFile(GetFileName(lfConvertErrors));
    DeleteFile(GetFileName(lfConvertScheduler));
}

void TMyLogFile::ConvertAgentExWrite(const QString& AStr)
{
    WriteLineToFileEx(lfConvertAgentEx, AStr);
}

void TMyLogFile::ConvertAgentExDelete()
{
    DeleteFile(GetFileName(lfConvertAgentEx));
}

void TMyLogFile::ConvertSchedulerWrite(const QString& AStr)
{
    WriteLineToFileEx(lfConvertScheduler, AStr);
}

void TMyLogFile::ConvertSchedulerDelete()
{
    DeleteFile(GetFileName(lfConvertScheduler));
}

void TMyLogFile::ConvertErrorsWrite(const QString& AStr)
{
    WriteLineToFile(GetFileName(lfConvertErrors), AStr, false);
}

void TMyLogFile::ConvertErrorsDelete()
{
    DeleteFile(GetFileName(lfConvertErrors));
}

void TMyLogFile::DefaultLogWrite(const QString& AStr)
{
    WriteLineToFile(GetFileName(lfDefaultLog), AStr, false);
}

void TMyLogFile::DefaultLogDelete()
{
    DeleteFile(GetFileName(lfDefaultLog));
}

void TMyLogFile::ConvertServiceWrite(const QString& AStr)
{
    WriteLineToFile(GetFileName(lfConvertService), AStr, false);
}

void TMyLogFile::ConvertServiceDelete()
{
    DeleteFile(GetFileName(lfConvertService));
}

void TMyLogFile::DocScannerWrite(const QString& AStr)
{
    WriteLineToFile(GetFileName(lfDocScanner), AStr, true);
}

void TMyLogFile::DocScannerDelete()
{
    DeleteFile(GetFileName(lfDocScanner));
}

void TMyLogFile::DocProcessorWriteLine(int AID, const QString& AStr)
{
    if (isDocProcessor(AID))
        WriteLineToFile(GetFileName(docProcessorLog(AID)), AStr, false);
}

void TMyLogFile::DocProcessorWrite(int AID, const QString& AStr)
{
    if (isDocProcessor(AID))
        WriteTextToFile(GetFileName(docProcessorLog(AID)), AStr);
}

void TMyLogFile::DocProcessorDelete(int AID)
{
    if (isDocProcessor(AID))
        DeleteFile(GetFileName(docProcessorLog(AID)));
}

void TMyLogFile::HooksWrite(const QString& AStr)
{
    WriteLineToFile(GetFileName(lfHooks), AStr, false);
}

void TMyLogFile::HooksDelete()
{
    DeleteFile(GetFileName(lfHooks));
}

void TMyLogFile::IndexingWrite(const QString& AStr)
{
    WriteLineToFile(GetFileName(lfIndexing), AStr, false);
}

void TMyLogFile::IndexingDelete()
{
    DeleteFile(GetFileName(lfIndexing));
}

void TMyLogFile::UpdateProcessorActiveFile()
{
    // Rewriting the file empty renews its modification time, which the getters read as the
    // heartbeat's age.
    WriteTextToFile(GetFileName(lfProcessorActive), QString());
}

int TMyLogFile::GetProcessorActiveFileSeconds() const
{
    // Whole seconds from the file time to the clock's now, never below 0; -1 when there is no
    // file.
    return GetFileAgeSeconds(GetFileName(lfProcessorActive));
}

void TMyLogFile::UpdateSchedulerActiveFile()
{
    WriteTextToFile(GetFileName(lfSchedulerActive), QString());
}

int TMyLogFile::GetSchedulerActiveFileSeconds() const
{
    return GetFileAgeSeconds(GetFileName(lfSchedulerActive));
}

TMyLogFile& GetLogFile()
{
    auto& log = instance();
    if (!log)
        log = std::make_unique<TMyLogFile>();
    return *log;
}

void FreeLogFile()
{
    instance().reset();
}

// A cache reset frees the object, so the next GetLogFile builds a fresh one.
QS_REGISTER_CACHE_RESET(&FreeLogFile);

} // namespace qs
