// A conversion job: its files, the scheduler's windows, backups and descriptions.
#include "data/jobs/ConvertJobs.h"

#include "data/DataLog.h"
#include "data/jobs/ConvertJobsPrivate.h"
#include "data/jobs/Destinations.h"
#include "data/settings/Settings.h"
#include "data/settings/SettingsData.h"
#include "frame/MyFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace qs {

using namespace convertjobs_detail;

namespace {

// An old skip list: one line per file ever skipped, so it may be long.
constexpr qint64 kSkipListMax = 256 << 20;

// True only for a folder name that is not blank after trimming and that ForceFolder reports as
// present; a blank name returns false before ForceFolder is ever called.
bool creatable(const QString& AFolder)
{
    return !AFolder.trimmed().isEmpty() && ForceFolder(AFolder);
}

QString dayName(int ADay)
{
    // Days are numbered as QDate::dayOfWeek numbers them, so 1 is Monday and 7 is Sunday; any
    // other number gives an empty string.
    static const char* const names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    return ADay >= 1 && ADay <= 7 ? QString::fromLatin1(names[ADay - 1]) : QString();
}

QTime timeOf(const QDateTime& AValue)
{
    // An invalid date-time reads as midnight, so an unset schedule time compares and prints as
    // 00:00.
    return AValue.isValid() ? AValue.time() : QTime(0, 0);
}

QString localeTime(const QDateTime& AValue)
{
    return QLocale().toString(timeOf(AValue), QLocale::ShortFormat);
}

} // namespace

// ---- the job -------------------------------------------------------------------------------

TConvertJob::TConvertJob(TDataItems* AOwner) : TDataItemOf(AOwner)
{
    migrateOldSkipList();
}

TConvertJob::TConvertJob(TDataItems* AOwner, const TRecConvertJob& ARec) : TDataItemOf(AOwner)
{
    // The copy comes first because migrateOldSkipList needs the record's JobID and SourceDir.
    FData = ARec;
    migrateOldSkipList();
}

TConvertJob::~TConvertJob() = default;

TConvertJobs* TConvertJob::Jobs() const
{
    // Null when the owner is not a TConvertJobs, and jobsDir then builds the folder from the data
    // root itself.
    return dynamic_cast<TConvertJobs*>(Owner);
}

QString TConvertJob::jobsDir() const
{
    if (TConvertJobs* jobs = Jobs())
        return jobs->JobsDir();
    // Without an owner this is empty, so every path built on it starts with "/".
    return Owner ? Owner->Model().dataRoot() + QStringLiteral("/Jobs") : QString();
}

TConvertJobHistory& TConvertJob::History()
{
    // Built on first use with the JobID of that moment; a later change of JobID does not reach an
    // existing history.
    if (!FHistory)
        FHistory = std::make_unique<TConvertJobHistory>(
            Owner ? Owner->Model().dataRoot() : QString(), FData.JobID);
    return *FHistory;
}

bool TConvertJob::CheckForHiddenText() const
{
    return JobAcceptsExtension(FData, QStringLiteral("PDF"));
}

QString TConvertJob::GetPathQueueList() const
{
    // For JobID 7 this gives "<jobs folder>/7-Queue.txt"; the other per-job files follow the same
    // pattern.
    return jobsDir() + QStringLiteral("/%1-Queue.txt").arg(FData.JobID);
}

QString TConvertJob::GetPathSchedulerList() const
{
    return jobsDir() + QStringLiteral("/%1-Scheduler.txt").arg(FData.JobID);
}

QString TConvertJob::GetPathScanningFile() const
{
    return jobsDir() + QStringLiteral("/%1-Scanning.txt").arg(FData.JobID);
}

QString TConvertJob::GetPathSkipList() const
{
    return jobsDir() + QStringLiteral("/%1-SkipList.txt").arg(FData.JobID);
}

QString TConvertJob::GetPathSkipListLast() const
{
    return jobsDir() + QStringLiteral("/%1-SkipList_Last.txt").arg(FData.JobID);
}

void TConvertJob::migrateOldSkipList()
{
    if (!Owner || FData.JobID <= 0)
        return;
    const QString old =
        Owner->Model().dataRoot() + QStringLiteral("/VellConvert Logs/%1.txt").arg(FData.JobID);
    const QString target = GetPathSkipList();
    // The copy happens only while the old file exists and the new one does not, so it never
    // overwrites a list and does not run again once the new list is there; the old file is left in
    // place.
    if (!QFileInfo::exists(old) || QFileInfo::exists(target))
        return;
    // The common data folder is everyone's: only a regular file under the
    // old name is the old list, never what a link there leads to.
    QByteArray bytes;
    const QFileInfo from(old);
    // The read is capped at kSkipListMax (256 MiB); on any other outcome the job keeps no migrated
    // list.
    if (ConfinedFolder(from.absolutePath()).readRegular(from.fileName(), kSkipListMax, &bytes) !=
        ConfinedFolder::Read::Ok)
        return;
    ForceFolder(jobsDir());
    const QFileInfo to(target);
    // Only a file this call itself created is edited, so a list made meanwhile by someone else is
    // left untouched.
    if (ConfinedFolder(to.absolutePath()).createFile(to.fileName(), bytes) !=
        ConfinedFolder::Create::Created)
        return;
    // Turns full paths into keys below the source folder: with source "D:/Scan" and the delimiter
    // added, "D:/Scan/a/b.pdf" becomes "a/b.pdf". The match ignores case, and every occurrence in
    // a line is removed, not only a leading one.
    const QString prefix = IncludePathDelimiter(FData.SourceDir);
    GetMyFile().Update(target, [&](StringList& list) {
        for (QString& line : list.lines())
            line.replace(prefix, QString(), Qt::CaseInsensitive);
    });
}

