#pragma once

#include <QString>

namespace qs::sysfolders {

// Where the host keeps things. Every folder can be moved by an environment
// variable (named beside each function), which is how tests run on a
// temporary folder and never touch the real home folder.

// Machine-wide application data (QS_COMMON_APPDATA). Defaults to /var/lib
// when this process may write there, else to the user's data folder.
QString commonAppData();
// The user's application data (QS_USER_APPDATA, else $XDG_DATA_HOME, else ~/.local/share).
QString userAppData();
// The folder above userAppData().
QString appDataParent();
// The user's documents (QS_DOCUMENTS, else the desktop's documents folder).
QString documents();
// A temp folder private to this user, mode 0700 (QS_TEMP, else <tmp>/quillstack-<uid>).
QString temp();
// The folder of the running program (QS_PROGRAM_DIR, else the executable's folder).
QString programFolder();
// What stands for the system drive: "" for the file-system root (QS_SYSTEM_DRIVE).
// Paths are built as systemDrive() + "/" + name.
QString systemDrive();
// The user's configuration folder (QS_CONFIG_HOME, else $XDG_CONFIG_HOME, else ~/.config).
QString configHome();
// Per-user runtime folder for sockets and the window directory (QS_RUNTIME_DIR,
// else $XDG_RUNTIME_DIR, else a 0700 folder below temp()).
QString runtimeDir();

// The value of an environment variable with trailing blanks trimmed; empty when unset.
QString envValue(const char* name);

// Creates the folder with its parents and restricts it to the owner (0700).
// False when it cannot be created or is owned by somebody else.
bool ensurePrivateFolder(const QString& path);

} // namespace qs::sysfolders
