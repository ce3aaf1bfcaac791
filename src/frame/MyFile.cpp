#include "frame/MyFile.h"

#include "frame/AdvisoryFileLock.h"
#include "frame/FrameLog.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/AtomicFile.h"
#include "platform/CacheReset.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"
#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

const QString kCouldNotOpen = QStringLiteral("Could Not Open");
const QString kCouldNotSave = QStringLiteral("Could Not Save");
const QString kFileBusy = QStringLiteral("File Busy");

// A change whose lock was taken over is redone under a new lock this many
// times before the call gives up.
constexpr int kChangeAttempts = 4;

// Removing a lock file: one try and nine more, 250 ms apart.
constexpr int kUnlockTries = 10;
constexpr int kUnlockPauseMs = 250;

// A lock file is known by its device, inode and content. Its time says
// nothing: a touch or a restore from a backup changes it while the holder
// still works. Whoever compares keeps the file open meanwhile, so that its
// inode cannot pass to a new lock file. Whatever stands at the lock's name
// counts: another user's lock we may not read, a folder or a FIFO is known
// by its device and inode alone, and is taken over like any other.
struct LockStat {
    bool exists = false;
    quint64 dev = 0;
    quint64 ino = 0;
    QByteArray content;
};

// Longer than any lock file the suite writes.
constexpr int kLockContentMax = 256;

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A lock file's name in its folder as opened: every look at the lock, its
// making and its removal happen there, so a folder on the way swapped for a
// link meanwhile moves none of them elsewhere, and a shared folder's lock
// is refused where the folder leads out of it.
struct LockAt {
    explicit LockAt(const QString& lockPath)
        : path(lockPath), dir(QFileInfo(lockPath).absolutePath()),
          name(QFileInfo(lockPath).fileName()), native(QFile::encodeName(name))
    {
    }
    QString path;
    ConfinedFolder dir;
    QString name;
    QByteArray native;
};

// The content of the regular file st describes, when we may read it; only
// read when the name still leads to that file. Never blocks: a FIFO or a
// device is not read at all.
QByteArray lockContent(const LockAt& at, const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return {};
    int fd = at.dir.openRegular(at.name);
    if (fd < 0)
        return {};
    struct stat again {};
    char buf[kLockContentMax];
    ssize_t n = -1;
    if (::fstat(fd, &again) == 0 && again.st_dev == st.st_dev && again.st_ino == st.st_ino)
        n = ::pread(fd, buf, sizeof buf, 0);
    closeFd(fd);
    return n > 0 ? QByteArray(buf, qsizetype(n)) : QByteArray();
}

// The lock file; with keep, the file stays open in *keep. Opened as
// a path only (no read right needed, nothing followed, no wait on a FIFO).
LockStat statLock(const LockAt& at, int* keep = nullptr)
{
    LockStat s;
    if (!at.dir.isOpen())
        return s;
    int fd = ::openat(at.dir.fd(), at.native.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return s;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        s.exists = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.content = lockContent(at, st);
    }
    if (keep && s.exists)
        *keep = fd;
    else
        closeFd(fd);
    return s;
}

bool sameLock(const LockStat& a, const LockStat& b)
{
    return a.exists && b.exists && a.dev == b.dev && a.ino == b.ino && a.content == b.content;
}

// Creates the lock file only when none exists, so two programs never both
// believe they hold it; the file stays open in id.fd while held. Returns 0
// or the errno of the failure.
int createLock(const LockAt& at, TMyFile::LockId& id)
{
    if (!at.dir.isOpen())
        return at.dir.openError();
    int fd = at.dir.createExclusive(at.name, O_WRONLY, 0666);
    if (fd < 0)
        return errno;
    const QByteArray content = TMyFile::LockFileContent();
    const ssize_t written = ::write(fd, content.constData(), size_t(content.size()));
    struct stat st {};
    if (written != content.size() || ::fstat(fd, &st) != 0) {
        at.dir.remove(at.name);
        closeFd(fd);
        return EIO;
    }
    id = {true, quint64(st.st_dev), quint64(st.st_ino), fd};
    return 0;
}

LockStat ours(const TMyFile::LockId& id)
{
    return {id.held, id.dev, id.ino, TMyFile::LockFileContent()};
}