void TConvertJob::BuildLargeQueueFile(int ACount)
{
    QStringList lines;
    lines.reserve(ACount);
    const QString folder = IncludePathDelimiter(FData.SourceDir);
    for (int n = 1; n <= ACount; ++n)
        lines << folder +
                     QStringLiteral("This is a very large file name that is being saved [%1].pdf")
                         .arg(n);
    ForceFolder(jobsDir());
    // The whole queue file is replaced, with its lines joined by CRLF.
    if (!TrySaveTextFile(GetPathQueueList(), lines.join(QStringLiteral("\r\n"))))
        qCWarning(lcData).noquote() << "Could not write the queue" << GetPathQueueList();
}

void TConvertJob::WriteToSchedulerList(int AFiles, bool AIsManual, const QDateTime& AStartTime)
{
    const QDateTime end = clock().now();
    // A start time after the end clamps the duration to zero. For example, 3815 seconds gives
    // "01:03:35"; hours are not wrapped, so 100 hours prints as "100".
    const qint64 secs = qMax<qint64>(0, AStartTime.secsTo(end));
    const QString duration = QStringLiteral("%1:%2:%3")
                                 .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                                 .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
                                 .arg(secs % 60, 2, 10, QLatin1Char('0'));
    const QLocale loc;
    const QString line = QStringLiteral("%1|%2|%3|%4|%5")
                             .arg(AFiles)
                             .arg(loc.toString(AStartTime, QLocale::ShortFormat))
                             .arg(loc.toString(end, QLocale::ShortFormat))
                             .arg(duration)
                             .arg(AIsManual ? QStringLiteral("Yes") : QStringLiteral("-"));
    ForceFolder(jobsDir());
    // The new line goes in at position 0, newest first, with kSchedulerMaxLines passed as the
    // bound on the list.
    GetMyFile().Insert(GetPathSchedulerList(), line, 0, kSchedulerMaxLines);
}

// ---- the scheduler -------------------------------------------------------------------------

bool TConvertJob::TimeWithinDailyRange(const QTime& ATime, const QTime& AStart, const QTime& AEnd)
{
    // The window is half-open, [start, end). When start is later than end it wraps midnight:
    // 22:00–06:00 holds 23:30 but not 06:00. Equal times make an empty window.
    if (AStart < AEnd)
        return AStart <= ATime && ATime < AEnd;
    if (AStart > AEnd)
        return ATime < AEnd || ATime >= AStart;
    return false;
}

bool TConvertJob::TimeWithinWeeklyRange(const QDateTime& ATime, int AStartDay, int AEndDay,
                                        const QTime& AStart, const QTime& AEnd)
{
    const int d = ATime.date().dayOfWeek();
    const QTime t = ATime.time();
    // beforeStart means the moment falls earlier in the Monday-based week than the window's start;
    // beforeEnd means the same for the window's end.
    const bool beforeStart = AStartDay > d || (AStartDay == d && t < AStart);
    const bool beforeEnd = AEndDay > d || (AEndDay == d && t < AEnd);
    if (AEndDay > AStartDay)
        return beforeEnd && !beforeStart;
    // An end day before the start day wraps past Sunday. For Friday 18:00 to Monday 08:00,
    // Saturday is not before the start, so it is inside.
    if (AEndDay < AStartDay)
        return beforeEnd || !beforeStart;
    if (d == AStartDay)
        return TimeWithinDailyRange(t, AStart, AEnd);
    // When start and end share a day but today is another day, the time is inside only if the
    // window runs the long way round the week. For example, Wednesday 20:00 to Wednesday 08:00
    // holds Thursday.
    return AStart > AEnd;
}

bool TConvertJob::TimeWithinRange(const QDateTime& ATime) const
{
    const QDateTime now = ATime.isValid() ? ATime : clock().now();
    auto inside = [&](int kind, const QDateTime& s, const QDateTime& e, int sd, int ed) {
        // Kind 2 is daily and kind 3 is weekly; any other kind puts no limit on time and counts as
        // inside.
        if (kind == 2)
            return TimeWithinDailyRange(now.time(), timeOf(s), timeOf(e));
        if (kind == 3)
            return TimeWithinWeeklyRange(now, sd, ed, timeOf(s), timeOf(e));
        return true;
    };
    if (inside(FData.SchedulePeriod, FData.ScheduleStartTime, FData.ScheduleEndTime,
               FData.ScheduleStartDay, FData.ScheduleEndDay))
        return true;
    // The second window is used only when it is daily or weekly, so a second period of 0 or 1
    // cannot open every hour.
    if (FData.SchedulePeriod2 == 2 || FData.SchedulePeriod2 == 3)
        return inside(FData.SchedulePeriod2, FData.ScheduleStartTime2, FData.ScheduleEndTime2,
                      FData.ScheduleStartDay2, FData.ScheduleEndDay2);
    return false;
}

