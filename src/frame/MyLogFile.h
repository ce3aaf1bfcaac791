#pragma once

#include <QString>

// The suite's named diagnostic logs in the data folder's "Logs" folder, and
// the two heartbeat files whose age tells whether a background program lives.
namespace qs {

enum TLogFile {
    lfConvertAgent = 0,
    lfConvertAgentEx = 1,
    lfConvertScheduler = 2,
    lfConvertErrors = 3,
    lfDefaultLog = 4,
    lfConvertService = 5,
    lfDocScanner = 6,
    lfDocProcessor0 = 7,
    lfDocProcessor1 = 8,
    lfDocProcessor2 = 9,
    lfDocProcessor3 = 10,
    lfDocProcessor4 = 11,
    lfHooks = 12,
    lfIndexing = 13,
    lfProcessorActive = 14,
    lfSchedulerActive = 15,
};
inline constexpr int kLogFileCount = 16;

// The name of a log ("DefaultLog", ...).
QString LogFileName(TLogFile ALogFile);

// Every write reads the whole file and writes it back with at most
// kMaxLogLines lines. Files are shared with the suite's other programs
// without a lock, as they expect.
//
// Entries never carry secrets that we can recognise: a URL whose query holds
// "access_token=", "refresh_token=", "password=" or "client_secret=" is
// written without its query. Line breaks inside an entry become blanks, so
// one entry is always one line.
class TMyLogFile {
public:
    static constexpr int kMaxLogLines = 1000;

    QString GetFileName(TLogFile ALogFile) const;
    QString GetLogFileText(const QString& AFileName) const;
    QString GetLogFileTextEx(TLogFile ALogFile, bool AGetLast) const;

    void WriteLineToFile(const QString& AFileName, const QString& AStr, bool ASkipDate);
    // A dated entry; agent and scheduler entries that mention "Error" also
    // go to the ConvertErrors log.
    void WriteLineToFileEx(TLogFile ALogFile, const QString& AStr);
    void WriteTextToFile(const QString& AFileName, const QString& AStr);
    // Keeps the content as the "_Last" copy, then deletes the file.
    void DeleteFile(const QString& AFileName);
    void CopyAsLastFile(const QString& AFileName);

    void ConvertAgentWrite(const QString& AStr);
    void ConvertAgentDelete(); // also ConvertErrors and ConvertScheduler
    void ConvertAgentExWrite(const QString& AStr);
    void ConvertAgentExDelete();
    void ConvertSchedulerWrite(const QString& AStr);
    void ConvertSchedulerDelete();
    void ConvertErrorsWrite(const QString& AStr);
    void ConvertErrorsDelete();
    void DefaultLogWrite(const QString& AStr);
    void DefaultLogDelete();
    void ConvertServiceWrite(const QString& AStr);
    void ConvertServiceDelete();
    void DocScannerWrite(const QString& AStr); // undated
    void DocScannerDelete();
    // AID 0..4; other values do nothing.
    void DocProcessorWriteLine(int AID, const QString& AStr);
    void DocProcessorWrite(int AID, const QString& AStr); // replaces the whole text
    void DocProcessorDelete(int AID);
    void HooksWrite(const QString& AStr);
    void HooksDelete();
    void IndexingWrite(const QString& AStr);
    void IndexingDelete();

    // Heartbeats: an update rewrites the file empty; the getters give whole
    // seconds since the last update, -1 when the file is missing.
    void UpdateProcessorActiveFile();
    int GetProcessorActiveFileSeconds() const;
    void UpdateSchedulerActiveFile();
    int GetSchedulerActiveFileSeconds() const;

    // The date-time text of a dated entry: fixed, whatever the locale.
    static QString EntryDateTimeText();
    // The entry as it is written: line breaks made blanks, secret URL
    // queries removed.
    static QString CleanEntry(const QString& AStr);
};

// The process's log object, created on first use.
TMyLogFile& GetLogFile();
// Frees it (shut-down; tests through the cache reset).
void FreeLogFile();

} // namespace qs
