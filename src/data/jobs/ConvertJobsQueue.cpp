// Taking inputs from a job's queue.
#include "data/jobs/ConvertJobs.h"

#include "data/settings/Settings.h"
#include "data/settings/SettingsData.h"
#include "frame/AppCoreFileKinds.h"
#include "frame/MyFile.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>

namespace qs {

namespace {

constexpr int kTakeAttempts = 5;

} // namespace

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

} // namespace qs
