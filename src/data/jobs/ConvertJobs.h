#pragma once

#include "data/jobs/ConvertJobHistory.h"
#include "data/jobs/ConvertJobRecord.h"
#include "data/store/DataItems.h"
#include "platform/MessageService.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Conversion jobs: items of the store, each with the plain text files that
// the conversion agent and its scheduler share with us (queue, scheduler
// runs, scan marker, skip list) in the data folder's "Jobs" folder. Every
// edit of those files goes through the locked list file (TMyFile), so no
// edit of another program is lost.
//
// A queue line is "<path>" or "<path>|<options file>", read trimmed, with no
// escape: a name holding CR, LF or "|", or with a blank at either end, never
// enters a queue, and an options name holding a separator or ".." is ignored.
// Skip-list keys are paths below the job's source folder. DeleteOldJobs runs
// only after a complete load and never while the main program's temporary
// job is listed, since only a complete list tells which files are orphans.
namespace qs {

class TConvertJobs;

// Which lines CleanSkipList removes.
struct TRecCleanSkipList {
    bool NoExistFiles = false;
    bool FolderFiles = false;
    bool FailedFiles = false;
    bool CancelledFiles = false;
    bool SkippedFiles = false;
};

// Progress of a gathering; setting ACancel stops it.
using TCheckCancelEx = std::function<void(int AItems, int AFiles, int AFolders, int AGood, int ABad,
                                          const QString& APath, bool& ACancel)>;

enum TEnumVerifyResult { vrSuccess = 0, vrConflictWarning = 1, vrBCWarning = 2, vrError = 3 };
// Bit n for value n, as the callers store it.
using TVerifyResults = quint8;
constexpr TVerifyResults VerifyBit(TEnumVerifyResult AValue)
{
    return TVerifyResults(1u << unsigned(AValue));
}

// The skip list's status of a skipped folder; such lines stay at the top.
inline constexpr int kSkipFolderStatus = 100;
inline constexpr int kSchedulerMaxLines = 2000;
inline constexpr int kScanningStaleMinutes = 360;
// A queued file younger than this may still be being written.
inline constexpr int kQueueMinAgeSeconds = 30;

class TConvertJob : public TDataItemOf<TRecConvertJob> {
public:
    explicit TConvertJob(TDataItems* AOwner);
    // A job holding a copy of ARec.
    TConvertJob(TDataItems* AOwner, const TRecConvertJob& ARec);
    ~TConvertJob() override;

    TConvertJobHistory& History();
    QString OriginalName() const { return FOriginalName.isEmpty() ? Data().Name : FOriginalName; }
    void SetOriginalName(const QString& AName) { FOriginalName = AName; }
    int JobID() const { return Data().JobID; }
    bool Enabled() const { return Data().Enabled; }

    // JobID 1: the main program's temporary job.
    bool IsQuillstackJob() const { return Data().JobID == 1; }
    bool CheckForHiddenText() const;

    QString GetPathQueueList() const;
    QString GetPathSchedulerList() const;
    QString GetPathScanningFile() const;
    QString GetPathSkipList() const;
    QString GetPathSkipListLast() const;

    // Tests and benchmarks only: ACount lines naming files that do not exist.
    void BuildLargeQueueFile(int ACount);
    void WriteToSchedulerList(int AFiles, bool AIsManual, const QDateTime& AStartTime);

    // Takes the next usable input from the queue. The lines are examined
    // outside the queue's lock (existence, age, use); the lock is then held
    // only to take the chosen line and drop the missing ones (looked at once
    // more, since a file may come back meanwhile), so a long queue never
    // keeps the lock past the time others wait for it.
    void GetNextInputInQueue(bool ASingleThreadProcess, int& ACount, TRecInput& AInput,
                             bool& AModified);
    // Milliseconds of the longest locked edit of the queue by this job (lock,
    // load, edit, save, release): a bound on how long it held the lock.
    qint64 LongestQueueHoldMs() const { return FLongestHoldMs; }

    void LoadSkipAndFolderList();
    void CleanSkipList(const TRecCleanSkipList& AFlags);
    bool SetSkipListStatus(const QString& APath, int AStatus);
    const QStringList& SkipList() const { return FSkipList; }
    const QStringList& FolderSkipList() const { return FFolderSkipList; }

    // Moves the skip list, the queue and the history folder to the trash.
    void DeleteJob();

    int AddFileToQueue(const QString& AInputPath, const QString& AOutputPath,
                       TRecProcessOptions& AOptions);
    // Without AList (nullptr) the job gathers its own.
    int AddFilesToQueue(const QStringList* AList, int ALimit, bool AIsManual, bool AIgnoreQueued);
    int GetFilesForQueue(QStringList& AList, QStringList& ARemovedList, bool AIgnoreQueued,
                         int ALimit);
    void ReFilterFileList(QStringList& AList, QStringList& ARemovedList);

    bool CanRunScheduler(int AMinutesPassed, int& ALastRangeFlag);
    // ATime invalid: now.
    bool TimeWithinRange(const QDateTime& ATime = {}) const;
    static bool TimeWithinDailyRange(const QTime& ATime, const QTime& AStart, const QTime& AEnd);
    static bool TimeWithinWeeklyRange(const QDateTime& ATime, int AStartDay, int AEndDay,
                                      const QTime& AStart, const QTime& AEnd);

    QString ActualBackupDir() const;
    QString GetBackupPath(const QString& AInputFile) const;

    QString Priority() const;
    QString Description() const;
    QString LongDescription() const;

