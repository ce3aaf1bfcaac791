// The collection of conversion jobs: loads, lookups, the next input over
// all jobs, the last-range list.
#include "data/jobs/ConvertJobs.h"

#include "data/DataLog.h"
#include "data/jobs/ConvertJobsPrivate.h"
#include "frame/MyFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/TalkCore.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace qs {

using namespace convertjobs_detail;

// ---- the collection ------------------------------------------------------------------------

TConvertJobs::TConvertJobs(DataModel& AModel) : TDataItems(AModel, itConvertJob)
{
    // The jobs folder sits under the model's data root and is created here if it is missing, so
    // later writes into it have a place to go.
    FJobsDir = AModel.dataRoot() + QStringLiteral("/Jobs");
    ForceFolder(FJobsDir);
    // Both hooks are plain members that can be replaced: AddFilesToQueue calls NotifyAgent after
    // it queues lines, and GetUniqueJobID draws its candidates from RandomFraction.
    NotifyAgent = [] { TalkTo(taVellConvertAgent, tmConvertAgentSysEnable, 0, true); };
    RandomFraction = [] { return QRandomGenerator::global()->generateDouble(); };
}

TConvertJobs::~TConvertJobs() = default;

// Higher PriorityID sorts first, and equal priorities fall back to a case-insensitive name order.
// For example, priorities 5 and 3 return -1, so the job with 5 comes first.
int CompareConvertJobs(const TConvertJob& A, const TConvertJob& B)
{
    if (A.Data().PriorityID != B.Data().PriorityID)
        return A.Data().PriorityID > B.Data().PriorityID ? -1 : 1;
    return QString::compare(A.Data().Name, B.Data().Name, Qt::CaseInsensitive);
}

void TConvertJobs::LoadConvertJobs(bool AChangedOnly)
{
    // With AChangedOnly set, the reload is skipped only when three things hold: the settings
    // folder's modification time equals the stored one, a load has already happened, and the
    // stored time is not racy. If the folder cannot be read as a directory, the full load always
    // runs.
    if (AChangedOnly) {
        // The look time is taken before the folder's stamp is read. It is stored together with
        // that stamp for the racy test on the next call.
        const qint64 looked = FileStamp::lookTime();
        const QFileInfo dir(GetSettingsDir(false, false));
        if (dir.isDir()) {
            const QDateTime stamp = dir.lastModified();
            // A time not older than the last look may have stayed as it was
            // while a job was saved into the folder (whole seconds on many
            // file systems): only an older one tells.
            const bool racy = LastTimeStamp.toMSecsSinceEpoch() * 1000000 >
                              FLastTimeLookedNs - FileStamp::kRacyNs;
            // The racy test uses the previous stamp, converted from ms to ns by multiplying by
            // 1000000, against the previous look time minus FileStamp::kRacyNs. Any stamp inside
            // that window forces a reload even when it matches.
            if (stamp == LastTimeStamp && FLoaded && !racy)
                return;
            LastTimeStamp = stamp;
            FLastTimeLookedNs = looked;
        }
    }
    // The factory wraps each raw record in a job owned by this collection and copies the record's
    // shared flag onto the job.
    LoadItems([this](const void* PData, bool AShared) -> std::unique_ptr<TDataItem> {
        auto job = std::make_unique<TConvertJob>(this, *static_cast<const TRecConvertJob*>(PData));
        job->Shared = AShared;
        return job;
    });
    // Job ID 1 marks the Quillstack job. Other methods read this flag to restrict their work to
    // that one job.
    HasQuillstackJob = GetJobFromJobID(1) != nullptr;
    FLoaded = true;
}

