// A job's skip list and the gathering of inputs into its queue.
#include "data/jobs/ConvertJobs.h"

#include "data/DataLog.h"
#include "data/jobs/ConvertJobsPrivate.h"
#include "data/jobs/Destinations.h"
#include "data/store/DataUtils.h"
#include "frame/AppCoreFileKinds.h"
#include "frame/MyFile.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsShell.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace qs {

using namespace convertjobs_detail;

namespace {

// This limit applies only to batch-folder gathering, which is practically unbounded there.
constexpr int kRecentGatherLimit = 1000000;

// Lower-cased, clean, without a trailing "/".
QString normalPath(const QString& APath)
{
    QString p = QDir::cleanPath(APath.trimmed());
    // Lower-casing makes every comparison built on this function case-insensitive.
    return p.toLower();
}

// APath lies below (not at) AFolder.
bool isBelow(const QString& APath, const QString& AFolder)
{
    const QString folder = normalPath(AFolder);
    if (folder.isEmpty())
        return false;
    // A "/" is appended so that siblings with the same prefix do not match. For a folder
    // "/data/in", "/data/input/x" is not below it, and neither is "/data/in" itself. A root "/" is
    // used as it is.
    return normalPath(APath).startsWith(folder == u"/" ? folder : folder + u'/');
}

} // namespace

// ---- the skip list -------------------------------------------------------------------------

QString TConvertJob::skipKey(const QString& APath) const
{
    // The source folder is a prefix of the path, removed once.
    QString key = APath;
    // For example, with SourceDir "/src", the path "/src/a=b.pdf" becomes the key "a*b.pdf". "="
    // would split the name=value line, so it is replaced with "*".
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
        // Statuses are looked up by the lower-cased key. A value that is not an integer is stored
        // as -1, which filterFile treats as not skipped.
        FSkipStatus.insert(list.nameAt(i).toLower(), ok ? status : -1);
        // Only the leading run of folder-status entries becomes folder skip paths. The first entry
        // with any other value ends the run, and any folder entries after it are ignored.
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
    // A file qualifies when it exists, its status is not 9 or 10, the job uses no batch folder,
    // and the file lies inside an existing source folder. A folder qualifies only with the folder
    // status.
    bool qualifies = fi.isFile() && AStatus != 9 && AStatus != 10 && !FData.UseBatchDir &&
                     FolderExists(FData.SourceDir) && isBelow(APath, FData.SourceDir);
    if (!qualifies)
        qualifies = AStatus == kSkipFolderStatus && fi.isDir() && isBelow(APath, FData.SourceDir);
    if (!qualifies)
        return false;
    const QString key = skipKey(QDir::cleanPath(APath));
    // A path equal to the source folder gives an empty key and is refused.
    if (key.trimmed().isEmpty())
        return false;
    TMyFile& f = GetMyFile();
    // The true flag is passed only for folder entries, which LoadSkipAndFolderList and
    // CleanSkipList read only from the leading run.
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
    // Folder entries are counted from the top of the list, and a "/" is appended to each key so
    // that "a" does not match "ab/x". The folder entries themselves are never dropped, because
    // both loops stop at index folders.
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
            // Statuses that are not integers become -1 and are never dropped by the status flags.
            // The existence check joins the source folder and the stored key.
            const bool drop =
                (AFlags.NoExistFiles && !QFileInfo::exists(source + list.nameAt(i))) ||
                (AFlags.FailedFiles && status == 4) || (AFlags.CancelledFiles && status == 5) ||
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
    // The text before the clean is kept in the last-state file only when something was removed.
    if (changed && !TrySaveTextFile(GetPathSkipListLast(), before))
        qCWarning(lcData).noquote()
            << "Could not keep the skip list's last state in" << GetPathSkipListLast();
}

void TConvertJob::DeleteJob()
{
    // The skip list, the queue file and the history root are each deleted only if they exist.
    for (const QString& path : {GetPathSkipList(), GetPathQueueList(), History().RootDir()}) {
        if (QFileInfo::exists(path))
            ShellDelete(path, false, false, false, false);
    }
}

// ---- gathering inputs ----------------------------------------------------------------------

void TConvertJob::clearWorkLists()
{
    // The per-gather lists are emptied before and after each run, so no state leaks from one
    // gather into the next.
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
    // Queue lines have the form "path|options". The set holds only the trimmed path part, for fast
    // duplicate checks.
    FQueueList = StringList::fromText(GetMyFile().LoadText(GetPathQueueList())).lines();
    FQueueSet.clear();
    for (const QString& line : std::as_const(FQueueList))
        FQueueSet.insert(line.section(u'|', 0, 0).trimmed());
}

