#pragma once

#include <QString>

// Path pieces, path tests, name checks and marker-delimited text.
//
// Paths are native: "/" is the delimiter in every rule. There are no drive
// letters; a full path is an absolute one; a network path starts with "//"
// or lies on a network file system. Name checks keep the nine characters that
// Windows forbids, so names stay valid on the suite's Windows computers.
namespace qs {

// Path pieces (pure text unless stated).
QString IncludePathDelimiter(const QString& APath); // "" gives "/"
QString ExcludePathDelimiter(const QString& APath); // removes one trailing "/"
QString ExtractFileNameOnly(const QString& AFileName);
QString RemoveFileExtension(const QString& APath);
QString NormalizeExtension(const QString& AExt);
QString RemoveDots(const QString& AText);
QString AddFileNameSuffix(const QString& AFileName, const QString& ASuffix);
// The name of APath's component that begins right after ARoot; both are
// made absolute and clean (symlinks resolved where they exist).
QString GetFirstLevelName(const QString& APath, const QString& ARoot);

// Path tests.
bool SamePath(const QString& A, const QString& B);
bool IsSameOrNestedPath(const QString& A, const QString& B, bool ASecondInFirst,
                        bool AFirstInSecond);
bool HasDriveLetter(const QString& AText); // always false here
bool IsNetworkPath(const QString& APath);
bool IsShellNamespacePath(const QString& AText);
bool IsFullPath(const QString& APath);
// There is no Windows folder here: the system folders (/usr, /etc, /bin,
// /sbin, /lib, /boot below the system drive) stand in for it.
bool IsInWindowsFolder(const QString& APath);

// Name and path checks.
bool IsValidName(const QString& AName, bool AAllowBackslash = false);
bool IsValidFileName(const QString& AName);
QString RemoveInvalidChars(const QString& AText);
bool IsValidPath(const QString& APath);

// Marker-delimited text. Pieces come back one per line, each followed by CR LF.
QString GetTextsBetween(const QString& AText, const QString& AStart, const QString& AEnd, bool AAll,
                        bool AIncludeMarkers);
QString ReplaceTextBetween(const QString& AText, const QString& AStart, const QString& AEnd,
                           const QString& AReplacement, bool AAll, int AExtra = 0);

// Helpers shared by the file utilities.
QString ExtractFileExt(const QString& AFileName);  // from the last "." of the name part
QString ExtractFilePath(const QString& AFileName); // the folder part with its trailing "/"

} // namespace qs