int TConvertJobs::DeleteOldJobs()
{
    // Only a complete list tells which files are orphans.
    if (!FLoaded || HasQuillstackJob)
        return 0;
    // Job files are named "<id>-..." and the ID is the text before the first "-". For example,
    // "17-x" gives 17. Names whose prefix is not a positive integer, and IDs of loaded jobs, are
    // left alone.
    QSet<int> ids;
    for (const QString& name : QDir(FJobsDir).entryList(QDir::Files)) {
        bool ok = false;
        const int id = name.section(u'-', 0, 0).toInt(&ok);
        if (ok && id > 0 && !GetJobFromJobID(id))
            ids.insert(id);
    }
    for (int id : std::as_const(ids)) {
        TRecConvertJob rec;
        rec.JobID = id;
        // A scratch job that carries only the orphan ID is built so that its DeleteJob can remove
        // that ID's files. The count returned is the number of orphan IDs found, not the number of
        // files deleted.
        TConvertJob scratch(this, rec);
        scratch.DeleteJob();
    }
    return int(ids.size());
}

void TConvertJobs::AddUpdateJob(TConvertJob* AJob, bool ASkipSave)
{
    // IDs below 2 (0 for none, 1 for the Quillstack job) always go through with saving skipped.
    if (AJob)
        AddUpdateItem(AJob, ASkipSave || AJob->JobID() < 2, false);
}

TConvertJob* TConvertJobs::AddJob(const TRecConvertJob& ARec)
{
    // A blank name or a name already present, compared case-insensitively, returns nullptr without
    // setting ErrorStr.
    if (ARec.Name.trimmed().isEmpty() || IndexOf(ARec.Name) >= 0)
        return nullptr;
    TRecConvertJob rec = ARec;
    // An ID of 0 means that one is drawn. A draw that also returns 0 means every ID from 2 to
    // 100000 is taken.
    if (rec.JobID == 0)
        rec.JobID = GetUniqueJobID();
    if (rec.JobID == 0) {
        ErrorStr = QStringLiteral("No free job ID");
        return nullptr;
    }
    rec.Enabled = true;
    auto job = std::make_unique<TConvertJob>(this, rec);
    return static_cast<TConvertJob*>(AddNewItem(std::move(job), rec.JobID < 2, false));
}

DeleteOutcome TConvertJobs::DeleteJob(int AIndex)
{
    return DeleteItem(GetJob(AIndex),
                      [](TDataItem* AItem) { static_cast<TConvertJob*>(AItem)->DeleteJob(); });
}

void TConvertJobs::AddQuillstackConvertJob()
{
    // Every loaded job is dropped, so the temporary Quillstack job becomes the only entry in the
    // collection.
    Clear();
    TRecConvertJob rec;
    InitDefaultRecConvertJob(rec);
    auto job = std::make_unique<TConvertJob>(this, rec);
    job->IsTemp = true;
    AddNewItem(std::move(job), true, true);
    HasQuillstackJob = true;
}

TConvertJob* TConvertJobs::AddDefaultConvertJob()
{
    TRecConvertJob rec;
    InitRecConvertJob(rec);
    rec.Name = QStringLiteral("Default Job");
    const QString jobs = homeFolder(QStringLiteral("My Jobs"));
    rec.SourceDir = jobs + QStringLiteral("/Inputs");
    TRecDestination d;
    d.MainDir = jobs + QStringLiteral("/Outputs");
    d.FileTypeID = 8;
    rec.Destinations = {d};
    // AddJob returns nullptr when a job named "Default Job" already exists, in any letter case.
    return AddJob(rec);
}

int TConvertJobs::EnabledCount() const
{
    int n = 0;
    for (qsizetype i = 0; i < Count(); ++i)
        n += GetJob(int(i))->Enabled() ? 1 : 0;
    return n;
}