    TCheckCancelEx OnCheckCancelEx;
    int Limit = 0;
    int TotalItems = 0;
    int TotalFiles = 0;
    int TotalFolders = 0;
    QString Log;
    QString QueueFileName;
    QString QueueOptionsFile;
    int QueueCount = 0;
    bool QueueModified = false;
    bool HasSingleThreadProcess = false;
    TRecCleanSkipList CleanFlags;

private:
    TConvertJobs* Jobs() const;
    QString jobsDir() const;
    void migrateOldSkipList();
    void clearWorkLists();
    // The skip-list key of APath: relative to SourceDir, "=" made "*".
    QString skipKey(const QString& APath) const;
    // The file a queue line names (the text before its first "|", below the
    // source folder when not a full path) and its options file name.
    QString queuedPath(const QString& ALine, QString* AOptions = nullptr) const;
    void filterFile(const QString& APath, bool AIsFolder, bool& ACancel);
    void loadBatchFiles(bool& ACancel);
    void loadActiveAndQueue();

    QString FOriginalName;
    std::unique_ptr<TConvertJobHistory> FHistory;
    QStringList FQueueList;
    QSet<QString> FQueueSet;
    QStringList FSkipList;
    QHash<QString, int> FSkipStatus; // folded key -> status
    QStringList FFolderSkipList;
    QStringList FFilteredList;
    QStringList FRemovedList;
    QStringList FExtList;
    QSet<QString> FActiveSet;
    qint64 FLongestHoldMs = 0;
    // The queue's bytes and the edit's working copy, kept between takes so
    // that a long queue is not allocated anew under the lock each time.
    QByteArray FQueueBytes;
    QByteArray FQueueScratch;
};

class TConvertJobs : public TDataItems {
public:
    explicit TConvertJobs(DataModel& AModel);
    ~TConvertJobs() override;

    // Sends the agent its wake-up; tests put a recorder here.
    std::function<void()> NotifyAgent;
    // A fraction in [0, 1); tests put a scripted source here.
    std::function<double()> RandomFraction;

    QString ErrorStr;
    QDateTime LastTimeStamp;
    // When LastTimeStamp was looked at (FileStamp::lookTime).
    qint64 FLastTimeLookedNs = 0;
    bool HasQuillstackJob = false;
    bool HasKeepSepPages = false;

    QString JobsDir() const { return FJobsDir; }

    void LoadConvertJobs(bool AChangedOnly);
    // True after a load that ran to its end.
    bool Loaded() const { return FLoaded; }
    int DeleteOldJobs();
    void AddUpdateJob(TConvertJob* AJob, bool ASkipSave);
    TConvertJob* AddJob(const TRecConvertJob& ARec);
    // The job's queue, skip list and history go only with its file.
    DeleteOutcome DeleteJob(int AIndex);
    void AddQuillstackConvertJob();
    TConvertJob* AddDefaultConvertJob();
    int EnabledCount() const;

    void GetNextInput(bool ASingleThreadProcess, int& ACount, TRecInput& AInput, bool& AModified);
    void ReturnInputToQueue(const TRecInput& AInput);

    void LoadLastRangeIDList();
    void SaveLastRangeIDList();
    void SetLastRangeID(int AJobID, int AValue);
    int GetLastRangeID(int AJobID) const;
    QString GetPathLastRangeIDList() const;

    // A free JobID from 2 to 100000; 0 when every one is taken.
    int GetUniqueJobID();

    TConvertJob* GetJob(int AIndex) const;
    TConvertJob* GetJobFromJobID(int AJobID) const;
    TConvertJob* GetJobFromName(const QString& AName) const;
    QString GetJobNameFromID(int AJobID) const;
    int IndexOf(const QString& AName) const;
    void SortJobList(bool AByPriority);
    int ClearHistoryLogs(int ADays);

    // All jobs' own checks, then every pair of enabled jobs.
    TVerifyResults Verify(bool ASilent, bool AForceCreate, bool AShowErrorsIfSilent,
                          bool& AShowAgain, bool AUseShowAgainBox);

private:
    QString FJobsDir;
    QStringList FLastRangeIDs;
    // The list's file was there but could not be read: it is never saved.
    bool FLastRangeIDsUnread = false;
    bool FLoaded = false;
};

// By priority (high first), then by name without case.
int CompareConvertJobs(const TConvertJob& A, const TConvertJob& B);

TConvertJobs& GetConvertJobs();

// ---- checks before jobs are saved ----
// Their boxes go through AMessages; Verify passes the model's service.
bool CheckFolder(const QString& AKind, const QString& APath, bool ASilent, bool AForceCreate,
                 bool ASkipSystemFolderTest, bool ASkipDriveTest,
                 MessageService& AMessages = messageService());
bool CheckJobName(const TRecConvertJob& AJob, bool ASilent,
                  MessageService& AMessages = messageService());
bool CheckSourceFolders(const TRecConvertJob& AJob, bool ASilent,
                        MessageService& AMessages = messageService());
bool CheckSourceFileTypes(const TRecConvertJob& AJob, bool ASilent,
                          MessageService& AMessages = messageService());
bool CheckBackupFolder(const TRecConvertJob& AJob, bool ASilent, bool AForceCreate,
                       bool ABackupBlank, MessageService& AMessages = messageService());
bool CheckDestinations(const TRecConvertJob& AJob, bool ASilent, bool ASpare = false,
                       MessageService& AMessages = messageService());
bool VerifyJobRecord(const TRecConvertJob& AJob, bool ASilent, bool AForceCreate,
                     bool ASpare = false, MessageService& AMessages = messageService());

} // namespace qs