// Removes the lock at path only when it is still the one expected (or, with
// no expectation, when it is older than the longest wait). Deciding and
// removing happen under a short advisory lock, so a waiter never removes a
// lock that another waiter has just taken over.
// Stuck when the short lock stayed taken through its whole wait (its holder
// stopped): nothing is decided then.
enum class Removal { Removed, Kept, Stuck };

Removal removeLockIf(const LockAt& at, const std::function<bool(const LockStat&)>& test)
{
    AdvisoryFileLock guard(AdvisoryFileLock::lockPathFor(at.path));
    if (guard.timedOut())
        return Removal::Stuck;
    for (int i = 0; i < kUnlockTries; ++i) {
        const LockStat now = statLock(at);
        if (!now.exists || !test(now))
            return Removal::Kept;
        // An empty folder in the lock's place goes too; a full one is not
        // ours to empty.
        if (at.dir.remove(at.name) || errno == ENOENT ||
            (errno == EISDIR &&
             (::unlinkat(at.dir.fd(), at.native.constData(), AT_REMOVEDIR) == 0 ||
              errno == ENOENT)))
            return Removal::Removed;
        if (!mayPassOnRetry(errno))
            return Removal::Kept;
        if (i + 1 < kUnlockTries)
            clock().sleep(kUnlockPauseMs);
    }
    return Removal::Kept;
}

void pumpMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void trimToMax(StringList& list, int max, bool fromEnd)
{
    if (max <= 0)
        return;
    while (list.count() > max)
        list.removeAt(fromEnd ? list.count() - 1 : 0);
}

// The lines joined and trimmed as one text, then appended line by line.
void appendTrimmed(StringList& list, const QStringList& lines)
{
    const QStringList trimmed = text::splitLines(lines.join(QStringLiteral("\r\n")).trimmed());
    for (const QString& line : trimmed)
        list.append(line);
}

// The files this thread is changing right now. A change started from inside
// another change of the same file (the message pump of AddByList, a
// callback) would otherwise wait for our own lock, take it over and then be
// overwritten by the outer save. Other threads wait for the lock file like
// any other program.
QSet<QString>& filesInChange()
{
    thread_local QSet<QString> files;
    return files;
}

QString changeKey(const QString& fileName)
{
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

class ChangeGuard {
public:
    explicit ChangeGuard(const QString& fileName) : m_key(changeKey(fileName))
    {
        m_entered = !filesInChange().contains(m_key);
        if (m_entered)
            filesInChange().insert(m_key);
    }
    ~ChangeGuard()
    {
        if (m_entered)
            filesInChange().remove(m_key);
    }
    ChangeGuard(const ChangeGuard&) = delete;
    ChangeGuard& operator=(const ChangeGuard&) = delete;
    bool entered() const { return m_entered; }

private:
    QString m_key;
    bool m_entered = false;
};

// As every text file is written: UTF-16LE with its mark, CR LF after each line.
QByteArray textFileBytes(const QString& text)
{
    return text::encode(text::withCrLf(text), text::Encoding::Utf16LE);
}

std::unique_ptr<TMyFile>& instance()
{
    static std::unique_ptr<TMyFile> file;
    return file;
}

} // namespace

QString TMyFile::LockFileName(const QString& AFileName)
{
    return ExtractFilePath(AFileName) + ExtractFileNameOnly(AFileName) +
           QStringLiteral("_Lock.tmp");
}

QByteArray TMyFile::LockFileContent()
{
    // As the suite writes every text file: a line with CR LF.
    return text::encode(QStringLiteral("Lock\r\n"), text::Encoding::Utf16LE);
}