void TConvertJob::filterFile(const QString& APath, bool AIsFolder, bool& ACancel)
{
    // Files that are rejected here return before any counter is updated, so they never reach
    // OnCheckCancelEx or count toward the limit.
    if (!AIsFolder) {
        const QFileInfo fi(APath);
        const QString name = fi.fileName();
        if (hasLineBreak(APath)) {
            // Such a name would break the line formats of the shared files.
            GetLogFile().ConvertSchedulerWrite(
                QStringLiteral("Skipped name with a line break in ") + fi.absolutePath());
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
        // The type comes from the extension. An extensionless file is accepted only by sniffing
        // its content, and only when PDF or TIF/TIFF is in the list.
        bool typeOk = !ext.isEmpty() && FExtList.contains(ext);
        if (ext.isEmpty() && !typeOk) {
            typeOk = (FExtList.contains(QStringLiteral("PDF")) && IsPdfFile(APath)) ||
                     ((FExtList.contains(QStringLiteral("TIF")) ||
                       FExtList.contains(QStringLiteral("TIFF"))) &&
                      IsTiffFile(APath));
        }
        if (!typeOk)
            return;
        const QString key = skipKey(APath);
        const QString removedKey = QString(APath).replace(u'=', u'*');
        // A positive skip status sends the file to the removed list with "=0". A file that is
        // already active or already queued goes there with "=1". Every other file is a new input.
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
    // A Limit of 0 or less never cancels the walk, which is what ReFilterFileList relies on.
    if (!ACancel && Limit > 0 && FFilteredList.size() >= Limit)
        ACancel = true;
}

void TConvertJob::loadBatchFiles(bool& ACancel)
{
    QStringList files;
    ListFiles(files, FData.BatchDir, QStringLiteral("txt"));
    const QString logDir = IncludePathDelimiter(FData.BatchDir) + QStringLiteral("Log");
    for (const QString& file : std::as_const(files)) {
        // Each batch file that is not in use holds one input path per line, and only paths that
        // exist as files are filtered.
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
        // A fully read batch file is moved into the Log subfolder under a unique name. If the move
        // fails, the file is deleted, so the same list is not read twice.
        ForceFolder(logDir);
        const QString target = GetUniqueFileName(logDir + u'/' + QFileInfo(file).fileName());
        if (!QFile::rename(file, target) && QFileInfo::exists(file))
            QFile::remove(file);
    }
}

int TConvertJob::GetFilesForQueue(QStringList& AList, QStringList& ARemovedList, bool AIgnoreQueued,
                                  int ALimit)
{
    // The counters are reset so that OnCheckCancelEx reports only this run. On an exception, the
    // stage reached so far is returned in place of a count.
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
    // The limit is set to 0 so that re-filtering never cancels, and it is restored afterwards. The
    // active, queue and skip state is reloaded fresh, so files queued since the gather move to
    // ARemovedList.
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
    QStringList list;
    if (AList) {
        list = *AList;
    } else {
        QStringList removed;
        GetFilesForQueue(list, removed, AIgnoreQueued, ALimit);
        ReFilterFileList(list, removed);
    }
    // Lines are "path|options". Blank lines and lines with a line break are dropped without
    // logging.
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
    // The agent is notified and the folder is created only when some line remains. The scheduler
    // list is written even when 0 lines are added.
    if (!list.isEmpty()) {
        ForceFolder(jobsDir());
        TMyFile& f = GetMyFile();
        f.AddByList(GetPathQueueList(), list, true);
        added = f.AddCount();
        if (TConvertJobs* jobs = Jobs(); jobs && jobs->NotifyAgent)
            jobs->NotifyAgent();
    }
    WriteToSchedulerList(added, AIsManual, start);
    return added;
}

int TConvertJob::AddFileToQueue(const QString& AInputPath, const QString& AOutputPath,
                                TRecProcessOptions& AOptions)
{
    if (hasLineBreak(AInputPath) || queueLineCannotHold(AInputPath))
        return 0;
    // The options file's path comes from the job's history, and only its file name goes into the
    // queue line after "|".
    const QString optionsFile = History().GetPathOptionsFile();
    AOptions.Input.Path = AInputPath;
    if (!AOutputPath.trimmed().isEmpty()) {
        TRecDestination d;
        TextToDestination(AOutputPath, d);
        AddDestination(AOptions.Destinations, d);
    }
    // The line is queued all the same; the taker then finds no options file
    // and converts with the job's own settings.
    if (!TDataUtils::ProcessOptionsToTextFile(AOptions, optionsFile))
        qCWarning(lcData).noquote() << "Could not write the options file" << optionsFile;
    const QStringList line{AInputPath + u'|' + QFileInfo(optionsFile).fileName()};
    // The single line bypasses the limit and the queued check, and it is recorded as a manual
    // addition. The return value is the number of lines actually appended, 0 or 1.
    return AddFilesToQueue(&line, -1, true, true);
}

} // namespace qs
