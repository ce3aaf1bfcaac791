/*
 * Keeps the run history of one conversion job as files under the data root. The constructor only
 * works out the folder paths, and each GetPath method calls ForceFolder on its folder before it
 * returns a path. AddUpdateHistory writes one line per input to History.txt, and also to
 * Failures.txt for a failed input, using LogIDStr as the line's name, then copies the converter's
 * log through SaveLogFile. Each line's value is the pipe-separated text of InputToValue, read back
 * by ValueToInput, with times stored as day numbers by DateTimeToDays and DaysToDateTime.
 * GetActiveFileList and the Clean methods prune stale active files, old logs, old options files
 * and old history lines.
 */
#include "data/jobs/ConvertJobHistory.h"

#include "data/store/DataUtils.h"
#include "frame/MyFile.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace qs {

namespace {

// Far more than the converter's log of one file ever holds.
constexpr qint64 kJobLogMax = 64 << 20;

// Built once, on the first call, as a function-local static; both day-number conversions count
// whole days from its date.
const QDateTime& dayZero()
{
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return zero;
}

// The active file and the kept log share the name <LogIDStr>.txt, so an input's two files differ
// only by folder.
QString logFileName(const QString& AFolder, const TRecInput& AInput)
{
    return AFolder + u'/' + AInput.LogIDStr + QStringLiteral(".txt");
}

// Text that does not parse as an int after trimming gives 0, and so does empty text.
int toInt(const QString& AText)
{
    bool ok = false;
    const int v = AText.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// A comma counts as the decimal point, so "45000,5" and "45000.5" both give 45000.5. Unparseable,
// infinite or NaN text gives 0, which DaysToDateTime turns into an invalid time.
double toDays(const QString& AText)
{
    bool ok = false;
    const double v = QString(AText.trimmed()).replace(u',', u'.').toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

} // namespace

// An invalid time is written as 0, the value DaysToDateTime reads back as invalid, and midnight of
// day zero also gives 0. Below day zero the fraction is subtracted, so it stays the time of day:
// 1899-12-29 06:00 gives days -1 and frac 0.25, written as -1.25.
double DateTimeToDays(const QDateTime& ATime)
{
    if (!ATime.isValid())
        return 0.0;
    // The day count and the fraction are both taken from the local wall clock.
    const QDateTime local = ATime.toLocalTime();
    const qint64 days = dayZero().date().daysTo(local.date());
    const double frac = local.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? days + frac : days - frac;
}

// Gives an invalid QDateTime for 0, for a non-finite value or for more than three million days
// either side of day zero. Otherwise the whole part picks the day and the fraction's magnitude the
// time of day, so -1.25 gives 1899-12-29 06:00.
QDateTime DaysToDateTime(double ADays)
{
    if (ADays == 0.0 || !std::isfinite(ADays) || std::fabs(ADays) > 3.0e6)
        return {};
    const double whole = std::trunc(ADays);
    qint64 day = qint64(whole);
    int ms = int(std::llround(std::fabs(ADays - whole) * 86400000.0));
    // For example, 10.9999999999 rounds to 86400000 ms, which is no valid time of day, so it
    // becomes midnight of day 11; -10.9999999999 becomes midnight of day -11.
    if (ms >= 86400000) { // rounded up to the next midnight
        ms = 0;
        day += ADays < 0 ? -1 : 1;
    }
    // The fraction is the wall-clock time of day, as DateTimeToDays takes it;
    // counted as elapsed time from midnight it would be an hour off on the
    // days the clocks change.
    return QDateTime(dayZero().date().addDays(day), QTime::fromMSecsSinceStartOfDay(ms));
}

// Builds the paths only: <ADataRoot>/JobHistory/Job-<AJobID> and its Active, Logs and Options
// folders.
TConvertJobHistory::TConvertJobHistory(const QString& ADataRoot, int AJobID)
{
    FParentDir = ADataRoot + QStringLiteral("/JobHistory");
    FRootDir = FParentDir + QStringLiteral("/Job-%1").arg(AJobID);
    FActiveDir = FRootDir + QStringLiteral("/Active");
    FLogsDir = FRootDir + QStringLiteral("/Logs");
    FOptionsDir = FRootDir + QStringLiteral("/Options");
}

// One folder per calendar day of the clock, named yyyy-MM-dd. It is forced on every call, so the
// first call after midnight makes a new one.
QString TConvertJobHistory::GetCurrentDir() const
{
    const QString dir = FRootDir + u'/' + clock().now().toString(QStringLiteral("yyyy-MM-dd"));
    ForceFolder(dir);
    return dir;
}

// Forces Logs as well as Active, though the path it returns lies in Active; the run log is later
// saved to Logs under the same name.
QString TConvertJobHistory::GetPathInputTextFile(const TRecInput& AInput) const
{
    ForceFolder(FActiveDir);
    ForceFolder(FLogsDir);
    return logFileName(FActiveDir, AInput);
}

// The name is the clock to the millisecond, and GetUniqueFileName still decides the final name
// when two files are asked for within one millisecond.
QString TConvertJobHistory::GetPathOptionsFile() const
{
    ForceFolder(FOptionsDir);
    const QString name = clock().now().toString(QStringLiteral("yyyy-MM-dd-hhmmsszzz"));
    return GetUniqueFileName(FOptionsDir + u'/' + name + QStringLiteral(".txt"));
}

// Does not force Logs; SaveLogFile does that before it copies to this path.
QString TConvertJobHistory::GetPathLogFile(const TRecInput& AInput) const
{
    return logFileName(FLogsDir, AInput);
}

QString TConvertJobHistory::GetPathHistoryList() const
{
    ForceFolder(FRootDir);
    return FRootDir + QStringLiteral("/History.txt");
}

QString TConvertJobHistory::GetPathFailuresList() const
{
    ForceFolder(FRootDir);
    return FRootDir + QStringLiteral("/Failures.txt");
}

// An input with StatusID 4, Size 120, Pages 3, Outputs 1, Separators 0 and no times gives
// "4|120|3|1|0|0|0|" followed by its path.
QString TConvertJobHistory::InputToValue(const TRecInput& AInput)
{
    // Fifteen significant digits keep the time to the second; "." whatever
    // the locale, so another locale reads the same day.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(AInput.StatusID)
        .arg(AInput.Size)
        .arg(AInput.Pages)
        .arg(AInput.Outputs)
        .arg(AInput.Separators)
        .arg(QString::number(DateTimeToDays(AInput.TimeStart), 'g', 15))
        .arg(QString::number(DateTimeToDays(AInput.TimeEnd), 'g', 15))
        .arg(AInput.Path);
}

// Missing fields read as 0 or as an invalid time, so "4|120" gives StatusID 4, Size 120 and
// everything else empty.
TRecInput TConvertJobHistory::ValueToInput(const QString& AValue)
{
    TRecInput r;
    const QStringList parts = AValue.split(u'|');
    auto part = [&](int i) { return i < parts.size() ? parts[i] : QString(); };
    r.StatusID = toInt(part(0));
    r.Size = toInt(part(1));
    r.Pages = toInt(part(2));
    r.Outputs = toInt(part(3));
    r.Separators = toInt(part(4));
    r.TimeStart = DaysToDateTime(toDays(part(5)));
    r.TimeEnd = DaysToDateTime(toDays(part(6)));
    // A path may itself hold "|": it is the last field, so it takes the rest.
    r.Path = parts.size() > 7 ? parts.mid(7).join(u'|') : QString();
    return r;
}

void TConvertJobHistory::AddUpdateHistory(const TRecInput& AInput, bool AMoveToTop,
                                          const QString& ALogFileName, bool AFailedLog)
{
    // Each entry is one line of the list file, so a break in the key or path would split it. Such
    // an input is logged and skipped entirely, including its log file.
    if (AInput.LogIDStr.contains(u'\r') || AInput.LogIDStr.contains(u'\n') ||
        AInput.Path.contains(u'\r') || AInput.Path.contains(u'\n')) {
        GetLogFile().ConvertErrorsWrite(QStringLiteral("ERROR: Line break in history entry; ") +
                                        AInput.LogIDStr);
        return;
    }
    const QString value = InputToValue(AInput);
    TMyFile& f = GetMyFile();
    f.AddByName(GetPathHistoryList(), AInput.LogIDStr, value, AMoveToTop, kHistoryMaxLines);
    // Retries once straight away. A second failure is only logged, and the failures list and the
    // log copy below still go ahead.
    if (!f.Sucess()) {
        GetLogFile().ConvertErrorsWrite(QStringLiteral("ERROR: Retry History Update; ") +
                                        AInput.LogIDStr);
        f.AddByName(GetPathHistoryList(), AInput.LogIDStr, value, AMoveToTop, kHistoryMaxLines);
        if (!f.Sucess())
            GetLogFile().ConvertErrorsWrite(QStringLiteral("ERROR: Cannot Update History: ") +
                                            AInput.LogIDStr);
    }
    // StatusID 4 marks a failed input, which is also written to Failures.txt, never moved to the
    // top and with 0 passed as the line cap.
    if (AInput.StatusID == 4)
        f.AddByName(GetPathFailuresList(), AInput.LogIDStr, value, false, 0);
    if (!ALogFileName.isEmpty() && QFileInfo::exists(ALogFileName))
        SaveLogFile(ALogFileName, AInput, AFailedLog);
}

void TConvertJobHistory::SaveLogFile(const QString& ALogFileName, const TRecInput& AInput,
                                     bool AFailedLog)
{
    ForceFolder(FLogsDir);
    const QString target = GetPathLogFile(AInput);
    // Replaced as a whole in the logs folder as opened: never a half copy,
    // never through a link.
    const auto copy = [&] { return CopyFileThroughDoor(ALogFileName, target, kJobLogMax, true); };
    // Retries once after half a second. If that fails too, only an error is logged, and the
    // FAILED- copy below is still tried.
    if (!copy()) {
        clock().sleep(500);
        if (!copy())
            GetLogFile().ConvertErrorsWrite(QStringLiteral("ERROR: Could Not Save Log File"));
    }
    // Only for a failed input with a path, and only when AFailedLog is set. The log is also copied
    // beside the input, so /in/a.pdf gets FAILED-a.pdf.txt in /in, with the final name chosen by
    // GetUniqueFileName.
    if (AFailedLog && AInput.StatusID == 4 && !AInput.Path.isEmpty()) {
        const QFileInfo in(AInput.Path);
        const QString failed = GetUniqueFileName(in.absolutePath() + QStringLiteral("/FAILED-") +
                                                 in.fileName() + QStringLiteral(".txt"));
        CopyFileThroughDoor(ALogFileName, failed, kJobLogMax, false);
    }
}

// Appends to AList without clearing it. Any .txt in Active older than kActiveFileMaxMinutes is
// deleted through ConfinedFolder by its bare file name; every other one is read as processing
// options.
void TConvertJobHistory::GetActiveFileList(QStringList& AList) const
{
    QStringList files;
    ListFiles(files, FActiveDir, QStringLiteral("txt"));
    const ConfinedFolder active(FActiveDir);
    for (const QString& file : std::as_const(files)) {
        if (GetFileAgeMinutes(file) > kActiveFileMaxMinutes) {
            active.remove(QFileInfo(file).fileName());
            continue;
        }
        TRecProcessOptions options;
        // A file that cannot be read gives a default record with an empty path, so it is skipped,
        // not listed.
        TDataUtils::TextFileToRecProcessOptions(file, options);
        if (!options.Input.Path.isEmpty())
            AList.append(options.Input.Path);
    }
}

// Returns only what DeleteOldFiles reports for Logs; pruned history lines are not counted. The
// history path is built here rather than through GetPathHistoryList so that cleaning creates no
// folder.
int TConvertJobHistory::CleanHistoryLogs(int ADays)
{
    const int count = DeleteOldFiles(FLogsDir, QStringLiteral("txt"), ADays);
    const QString history = FRootDir + QStringLiteral("/History.txt");
    if (!QFileInfo::exists(history))
        return count;
    const double now = DateTimeToDays(clock().now());
    GetMyFile().Update(history, [&](StringList& list) {
        // Walked from the end so that removeAt does not shift entries still to be visited.
        for (qsizetype i = list.count() - 1; i >= 0; --i) {
            const TRecInput r = ValueToInput(list.valueAt(i));
            if (std::floor(now - DateTimeToDays(r.TimeStart)) > ADays)
                list.removeAt(i);
        }
    });
    return count;
}

int TConvertJobHistory::CleanOptionsLogs(int ADays)
{
    return DeleteOldFiles(FOptionsDir, QStringLiteral("txt"), ADays);
}

} // namespace qs