bool TMyFile::WaitAndLock(const QString& AFileName, LockId& AId)
{
    const LockAt lock(LockFileName(AFileName));
    // The lock we are waiting for (kept open while watched) and since which
    // sleep. Its file time says nothing (a file server's clock, a copied
    // file): only our own wait on the very same lock counts.
    LockStat watched;
    int watchedFd = -1;
    const auto closeWatched = qScopeGuard([&] { closeFd(watchedFd); });
    int watchedSince = 0;
    int heldSince = 0;
    // A folder (the lock of a list of files) is never held open by an
    // editor; only a file may be in use once the lock is ours.
    const bool mayBeInUse = !QFileInfo(AFileName).isDir();
    for (int slept = 0;; ++slept) {
        if (!AId.held) {
            int error = createLock(lock, AId);
            if (error == EEXIST) {
                int seenFd = -1;
                const LockStat seen = statLock(lock, &seenFd);
                if (!sameLock(seen, watched)) {
                    closeFd(watchedFd);
                    watchedFd = seenFd;
                    watched = seen;
                    watchedSince = slept;
                } else {
                    closeFd(seenFd);
                    if (slept - watchedSince >= kLockWaitTries) {
                        // Watched through the whole wait: its holder is gone.
                        if (removeLockIf(lock, [&](const LockStat& s) {
                                return sameLock(s, seen);
                            }) == Removal::Stuck)
                            return false;
                        error = createLock(lock, AId);
                    }
                }
            }
            if (error == 0) {
                heldSince = slept;
            } else if (error != EEXIST) {
                // No lock can be made here (a missing or read-only folder):
                // go on without one; the save reports the failure.
                return true;
            }
        }
        if (AId.held &&
            (!mayBeInUse || !IsFileInUse(AFileName) || slept - heldSince >= kLockWaitTries))
            // Ours; a target still in use after the wait is replaced as a
            // whole all the same, as the suite's other programs do.
            return true;
        if (slept >= kLockGiveUpSleeps)
            break;
        clock().sleep(kLockWaitMs);
    }
    return AId.held;
}

bool TMyFile::SaveUnderLock(const QString& AFileName, const LockId& AId, const QByteArray& ABytes,
                            bool& ALockLost)
{
    return WriteUnderLock(
        AFileName, AId,
        [&] { return TrySaveFileBytes(AFileName, ABytes) || TrySaveFileBytes(AFileName, ABytes); },
        ALockLost);
}

bool TMyFile::WriteUnderLock(const QString& AFileName, const LockId& AId,
                             const std::function<bool()>& AWrite, bool& ALockLost)
{
    ALockLost = false;
    if (!AId.held)
        return AWrite();
    const LockAt lock(LockFileName(AFileName));
    // The same short guard under which a waiter takes a lock over: either
    // our save lands before the takeover (and the new holder reads it) or we
    // see that the lock is no longer ours and write nothing.
    AdvisoryFileLock guard(AdvisoryFileLock::lockPathFor(lock.path));
    if (guard.timedOut())
        return false;
    if (!sameLock(statLock(lock), ours(AId))) {
        ALockLost = true;
        return false;
    }
    return AWrite();
}

void TMyFile::Unlock(const QString& AFileName, LockId& AId)
{
    if (!AId.held)
        return;
    // A lock that another program took over is its own now.
    const LockAt lock(LockFileName(AFileName));
    const auto isOurs = [&](const LockStat& s) { return sameLock(s, ours(AId)); };
    if (removeLockIf(lock, isOurs) == Removal::Stuck && isOurs(statLock(lock)))
        // Nobody takes a lock over while the short lock is stuck: still ours.
        lock.dir.remove(lock.name);
    closeFd(AId.fd);
    AId.held = false;
}

QString TMyFile::ApplyAction(const QString& AText, const TRecMyFile& ARec, bool& AChanged)
{
    FAddCount = 0;
    AChanged = false;
    if (ARec.Action == eaLoadText)
        return AText;
    StringList list = StringList::fromText(AText);
    switch (ARec.Action) {
    case eaLoadText:
    case eaClearText:
        break;
    case eaAddText:
        if (ARec.ReplaceText) {
            list.setText(ARec.Text);
            AChanged = true;
        } else if (list.indexOf(ARec.Text) < 0) {
            list.append(ARec.Text);
            FAddCount = 1;
            AChanged = true;
        }
        break;
    case eaAddByName: {
        // A line break would start a line of its own.
        const QString name = text::singleLine(ARec.Name);
        const QString value = text::singleLine(ARec.Value);
        list.setValue(name, value);
        // An empty value removed the line: there is nothing to move.
        if (ARec.MoveToTop && !value.isEmpty()) {
            const qsizetype i = list.indexOfName(name);
            if (i > 0)
                list.lines().move(i, 0);
        }
        trimToMax(list, ARec.Max, ARec.MoveToTop);
        AChanged = true;
        break;
    }
    case eaAddByList: {
        const QStringList incoming = text::splitLines(ARec.AddByListText);
        if (!list.isEmpty() && ARec.Filter) {
            QStringList collected;
            for (qsizetype i = 0; i < incoming.size(); ++i) {
                if (i % kPumpEvery == 0)
                    pumpMessages();
                if (ARec.OnAddByList) {
                    bool cancel = false;
                    ARec.OnAddByList(int(i), incoming[i], cancel);
                    if (cancel)
                        return AText;
                }
                if (list.indexOf(incoming[i]) < 0)
                    collected.append(incoming[i]);
            }
            if (!collected.isEmpty()) {
                appendTrimmed(list, collected);
                FAddCount = int(collected.size());
                AChanged = true;
            }
        } else {
            appendTrimmed(list, incoming);
            FAddCount = int(incoming.size());
            AChanged = true;
        }
        break;
    }
    case eaInsertLine:
        if (ARec.Index < 0 || ARec.Index > list.count())
            throw std::out_of_range("insert position beyond the list");
        list.insert(ARec.Index, ARec.Line);
        trimToMax(list, ARec.Max, ARec.MoveToTop);
        AChanged = true;
        break;
    case eaDeleteByName: {
        const qsizetype i = list.indexOfName(ARec.Name);
        if (i >= 0) {
            list.removeAt(i);
            AChanged = true;
        }
        break;
    }
    case eaDeleteByLine: {
        const qsizetype i = list.indexOf(ARec.Line);
        if (i >= 0) {
            list.removeAt(i);
            AChanged = true;
        }
        break;
    }
    case eaUpdateText:
        if (ARec.CallBack)
            ARec.CallBack(list);
        AChanged = true;
        break;
    }
    return list.text();
}

