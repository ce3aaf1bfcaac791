#pragma once

#include <QString>

// What is installed on this computer, by registry keys of the registry
// store and files in the install folders (an empty store means nothing is
// installed). Every test answers false or "" when something is missing;
// none raises or shows a message. Cached answers are kept for the life of
// the process.
//
// Programs carry no ".exe" here; other component files keep their names.
namespace qs {

// ---- Outlook ----------------------------------------------------------------

// An Office version 20..9 has an Outlook key in HKCU, else HKCR
// "Outlook.Application\CurVer" names a version above 0. Cached.
bool IsOutlookInstalled();
// The major version IsOutlookInstalled found; 0 until then.
int outlookVersion();
// HKLM Office 20..14 Outlook "Bitness" is exactly "x64". Cached.
bool IsOutlook64Bit();
bool IsOutlookAddinInstalled();
// The add-in's "LoadBehavior"; -1 without its key, 0 without the value.
int GetOutlookAddinLoadBehavior();
bool HasOutlookContactFolders();
// The add-in's companion program in the program folder.
QString GetOutlookHelperExePath();
// Run the companion program (its "64" form for a 64-bit Outlook) when it
// exists. Nothing is ever elevated: AElevate is accepted and ignored.
void SetOutlookAddinEnabled(bool AEnable);
void RegisterOutlookAddin(bool AShowMessage, bool AElevate);

// ---- PDF readers ------------------------------------------------------------

bool IsAdobeReaderInstalled();
bool IsAcrobatInstalled();

// ---- OCR engines --------------------------------------------------------------

bool IsModiInstalled();
QString GetTransymDllPath();
bool IsTransymInstalled();
QString GetOmniKernelDllPath();
bool IsOmniCaptureInstalled();
QString GetOmniRecApiDllPath();
QString GetTesseractDllPath();
bool IsTesseractInstalled();
bool IsOmniPageInstalled();   // cached
bool IsWindowsOcrInstalled(); // cached

// ---- search, viewers, encryption, backup, scanners, suite programs ----------

bool IsDtSearchInstalled();
bool IsWindowsSearchInstalled();
QString GetDesktopSearchDir(); // cached once found
bool IsGoogleDesktopSearchInstalled();
QString GetOutsideInViewerPath();
bool IsOutsideInInstalled(); // cached
// The folder of the program that HKCR "axcrypt.File\shell\open\command"
// names (quotes removed); "" when none.
QString GetAxCryptDir();
QString GetEncryptionToolPath();
bool IsEncryptionToolInstalled();
QString GetCrashPlanExePath();
bool IsQuillstackInstalled();
void RunConvertDataTool();
QString FindScanSnapMonitorCfg();
QString GetScanSnapCommonCfgPath();

// Forgets the cached answers; the module's clean-up and the test harness call it.
void ClearInstalledComponentCaches();

} // namespace qs
