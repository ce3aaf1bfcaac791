/*
 * Works out where the suite keeps its data, where its installed programs are, which developer and
 * display switches "Settings-Custom.ini" sets, and which suite program is running. One
 * process-wide EnvironmentCache holds the data root, the raw install root, the main install path
 * and the parsed custom settings. Each getter fills its slot on first success, and forgetCaches
 * empties all of them. Most data paths are built on GetDataRootPath, so its first call settles for
 * the whole process whether per-user or common application data is used. Custom settings are
 * key=value lines, read field by field by typed readers that keep a field's default when its key
 * is missing or malformed.
 */
#include "frame/AppCoreEnvironment.h"

#include "frame/FrameLog.h"
#include "frame/IniFileEx.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsRegistry.h"
#include "frame/MyUtilsShell.h"
#include "frame/MyUtilsSystem.h"
#include "platform/AtomicFile.h"
#include "platform/CacheReset.h"
#include "platform/StringList.h"
#include "platform/SystemFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>

#include <optional>

namespace qs {

namespace {

// HKLM key for the IsCurrentUser and HasRoamingProfile switches and for InstallRoot.
const QString kSuiteKey = QStringLiteral("Software\\Quillstack");
const QString kSuiteFolder = QStringLiteral("Quillstack");
const QString kConfigFile = QStringLiteral("QSKey.ini");

// An empty string or nullopt means "not computed yet". A lookup whose result stays empty, such as
// an unregistered install root, is therefore repeated on every call.
struct EnvironmentCache {
    QString dataRoot;
    QString installRootRaw;
    QString mainInstallPath;
    std::optional<TRecCustom> custom;
};

// Built on first use as a function-local static, so no other static's start-up order matters.
EnvironmentCache& cache()
{
    static EnvironmentCache c;
    return c;
}

// Resets every slot at once. The next call of each getter recomputes from disk and registry,
// including the per-user or common choice.
void forgetCaches()
{
    cache() = EnvironmentCache{};
}

QS_REGISTER_CACHE_RESET(&forgetCaches);

// Every path in this file is built through here, so the separator handling lives in
// IncludePathDelimiter alone.
QString join(const QString& folder, const QString& name)
{
    return IncludePathDelimiter(folder) + name;
}

// The folder itself, or the system drive's root when it is missing.
QString existingOrDriveRoot(const QString& folder)
{
    // The emptiness test comes first; a path naming a file rather than a folder also falls back to
    // the drive root.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return GetSystemDrive() + u'/';
}

// True only when the read succeeds and the value is exactly 1. A missing value, 0 or 2 all give
// false.
bool readSwitch(const QString& name)
{
    int value = 0;
    return RegReadInteger(HKEY_LOCAL_MACHINE, kSuiteKey, name, value) && value == 1;
}

bool fileExists(const QString& path)
{
    return QFileInfo(path).isFile();
}

// Decimal integer; std::nullopt for anything else (blanks around it allowed).
std::optional<int> toInteger(const QString& text)
{
    // Base 10 only: " 12 " gives 12, while "0x10", "1.5" and "" give nullopt.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// "True"/"False" in any case, or a number (not 0 is true); nullopt otherwise.
std::optional<bool> toBoolean(const QString& text)
{
    // The C locale makes "0.0" false, "2" and "-1" true, and "1,5" or "yes" nullopt, whatever the
    // user's locale.
    const QString t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok ? std::optional<bool>(v != 0) : std::nullopt;
}

void readInteger(const StringList& lines, const QString& key, int& field)
{
    // Only the line found by indexOfName counts. A missing key or a non-integer value leaves field
    // as it was.
    const qsizetype i = lines.indexOfName(key);
    if (i < 0)
        return;
    if (const auto v = toInteger(lines.valueAt(i)))
        field = *v;
}

void readFlag(const StringList& lines, const QString& key, bool& field)
{
    // The current value is the default, so a missing key keeps it. "NoScale=1" gives true and
    // "NoScale=0" false, but "NoScale=true" is not an integer and keeps the old value, unlike
    // readBoolean.
    int value = field ? 1 : 0;
    readInteger(lines, key, value);
    field = value != 0;
}

void readBoolean(const StringList& lines, const QString& key, bool& field)
{
    // Accepts the words True and False as well as numbers; anything else keeps field unchanged.
    const qsizetype i = lines.indexOfName(key);
    if (i < 0)
        return;
    if (const auto v = toBoolean(lines.valueAt(i)))
        field = *v;
}

// Each key is read on its own, so one bad value never stops the others.
void parseCustom(const StringList& lines, TRecCustom& r)
{
    readBoolean(lines, QStringLiteral("IsDev"), r.IsDev);
    readBoolean(lines, QStringLiteral("IsDevURL"), r.IsDevURL);
    readInteger(lines, QStringLiteral("DefaultDPI"), r.DefaultDPI);
    readInteger(lines, QStringLiteral("OCRDPI"), r.OCRDPI);
    readFlag(lines, QStringLiteral("NoScale"), r.NoScale);
    readInteger(lines, QStringLiteral("ConvertToPDF"), r.ConvertToPDF);
    readInteger(lines, QStringLiteral("ThumbCount"), r.ThumbCount);
    // FontName is taken as the line holds it, so an empty value also replaces the default.
    if (const qsizetype i = lines.indexOfName(QStringLiteral("FontName")); i >= 0)
        r.FontName = lines.valueAt(i);
    readInteger(lines, QStringLiteral("FontSize"), r.FontSize);
    readFlag(lines, QStringLiteral("Ver10"), r.Ver10);
    readFlag(lines, QStringLiteral("FileShare"), r.FileShare);
    readFlag(lines, QStringLiteral("OnlineBackup"), r.OnlineBackup);
    readFlag(lines, QStringLiteral("NewShell"), r.NewShell);
    readFlag(lines, QStringLiteral("SkipOfficeOLE"), r.SkipOfficeOLE);
    readFlag(lines, QStringLiteral("NoPing"), r.NoPing);
    readFlag(lines, QStringLiteral("LaunchEx"), r.LaunchEx);
}

QString applicationTitle()
{
    // A display name exists only on a GUI application; a core-only process falls back to its
    // application name.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::applicationDisplayName();
    return QCoreApplication::applicationName();
}

bool isRunning(const QString& exeName)
{
    // The program file's own name is checked first; the title only decides when the file name does
    // not match.
    if (isProgramFileNamed(QCoreApplication::applicationFilePath(), exeName))
        return true;
    // Every caller passes a name ending in ".exe", so dropping four characters turns
    // "Quillstack.exe" into "Quillstack".
    const QString title = exeName.chopped(4); // without ".exe"
    return applicationTitle().compare(title, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- data folder ----------------------------------------------------------

bool GetIsCurrentUser()
{
    // Not cached: every call reads the registry again.
    return readSwitch(QStringLiteral("IsCurrentUser"));
}

bool GetHasRoamingProfile()
{
    // Building the common config path creates the common data folder as a side effect, and this
    // happens before the switches are read.
    return fileExists(GetCommonConfigFilePath()) && !GetIsCurrentUser() &&
           readSwitch(QStringLiteral("HasRoamingProfile"));
}

QString GetDataRootPath()
{
    // A reference into the cache, so the assignment further down fills the cached value.
    QString& root = cache().dataRoot;
    if (!root.isEmpty())
        return root;
    // The same per-user or common choice decides below whether the folder is also registered as
    // shared.
    const bool own = GetIsCurrentUser() || GetHasRoamingProfile();
    const QString base = own ? GetUserAppDataFolder() : GetCommonAppDataFolder();
    // Trimmed after joining, so surrounding blanks from the system folder do not reach the cached
    // root.
    root = join(existingOrDriveRoot(base), kSuiteFolder).trimmed();
    // A folder that cannot be made still names the place; callers' file
    // operations fail there in their own way. Made through the folder
    // door, so a shared application-data folder's group may write it too.
    ForceFolder(root);
    // Runs once per cache lifetime, because later calls return early above.
    addProtectedRoot(root);
    // Every user of the computer writes the common one.
    if (!own)
        addSharedFolder(root);
    return root;
}

QString GetCommonDataRootPath()
{
    // Not cached, so each call runs ForceFolder and addSharedFolder again.
    const QString path = join(existingOrDriveRoot(GetCommonAppDataFolder()), kSuiteFolder);
    ForceFolder(path);
    addSharedFolder(path);
    return path;
}

QString GetSharedPath()
{
    return join(GetDataRootPath(), QStringLiteral("Shared"));
}

QString GetSettingsPath()
{
    return join(GetDataRootPath(), QStringLiteral("Settings"));
}

QString GetImportPath()
{
    return join(GetDataRootPath(), QStringLiteral("Import"));
}

QString GetLogsPath()
{
    // Logs is the only subfolder created here; callers of the other subfolder getters must create
    // theirs themselves.
    const QString path = join(GetDataRootPath(), QStringLiteral("Logs"));
    ForceFolder(path);
    return path;
}

QString GetPIDsPath()
{
    return join(GetDataRootPath(), QStringLiteral("PIDs"));
}

QString GetJobsPath()
{
    return join(GetDataRootPath(), QStringLiteral("Jobs"));
}

QString GetScansPath()
{
    return join(GetDataRootPath(), QStringLiteral("Scans"));
}

QString GetConfigFilePath()
{
    return join(GetDataRootPath(), kConfigFile);
}

QString GetCommonConfigFilePath()
{
    return join(GetCommonDataRootPath(), kConfigFile);
}

QString GetAdminIniPath()
{
    return join(GetDataRootPath(), QStringLiteral("QuillstackAdmin.ini"));
}

QString GetFiltersIniPath()
{
    const QString path = join(GetDataRootPath(), QStringLiteral("Filters.ini"));
    if (fileExists(path))
        return path;
    // The fallback lies directly in the common application-data folder, not in its "Quillstack"
    // folder, and is returned even when that file does not exist.
    return join(GetCommonAppDataFolder(), QStringLiteral("Filters.ini"));
}

// ---- custom settings --------------------------------------------------------

TRecCustom ReadCustomSettings()
{
    // Callers get a copy of the cached record, so their changes never reach the cache.
    std::optional<TRecCustom>& custom = cache().custom;
    if (custom)
        return *custom;
    TRecCustom r;
    const QString file = join(GetDataRootPath(), QStringLiteral("Settings-Custom.ini"));
    // When the file is missing it is created and the defaults are used. An existing but unreadable
    // file also leaves the defaults.
    if (!QFileInfo::exists(file)) {
        // Only an empty file for the office to fill in: the defaults hold without it.
        if (!TrySaveTextFile(file, QStringLiteral("[Custom]")))
            qCWarning(lcFrame) << "Custom settings file not created:" << file;
    } else {
        QString text;
        if (TryLoadTextFile(file, text))
            parseCustom(StringList::fromText(text), r);
    }
    // Cached in every outcome, so edits to the file during the process are seen only after the
    // caches are cleared.
    custom = r;
    return r;
}

// ---- install root and programs ----------------------------------------------

QString GetInstallRoot()
{
    QString& raw = cache().installRootRaw;
    // A missing registry value leaves raw empty, so the registry is read again on the next call.
    // The raw text is cached and trimmed on each return.
    if (raw.isEmpty())
        RegReadStringHKLM(kSuiteKey, QStringLiteral("InstallRoot"), raw);
    return raw.trimmed();
}

QString GetMainInstallPath()
{
    QString& main = cache().mainInstallPath;
    if (!main.isEmpty())
        return main;
    const QString root = GetInstallRoot();
    const QString path = join(root, QStringLiteral("Main"));
    // Kept only once an install root is known, like the root itself.
    if (!root.isEmpty())
        main = path;
    return path;
}

QString GetHelpPath()
{
    // Without a registered install root the help ships beside the program;
    // a folder built from the empty root would be "/Help".
    if (GetInstallRoot().isEmpty())
        return join(GetAppDir(), QStringLiteral("Help"));
    // ExtractFilePath of the ".../Main" path yields its parent folder, and "Help" is appended to
    // it, so Help sits beside Main under the install root.
    return ExtractFilePath(GetMainInstallPath()) + QStringLiteral("Help");
}

QString GetUserGuidePath()
{
    return join(GetHelpPath(), QStringLiteral("Quillstack-User-Guide.pdf"));
}

QString GetQuillstackExePath()
{
    return join(GetMainInstallPath(), QStringLiteral("Quillstack"));
}

QString GetAppDir()
{
    // Returned without a trailing delimiter, as the other paths of this file are.
    return ExcludePathDelimiter(sysfolders::programFolder());
}

QString GetVellIndexerExePath()
{
    return join(GetAppDir(), QStringLiteral("VellIndexer"));
}

QString GetPixToolsScannerExePath()
{
    // The name carries its own subfolder, so the scanner program lives below "PixTools" in the
    // program folder.
    return join(GetAppDir(), QStringLiteral("PixTools/QuillstackScannerPT"));
}

namespace {

// Folders that sit at the system drive's root elsewhere live in the home
// folder here: the root is no place a user may write.
QString homeFolder(const char* name)
{
    // The home path is joined with "/" directly, not through join.
    return QDir::homePath() + u'/' + QLatin1String(name);
}

} // namespace

QString GetMyCabinetsPath()
{
    return homeFolder("My Cabinets");
}

QString GetMyIndexesPath()
{
    return homeFolder("My Indexes");
}

QString GetMyBackupsPath()
{
    return homeFolder("My Backups");
}

QString GetMyJobsPath()
{
    // Unlike the other defaults, the jobs folder stays at the system drive's root.
    return GetSystemDrive() + QStringLiteral("/My Jobs");
}

QString GetMyDocumentsPath()
{
    return GetMyDocumentsFolder();
}

// ---- shared PDF stamps --------------------------------------------------------

QString GetPdfViewerStampsPath()
{
    // Created on every call with mkpath; a failure is ignored and the path is still returned.
    const QString path = join(GetUserAppDataFolder(),
                              QStringLiteral("Tracker Software/PDF-XChange Viewer/2.0/Stamps"));
    QDir().mkpath(path);
    return path;
}

void DeleteSharedStamps()
{
    const QString folder = GetPdfViewerStampsPath();
    if (!FolderExists(folder))
        return;
    QStringList files;
    ListFiles(files, folder, QStringLiteral(".pdf"));
    for (const QString& file : std::as_const(files)) {
        // "Shared_" may appear anywhere in the file name. A stamp that is in use is kept and
        // removed by a later call.
        if (QFileInfo(file).fileName().contains(QStringLiteral("Shared_")) && !IsFileInUse(file))
            ShellDelete(file, false, false, true, false);
    }
}

void CopySharedStamps()
{
    // Deleting first means stamps taken out of the Shared folder also vanish from the viewer's
    // folder.
    DeleteSharedStamps();
    const QString source = join(GetSharedPath(), QStringLiteral("Stamps"));
    const QString target = GetPdfViewerStampsPath();
    if (!FolderExists(source) || !FolderExists(target))
        return;
    QStringList files;
    ListFiles(files, source, QStringLiteral(".pdf"));
    for (const QString& file : std::as_const(files)) {
        // The "Shared_" prefix is what lets the next DeleteSharedStamps find these copies again.
        const QString dest = join(target, QStringLiteral("Shared_") + QFileInfo(file).fileName());
        // An in-use copy is left as it is, so the viewer keeps the older stamp until a later run.
        if (QFileInfo::exists(dest) && IsFileInUse(dest))
            continue;
        ShellCopy(file, dest, false, false, false);
    }
}

// ---- indexer ----------------------------------------------------------------

bool WriteIndexListIni(const QString& AIniFile, const QString& ACabinets, const QString& AFullIndex)
{
    TIniFileEx ini(AIniFile);
    // Both writes are tried even when the first fails; the result is true only when both succeed.
    const bool a = ini.WriteStringEx(QStringLiteral("General"), QStringLiteral("A"), ACabinets);
    const bool b = ini.WriteStringEx(QStringLiteral("General"), QStringLiteral("B"), AFullIndex);
    return a && b;
}

// ---- running program ----------------------------------------------------------

bool isProgramFileNamed(const QString& programFile, const QString& exeName)
{
    const QString name = QFileInfo(programFile).fileName();
    // For "/opt/qs/Main/Quillstack" and "Quillstack.exe" this comparison fails, and the bare name
    // "Quillstack" below matches.
    if (name.compare(exeName, Qt::CaseInsensitive) == 0)
        return true;
    // Only a trailing ".exe" is dropped, whatever its case.
    const QString bare = exeName.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)
                             ? exeName.chopped(4)
                             : exeName;
    return name.compare(bare, Qt::CaseInsensitive) == 0;
}

bool IsQuillstackApp()
{
    return isRunning(QStringLiteral("Quillstack.exe"));
}

bool IsQuillstackScannerApp()
{
    return isRunning(QStringLiteral("QuillstackScanner.exe"));
}

bool IsQsSAOApp()
{
    return isRunning(QStringLiteral("QsSAO.exe"));
}

bool IsVellAgentApp()
{
    return isRunning(QStringLiteral("VellAgent.exe"));
}

bool IsQuillstackAdminApp()
{
    return isRunning(QStringLiteral("QuillstackAdmin.exe"));
}

bool IsVellConvertApp()
{
    return isRunning(QStringLiteral("VellConvert.exe"));
}

bool IsVellConvertAgentApp()
{
    return isRunning(QStringLiteral("VellConvertAgent.exe"));
}

bool IsOutlookHost()
{
    // Only the file name decides here; there is no title fallback as in isRunning.
    return isProgramFileNamed(QCoreApplication::applicationFilePath(),
                              QStringLiteral("Outlook.exe"));
}

void ClearAppCoreEnvironmentCaches()
{
    // The same reset that the registered cache-reset hook performs.
    forgetCaches();
}

} // namespace qs