QString TMyFile::Execute(const TRecMyFile& ARec)
{
    QString result;
    FSuccess = false;
    if (ARec.Action == eaLoadText) {
        QString text;
        if (!QFileInfo::exists(ARec.FileName) ||
            TryLoadTextFile(ARec.FileName, text, kListFileMax) ||
            TryLoadTextFile(ARec.FileName, text, kListFileMax)) {
            FAddCount = 0;
            FSuccess = true;
            return text;
        }
        FInfo = kCouldNotOpen;
        return result;
    }
    RunLocked(ARec.FileName, [&](const LockId& lock, bool& lockLost) {
        try {
            QString text;
            bool loaded = true;
            if (QFileInfo::exists(ARec.FileName))
                loaded = TryLoadTextFile(ARec.FileName, text, kListFileMax) ||
                         TryLoadTextFile(ARec.FileName, text, kListFileMax);
            if (!loaded) {
                FInfo = kCouldNotOpen;
            } else {
                result = text;
                bool changed = false;
                const QString newText = ApplyAction(text, ARec, changed);
                FSuccess = true;
                result = newText;
                if (changed) {
                    FSuccess = SaveUnderLock(ARec.FileName, lock, textFileBytes(newText), lockLost);
                    if (!FSuccess && !lockLost)
                        FInfo = kCouldNotSave;
                }
            }
        } catch (const std::exception& e) {
            // A bad request (an insert beyond the list) or a failing callback
            // changes nothing; the lock is released all the same.
            qCWarning(lcFrame) << "List file left unchanged:" << ARec.FileName << e.what();
        } catch (...) {
            qCWarning(lcFrame) << "List file left unchanged:" << ARec.FileName;
        }
    });
    return result;
}

bool TMyFile::UpdateBytes(const QString& AFileName, QByteArray& ABuffer,
                          const TMyFileBytesEdit& AEdit)
{
    FAddCount = 0;
    FSuccess = false;
    RunLocked(AFileName, [&](const LockId& lock, bool& lockLost) {
        bool loaded =
            QFileInfo::exists(AFileName) && (TryLoadFileBytes(AFileName, ABuffer, kListFileMax) ||
                                             TryLoadFileBytes(AFileName, ABuffer, kListFileMax));
        // Gone (before the read or during it): removed on purpose by someone,
        // so the edit sees nothing and nothing brings the file back.
        const bool missing = !loaded && !QFileInfo::exists(AFileName);
        if (missing)
            ABuffer.resize(0);
        if (!loaded && !missing) {
            FInfo = kCouldNotOpen;
            return;
        }
        FSuccess = true;
        if (AEdit(ABuffer) && !missing) {
            FSuccess = SaveUnderLock(AFileName, lock, ABuffer, lockLost);
            if (!FSuccess && !lockLost)
                FInfo = kCouldNotSave;
        }
    });
    return FSuccess;
}

