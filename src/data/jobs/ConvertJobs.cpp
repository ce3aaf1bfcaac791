#include "data/jobs/ConvertJobs.h"

#include "data/store/DataUtils.h"
#include "data/jobs/Destinations.h"
#include "data/settings/Settings.h"
#include "data/settings/SettingsData.h"
#include "frame/AppCoreFileKinds.h"
#include "frame/MyFile.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsShell.h"
#include "frame/TalkCore.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>

namespace qs {

namespace {

constexpr int kRecentGatherLimit = 1000000;
constexpr int kTakeAttempts = 5;

bool hasLineBreak(const QString& AText)
{
    return AText.contains(u'\r') || AText.contains(u'\n');
}

// A queue line is "<path>" or "<path>|<options file>", read trimmed, with no
// escape: a path holding "|" or starting or ending with a blank would come
// back as another path (or as none), so such a file never enters a queue.
bool queueLineCannotHold(const QString& APath)
{
    return APath.contains(u'|') || APath.trimmed() != APath;
}

// Lower-cased, clean, without a trailing "/".
QString normalPath(const QString& APath)
{
    QString p = QDir::cleanPath(APath.trimmed());
    return p.toLower();
}

// APath lies below (not at) AFolder.
bool isBelow(const QString& APath, const QString& AFolder)
{
    const QString folder = normalPath(AFolder);
    if (folder.isEmpty())
        return false;
    return normalPath(APath).startsWith(folder == u"/" ? folder : folder + u'/');
}

// The folder fallbacks that sit at a drive's root elsewhere live in the home folder.
QString homeFolder(const QString& AName)
{
    return QDir::homePath() + u'/' + AName;
}

bool creatable(const QString& AFolder)
{
    return !AFolder.trimmed().isEmpty() && ForceFolder(AFolder);
}

QString dayName(int ADay)
{
    static const char* const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    return ADay >= 1 && ADay <= 7 ? QString::fromLatin1(names[ADay - 1]) : QString();
}

QTime timeOf(const QDateTime& AValue)
{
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
    FData = ARec;
    migrateOldSkipList();
}

TConvertJob::~TConvertJob() = default;

TConvertJobs* TConvertJob::Jobs() const
{
    return dynamic_cast<TConvertJobs*>(Owner);
}

QString TConvertJob::jobsDir() const
{
    if (TConvertJobs* jobs = Jobs())
        return jobs->JobsDir();
    return Owner ? Owner->Model().dataRoot() + QStringLiteral("/Jobs") : QString();
}

TConvertJobHistory& TConvertJob::History()
{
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
    if (!QFileInfo::exists(old) || QFileInfo::exists(target))
        return;
    QDir().mkpath(jobsDir());
    if (!QFile::copy(old, target))
        return;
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
        lines << folder + QStringLiteral("This is a very large file name that is being saved [%1].pdf").arg(n);
    QDir().mkpath(jobsDir());
    TrySaveTextFile(GetPathQueueList(), lines.join(QStringLiteral("\r\n")));
}

void TConvertJob::WriteToSchedulerList(int AFiles, bool AIsManual, const QDateTime& AStartTime)
{
    const QDateTime end = clock().now();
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
    QDir().mkpath(jobsDir());
    GetMyFile().Insert(GetPathSchedulerList(), line, 0, kSchedulerMaxLines);
}

// ---- taking from the queue ---------------------------------------------------------------

QString TConvertJob::queuedPath(const QString& ALine, QString* AOptions) const
{
    const qsizetype bar = ALine.indexOf(u'|');
    const QString path = (bar < 0 ? ALine : ALine.left(bar)).trimmed();
    if (AOptions)
        *AOptions = bar < 0 ? QString() : ALine.mid(bar + 1).trimmed();
    return IsFullPath(path) ? path : IncludePathDelimiter(FData.SourceDir) + ALine;
}

void TConvertJob::GetNextInputInQueue(bool ASingleThreadProcess, int& ACount, TRecInput& AInput,
                                      bool& AModified)
{
    AInput = TRecInput();
    ACount = 0;
    AModified = false;
    HasSingleThreadProcess = ASingleThreadProcess;
    Log.clear();
    QueueFileName.clear();
    QueueOptionsFile.clear();
    QueueCount = 0;
    QueueModified = false;

    const QString queue = GetPathQueueList();
    const bool temp = IsQuillstackJob();
    const bool batch = FData.UseBatchDir && FolderExists(FData.BatchDir);
    const bool skipLockCheck = Owner && Owner->Model().Settings().COMData.ConvertSkipLockCheck;
    TMyFile& myFile = GetMyFile();

    for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
        // Look at the lines without the lock: the checks touch the disk once
        // per line, which on a long queue takes longer than others wait.
        const QString text = myFile.LoadText(queue);
        if (!myFile.Sucess())
            return;
        const QStringList lines = StringList::fromText(text).lines();
        if (lines.isEmpty())
            return;

        QString log = QStringLiteral("[ Q=%1").arg(lines.size());
        QHash<QString, int> missing; // line -> how many equal lines to drop
        QHash<QString, QString> missingPaths; // line -> the file it names
        qsizetype missingCount = 0;
        QString chosenLine, chosenPath, chosenOptions, lastPath, lastMarker;
        for (const QString& line : lines) {
            QString options;
            const QString path = queuedPath(line, &options);
            lastPath = path;
            QString marker = QStringLiteral("X");
            bool usable = false;
            const QFileInfo fi(path);
            if (!fi.isFile()) {
                ++missing[line];
                ++missingCount;
                missingPaths.insert(line, path);
            } else {
                marker = QStringLiteral("X1");
                usable = true;
                if (!temp) {
                    if (!batch) {
                        const int age = GetFileAgeSeconds(path);
                        usable = age < 0 || age > kQueueMinAgeSeconds;
                    }
                    if (usable) {
                        marker = QStringLiteral("X2");
                        usable = skipLockCheck || !IsFileInUse(path);
                    }
                    if (usable) {
                        marker = QStringLiteral("X3");
                        if (ASingleThreadProcess) {
                            usable = IsPdfFile(path) || IsImageFileExt(path);
                            if (usable)
                                marker = QStringLiteral("X4");
                        }
                    }
                }
            }
            if (usable) {
                chosenLine = line;
                chosenPath = path;
                chosenOptions = options;
                log.clear();
                break;
            }
            if (marker != lastMarker)
                log += u' ' + marker;
            lastMarker = marker;
        }

        // Under the lock only the chosen line and the missing ones go.
        bool taken = chosenLine.isEmpty();
        qsizetype left = 0;
        bool removed = false;
        // The whole call bounds the hold: lock, load, edit, save, release.
        QElapsedTimer held;
        held.start();
        myFile.Update(queue, [&](StringList& list) {
            QHash<QString, int> drop = missing;
            // A file may have come back since the walk (added again by
            // another program, whose add found its line still queued): the
            // lines about to go are looked at once more, and only they.
            for (auto it = drop.begin(); it != drop.end(); ++it) {
                if (QFileInfo(missingPaths.value(it.key())).isFile())
                    it.value() = 0;
            }
            bool chosenPending = !chosenLine.isEmpty();
            taken = !chosenPending;
            removed = false;
            QStringList kept;
            kept.reserve(list.count());
            for (const QString& line : list.lines()) {
                if (chosenPending && line == chosenLine) {
                    chosenPending = false;
                    taken = true;
                    continue;
                }
                if (missingCount > 0) {
                    auto it = drop.find(line);
                    if (it != drop.end() && it.value() > 0) {
                        --it.value();
                        removed = true;
                        continue;
                    }
                }
                kept.append(line);
            }
            list.lines() = kept;
            left = kept.size();
        });
        FLongestHoldMs = qMax(FLongestHoldMs, held.elapsed());
        if (!myFile.Sucess())
            return;
        if (!taken)
            continue; // another program took that line meanwhile: look again
        QueueModified = removed;
        QueueCount = int(left);
        if (!chosenLine.isEmpty()) {
            QueueFileName = chosenPath;
            QueueOptionsFile = chosenOptions;
        }
        Log = log + u' ' + lastPath + u']';
        break;
    }

