#pragma once

#include "platform/ConfinedFolder.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <functional>

// File helpers of the item store: modification times at file-system
// precision (milliseconds, UTC), the folder listing a load walks, the
// locked, atomic write of an item or view-state text, the creation of a
// new item file that never replaces a name, and the folder's names lock.
namespace qs::itemio {

QString fold(const QString& s);
bool sameText(const QString& a, const QString& b);

// The modification time of a regular file; invalid when there is none.
QDateTime modifiedTime(const QString& path);
QDateTime fromMSecs(qint64 ms);

struct IniFile {
    QStringView name; // valid during the call only
    qint64 modifiedMs = 0;
    qint64 size = 0;
    // The file's device, number and time to the nanosecond: with its size,
    // what tells it from another file put under its name since, however
    // close in time (FileStamp).
    quint64 dev = 0;
    quint64 ino = 0;
    qint64 mtimeNs = 0;
    qint64 lookedNs = 0; // when the listing began (FileStamp::lookedNs)
    FileStamp stamp() const { return {dev, ino, size, mtimeNs, {}, lookedNs}; }
};

// Calls AOnFile with each of the folder's ".ini" files (any letter case)
// and its time and size, in directory order: one directory read and one
// stat per file, so a reload that finds nothing changed reads no file. The
// name lives in one reused buffer: matching a file to its item allocates
// nothing. Without ATimes a file the directory entry shows as regular is not
// stat'ed, and its time, size and number are 0. False when the folder could not be
// opened or read to its end.
bool forEachIniFile(const QString& dir, const std::function<void(const IniFile&)>& AOnFile,
                    bool ATimes = true);

// The number of a file named exactly as a data file of the type whose
// names begin with ATypePrefix ("Naming-"): "Naming-00042.ini" gives 42;
// -1 for any other name.
int dataFileNumber(QStringView AName, QStringView ATypePrefix);

// Through the list file's lock, replaced atomically; folders created.
bool writeTextFile(const QString& path, const QString& text);

// What a file was when an item read or wrote it (ConfinedFolder.h). A name
// that leads to any other file, or to this one changed since, holds
// something else now (most often another program's item that took the
// freed ID); a file under a new inode number but of the same size, time
// and bytes is the same file.
// The entry at path itself (a link is not followed); invalid when none.
FileStamp stampOf(const QString& path);
// The whole text of the item file at path, read as TryLoadTextFile reads it
// (at most kItemFileMax bytes), and in AStamp the file as it was looked at
// right before the read, with the digest of the bytes read.
bool readTextFile(const QString& path, QString& text, FileStamp* AStamp,
                  ConfinedFolder::Read* AOutcome = nullptr);
// Whether path still leads to the file AWas describes
// (ConfinedFolder::stillHolds, in the folder opened once).
bool stillHolds(const QString& path, const FileStamp& AWas);
// Its modification time as the store keeps file times.
QDateTime stampTime(const FileStamp& AStamp);

enum class Checked { Done, NotOurs, Failed };

// Replaces path with text only while its name leads to the file AWas
// describes. The new file is complete and synced under a temporary name
// before the name is checked and the file renamed onto it, both inside the
// folder opened once and checked (ConfinedFolder), so the check and the act
// are a moment apart and a folder swapped for a link cannot move them.
// NotOurs (nothing written) when the name leads elsewhere or nowhere. The
// new file's stamp in ANow.
Checked replaceTextFileIf(const QString& path, const QString& text, const FileStamp& AWas,
                          FileStamp* ANow);
// Removes path only while it leads to the file AWas describes; NotOurs when
// it leads elsewhere or nowhere. Under the file's lock, as saves of it
// (TMyFile::WriteLocked): a save and a removal of one file are one after
// the other, so one of them finds what the other did. Failed also when the
// lock could not be had.
Checked removeFileIf(const QString& path, const FileStamp& AWas);

enum class NewFile { Created, NameTaken, Failed };

// Creates path holding text (encoded as every text file), never replacing
// a name: another program may create the same name at the same moment, and
// whoever comes second gets NameTaken and must choose another. The text is
// written to an unnamed file (or one beside, with a temporary name) and
// linked to its name only when complete, so no reader sees half of it;
// where the file system has no links, the name is created with O_EXCL and
// then written. Folders are created. ACreated receives the new file.
NewFile createTextFile(const QString& path, const QString& text, FileStamp* ACreated = nullptr);

// Runs AAct holding the names lock of the folder dir (FolderLock.h, made
// when missing), the one door of every write that gives a file of the
// folder a name it did not hold: the name is checked against the files and
// written in one step, so another program doing the same waits and then
// finds the name taken. False, AAct not run, when no lock could be had
// (the folder cannot be made or written, something not a file stands under
// the lock's name, the wait ran out); the write fails then, never goes on
// unlocked.
bool underNamesLock(const QString& dir, const std::function<void()>& AAct);

} // namespace qs::itemio
