#pragma once

#include <QString>
#include <QVariant>

class QObject;

namespace qs {

// Facts the suite asks about the system. This is never an old or a 32-bit
// emulated Windows, so the version tests are constant.
bool IsVistaOrLater();       // true
bool IsWindows10OrLater();   // true
bool IsWow64();              // false

// The host name; empty when unknown.
QString GetComputerNameStr();
// The account this process runs as, from the process credentials (never
// from the environment, which the caller controls); empty when unknown.
QString GetWindowsUserName();

// Folders, from the host's folder service, without trailing blanks or "/".
QString GetMyDocumentsFolder();
// Falls back to HKLM "...\Explorer\Shell Folders" "Common AppData" when the
// host gives no existing folder.
QString GetCommonAppDataFolder();
// Falls back to HKCU "...\Explorer\Shell Folders" "AppData" when the host gives none.
QString GetUserAppDataFolder();
QString GetAppDataParentPath();

// The variable's value with trailing blanks trimmed; empty when unset.
QString GetEnvironmentVariableStr(const QString& name);
// What stands for the system drive: the empty text for the file-system root
// (where Windows would say "c:"), so paths are built as drive + "/" + name.
QString GetSystemDrive();

// Whether Ctrl is held right now; false without a GUI.
bool IsCtrlKeyDown();

// The plain message box of the suite: type 1 shows Yes, No and Cancel, 2 Yes
// and No, anything else OK; no icon; the caption "Message" when empty.
// Returns IDYES, IDNO, IDCANCEL or IDOK.
int ShowMessageBox(const QVariant& message, const QString& caption, int type,
                   QObject* owner = nullptr);

} // namespace qs