void TConvertJobs::GetNextInput(bool ASingleThreadProcess, int& ACount, TRecInput& AInput,
                                bool& AModified)
{
    AInput = TRecInput();
    ACount = 0;
    AModified = false;
    // Sorting by priority first means the highest-priority enabled job that yields an existing
    // input file wins.
    SortJobList(true);
    QString log;
    for (qsizetype i = 0; i < Count(); ++i) {
        TConvertJob* job = GetJob(int(i));
        // Once the Quillstack job is loaded, it is the only job that gets polled.
        if (!job->Enabled() || (HasQuillstackJob && !job->IsQuillstackJob()))
            continue;
        log += QStringLiteral(" J=") + job->Data().Name;
        TRecInput input;
        int count = 0;
        job->GetNextInputInQueue(ASingleThreadProcess, count, input, AModified);
        log += u' ' + job->Log;
        // ACount sums the queue counts of the jobs visited up to and including the winning one.
        // Jobs after the break are not counted.
        ACount += count;
        // An empty path, or one whose file has vanished, does not stop the walk, and the next job
        // is tried. If no job yields a file, AInput stays empty apart from its log.
        if (!input.Path.isEmpty() && QFileInfo(input.Path).isFile()) {
            AInput = input;
            break;
        }
    }
    AInput.Log = log;
}

void TConvertJobs::ReturnInputToQueue(const TRecInput& AInput)
{
    // An input is dropped silently when its file is gone, when its path cannot be stored as a
    // queue line, or when its job is no longer loaded.
    if (AInput.Path.isEmpty() || !QFileInfo::exists(AInput.Path) || hasLineBreak(AInput.Path) ||
        queueLineCannotHold(AInput.Path))
        return;
    TConvertJob* job = GetJobFromJobID(AInput.JobID);
    if (!job)
        return;
    // The path goes back into the job's queue file through the same list-append call that queueing
    // uses.
    GetMyFile().AddByList(job->GetPathQueueList(), {AInput.Path}, true);
}

QString TConvertJobs::GetPathLastRangeIDList() const
{
    return Model().dataRoot() + QStringLiteral("/ConvertJobs_LastRangeIDs.ini");
}

void TConvertJobs::LoadLastRangeIDList()
{
    const QString file = GetPathLastRangeIDList();
    QString text;
    FLastRangeIDsUnread = true;
    // Up to three reads, 250 ms apart. If all of them fail, FLastRangeIDsUnread stays true and
    // blocks SaveLastRangeIDList from overwriting the file.
    for (int i = 0; i < 3 && FLastRangeIDsUnread; ++i) {
        if (i > 0)
            clock().sleep(250);
        FLastRangeIDsUnread = !TryLoadTextFileIfAny(file, text);
    }
    StringList list = StringList::fromText(text);
    bool deleted = false;
    // The walk goes backwards so that removeAt does not shift entries that have not been checked
    // yet.
    for (qsizetype i = list.count() - 1; i >= 0; --i) {
        const TConvertJob* job = GetJobFromJobID(list.nameAt(i).toInt());
        // Entries are "jobID=value" lines. An entry is dropped only when its job is loaded and
        // that job's SchedulePeriod is neither 2 nor 3. IDs of jobs that are not loaded are kept.
        if (job && job->Data().SchedulePeriod != 2 && job->Data().SchedulePeriod != 3) {
            list.removeAt(i);
            deleted = true;
        }
    }
    FLastRangeIDs = list.lines();
    if (deleted)
        SaveLastRangeIDList();
}

void TConvertJobs::SaveLastRangeIDList()
{
    // The list in memory lacks what the unread file holds.
    if (FLastRangeIDsUnread) {
        qCWarning(lcData).noquote()
            << "Not written, as it could not be read:" << GetPathLastRangeIDList();
        return;
    }
    // Up to three writes, 250 ms apart, before a warning is logged.
    for (int i = 0; i < 3; ++i) {
        if (TrySaveTextFile(GetPathLastRangeIDList(), StringList(FLastRangeIDs).text()))
            return;
        clock().sleep(250);
    }
    qCWarning(lcData).noquote() << "Could not write" << GetPathLastRangeIDList();
}

void TConvertJobs::SetLastRangeID(int AJobID, int AValue)
{
    StringList list(FLastRangeIDs);
    // This changes only the list in memory. The file changes only when SaveLastRangeIDList runs.
    list.setValue(QString::number(AJobID), QString::number(AValue));
    FLastRangeIDs = list.lines();
}

