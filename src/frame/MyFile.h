#pragma once

#include "platform/StringList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Text files of lines or Name=Value lines that several suite programs change
// at the same time (queues, histories, per-user values). Each call is one
// whole change: take the lock file beside the target, load, apply, save when
// changed, release.
//
// The lock file "<name>_Lock.tmp" is created exclusively and kept open while
// held. A waiter sleeps kLockWaitMs at a time on qs::clock(); a lock it
// watched unchanged (device, inode and content) through a whole wait of
// kLockWaitTries sleeps lost its owner and is taken over, whatever stands
// at its name: one we may not read (its content then counts as empty), an
// empty folder or a FIFO, none of which is ever waited on. Its file time
// counts for nothing: a file server's clock, a copied or touched file would
// lie. Taking over, saving and releasing check the lock's identity under a
// short advisory lock, so a holder whose lock was taken over writes nothing;
// it reloads and redoes its change under a new lock (a few tries, then
// "Could Not Save"), and never reports success for a change that did not
// reach the file. A change of a file that this thread is already changing
// (from AddByList's message pump or a callback) is refused with "File Busy":
// it would wait for our own lock, take it over and be overwritten.
namespace qs {

enum TMyFileAction {
    eaLoadText = 0,
    eaAddText = 1,
    eaAddByName = 2,
    eaAddByList = 3,
    eaInsertLine = 4,
    eaDeleteByName = 5,
    eaDeleteByLine = 6,
    eaUpdateText = 7,
    eaClearText = 8,
};

// Edits the file's lines in place.
using TMyFileCallBack = std::function<void(StringList& AList)>;
// Edits a file's bytes as they were read; returns true when it changed them.
using TMyFileBytesEdit = std::function<bool(QByteArray& ABytes)>;
// Called for each line about to be added; ACancel stops the whole addition.
using TMyFileAddByList = std::function<void(int AIndex, const QString& APath, bool& ACancel)>;

struct TRecMyFile {
    QString FileName;
    TMyFileAction Action = eaLoadText;
    QString Name;
    QString Value;
    QString Text;
    QString Line;
    int Index = 0;
    int Max = 0; // 0 or less: no limit
    QString AddByListText;
    bool MoveToTop = false;
    bool ReplaceText = false;
    bool Filter = false;
    TMyFileCallBack CallBack;
    TMyFileAddByList OnAddByList;
};

class TMyFile {
public:
    // Shared with the suite's other programs, which look for these.
    static constexpr int kLockWaitMs = 50;
    static constexpr int kLockWaitTries = 51;
    static constexpr int kLockStaleMs = kLockWaitMs * kLockWaitTries;
    // Locks that keep changing hands are waited for this many sleeps in all
    // (each new holder gets a whole wait) before the call gives up.
    static constexpr int kLockGiveUpSleeps = 4 * kLockWaitTries;
    // Messages are pumped before the first and every this many lines of AddByList.
    static constexpr int kPumpEvery = 500;

    // Every call returns the file's resulting text (lines joined with CR LF).
    QString LoadText(const QString& AFileName);
    QString Add(const QString& AFileName, const QString& AText, bool AReplaceText);
    QString SaveText(const QString& AFileName, const QString& AText);
    QString AddByName(const QString& AFileName, const QString& AName, const QString& AValue,
                      bool AMoveToTop, int AMax);
    QString AddByList(const QString& AFileName, const QStringList& AList, bool AFilter,
                      const TMyFileAddByList& AOnAddByList = {});
    QString Insert(const QString& AFileName, const QString& ALine, int AIndex, int AMax);
    QString DeleteByName(const QString& AFileName, const QString& AName);
    QString DeleteByLine(const QString& AFileName, const QString& ALine);
    QString Update(const QString& AFileName, const TMyFileCallBack& ACallBack);
    // The same locked change on the file's bytes, for long files where
    // decoding and re-encoding every line would keep the lock too long:
    // ABuffer receives the whole file (empty when there is none), AEdit
    // changes it in place, and the bytes are saved as they stand when it
    // returns true; a file that is not there is never created. ABuffer is
    // the caller's, so its memory serves the next call. Returns Sucess().
    bool UpdateBytes(const QString& AFileName, QByteArray& ABuffer, const TMyFileBytesEdit& AEdit);
    // Runs AWrite, which writes the file its own way (an item's checked
    // replace), under the file's lock as every change here: the suite's
    // other programs wait for that lock before they write the file. AWrite
    // may run again when another program took the lock over meanwhile.
    // Returns Sucess(): the lock was had and AWrite returned true.
    bool WriteLocked(const QString& AFileName, const std::function<bool()>& AWrite);

    QString Execute(const TRecMyFile& ARec);

    // Lines added by the last call.
    int AddCount() const { return FAddCount; }
    // The last call succeeded (the spelling is the one callers use).
    bool Sucess() const { return FSuccess; }
    // The last failure's text; later successful calls keep it.
    const QString& Info() const { return FInfo; }

    // Jobs.txt is locked by Jobs_Lock.tmp in the same folder.
    static QString LockFileName(const QString& AFileName);
    // The lock file's bytes: "Lock" in UTF-16 with byte-order mark.
    static QByteArray LockFileContent();

    // Our lock: the file we created, kept open while held so that its
    // inode cannot pass to another lock file meanwhile.
    struct LockId {
        bool held = false;
        quint64 dev = 0;
        quint64 ino = 0;
        int fd = -1;
    };

private:
    bool WaitAndLock(const QString& AFileName, LockId& AId);
    // Saves only while the lock is still ours; ALockLost when another
    // program took it over (nothing is written then).
    bool SaveUnderLock(const QString& AFileName, const LockId& AId, const QByteArray& ABytes,
                       bool& ALockLost);
    // The same for a write of the caller's own.
    bool WriteUnderLock(const QString& AFileName, const LockId& AId,
                        const std::function<bool()>& AWrite, bool& ALockLost);
    // Waits for the lock, runs AChange (which loads, edits and saves through
    // SaveUnderLock) and releases it; a change whose lock was taken over
    // meanwhile is redone under a new one. Refused ("File Busy") inside a
    // change of the same file by this thread.
    void RunLocked(const QString& AFileName,
                   const std::function<void(const LockId&, bool&)>& AChange);
    void Unlock(const QString& AFileName, LockId& AId);
    QString ApplyAction(const QString& AText, const TRecMyFile& ARec, bool& AChanged);

    int FAddCount = 0;
    bool FSuccess = false;
    QString FInfo;
};

// The process's list-file object, created on first use.
TMyFile& GetMyFile();
// Frees it (shut-down; tests through the cache reset).
void FreeMyFile();

} // namespace qs
