#pragma once

#include <QString>

// Where the suite keeps its data and finds its installed programs, the
// developer switches of "Settings-Custom.ini" and which suite program is
// running. Paths come back without a trailing "/" unless stated.
//
// Program files carry no ".exe" here: "Quillstack.exe" of the suite's
// Windows computers is "Quillstack" in an install folder on this one.
namespace qs {

// ---- data folder --------------------------------------------------------

// The suite's data folder, created (with missing parents) on first use and
// kept for the life of the process. Per-user application data when
// IsCurrentUser or HasRoamingProfile is set, else the common one; the system
// drive's root when that folder is missing. Registered as a protected root,
// so no recursive delete removes it.
QString GetDataRootPath();
// "Quillstack" in the common application-data folder (the system drive's
// root when that is missing), created; not cached, ignores the switches.
QString GetCommonDataRootPath();
// HKLM "Software\Quillstack" "IsCurrentUser" reads as 1.
bool GetIsCurrentUser();
// The common "QSKey.ini" exists, IsCurrentUser is not set and
// HKLM "Software\Quillstack" "HasRoamingProfile" reads as 1.
bool GetHasRoamingProfile();

QString GetSharedPath();
QString GetSettingsPath();
QString GetImportPath();
QString GetLogsPath(); // created when missing (failure ignored)
QString GetPIDsPath();
QString GetJobsPath();
QString GetScansPath();
QString GetConfigFilePath();       // "QSKey.ini" in the data folder
QString GetCommonConfigFilePath(); // "QSKey.ini" in the common data folder
QString GetAdminIniPath();
// "Filters.ini" in the data folder, else the one directly in the common
// application-data folder.
QString GetFiltersIniPath();

// ---- developer and display switches ---------------------------------------

struct TRecCustom {
    bool IsDev = false;
    bool IsDevURL = false;
    int DefaultDPI = 0;
    int OCRDPI = 0;
    bool NoScale = false;
    int ConvertToPDF = 0;
    int ThumbCount = 0;
    QString FontName;
    int FontSize = 0;
    bool Ver10 = false;
    bool FileShare = false;
    bool OnlineBackup = false;
    bool NewShell = false;
    bool SkipOfficeOLE = false;
    bool NoPing = false;
    bool LaunchEx = false;
};

// "Settings-Custom.ini" in the data folder, read once per process; a
// missing file is created holding "[Custom]". Never fails: unreadable or
// odd values keep their defaults.
TRecCustom ReadCustomSettings();

// ---- install root and programs ------------------------------------------

// HKLM "Software\Quillstack" "InstallRoot", trimmed. Only the machine hive
// counts, since it decides which programs the suite starts.
QString GetInstallRoot();
QString GetMainInstallPath();
// The install root's Help folder; the program folder's without a root.
QString GetHelpPath();
QString GetUserGuidePath();
QString GetQuillstackExePath();
// The folder of the running program.
QString GetAppDir();
QString GetVellIndexerExePath();
QString GetPixToolsScannerExePath();

// The default cabinet, index and backup roots, in the home folder: the
// settings' defaults and every check of an untouched default use these.
QString GetMyCabinetsPath();
QString GetMyIndexesPath();
QString GetMyBackupsPath();
// The default jobs folder at the root of the system drive.
QString GetMyJobsPath();
QString GetMyDocumentsPath();

// ---- shared PDF stamps ----------------------------------------------------

// The PDF viewer's stamps folder below the user's application data, created.
QString GetPdfViewerStampsPath();
// Deletes the suite's "Shared_" stamps that are not in use from it.
void DeleteSharedStamps();
// Replaces them with the ".pdf" files of the Shared folder's "Stamps".
void CopySharedStamps();

// ---- indexer --------------------------------------------------------------

// Section "General": "A" = the cabinet list, "B" = the full-index flag.
// False when the file could not be written.
bool WriteIndexListIni(const QString& AIniFile, const QString& ACabinets,
                       const QString& AFullIndex);

// ---- running program --------------------------------------------------------

bool IsQuillstackApp();
bool IsQuillstackScannerApp();
bool IsQsSAOApp();
bool IsVellAgentApp();
bool IsQuillstackAdminApp();
bool IsVellConvertApp();
bool IsVellConvertAgentApp();
bool IsOutlookHost();

// Whether the program file name (a name or a path) is the suite program
// exeName ("Quillstack.exe"), with or without ".exe", ignoring case.
bool isProgramFileNamed(const QString& programFile, const QString& exeName);

// Forgets the data folder, install root and custom settings; the module's
// clean-up and the test harness call it.
void ClearAppCoreEnvironmentCaches();

} // namespace qs
