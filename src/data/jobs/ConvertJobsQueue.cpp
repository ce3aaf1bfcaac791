// Taking inputs from a job's queue.
#include "data/jobs/ConvertJobs.h"

#include "data/settings/Settings.h"
#include "data/settings/SettingsData.h"
#include "frame/AppCoreFileKinds.h"
#include "frame/MyFile.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/TextCodec.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <utility>

namespace qs {

namespace {

constexpr int kTakeAttempts = 5;

// QFileInfo::isFile() for a path already encoded. A path with a NUL names
// no file, as there: the system would read only the part before it, so the
// line would count as missing in the walk and as there in the locked edit,
// and stay queued for good.
bool isFileNow(const QByteArray& APath)
{
    struct stat st {};
    return !APath.contains('\0') && ::stat(APath.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file name (at most NAME_MAX bytes) with its ASCII letters in lower case,
// so that a listing also finds a name that a case-blind file system matches.
QByteArrayView foldName(QByteArrayView AName, char (&ABuffer)[NAME_MAX + 1])
{
    const qsizetype n = qMin<qsizetype>(AName.size(), NAME_MAX);
    for (qsizetype i = 0; i < n; ++i) {
        const char c = AName[i];
        ABuffer[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return QByteArrayView(ABuffer, n);
}

// The queue lines whose files were not there during the walk. Everything is
// prepared outside the lock; under it the files are looked at once more
// (one may have come back) and the lines are cut. A system call per file
// would keep the lock for seconds on a long queue of a busy machine, so a
// folder that holds many of the files is listed once instead (a name found
// there is still confirmed by its own call); a folder that is not there
// holds none of them.
class MissingLines {
public:
    void add(const QString& ALine, const QString& APath)
    {
        const auto known = m_index.constFind(QStringView(ALine));
        if (known != m_index.cend()) {
            ++m_counts[known.value()];
            return;
        }
        const qsizetype line = m_lines.size();
        m_lines.append(ALine);
        m_counts.append(1);
        m_index.insert(QStringView(m_lines.last()), line);

        const QByteArray path = QFile::encodeName(APath);
        const qsizetype slash = path.lastIndexOf('/');
        Folder& folder = m_folders[slash < 0    ? QByteArrayLiteral(".")
                                   : slash == 0 ? QByteArrayLiteral("/")
                                                : path.left(slash)];
        char buffer[NAME_MAX + 1];
        folder.byName.insert(foldName(QByteArrayView(path).sliced(slash + 1), buffer).toByteArray(),
                             folder.files.size());
        folder.files.append({path, line});
    }

    bool isEmpty() const { return m_lines.isEmpty(); }
    // Which line ALine is; -1 when none. The file keeps the walk's order as
    // a rule, so the line after AHint (the last one found) is tried first,
    // which spares a hash lookup in memory far apart on a long queue.
    qsizetype indexOf(QStringView ALine, qsizetype& AHint) const
    {
        if (AHint + 1 < m_lines.size() && QStringView(m_lines[AHint + 1]) == ALine)
            return ++AHint;
        const qsizetype i = m_index.value(ALine, -1);
        if (i >= 0)
            AHint = i;
        return i;
    }

    // How many lines equal to each to cut now: none of those whose files
    // are regular files again.
    QList<int> countsNow() const
    {
        QList<int> counts = m_counts;
        for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it) {
            const Folder& folder = it.value();
            QList<bool> listed;
            const Listing listing = folder.files.size() >= kListFrom
                                        ? list(it.key(), folder, listed)
                                        : Listing::Unknown;
            if (listing == Listing::NoFolder)
                continue;
            for (qsizetype i = 0; i < folder.files.size(); ++i) {
                const File& f = folder.files[i];
                if ((listing == Listing::Unknown || listed[i]) && isFileNow(f.path))
                    counts[f.line] = 0;
            }
        }
        return counts;
    }

private:
    struct File {
        QByteArray path;
        qsizetype line = 0;
    };
    struct Folder {
        QList<File> files;
        QMultiHash<QByteArray, qsizetype> byName; // folded name -> index in files
    };
    enum class Listing { Unknown, NoFolder, Listed };
    // Listing a folder pays from this many of its files on...
    static constexpr qsizetype kListFrom = 64;
    // ...and stops (each file is then looked at by itself) past this many
    // names per file looked for, where the calls would cost less.
    static constexpr qsizetype kNamesPerFile = 20;

    // Which of AFolder's files have a name there (AListed, by index).
    static Listing list(const QByteArray& APath, const Folder& AFolder, QList<bool>& AListed)
    {
        DIR* dir = ::opendir(APath.constData());
        if (!dir)
            return errno == ENOENT || errno == ENOTDIR ? Listing::NoFolder : Listing::Unknown;
        AListed.fill(false, AFolder.files.size());
        const qsizetype budget = AFolder.files.size() * kNamesPerFile;
        qsizetype seen = 0;
        Listing result = Listing::Listed;
        char buffer[NAME_MAX + 1];
        for (;;) {
            errno = 0;
            const dirent* d = ::readdir(dir);
            if (!d) {
                if (errno != 0)
                    result = Listing::Unknown;
                break;
            }
            if (++seen > budget) {
                result = Listing::Unknown;
                break;
            }
            const QByteArrayView folded = foldName(QByteArrayView(d->d_name), buffer);
            const QByteArray name = QByteArray::fromRawData(folded.data(), folded.size());
            for (auto it = AFolder.byName.constFind(name);
                 it != AFolder.byName.cend() && it.key() == name; ++it)
                AListed[it.value()] = true;
        }
        ::closedir(dir);
        return result;
    }

    QList<QString> m_lines;
    QList<int> m_counts;                   // how many equal lines the walk saw
    QHash<QStringView, qsizetype> m_index; // views of m_lines' texts
    QHash<QByteArray, Folder> m_folders;
};

// What the locked edit of a queue cuts, and what it found.
struct QueueCut {
    QStringView chosen; // the first line equal to it goes (when hasChosen)
    bool hasChosen = false;
    const MissingLines* missing = nullptr;
    QList<int> counts;    // how many lines equal to each missing line go
    bool taken = false;   // the chosen line was there
    bool removed = false; // a missing line was there
    qsizetype left = 0;   // lines kept
};

// Cuts ACut's lines out of a queue file's bytes. AFile becomes what the
// text writer makes of the kept lines: UTF-16LE with its mark and CR LF
// after every line, lines split at CR LF, CR or LF. A file already in that
// form is cut in place, without decoding and re-encoding every line, which
// keeps the lock short on a long queue; any other is decoded first, as the
// text reader does, and built in AOut (working memory kept for the next
// call). Returns whether the bytes changed.
bool cutQueueLines(QByteArray& AFile, QByteArray& AOut, QueueCut& ACut)
{
    QString decoded;
    QStringView all;
    const bool utf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian &&
                       text::detectEncoding(AFile) == text::Encoding::Utf16LE;
    // An odd last byte is no code unit; the text reader drops it as well.
    bool changed = !utf16 || AFile.size() % 2 != 0;
    // Kept lines are written over the file's own bytes behind the reading
    // position while they fit there (always, in the written form); past
    // that point the rest is built in AOut.
    char16_t* in = nullptr;
    if (utf16) {
        in = reinterpret_cast<char16_t*>(AFile.data() + 2);
        all = QStringView(in, (AFile.size() - 2) / 2);
    } else {
        decoded = text::decode(AFile);
        all = decoded;
    }
    qsizetype written = 0; // units in place
    bool inPlace = utf16;
    if (!inPlace) {
        AOut.resize(0);
        AOut.append("\xFF\xFE", 2);
    }
    const auto keep = [&](qsizetype AStart, qsizetype ALength, qsizetype ANext) {
        if (inPlace && written + ALength + 2 <= ANext) {
            if (written != AStart)
                std::memmove(in + written, in + AStart, size_t(ALength) * 2);
            in[written + ALength] = u'\r';
            in[written + ALength + 1] = u'\n';
            written += ALength + 2;
            return;
        }
        if (inPlace) {
            // Larger than what it came from (a lone CR or LF, no final
            // break): the rest goes to AOut.
            inPlace = false;
            AOut.resize(0);
            AOut.append(AFile.constData(), 2 + written * 2);
        }
        const qsizetype at = AOut.size();
        AOut.resize(at + (ALength + 2) * 2);
        qToLittleEndian<char16_t>(all.utf16() + AStart, ALength, AOut.data() + at);
        qToLittleEndian<char16_t>(u"\r\n", 2, AOut.data() + at + ALength * 2);
    };

    ACut.taken = ACut.removed = false;
    ACut.left = 0;
    bool chosenPending = ACut.hasChosen;
    const bool cutting = ACut.missing && !ACut.missing->isEmpty();
    qsizetype hint = -1;
    const qsizetype n = all.size();
    // The next CR and LF at or after pos (n: none), each searched for again
    // only once passed, so the whole scan stays linear.
    qsizetype nextCr = -1;
    qsizetype nextLf = -1;
    const auto nextOf = [&](char16_t AChar, qsizetype& ANext, qsizetype AFrom) {
        if (ANext < AFrom) {
            ANext = all.indexOf(QChar(AChar), AFrom);
            if (ANext < 0)
                ANext = n;
        }
        return ANext;
    };
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype cr = nextOf(u'\r', nextCr, pos);
        const qsizetype lf = nextOf(u'\n', nextLf, pos);
        const qsizetype end = qMin(cr, lf);
        const qsizetype next = end == cr && lf == cr + 1 ? lf + 1 : end + 1;
        if (next != end + 2)
            changed = true; // not ended by CR LF
        const QStringView line = all.sliced(pos, end - pos);
        const qsizetype start = pos;
        pos = next;
        if (chosenPending && line == ACut.chosen) {
            chosenPending = false;
            ACut.taken = changed = true;
            continue;
        }
        if (cutting) {
            const qsizetype i = ACut.missing->indexOf(line, hint);
            if (i >= 0 && ACut.counts[i] > 0) {
                --ACut.counts[i];
                ACut.removed = changed = true;
                continue;
            }
        }
        keep(start, end - start, qMin(next, n));
        ++ACut.left;
    }
    if (!changed)
        return false;
    if (inPlace)
        AFile.resize(2 + written * 2);
    else
        std::swap(AFile, AOut);
    return true;
}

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
        // The bytes go to the buffer that the locked edit reads into again,
        // so that its memory is ready by then.
        FileRead read = FileRead::Missing;
        if (!QFileInfo::exists(queue))
            FQueueBytes.resize(0);
        else if (!TryLoadFileBytes(queue, FQueueBytes, kListFileMax, &read) &&
                 (read != FileRead::Failed ||
                  !TryLoadFileBytes(queue, FQueueBytes, kListFileMax, &read)))
            return;
        const QStringList lines = text::splitLines(text::decode(FQueueBytes));
        if (lines.isEmpty())
            return;

        QString log = QStringLiteral("[ Q=%1").arg(lines.size());
        MissingLines missing;
        QString chosenLine, chosenPath, chosenOptions, lastPath, lastMarker;
        for (const QString& line : lines) {
            QString options;
            const QString path = queuedPath(line, &options);
            lastPath = path;
            QString marker = QStringLiteral("X");
            bool usable = false;
            const QFileInfo fi(path);
            if (!fi.isFile()) {
                missing.add(line, path);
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
        myFile.UpdateBytes(queue, FQueueBytes, [&](QByteArray& bytes) {
            QueueCut cut;
            cut.chosen = chosenLine;
            cut.hasChosen = !chosenLine.isEmpty();
            cut.missing = &missing;
            // A file may have come back since the walk (added again by
            // another program, whose add found its line still queued): the
            // lines about to go are looked at once more, and only they.
            cut.counts = missing.countsNow();
            const bool changed = cutQueueLines(bytes, FQueueScratch, cut);
            taken = !cut.hasChosen || cut.taken;
            removed = cut.removed;
            left = cut.left;
            return changed;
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