    QString optionsFile;
    if (!QueueOptionsFile.isEmpty()) {
        // An options name that leaves the options folder is not honoured.
        if (QueueOptionsFile.contains(u'/') || QueueOptionsFile.contains(u'\\') ||
            QueueOptionsFile.contains(QStringLiteral(".."))) {
            GetLogFile().ConvertErrorsWrite(QStringLiteral("ERROR: Options file refused: ") +
                                            QueueFileName);
        } else {
            optionsFile = History().OptionsDir() + u'/' + QueueOptionsFile;
        }
    }
    AInput.JobID = FData.JobID;
    AInput.JobName = FData.Name;
    AInput.ID = 0;
    AInput.StatusID = 1;
    AInput.PriorityID = FData.PriorityID;
    AInput.Path = QueueFileName;
    AInput.Size = QueueFileName.isEmpty() ? 0 : qMax(0, GetFileSizeKB(QueueFileName));
    AInput.Log = Log;
    if (!optionsFile.isEmpty() && QFileInfo::exists(optionsFile))
        AInput.OptionsFile = optionsFile;
    ACount = QueueCount;
    AModified = QueueModified;
}

// ---- the skip list -------------------------------------------------------------------------

QString TConvertJob::skipKey(const QString& APath) const
{
    // The source folder is a prefix of the path, removed once.
    QString key = APath;
    const QString prefix = IncludePathDelimiter(QDir::cleanPath(FData.SourceDir));
    if (key.startsWith(prefix, Qt::CaseInsensitive))
        key.remove(0, prefix.size());
    return key.replace(u'=', u'*');
}

void TConvertJob::LoadSkipAndFolderList()
{
    FSkipList = StringList::fromText(GetMyFile().LoadText(GetPathSkipList())).lines();
    FSkipStatus.clear();
    FFolderSkipList.clear();
    bool leading = true;
    const StringList list(FSkipList);
    for (qsizetype i = 0; i < list.count(); ++i) {
        const QString value = list.valueAt(i).trimmed();
        bool ok = false;
        const int status = value.toInt(&ok);
        FSkipStatus.insert(list.nameAt(i).toLower(), ok ? status : -1);
        if (leading && value == QString::number(kSkipFolderStatus))
            FFolderSkipList << IncludePathDelimiter(FData.SourceDir) + list.nameAt(i);
        else
            leading = false;
    }
}

bool TConvertJob::SetSkipListStatus(const QString& APath, int AStatus)
{
    if (IsQuillstackJob() || hasLineBreak(APath))
        return false;
    const QFileInfo fi(APath);
    bool qualifies = fi.isFile() && AStatus != 9 && AStatus != 10 && !FData.UseBatchDir &&
                     FolderExists(FData.SourceDir) && isBelow(APath, FData.SourceDir);
    if (!qualifies)
        qualifies = AStatus == kSkipFolderStatus && fi.isDir() && isBelow(APath, FData.SourceDir);
    if (!qualifies)
        return false;
    const QString key = skipKey(QDir::cleanPath(APath));
    if (key.trimmed().isEmpty())
        return false;
    TMyFile& f = GetMyFile();
    f.AddByName(GetPathSkipList(), key, QString::number(AStatus), AStatus == kSkipFolderStatus, 0);
    return f.Sucess();
}

void TConvertJob::CleanSkipList(const TRecCleanSkipList& AFlags)
{
    CleanFlags = AFlags;
    const QString file = GetPathSkipList();
    if (!QFileInfo::exists(file))
        return;
    QString before;
    bool changed = false;
    const QString source = IncludePathDelimiter(FData.SourceDir);
    TMyFile& f = GetMyFile();
    f.Update(file, [&](StringList& list) {
        before = list.text();
        changed = false;
        qsizetype folders = 0;
        QStringList folderKeys;
        while (folders < list.count() &&
               list.valueAt(folders).trimmed() == QString::number(kSkipFolderStatus))
            folderKeys << list.nameAt(folders++).toLower() + u'/';
        if (AFlags.FolderFiles && !folderKeys.isEmpty()) {
            for (qsizetype i = list.count() - 1; i >= folders; --i) {
                const QString key = list.nameAt(i).toLower();
                if (std::any_of(folderKeys.begin(), folderKeys.end(),
                                [&](const QString& k) { return key.startsWith(k); })) {
                    list.removeAt(i);
                    changed = true;
                }
            }
        }
        for (qsizetype i = list.count() - 1; i >= folders; --i) {
            bool ok = false;
            int status = list.valueAt(i).trimmed().toInt(&ok);
            if (!ok)
                status = -1;
            const bool drop = (AFlags.NoExistFiles && !QFileInfo::exists(source + list.nameAt(i))) ||
                              (AFlags.FailedFiles && status == 4) ||
                              (AFlags.CancelledFiles && status == 5) ||
                              (AFlags.SkippedFiles && status == 6);
            if (drop) {
                list.removeAt(i);
                changed = true;
            }
        }
    });
    if (!f.Sucess()) {
        if (Owner) {
            MessageRequest r;
            r.text = QStringLiteral("Error in CleanSkipList");
            Owner->Model().showMessage(r);
        }
        return;
    }
    if (changed)
        TrySaveTextFile(GetPathSkipListLast(), before);
}

void TConvertJob::DeleteJob()
{
    for (const QString& path : {GetPathSkipList(), GetPathQueueList(), History().RootDir()}) {
        if (QFileInfo::exists(path))
            ShellDelete(path, false, false, false, false);
    }
}

// ---- gathering inputs ----------------------------------------------------------------------

void TConvertJob::clearWorkLists()
{
    FQueueList.clear();
    FQueueSet.clear();
    FSkipList.clear();
    FSkipStatus.clear();
    FFolderSkipList.clear();
    FFilteredList.clear();
    FRemovedList.clear();
    FExtList.clear();
    FActiveSet.clear();
}

void TConvertJob::loadActiveAndQueue()
{
    QStringList active;
    History().GetActiveFileList(active);
    FActiveSet = QSet<QString>(active.begin(), active.end());
    LoadSkipAndFolderList();
    FQueueList = StringList::fromText(GetMyFile().LoadText(GetPathQueueList())).lines();
    FQueueSet.clear();
    for (const QString& line : std::as_const(FQueueList))
        FQueueSet.insert(line.section(u'|', 0, 0).trimmed());
}

void TConvertJob::filterFile(const QString& APath, bool AIsFolder, bool& ACancel)
{
    if (!AIsFolder) {
        const QFileInfo fi(APath);
        const QString name = fi.fileName();
        if (hasLineBreak(APath)) {
            // Such a name would break the line formats of the shared files.
            GetLogFile().ConvertSchedulerWrite(QStringLiteral("Skipped name with a line break in ") +
                                               fi.absolutePath());
            return;
        }
        if (queueLineCannotHold(APath)) {
            GetLogFile().ConvertSchedulerWrite(
                QStringLiteral("Skipped name with a \"|\" or an outer blank: ") + APath);
            return;
        }
        if (name.startsWith(QStringLiteral("#SKIPPED#"), Qt::CaseInsensitive))
            return;
        const QString ext = RemoveDots(fi.suffix()).toUpper();
        bool typeOk = !ext.isEmpty() && FExtList.contains(ext);
        if (ext.isEmpty() && !typeOk) {
            typeOk = (FExtList.contains(QStringLiteral("PDF")) && IsPdfFile(APath)) ||
                     ((FExtList.contains(QStringLiteral("TIF")) || FExtList.contains(QStringLiteral("TIFF"))) &&
                      IsTiffFile(APath));
        }
        if (!typeOk)
            return;
        const QString key = skipKey(APath);
        const QString removedKey = QString(APath).replace(u'=', u'*');
        if (FSkipStatus.value(key.toLower(), 0) > 0)
            FRemovedList << removedKey + QStringLiteral("=0");
        else if (FActiveSet.contains(APath) || FQueueSet.contains(APath))
            FRemovedList << removedKey + QStringLiteral("=1");
        else
            FFilteredList << APath;
        ++TotalFiles;
    } else {
        ++TotalFolders;
    }
    ++TotalItems;
    if (OnCheckCancelEx)
        OnCheckCancelEx(TotalItems, TotalFiles, TotalFolders, int(FFilteredList.size()),
                        int(FRemovedList.size()), APath, ACancel);
    if (!ACancel && Limit > 0 && FFilteredList.size() >= Limit)
        ACancel = true;
}

void TConvertJob::loadBatchFiles(bool& ACancel)
{
    QStringList files;
    ListFiles(files, FData.BatchDir, QStringLiteral("txt"));
    const QString logDir = IncludePathDelimiter(FData.BatchDir) + QStringLiteral("Log");
    for (const QString& file : std::as_const(files)) {
        if (IsFileInUse(file))
            continue;
        QString text;
        if (!TryLoadTextFile(file, text))
            continue;
        const QStringList lines = StringList::fromText(text).lines();
        for (const QString& line : lines) {
            const QString path = line.trimmed();
            if (!path.isEmpty() && QFileInfo(path).isFile())
                filterFile(path, false, ACancel);
            if (ACancel)
                return; // this list stays for the next run
        }
        QDir().mkpath(logDir);
        const QString target = GetUniqueFileName(logDir + u'/' + QFileInfo(file).fileName());
        if (!QFile::rename(file, target) && QFileInfo::exists(file))
            QFile::remove(file);
    }
}

int TConvertJob::GetFilesForQueue(QStringList& AList, QStringList& ARemovedList, bool AIgnoreQueued,
                                  int ALimit)
{
    TotalItems = TotalFiles = TotalFolders = 0;
    int stage = 1;
    try {
        clearWorkLists();
        QStringList active;
        History().GetActiveFileList(active);
        FActiveSet = QSet<QString>(active.begin(), active.end());
        for (const QString& e : FData.SourceFileExts.split(u',', Qt::SkipEmptyParts))
            FExtList << RemoveDots(e.trimmed()).toUpper();
        LoadSkipAndFolderList();
        FQueueList = StringList::fromText(GetMyFile().LoadText(GetPathQueueList())).lines();
        for (const QString& line : std::as_const(FQueueList))
            FQueueSet.insert(line.section(u'|', 0, 0).trimmed());
        stage = -2;
        bool cancel = false;
        if (FData.UseBatchDir && FolderExists(FData.BatchDir)) {
            Limit = kRecentGatherLimit;
            stage = -3;
            loadBatchFiles(cancel);
        } else {
            Limit = ALimit;
            if (!AIgnoreQueued)
                Limit = qMax(0, Limit - int(FQueueList.size()));
            GetLogFile().ConvertSchedulerWrite(
                QStringLiteral("--> Job=%1 - LimitLeft=%2").arg(FData.Name).arg(Limit));
            stage = -4;
            if (Limit > 0 && FolderExists(FData.SourceDir)) {
                auto visit = [&](const QString& path, bool isFolder, bool& stop) {
                    filterFile(path, isFolder, stop);
                };
                if (FData.Recurse) {
                    // The walk reports symlinked folders but never enters them.
                    ForEachFileRecursive(FData.SourceDir, FFolderSkipList, visit);
                } else {
                    stage = -5;
                    ForEachFile(FData.SourceDir, QString(), visit);
                }
            }
        }
        stage = -6;
        AList << FFilteredList;
        ARemovedList << FRemovedList;
        const int count = int(FFilteredList.size());
        clearWorkLists();
        return count;
    } catch (const std::exception&) {
        clearWorkLists();
        return stage;
    }
}

void TConvertJob::ReFilterFileList(QStringList& AList, QStringList& ARemovedList)
{
    const QStringList input = AList;
    AList.clear();
    FFilteredList.clear();
    FRemovedList.clear();
    FExtList.clear();
    for (const QString& e : FData.SourceFileExts.split(u',', Qt::SkipEmptyParts))
        FExtList << RemoveDots(e.trimmed()).toUpper();
    loadActiveAndQueue();
    const int savedLimit = Limit;
    Limit = 0;
    bool cancel = false;
    for (const QString& path : input)
        filterFile(path, false, cancel);
    Limit = savedLimit;
    AList << FFilteredList;
    ARemovedList << FRemovedList;
    clearWorkLists();
}

int TConvertJob::AddFilesToQueue(const QStringList* AList, int ALimit, bool AIsManual,
                                 bool AIgnoreQueued)
{
    const QDateTime start = clock().now();
    int added = 0;
    try {
        QStringList list;
        if (AList) {
            list = *AList;
        } else {
            QStringList removed;
            GetFilesForQueue(list, removed, AIgnoreQueued, ALimit);
            ReFilterFileList(list, removed);
        }
        list.removeIf([](const QString& line) {
            if (hasLineBreak(line) || line.trimmed().isEmpty())
                return true;
            // A name with an outer blank would be read back trimmed, as a
            // file that is not there, and dropped at the next take.
            const QString path = line.section(u'|', 0, 0);
            if (path.trimmed() == path)
                return false;
            GetLogFile().ConvertSchedulerWrite(
                QStringLiteral("Skipped name with a \"|\" or an outer blank: ") + path);
            return true;
        });
        if (!list.isEmpty()) {
            QDir().mkpath(jobsDir());
            TMyFile& f = GetMyFile();
            f.AddByList(GetPathQueueList(), list, true);
            added = f.AddCount();
            if (TConvertJobs* jobs = Jobs(); jobs && jobs->NotifyAgent)
                jobs->NotifyAgent();
        }
    } catch (const std::exception&) {
    }
    WriteToSchedulerList(added, AIsManual, start);
    return added;
}

int TConvertJob::AddFileToQueue(const QString& AInputPath, const QString& AOutputPath,
                                TRecProcessOptions& AOptions)
{
    if (hasLineBreak(AInputPath) || queueLineCannotHold(AInputPath))
        return 0;
    const QString optionsFile = History().GetPathOptionsFile();
    AOptions.Input.Path = AInputPath;
    if (!AOutputPath.trimmed().isEmpty()) {
        TRecDestination d;
        TextToDestination(AOutputPath, d);
        AddDestination(AOptions.Destinations, d);
    }
    TDataUtils::ProcessOptionsToTextFile(AOptions, optionsFile);
    const QStringList line{AInputPath + u'|' + QFileInfo(optionsFile).fileName()};
    return AddFilesToQueue(&line, -1, true, true);
}

// ---- the scheduler -------------------------------------------------------------------------

bool TConvertJob::TimeWithinDailyRange(const QTime& ATime, const QTime& AStart, const QTime& AEnd)
{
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
    const bool beforeStart = AStartDay > d || (AStartDay == d && t < AStart);
    const bool beforeEnd = AEndDay > d || (AEndDay == d && t < AEnd);
    if (AEndDay > AStartDay)
        return beforeEnd && !beforeStart;
    if (AEndDay < AStartDay)
        return beforeEnd || !beforeStart;
    if (d == AStartDay)
        return TimeWithinDailyRange(t, AStart, AEnd);
    return AStart > AEnd;
}

bool TConvertJob::TimeWithinRange(const QDateTime& ATime) const
{
    const QDateTime now = ATime.isValid() ? ATime : clock().now();
    auto inside = [&](int kind, const QDateTime& s, const QDateTime& e, int sd, int ed) {
        if (kind == 2)
            return TimeWithinDailyRange(now.time(), timeOf(s), timeOf(e));
        if (kind == 3)
            return TimeWithinWeeklyRange(now, sd, ed, timeOf(s), timeOf(e));
        return true;
    };
    if (inside(FData.SchedulePeriod, FData.ScheduleStartTime, FData.ScheduleEndTime,
               FData.ScheduleStartDay, FData.ScheduleEndDay))
        return true;
    if (FData.SchedulePeriod2 == 2 || FData.SchedulePeriod2 == 3)
        return inside(FData.SchedulePeriod2, FData.ScheduleStartTime2, FData.ScheduleEndTime2,
                      FData.ScheduleStartDay2, FData.ScheduleEndDay2);
    return false;
}

bool TConvertJob::CanRunScheduler(int AMinutesPassed, int& ALastRangeFlag)
{
    const QString marker = GetPathScanningFile();
    if (QFileInfo::exists(marker)) {
        if (GetFileAgeMinutes(marker) > kScanningStaleMinutes)
            QFile::remove(marker);
        if (QFileInfo::exists(marker))
            return false;
    }
    // An interval below one minute counts as one.
    const int interval = qMax(1, FData.ScheduleInterval);
    const bool due = AMinutesPassed % interval == 0;
    switch (FData.SchedulePeriod) {
    case 1:
        return due;
    case 2:
    case 3: {
        const bool inside = TimeWithinRange();
        if (due && inside)
            return true;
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
    default:
        return false;
    }
}

// ---- backups and descriptions --------------------------------------------------------------

QString TConvertJob::ActualBackupDir() const
{
    if (FData.SkipBackup)
        return {};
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
    if (FData.SkipBackup || !QFileInfo::exists(AInputFile))
        return {};
    QString path;
    try {
        path = ActualBackupDir() + u'/' + QFileInfo(AInputFile).fileName();
        path = ResolveDestinationFolder(AInputFile, path, FData.SourceDir);
        path = GetUniqueFileName(path);
    } catch (const std::exception&) {
    }
    return path;
}

QString TConvertJob::Priority() const
{
    switch (FData.PriorityID) {
    case 1: return QStringLiteral("Low");
    case 2: return QStringLiteral("Medium");
    case 3: return QStringLiteral("High");
    default: return QStringLiteral("None");
    }
}

QString TConvertJob::Description() const
{
    switch (FData.SchedulePeriod) {
    case 0: return QStringLiteral("Manual");
    case 1: return QStringLiteral("Scheduled - Every %1 Minutes").arg(FData.ScheduleInterval);
    case 2: return QStringLiteral("Scheduled - Daily");
    case 3: return QStringLiteral("Scheduled - Weekly");
    default: return {};
    }
}

QString TConvertJob::LongDescription() const
{
    switch (FData.SchedulePeriod) {
    case 0: return QStringLiteral("Manual");
    case 1: return QStringLiteral("Every %1 minutes").arg(FData.ScheduleInterval);
    case 2:
        return QStringLiteral("Every day from %1 to %2")
            .arg(localeTime(FData.ScheduleStartTime), localeTime(FData.ScheduleEndTime));
    case 3:
        return QStringLiteral("Every week from %1 %2 to %3 %4")
            .arg(localeTime(FData.ScheduleStartTime), dayName(FData.ScheduleStartDay),
                 localeTime(FData.ScheduleEndTime), dayName(FData.ScheduleEndDay));
    default: return {};
    }
}

// ---- the collection ------------------------------------------------------------------------

TConvertJobs::TConvertJobs(DataModel& AModel) : TDataItems(AModel, itConvertJob)
{
    FJobsDir = AModel.dataRoot() + QStringLiteral("/Jobs");
    QDir().mkpath(FJobsDir);
    NotifyAgent = [] { TalkTo(taVellConvertAgent, tmConvertAgentSysEnable, 0, true); };
    RandomFraction = [] { return QRandomGenerator::global()->generateDouble(); };
}

TConvertJobs::~TConvertJobs() = default;

int CompareConvertJobs(const TConvertJob& A, const TConvertJob& B)
{
    if (A.Data().PriorityID != B.Data().PriorityID)
        return A.Data().PriorityID > B.Data().PriorityID ? -1 : 1;
    return QString::compare(A.Data().Name, B.Data().Name, Qt::CaseInsensitive);
}

void TConvertJobs::LoadConvertJobs(bool AChangedOnly)
{
    if (AChangedOnly) {
        const QFileInfo dir(GetSettingsDir(false, false));
        if (dir.isDir()) {
            const QDateTime stamp = dir.lastModified();
            if (stamp == LastTimeStamp && FLoaded)
                return;
            LastTimeStamp = stamp;
        }
    }
    LoadItems([this](const void* PData, bool AShared) -> std::unique_ptr<TDataItem> {
        auto job = std::make_unique<TConvertJob>(this, *static_cast<const TRecConvertJob*>(PData));
        job->Shared = AShared;
        return job;
    });
    HasQuillstackJob = GetJobFromJobID(1) != nullptr;
    FLoaded = true;
}

int TConvertJobs::DeleteOldJobs()
{
    // Only a complete list tells which files are orphans.
    if (!FLoaded || HasQuillstackJob)
        return 0;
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
        TConvertJob scratch(this, rec);
        scratch.DeleteJob();
    }
    return int(ids.size());
}

void TConvertJobs::AddUpdateJob(TConvertJob* AJob, bool ASkipSave)
{
    if (AJob)
        AddUpdateItem(AJob, ASkipSave || AJob->JobID() < 2, false);
}

TConvertJob* TConvertJobs::AddJob(const TRecConvertJob& ARec)
{
    if (ARec.Name.trimmed().isEmpty() || IndexOf(ARec.Name) >= 0)
        return nullptr;
    TRecConvertJob rec = ARec;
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

void TConvertJobs::DeleteJob(int AIndex)
{
    TConvertJob* job = GetJob(AIndex);
    if (!job)
        return;
    try {
        job->DeleteJob();
        DeleteItem(job);
    } catch (const std::exception&) {
    }
}

void TConvertJobs::AddQuillstackConvertJob()
{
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
    SortJobList(true);
    QString log;
    for (qsizetype i = 0; i < Count(); ++i) {
        TConvertJob* job = GetJob(int(i));
        if (!job->Enabled() || (HasQuillstackJob && !job->IsQuillstackJob()))
            continue;
        log += QStringLiteral(" J=") + job->Data().Name;
        TRecInput input;
        int count = 0;
        job->GetNextInputInQueue(ASingleThreadProcess, count, input, AModified);
        log += u' ' + job->Log;
        ACount += count;
        if (!input.Path.isEmpty() && QFileInfo(input.Path).isFile()) {
            AInput = input;
            break;
        }
    }
    AInput.Log = log;
}

void TConvertJobs::ReturnInputToQueue(const TRecInput& AInput)
{
    if (AInput.Path.isEmpty() || !QFileInfo::exists(AInput.Path) || hasLineBreak(AInput.Path) ||
        queueLineCannotHold(AInput.Path))
        return;
    TConvertJob* job = GetJobFromJobID(AInput.JobID);
    if (!job)
        return;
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
    for (int i = 0; i < 3; ++i) {
        if (!QFileInfo::exists(file) || TryLoadTextFile(file, text))
            break;
        clock().sleep(250);
    }
    StringList list = StringList::fromText(text);
    bool deleted = false;
    for (qsizetype i = list.count() - 1; i >= 0; --i) {
        const TConvertJob* job = GetJobFromJobID(list.nameAt(i).toInt());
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
    for (int i = 0; i < 3; ++i) {
        if (TrySaveTextFile(GetPathLastRangeIDList(), StringList(FLastRangeIDs).text()))
            return;
        clock().sleep(250);
    }
}

void TConvertJobs::SetLastRangeID(int AJobID, int AValue)
{
    StringList list(FLastRangeIDs);
    list.setValue(QString::number(AJobID), QString::number(AValue));
    FLastRangeIDs = list.lines();
}

int TConvertJobs::GetLastRangeID(int AJobID) const
{
    return StringList(FLastRangeIDs).value(QString::number(AJobID)).toInt();
}

int TConvertJobs::GetUniqueJobID()
{
    QSet<int> used;
    for (qsizetype i = 0; i < Count(); ++i)
        used.insert(GetJob(int(i))->JobID());
    for (int draw = 0; draw < 100; ++draw) {
        const int id = int(RandomFraction() * 100000) + 1;
        if (id >= 2 && id <= 100000 && !used.contains(id))
            return id;
    }
    // The draws missed: take the first free one rather than a taken one.
    for (int id = 2; id <= 100000; ++id) {
        if (!used.contains(id))
            return id;
    }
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
        if (GetJob(int(i))->JobID() == AJobID)
            return GetJob(int(i));
    }
    return nullptr;
}

TConvertJob* TConvertJobs::GetJobFromName(const QString& AName) const
{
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
        try {
            sum += job->History().CleanHistoryLogs(ADays);
            if (job->Data().UseBatchDir)
                DeleteOldFiles(IncludePathDelimiter(job->Data().BatchDir) + QStringLiteral("Log"),
                               QStringLiteral("txt"), ADays);
        } catch (const std::exception&) {
        }
    }
    return sum;
}

TConvertJobs& DataModel::ConvertJobs()
{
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
