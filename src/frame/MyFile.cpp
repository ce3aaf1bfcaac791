#include "frame/MyFile.h"

#include "frame/AdvisoryFileLock.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "platform/CacheReset.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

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

// Removing a lock file: one try and nine more, 250 ms apart.
constexpr int kUnlockTries = 10;
constexpr int kUnlockPauseMs = 250;

struct LockStat {
    bool exists = false;
    quint64 dev = 0;
    quint64 ino = 0;
    qint64 mtimeNs = 0;
};

qint64 mtimeNs(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

LockStat statLock(const QByteArray& path)
{
    LockStat s;
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.mtimeNs = mtimeNs(st);
    return s;
}

bool sameLock(const LockStat& a, const LockStat& b)
{
    return a.exists && b.exists && a.dev == b.dev && a.ino == b.ino && a.mtimeNs == b.mtimeNs;
}

// Age against our clock, so a lock's age and our waits agree.
qint64 lockAgeMs(const LockStat& s)
{
    const QDateTime written = QDateTime::fromMSecsSinceEpoch(s.mtimeNs / 1000000);
    return written.msecsTo(clock().now());
}

// Creates the lock file only when none exists, so two programs never both
// believe they hold it. Returns 0 or the errno of the failure.
int createLock(const QByteArray& path, LockStat& id)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    const QByteArray content = TMyFile::LockFileContent();
    const ssize_t written = ::write(fd, content.constData(), size_t(content.size()));
    struct stat st {};
    const bool ok = written == content.size() && ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(path.constData());
        return EIO;
    }
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.mtimeNs = mtimeNs(st);
    return 0;
}

// Removes the lock at path only when it is still the one expected (or, with
// no expectation, when it is older than the longest wait). Deciding and
// removing happen under a short advisory lock, so a waiter never removes a
// lock that another waiter has just taken over.
bool removeLockIf(const QByteArray& path, const std::function<bool(const LockStat&)>& test)
{
    AdvisoryFileLock guard(AdvisoryFileLock::lockPathFor(QFile::decodeName(path)));
    for (int i = 0; i < kUnlockTries; ++i) {
        const LockStat now = statLock(path);
        if (!now.exists || !test(now))
            return false;
        if (::unlink(path.constData()) == 0 || errno == ENOENT)
            return true;
        if (i + 1 < kUnlockTries)
            clock().sleep(kUnlockPauseMs);
    }
    return false;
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
    const QByteArray lock = QFile::encodeName(LockFileName(AFileName));
    LockStat firstSeen;
    for (int slept = 0;; ++slept) {
        if (!AId.held) {
            LockStat mine;
            int error = createLock(lock, mine);
            if (error == EEXIST) {
                const LockStat seen = statLock(lock);
                if (!firstSeen.exists)
                    firstSeen = seen;
                // A lock older than the longest wait lost its owner. So did
                // one we watched through the whole wait (its time may be
                // off), but not one that changed hands meanwhile.
                const bool watchedLongEnough = slept >= kLockWaitTries && sameLock(seen, firstSeen);
                if (seen.exists && (lockAgeMs(seen) > kLockStaleMs || watchedLongEnough)) {
                    removeLockIf(lock, [&](const LockStat& s) { return sameLock(s, seen); });
                    error = createLock(lock, mine);
                }
            }
            if (error == 0) {
                AId = {true, mine.dev, mine.ino, mine.mtimeNs};
            } else if (error != EEXIST) {
                // No lock can be made here (a missing or read-only folder):
                // go on without one; the save reports the failure.
                return true;
            }
        }
        if (AId.held && !IsFileInUse(AFileName))
            return true;
        if (slept >= kLockWaitTries)
            break;
        clock().sleep(kLockWaitMs);
    }
    // Ours but the target stayed in use: the change replaces the file as a
    // whole, so it goes ahead, as the suite's other programs do.
    return AId.held;
}

void TMyFile::Unlock(const QString& AFileName, const LockId& AId)
{
    if (!AId.held)
        return;
    LockStat mine;
    mine.exists = true;
    mine.dev = AId.dev;
    mine.ino = AId.ino;
    mine.mtimeNs = AId.mtimeNs;
    // A lock that another program took over is its own now.
    removeLockIf(QFile::encodeName(LockFileName(AFileName)),
                 [&](const LockStat& s) { return sameLock(s, mine); });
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
    LockId lock;
    if (ARec.Action != eaLoadText && !WaitAndLock(ARec.FileName, lock)) {
        // Others kept the lock through the whole wait: better to fail than
        // to write over their change.
        FInfo = kCouldNotOpen;
        return result;
    }
    try {
        QString text;
        bool loaded = true;
        if (QFileInfo::exists(ARec.FileName))
            loaded = TryLoadTextFile(ARec.FileName, text) || TryLoadTextFile(ARec.FileName, text);
        if (!loaded) {
            FInfo = kCouldNotOpen;
        } else {
            result = text;
            bool changed = false;
            const QString newText = ApplyAction(text, ARec, changed);
            FSuccess = true;
            result = newText;
            if (changed) {
                FSuccess = TrySaveTextFile(ARec.FileName, newText) ||
                           TrySaveTextFile(ARec.FileName, newText);
                if (!FSuccess)
                    FInfo = kCouldNotSave;
            }
        }
    } catch (...) {
        // A bad request (an insert beyond the list) or a failing callback
        // changes nothing; the lock is released all the same.
    }
    Unlock(ARec.FileName, lock);
    return result;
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
