#pragma once

#include <QString>

class QObject;

// File operations with the old shell's flags, opening files, running
// programs and shortcuts, on top of qs::shell() and Qt's file operations.
namespace qs {

// Operations and flags keep their Windows values, since callers combine them.
enum ShellOperation { FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4 };
inline constexpr int FOF_SILENT = 0x0004;                // no progress (we never show one)
inline constexpr int FOF_NOCONFIRMATION = 0x0010;        // replace and delete without asking
inline constexpr int FOF_ALLOWUNDO = 0x0040;             // delete to the trash
inline constexpr int FOF_NOCONFIRMMKDIR = 0x0200;        // missing target folders are made anyway
inline constexpr int FOF_NOERRORUI = 0x0400;             // no error box
inline constexpr int FOF_NOCOPYSECURITYATTRIBS = 0x0800; // accepted and ignored

bool ShellFileOperation(const QString& AFrom, const QString& ATo, int AFlags, int AOperation);
bool ShellMove(const QString& AFrom, const QString& ATo, bool AShowErrors, bool AShowProgress,
               bool AConfirm);
bool ShellMoveQuiet(const QString& AFrom, const QString& ATo, bool AShowErrors);
bool ShellCopy(const QString& AFrom, const QString& ATo, bool AShowErrors, bool AShowProgress,
               bool AConfirm);
bool ShellDelete(const QString& APath, bool AShowErrors, bool AShowProgress, bool APermanent,
                 bool AConfirm);

bool OpenFileWithShell(const QString& AFile, const QString& AFolder = {},
                       const QString& AParams = {});
// Nothing is elevated here: the program runs as this user; true when it started.
bool RunElevated(QObject* AOwner, const QString& AFile, const QString& AParams);
// There are no indexing options on this desktop: does nothing.
void ShowIndexingOptions(QObject* AOwner);

QString ResolveShortcut(const QString& ALinkFile);
void CreateShortcut(const QString& ALinkFile, const QString& ATarget);

} // namespace qs