int TConvertJobs::GetLastRangeID(int AJobID) const
{
    // An ID with no entry reads as an empty value, so the result is 0.
    return StringList(FLastRangeIDs).value(QString::number(AJobID)).toInt();
}

int TConvertJobs::GetUniqueJobID()
{
    QSet<int> used;
    for (qsizetype i = 0; i < Count(); ++i)
        used.insert(GetJob(int(i))->JobID());
    for (int draw = 0; draw < 100; ++draw) {
        // Candidates fall in 1 to 100000. A fraction of 0.5 gives 50001, and a fraction of 0 gives
        // 1, which is rejected because ID 1 is the Quillstack job.
        const int id = int(RandomFraction() * 100000) + 1;
        if (id >= 2 && id <= 100000 && !used.contains(id))
            return id;
    }
    // The draws missed: take the first free one rather than a taken one.
    for (int id = 2; id <= 100000; ++id) {
        if (!used.contains(id))
            return id;
    }
    // 0 is returned only when all 99999 IDs from 2 to 100000 are in use.
    return 0;
}

TConvertJob* TConvertJobs::GetJob(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? static_cast<TConvertJob*>(GetItem(qsizetype(AIndex)))
                                           : nullptr;
}

TConvertJob* TConvertJobs::GetJobFromJobID(int AJobID) const
{
    for (qsizetype i = 0; i < Count(); ++i) {
        // This is a linear scan that returns the first match. Duplicate IDs after the first are
        // never returned.
        if (GetJob(int(i))->JobID() == AJobID)
            return GetJob(int(i));
    }
    return nullptr;
}

TConvertJob* TConvertJobs::GetJobFromName(const QString& AName) const
{
    // A missing name gives index -1, which GetJob's range check turns into nullptr.
    return GetJob(IndexOf(AName));
}

QString TConvertJobs::GetJobNameFromID(int AJobID) const
{
    const TConvertJob* job = GetJobFromJobID(AJobID);
    return job ? job->Data().Name : QString();
}

int TConvertJobs::IndexOf(const QString& AName) const
{
    for (qsizetype i = 0; i < Count(); ++i) {
        if (QString::compare(GetJob(int(i))->Data().Name, AName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void TConvertJobs::SortJobList(bool AByPriority)
{
    // Indices are sorted instead of the jobs themselves, and Items is then reordered once. The
    // stable sort keeps jobs with equal keys in their current order.
    std::vector<qsizetype> order(static_cast<size_t>(Count()));
    for (qsizetype i = 0; i < Count(); ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const TConvertJob& ja = *GetJob(int(a));
        const TConvertJob& jb = *GetJob(int(b));
        if (!AByPriority)
            return QString::compare(ja.Data().Name, jb.Data().Name, Qt::CaseInsensitive) < 0;
        return CompareConvertJobs(ja, jb) < 0;
    });
    Items.Reorder(order);
}

int TConvertJobs::ClearHistoryLogs(int ADays)
{
    int sum = 0;
    for (qsizetype i = 0; i < Count(); ++i) {
        TConvertJob* job = GetJob(int(i));
        // The returned sum counts only history log entries. Batch-folder log files older than
        // ADays are deleted too but are not counted.
        sum += job->History().CleanHistoryLogs(ADays);
        if (job->Data().UseBatchDir)
            DeleteOldFiles(IncludePathDelimiter(job->Data().BatchDir) + QStringLiteral("Log"),
                           QStringLiteral("txt"), ADays);
    }
    return sum;
}

TConvertJobs& DataModel::ConvertJobs()
{
    // The collection is built on first use. After freeConvertData, the next call builds a fresh
    // one that has not loaded any jobs.
    if (!m_convertJobs)
        m_convertJobs = std::make_unique<TConvertJobs>(*this);
    return *m_convertJobs;
}

void DataModel::freeConvertData()
{
    m_convertJobs.reset();
}

TConvertJobs& GetConvertJobs()
{
    return GetDataModel().ConvertJobs();
}

} // namespace qs