bool TMyFile::WriteLocked(const QString& AFileName, const std::function<bool()>& AWrite)
{
    FAddCount = 0;
    FSuccess = false;
    RunLocked(AFileName, [&](const LockId& lock, bool& lockLost) {
        FSuccess = WriteUnderLock(AFileName, lock, AWrite, lockLost);
        if (!FSuccess && !lockLost)
            FInfo = kCouldNotSave;
    });
    return FSuccess;
}

void TMyFile::RunLocked(const QString& AFileName,
                        const std::function<void(const LockId&, bool&)>& AChange)
{
    ChangeGuard inChange(AFileName);
    if (!inChange.entered()) {
        // Nested inside a change of the same file: refused, so that neither
        // change overwrites the other.
        FInfo = kFileBusy;
        return;
    }
    for (int attempt = 0; attempt < kChangeAttempts; ++attempt) {
        FSuccess = false;
        LockId lock;
        if (!WaitAndLock(AFileName, lock)) {
            // Others kept the lock through every wait: better to fail than
            // to write over their change.
            FInfo = kCouldNotOpen;
            return;
        }
        bool lockLost = false;
        {
            // Released also when the change throws.
            const auto release = qScopeGuard([&] { Unlock(AFileName, lock); });
            AChange(lock, lockLost);
        }
        if (!lockLost)
            return;
        // Another program took the lock over while we worked (we kept it
        // past its wait): its change is in the file now, so ours is redone
        // on top of it under a new lock.
    }
    FSuccess = false;
    FInfo = kCouldNotSave;
}

QString TMyFile::LoadText(const QString& AFileName)
{
    TRecMyFile r;
    r.FileName = AFileName;
    r.Action = eaLoadText;
    return Execute(r);
}

QString TMyFile::Add(const QString& AFileName, const QString& AText, bool AReplaceText)
{
    TRecMyFile r;
    r.FileName = AFileName;
    r.Action = eaAddText;
    r.Text = AText;
    r.ReplaceText = AReplaceText;
    return Execute(r);
}

QString TMyFile::SaveText(const QString& AFileName, const QString& AText)
{
    return Add(AFileName, AText, true);
}

QString TMyFile::AddByName(const QString& AFileName, const QString& AName, const QString& AValue,
                           bool AMoveToTop, int AMax)
{
    TRecMyFile r;
    r.FileName = AFileName;
    r.Action = eaAddByName;
    r.Name = AName;
    r.Value = AValue;
    r.MoveToTop = AMoveToTop;
    r.Max = AMax;
    return Execute(r);
}

QString TMyFile::AddByList(const QString& AFileName, const QStringList& AList, bool AFilter,
                           const TMyFileAddByList& AOnAddByList)
{
    TRecMyFile r;
    r.FileName = AFileName;
    r.Action = eaAddByList;
    r.AddByListText = StringList(AList).text();
    r.Filter = AFilter;
    r.OnAddByList = AOnAddByList;
    return Execute(r);
}

QString TMyFile::Insert(const QString& AFileName, const QString& ALine, int AIndex, int AMax)
{
    TRecMyFile r;
    r.FileName = AFileName;
    r.Action = eaInsertLine;
    r.Line = ALine;
    r.Index = AIndex;
    r.Max = AMax;
    r.MoveToTop = AIndex == 0;
    return Execute(r);
}

QString TMyFile::DeleteByName(const QString& AFileName, const QString& AName)
{
    TRecMyFile r;
    r.FileName = AFileName;
    r.Action = eaDeleteByName;
    r.Name = AName;
    return Execute(r);
}

QString TMyFile::DeleteByLine(const QString& AFileName, const QString& ALine)
{
    TRecMyFile r;
    r.FileName = AFileName;
    r.Action = eaDeleteByLine;
    r.Line = ALine;
    return Execute(r);
}

QString TMyFile::Update(const QString& AFileName, const TMyFileCallBack& ACallBack)
{
    TRecMyFile r;
    r.FileName = AFileName;
    r.Action = eaUpdateText;
    r.CallBack = ACallBack;
    return Execute(r);
}

TMyFile& GetMyFile()
{
    auto& file = instance();
    if (!file)
        file = std::make_unique<TMyFile>();
    return *file;
}

void FreeMyFile()
{
    instance().reset();
}

QS_REGISTER_CACHE_RESET(&FreeMyFile);

} // namespace qs