bool TConvertJob::CanRunScheduler(int AMinutesPassed, int& ALastRangeFlag)
{
    const QString marker = GetPathScanningFile();
    // A scan marker blocks the run. A marker older than kScanningStaleMinutes (360) is removed,
    // and the check is repeated because the removal may fail.
    if (QFileInfo::exists(marker)) {
        if (GetFileAgeMinutes(marker) > kScanningStaleMinutes)
            ConfinedFolder(jobsDir()).remove(QFileInfo(marker).fileName());
        if (QFileInfo::exists(marker))
            return false;
    }
    // An interval below one minute counts as one.
    const int interval = qMax(1, FData.ScheduleInterval);
    // The run is due when the minutes passed are a multiple of the interval; with interval 30,
    // minutes 0, 30 and 60 are due.
    const bool due = AMinutesPassed % interval == 0;
    switch (FData.SchedulePeriod) {
    case 1:
        return due;
    case 2:
    case 3: {
        const bool inside = TimeWithinRange();
        if (due && inside)
            return true;
        // ALastRangeFlag is kept by the caller between calls. A call outside the window sets it to
        // 1, and the first call back inside clears it and runs once even when the run is not due,
        // so a job starts as soon as its window opens.
        if (inside) {
            if (ALastRangeFlag == 1) {
                ALastRangeFlag = 0;
                return true;
            }
        } else if (ALastRangeFlag == 0) {
            ALastRangeFlag = 1;
        }
        return false;
    }
    // Manual jobs (period 0) and unknown periods are never run by the scheduler.
    default:
        return false;
    }
}

// ---- backups and descriptions --------------------------------------------------------------

QString TConvertJob::ActualBackupDir() const
{
    if (FData.SkipBackup)
        return {};
    // creatable calls ForceFolder, so this const query can create folders. The job's own folder is
    // used as it is, while a fallback gets a "Job-<id>" subfolder: job 12 with no folder of its
    // own gets ".../My Backups/Job-12".
    if (creatable(FData.BackupDir))
        return FData.BackupDir;
    QString dir;
    const QString common = Owner ? Owner->Model().Settings().COMData.ConvertBackupPath : QString();
    if (creatable(common))
        dir = common;
    else
        dir = homeFolder(QStringLiteral("My Backups"));
    if (FData.JobID > 0)
        dir += QStringLiteral("/Job-%1").arg(FData.JobID);
    return dir;
}

QString TConvertJob::GetBackupPath(const QString& AInputFile) const
{
    // Empty when backups are skipped or the input is gone; otherwise the name is resolved against
    // the source folder and GetUniqueFileName gives the final name.
    if (FData.SkipBackup || !QFileInfo::exists(AInputFile))
        return {};
    QString path = ActualBackupDir() + u'/' + QFileInfo(AInputFile).fileName();
    path = ResolveDestinationFolder(AInputFile, path, FData.SourceDir);
    return GetUniqueFileName(path);
}

QString TConvertJob::Priority() const
{
    // Only PriorityID values 1 to 3 have names; any other value reads as "None".
    switch (FData.PriorityID) {
    case 1:
        return QStringLiteral("Low");
    case 2:
        return QStringLiteral("Medium");
    case 3:
        return QStringLiteral("High");
    default:
        return QStringLiteral("None");
    }
}

QString TConvertJob::Description() const
{
    // The period codes match CanRunScheduler: 0 manual, 1 interval, 2 daily, 3 weekly; any other
    // code gives an empty text.
    switch (FData.SchedulePeriod) {
    case 0:
        return QStringLiteral("Manual");
    case 1:
        return QStringLiteral("Scheduled - Every %1 Minutes").arg(FData.ScheduleInterval);
    case 2:
        return QStringLiteral("Scheduled - Daily");
    case 3:
        return QStringLiteral("Scheduled - Weekly");
    default:
        return {};
    }
}

QString TConvertJob::LongDescription() const
{
    switch (FData.SchedulePeriod) {
    case 0:
        return QStringLiteral("Manual");
    case 1:
        return QStringLiteral("Every %1 minutes").arg(FData.ScheduleInterval);
    case 2:
        // Times print in the current locale's short format, and a day number outside 1 to 7 prints
        // as an empty name.
        return QStringLiteral("Every day from %1 to %2")
            .arg(localeTime(FData.ScheduleStartTime), localeTime(FData.ScheduleEndTime));
    case 3:
        return QStringLiteral("Every week from %1 %2 to %3 %4")
            .arg(localeTime(FData.ScheduleStartTime), dayName(FData.ScheduleStartDay),
                 localeTime(FData.ScheduleEndTime), dayName(FData.ScheduleEndDay));
    default:
        return {};
    }
}

} // namespace qs
