#pragma once

#include "data/jobs/ConvertJobRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The run history of one conversion job below <data>/JobHistory/Job-N:
// History.txt and Failures.txt (one line per input), the agent's active
// inputs, the kept run logs, the options files of queued inputs and a folder
// per day. Nothing is created on disk until a path is asked for.
namespace qs {

inline constexpr int kHistoryMaxLines = 10000;
// An active file older than this belongs to a run that died.
inline constexpr int kActiveFileMaxMinutes = 600;

class TConvertJobHistory {
public:
    TConvertJobHistory(const QString& ADataRoot, int AJobID);

    int Days = 0;
    const QString& ParentDir() const { return FParentDir; }
    const QString& RootDir() const { return FRootDir; }
    const QString& ActiveDir() const { return FActiveDir; }
    const QString& OptionsDir() const { return FOptionsDir; }
    const QString& LogsDir() const { return FLogsDir; }

    QString GetCurrentDir() const;
    QString GetPathInputTextFile(const TRecInput& AInput) const;
    QString GetPathOptionsFile() const;
    QString GetPathLogFile(const TRecInput& AInput) const;
    QString GetPathHistoryList() const;
    QString GetPathFailuresList() const;

    // "Status|Size|Pages|Outputs|Separators|TimeStart|TimeEnd|Path"; times as
    // day numbers written with "." and read with "." or ",".
    static QString InputToValue(const TRecInput& AInput);
    static TRecInput ValueToInput(const QString& AValue);

    void AddUpdateHistory(const TRecInput& AInput, bool AMoveToTop, const QString& ALogFileName,
                          bool AFailedLog);
    void SaveLogFile(const QString& ALogFileName, const TRecInput& AInput, bool AFailedLog);
    void GetActiveFileList(QStringList& AList) const;
    int CleanHistoryLogs(int ADays);
    int CleanOptionsLogs(int ADays);

private:
    QString FParentDir;
    QString FRootDir;
    QString FActiveDir;
    QString FOptionsDir;
    QString FLogsDir;
};

// Date-times as the suite's files carry them: days since 1899-12-30 (local
// time), the fraction being the time of day.
double DateTimeToDays(const QDateTime& ATime);
QDateTime DaysToDateTime(double ADays);

} // namespace qs
