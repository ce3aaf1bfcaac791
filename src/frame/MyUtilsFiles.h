#pragma once

#include "platform/ConfinedFolder.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Folder and file facts, enumeration, deletion with retries, whole text
// files, the temp folder and unique or numbered names. Paths are native "/".
// A date-time result that is invalid (QDateTime()) means "none".
namespace qs {

// Callbacks: a per-call context rides in the lambda's capture.
using ListCallback = std::function<void(bool& stop)>;
using FileCallback = std::function<void(const QString& path, bool isFolder, bool& stop)>;

// Folder and file facts.
bool FolderExists(const QString& APath);
// Makes the folder with its missing parents through the folder door (see
// ConfinedFolder::openMaking); true when it is there to act in.
bool ForceFolder(const QString& APath);
QDateTime GetFolderDateTime(const QString& APath);
QDateTime GetFileModifiedTime(const QString& APath);
// Birth time where the file system records it, else the last-write time.
QDateTime GetFileCreatedTime(const QString& APath);
int GetFileAgeSeconds(const QString& APath);
int GetFileAgeMinutes(const QString& APath);
int GetFileAgeDays(const QString& APath);
qint64 GetFileSizeBytes(const QString& APath);
int GetFileSizeKB(const QString& APath);
// Whether another program holds the file: an advisory lock (flock or a
// write lock of fcntl) on it, or it cannot be opened at all. A file this
// user may open only for reading, or not at all for want of rights, is not
// in use for that.
bool IsFileInUse(const QString& APath);
// Hidden means listed in the folder's ".hidden" file (what the Linux file
// managers honour); a name beginning with "." is hidden already. Other
// programs add to the list at the same moment: a line is appended in one
// write; a new list gets the group and other write rights of its folder,
// and one this user may not append to is replaced whole, only while it is
// the one read.
bool SetFileHidden(const QString& APath);
QString ReadFileHeaderHex(const QString& APath, int ACount);
bool CanWriteToFolder(const QString& AFolder);
// Copies the regular file AFrom (at most AMaxBytes; the user's own links
// followed, nothing that blocks) to ATo, written whole in ATo's folder as
// opened through the folder door: over ATo with AReplace, else only where
// the name is free.
bool CopyFileThroughDoor(const QString& AFrom, const QString& ATo, qint64 AMaxBytes, bool AReplace);

// Enumeration. Entries come in name order; none of these recurses except
// ForEachFileRecursive, which reports symlinked folders but never enters them.
void ListSubFolders(QStringList& AList, const QString& AFolder, const ListCallback& ACallback = {});
void ListSubFoldersMatching(QStringList& AList, const QString& AFolder, const QString& APrefix);
void ListFiles(QStringList& AList, const QString& AFolder, const QString& AExt,
               const ListCallback& ACallback = {});
void ListFileNamesMatching(QStringList& AList, const QString& AFolder, const QString& APrefix,
                           const QString& AExt);
bool ForEachFile(const QString& AFolder, const QString& AExt, const FileCallback& ACallback);
bool ForEachFileRecursive(const QString& AFolder, const QStringList& ASkipFolders,
                          const FileCallback& ACallback);

// Deletion. A recursive delete never touches a protected root (see below),
// stays on the file system and mount where it started, and removes links
// without following them. The path is taken exactly as given, never trimmed.
bool DeleteFileOrFolder(const QString& APath, bool APermanent);
bool DeleteFileOrFolderRetry(const QString& APath, int ATries, bool APermanent);
int DeleteOldFiles(const QString& AFolder, const QString& AExt, int AMaxDays);

// Folders that no delete may remove, nor any folder above them: "/", the home
// folder, the application-data folders, the entries of QS_PROTECTED_ROOTS
// (separated by ":") and whatever addProtectedRoot() registered.
QStringList protectedRoots();
void addProtectedRoot(const QString& path);
// True for "", for a protected root and for any folder that holds one.
bool isProtectedPath(const QString& path);
// Whether the folder, by name or where it leads, is the user's home or
// holds the user's own configuration, data, runtime or cache folder.
bool holdsUserFolders(const QString& path);

// Whole-file reads are bounded by the kind of file. The suite's files lie in
// folders that others write too, where a sparse file of a terabyte costs no
// disk: a file past its bound is not what its name says and is not read.
constexpr qint64 kItemFileMax = qint64(4) << 20;  // an item or view file holds a few KB
constexpr qint64 kLogFileMax = qint64(16) << 20;  // a log keeps 1000 lines
constexpr qint64 kListFileMax = qint64(64) << 20; // a queue or other list of paths
constexpr qint64 kTextFileMax = qint64(64) << 20; // any other text file

// How a whole-file read ended: read, no such file, something other than a
// regular file under the name (a link, FIFO, device or folder), past its
// bound, or failed.
using FileRead = ConfinedFolder::Read;

// Whole text files (UTF-16LE with byte-order mark and CR LF when written,
// through saveFileAtomically; the encoding read from the byte-order mark).
// Both try again, 16 times 200 ms apart on qs::clock(), only while the error
// may pass (mayPassOnRetry); a missing folder or a refused access fails at
// once, so a permanent error never blocks the GUI thread for seconds.
// A read goes through the file's folder (ConfinedFolder): only a regular
// file under the name, without blocking, and of at most AMaxBytes; anything
// else there is logged and left unread. A link at the last step is followed
// only where it is the user's own in a folder of the user's own, outside
// the shared folders (ConfinedFolder::openByPath), as saves follow it.
// AOutcome tells how the read ended.
bool TryLoadTextFile(const QString& AFileName, QString& AText, qint64 AMaxBytes = kTextFileMax,
                     FileRead* AOutcome = nullptr);
bool TrySaveTextFile(const QString& AFileName, const QString& AText);
// For a file that is read to be written back: true with an empty text when
// there is no such file, false (and logged) when one is there but could not
// be read. Nothing may be written over it then, or what it held is lost.
bool TryLoadTextFileIfAny(const QString& AFileName, QString& AText,
                          qint64 AMaxBytes = kTextFileMax);
// A whole file's bytes as they stand, read as above; ABytes keeps its
// memory when it is large enough, so a caller can reuse one buffer.
bool TryLoadFileBytes(const QString& AFileName, QByteArray& ABytes, qint64 AMaxBytes = kTextFileMax,
                      FileRead* AOutcome = nullptr);
bool TrySaveFileBytes(const QString& AFileName, const QByteArray& ABytes);
// AFileName is a link that whole-file reads and saves do not follow: in a
// folder that others may write, or another user's. Retrying cannot help
// then, and a window that could not save says so.
bool IsRefusedLink(const QString& AFileName);
void ReadTextSection(const QString& AFileName, const QString& AHeader, QStringList& AList);
bool WriteTextSection(const QString& AFileName, const QString& AHeader, const QStringList& ALines,
                      bool AReplace);

// Temp folder and unique or numbered names.
QString GetTempFolder(const QString& ASubFolder = {});
QString GetTimestampFileName(const QString& AFolder, const QString& AExt);
QString GetUniqueFolderName(const QString& AFolder);
QString GetUniqueFileName(const QString& AFileName, const QString& AExceptPath = {});
int FindTrailingDigits(const QString& AText);
QString RemoveNumberSuffix(const QString& AText, int ADigits);
QString IntToStrZeroPadded(qint64 AValue, int AWidth);
QString GetNextFreeNumbers(const QString& ABase, const QString& AFolder, const QString& AExt,
                           int ADigits, bool AFillGaps, bool AUseFolders, int ACount);
QString GetNextNumberedName(const QString& AFileName, int ADigits, bool AFillGaps, bool AUnderscore,
                            bool AUseFolders, int ACount);

} // namespace qs
