/*
 * Answers whether optional components are present by probing registry keys and files in the
 * program, install and data folders, and builds the paths of those files. Some probes keep their
 * Boolean answer in one process-wide ComponentCache through cachedAnswer, which runs a probe only
 * while its slot is still empty. The reset hook and ClearInstalledComponentCaches wipe every
 * cached answer. The mail-client calls depend on order: outlookVersion only reads what the
 * installed-probe stored, and the add-in file name and helper program both follow the cached
 * bitness answer.
 */
#include "frame/InstalledComponents.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsRegistry.h"
#include "frame/MyUtilsStrings.h"
#include "frame/MyUtilsSystem.h"
#include "platform/CacheReset.h"
#include "platform/Shell.h"
#include "platform/StringList.h"

#include <QFileInfo>
#include <QStringList>

#include <functional>

namespace qs {

namespace {

// Cached Boolean answers are kept as text: "" not yet asked, "-1" true, "0" false.
struct ComponentCache {
    QString outsideIn;
    QString outlook64;
    QString outlook;
    QString omniPage;
    QString windowsOcr;
    // Holds a folder rather than a Boolean; while it stays empty, GetDesktopSearchDir reads the
    // registry again on every call.
    QString desktopSearchDir;
    // Written only as a side effect of probeOutlook; 0 when no version was found or that probe has
    // not run.
    int outlookVersion = 0;
};

// A function-local static, built on first use, so every caller shares one instance for the whole
// process.
ComponentCache& cache()
{
    static ComponentCache c;
    return c;
}

void forgetCaches()
{
    // Assigning a fresh value empties every text slot, so the next query of each cached answer
    // probes again, and it sets outlookVersion back to 0.
    cache() = ComponentCache{};
}

// Passes forgetCaches to the platform's cache-reset registration, so a reset there also clears
// these answers.
QS_REGISTER_CACHE_RESET(&forgetCaches);

bool cachedAnswer(QString& slot, const std::function<bool()>& probe)
{
    // A false answer is cached too, so a component installed later is seen only after a reset.
    if (slot.isEmpty())
        slot = probe() ? QStringLiteral("-1") : QStringLiteral("0");
    return slot == QStringLiteral("-1");
}

QString join(const QString& folder, const QString& name)
{
    return IncludePathDelimiter(folder) + name;
}

bool fileExists(const QString& path)
{
    // An empty path is rejected before QFileInfo is built, and a folder of that name does not
    // count, because isFile is false for directories.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool hasDefaultValue(const QString& key)
{
    QString value;
    // The empty value name reads the key's default value under HKEY_CLASSES_ROOT; a missing key
    // and an empty value both give false.
    RegReadStringHKCR(key, QString(), value);
    return !value.isEmpty();
}

QString officeOutlookKey(int version)
{
    // Example: version 16 gives "Software\Microsoft\Office\16.0\Outlook".
    return QStringLiteral("Software\\Microsoft\\Office\\%1.0\\Outlook").arg(version);
}

// The process's own view first, then the 64-bit one under WOW64 (never here).
bool keyExistsEitherView(RegHive hive, const QString& key)
{
    return RegKeyExists(hive, key, false) || (IsWow64() && RegKeyExists(hive, key, true));
}

bool probeOutlook()
{
    // Scans from the highest version down, so the newest version with a per-user key is the one
    // stored, and the first hit ends the probe.
    for (int version = 20; version >= 9; --version) {
        if (keyExistsEitherView(HKEY_CURRENT_USER, officeOutlookKey(version))) {
            cache().outlookVersion = version;
            return true;
        }
    }
    // Fallback when no per-user key was found: the class registration's CurVer value names the
    // current version.
    const QString curVer = QStringLiteral("Outlook.Application\\CurVer");
    // Here the WOW64 flag picks a single registry view, unlike keyExistsEitherView, which tries
    // both.
    if (!RegKeyExists(HKEY_CLASSES_ROOT, curVer, IsWow64()))
        return false;
    QString value;
    RegReadStringHKCR(curVer, QString(), value);
    // The prefix is stripped case-insensitively, so "Outlook.Application.16" leaves "16" and toInt
    // gives 16; any other leftover text fails to parse and stores 0.
    value.remove(QStringLiteral("Outlook.Application."), Qt::CaseInsensitive);
    bool ok = false;
    const int version = value.trimmed().toInt(&ok);
    cache().outlookVersion = ok ? version : 0;
    // A parsed 0 or negative number also counts as not installed.
    return cache().outlookVersion > 0;
}

bool probeOutlook64()
{
    // Only versions 20 down to 14 are looked at; a key whose trimmed Bitness is anything but
    // "x64", or missing, lets the scan go on to older versions.
    for (int version = 20; version >= 14; --version) {
        const QString key = officeOutlookKey(version);
        if (!RegKeyExists(HKEY_LOCAL_MACHINE, key, IsWow64()))
            continue;
        QString bitness;
        RegReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Bitness"), bitness, IsWow64());
        if (bitness.trimmed() == QStringLiteral("x64"))
            return true;
    }
    return false;
}

// The companion program for this Outlook's bitness, when it exists.
QString outlookHelperProgram()
{
    // The base path carries no extension; for a 64-bit client the "64" suffix is added to the file
    // name.
    QString program = GetOutlookHelperExePath();
    if (IsOutlook64Bit())
        program = AddFileNameSuffix(program, QStringLiteral("64"));
    // An empty result makes runFromProgramFolder do nothing, so a missing helper is skipped
    // without a message.
    return fileExists(program) ? program : QString();
}

// Programs start only from the program folder, with an argument list.
void runFromProgramFolder(const QString& program, const QStringList& args)
{
    // The program folder is passed as the working directory on every run.
    if (!program.isEmpty())
        shell().runProgram(program, args, GetAppDir());
}

QString scanSnapFileIn(const QString& folder)
{
    return join(folder, QStringLiteral("PfuSsMon32.cfg"));
}

} // namespace

// ---- Outlook ----------------------------------------------------------------

bool IsOutlookInstalled()
{
    return cachedAnswer(cache().outlook, probeOutlook);
}

int outlookVersion()
{
    // Reads only what probeOutlook stored, so IsOutlookInstalled must run first; before that, and
    // after a reset, the answer is 0.
    return cache().outlookVersion;
}

bool IsOutlook64Bit()
{
    return cachedAnswer(cache().outlook64, probeOutlook64);
}

bool IsOutlookAddinInstalled()
{
    // The add-in file name follows the cached bitness answer, so a 64-bit client is checked for
    // the "64" file in the install folder.
    return fileExists(join(GetMainInstallPath(), IsOutlook64Bit()
                                                     ? QStringLiteral("QuillstackAddin64.dll")
                                                     : QStringLiteral("QuillstackAddin.dll")));
}

int GetOutlookAddinLoadBehavior()
{
    const QString key = QStringLiteral(
        "Software\\Microsoft\\Office\\Outlook\\AddIns\\QuillstackAddin.CoQuillstackAddin");
    // A missing key gives -1, distinct from a present key without the value, which gives the
    // initial 0.
    if (!RegKeyExists(HKEY_CURRENT_USER, key))
        return -1;
    int value = 0;
    RegReadIntegerHKCU(key, QStringLiteral("LoadBehavior"), value);
    return value;
}

bool HasOutlookContactFolders()
{
    return fileExists(join(GetDataRootPath(), QStringLiteral("OutlookContactFolders.xml")));
}

QString GetOutlookHelperExePath()
{
    return join(GetAppDir(), QStringLiteral("QsLog"));
}

void SetOutlookAddinEnabled(bool AEnable)
{
    // "-OLON" asks the helper to enable the add-in and "-OLOFF" to disable it; nothing runs when
    // the helper file is absent.
    runFromProgramFolder(outlookHelperProgram(),
                         {AEnable ? QStringLiteral("-OLON") : QStringLiteral("-OLOFF")});
}

void RegisterOutlookAddin(bool AShowMessage, bool /*AElevate*/)
{
    // With AShowMessage the arguments become "-REGOL -MSG"; AElevate is not used.
    QStringList args{QStringLiteral("-REGOL")};
    if (AShowMessage)
        args << QStringLiteral("-MSG");
    runFromProgramFolder(outlookHelperProgram(), args);
}

// ---- PDF readers ------------------------------------------------------------

bool IsAdobeReaderInstalled()
{
    // Any one of these class keys with a non-empty default value answers true; the scan stops at
    // the first.
    for (const char* key :
         {"AcroPDF.PDF.1\\CLSID", "AcroPDF.PDF\\CLSID", "PDF.PdfCtrl.7\\CLSID",
          "PDF.PdfCtrl.6\\CLSID", "PDF.PdfCtrl.5\\CLSID", "PDF.PdfCtrl.4\\CLSID"}) {
        if (hasDefaultValue(QString::fromLatin1(key)))
            return true;
    }
    return false;
}

bool IsAcrobatInstalled()
{
    return hasDefaultValue(QStringLiteral("AcroExch.AVDoc\\CLSID"));
}

// ---- OCR engines --------------------------------------------------------------

bool IsModiInstalled()
{
    return hasDefaultValue(QStringLiteral("MODI.Document\\CLSID"));
}

QString GetTransymDllPath()
{
    return join(GetAppDir(), QStringLiteral("TOCRRDll.dll"));
}

bool IsTransymInstalled()
{
    return fileExists(GetTransymDllPath());
}

QString GetOmniKernelDllPath()
{
    return join(GetAppDir(), QStringLiteral("Omni/KernelAPI.dll"));
}

bool IsOmniCaptureInstalled()
{
    return fileExists(GetOmniKernelDllPath());
}

QString GetOmniRecApiDllPath()
{
    return join(GetAppDir(), QStringLiteral("Omni/RecAPIPlus.dll"));
}

QString GetTesseractDllPath()
{
    return join(GetAppDir(), QStringLiteral("Ocr.dll"));
}

bool IsTesseractInstalled()
{
    // Both the library and its data folder must exist; either alone answers false.
    return fileExists(GetTesseractDllPath()) &&
           FolderExists(join(GetAppDir(), QStringLiteral("tessdata")));
}

bool IsOmniPageInstalled()
{
    return cachedAnswer(cache().omniPage, [] {
        // Versions 24 down to 11 are tried, stopping at the first class with a default value.
        for (int version = 24; version >= 11; --version) {
            if (hasDefaultValue(QStringLiteral("OmniPage%1\\CLSID").arg(version)))
                return true;
        }
        return false;
    });
}

bool IsWindowsOcrInstalled()
{
    return cachedAnswer(cache().windowsOcr, [] {
        // The subkey names come back as text that StringList splits into lines; each line is
        // searched case-insensitively for the package identity.
        const StringList names = StringList::fromText(RegGetSubKeyNames(
            HKEY_CLASSES_ROOT,
            QStringLiteral("Extensions\\ContractId\\Windows.AppService\\PackageId")));
        for (const QString& name : names.lines()) {
            if (name.contains(QStringLiteral("TavrelTechnologies.QuillstackWinOCR"),
                              Qt::CaseInsensitive))
                return true;
        }
        return false;
    });
}

// ---- search, viewers, encryption, backup, scanners, suite programs ----------

bool IsDtSearchInstalled()
{
    return fileExists(join(GetMainInstallPath(), QStringLiteral("dten600.dll")));
}

bool IsWindowsSearchInstalled()
{
    // Either registry key answers true without looking at the install folder.
    if (RegKeyExistsHKLM(QStringLiteral("Software\\Microsoft\\Windows Desktop Search")) ||
        RegKeyExistsHKLM(QStringLiteral("Software\\Microsoft\\Windows Search")))
        return true;
    const QString dir = GetDesktopSearchDir();
    // Otherwise the folder from GetDesktopSearchDir must also exist on disk.
    return !dir.isEmpty() && FolderExists(dir);
}

QString GetDesktopSearchDir()
{
    // A reference into the cache, so a found folder is kept and later calls skip both registry
    // reads.
    QString& dir = cache().desktopSearchDir;
    if (dir.isEmpty())
        RegReadStringHKLM(QStringLiteral("Software\\Microsoft\\Windows Desktop Search"),
                          QStringLiteral("InstallDir"), dir);
    // The second key is consulted only when the first gave nothing.
    if (dir.isEmpty())
        RegReadStringHKLM(QStringLiteral("Software\\Microsoft\\MSN Apps\\MSN Toolbar"),
                          QStringLiteral("InstallDir"), dir);
    return dir;
}

bool IsGoogleDesktopSearchInstalled()
{
    return false;
}

QString GetOutsideInViewerPath()
{
    return join(GetAppDir(), QStringLiteral("Filters/sccvw.dll"));
}

bool IsOutsideInInstalled()
{
    // The file test is cached, so the viewer file is checked once per process until a reset.
    return cachedAnswer(cache().outsideIn, [] { return fileExists(GetOutsideInViewerPath()); });
}

QString GetAxCryptDir()
{
    QString command;
    RegReadStringHKCR(QStringLiteral("axcrypt.File\\shell\\open\\command"), QString(), command);
    // Keeps the trimmed part of the open command that GetDelimitedField returns as field 1 with a
    // comma as the delimiter.
    QString program = GetDelimitedField(command, 1, QStringLiteral(",")).trimmed();
    // A quoted program path ends at its closing quote; the quotes are no
    // part of the folder.
    if (program.startsWith(u'"')) {
        const qsizetype close = program.indexOf(u'"', 1);
        // Example: "\"C:\Tools\enc.exe\" \"%1\"" has its closing quote at 17, so mid(1, 16) gives
        // C:\Tools\enc.exe; without a closing quote, everything after the opening quote is kept.
        program = close > 0 ? program.mid(1, close - 1) : program.mid(1);
    }
    if (program.isEmpty())
        return {};
    // An unquoted field is used as the path as it stands, and the result is the containing folder
    // without a trailing separator.
    return ExcludePathDelimiter(ExtractFilePath(program));
}

QString GetEncryptionToolPath()
{
    const QString dir = GetAxCryptDir();
    // The program in the registered folder is preferred when its file exists; otherwise the path
    // falls back to the bundled tool in the program folder.
    if (!dir.isEmpty()) {
        const QString axCrypt = join(dir, QStringLiteral("AxCrypt"));
        if (fileExists(axCrypt))
            return axCrypt;
    }
    return join(GetAppDir(), QStringLiteral("VellEncrypt"));
}

bool IsEncryptionToolInstalled()
{
    return fileExists(GetEncryptionToolPath());
}

QString GetCrashPlanExePath()
{
    // Tries the plain program folder, then the "(x86)" one, on the system drive; the first
    // existing file wins, else the result is empty.
    for (const char* folder : {"/Program Files", "/Program Files (x86)"}) {
        const QString path = GetSystemDrive() + QString::fromLatin1(folder) +
                             QStringLiteral("/CrashPlan/CrashPlanDesktop");
        if (fileExists(path))
            return path;
    }
    return {};
}

bool IsQuillstackInstalled()
{
    return fileExists(GetQuillstackExePath());
}

void RunConvertDataTool()
{
    const QString program = join(GetAppDir(), QStringLiteral("QsConvertData"));
    // Runs only when present, with no arguments.
    if (fileExists(program))
        runFromProgramFolder(program, {});
}

QString FindScanSnapMonitorCfg()
{
    const QString user = join(GetUserAppDataFolder(), QStringLiteral("PFU"));
    const QString common = join(GetCommonAppDataFolder(), QStringLiteral("PFU"));
    // Known product folders come first, each under the per-user folder before the common one, so a
    // user's file wins over a shared one.
    for (const char* product : {"ScanSnap", "ScandAllPRO", "ScanSnapManagerForFi"}) {
        for (const QString& base : {user, common}) {
            const QString file = scanSnapFileIn(join(base, QString::fromLatin1(product)));
            if (fileExists(file))
                return file;
        }
    }
    // Fallback: any subfolder of either base folder may hold the file, tried in ListSubFolders
    // order.
    for (const QString& base : {user, common}) {
        QStringList folders;
        ListSubFolders(folders, base);
        for (const QString& folder : std::as_const(folders)) {
            const QString file = scanSnapFileIn(join(base, folder));
            if (fileExists(file))
                return file;
        }
    }
    return {};
}

QString GetScanSnapCommonCfgPath()
{
    const QString found = FindScanSnapMonitorCfg();
    if (found.isEmpty())
        return {};
    const QString folder = ExtractFilePath(found);
    // The common file name is appended directly to the folder part of the found path; the result
    // is empty when that folder no longer exists.
    return FolderExists(folder) ? folder + QStringLiteral("SsCommon.cfg") : QString();
}

void ClearInstalledComponentCaches()
{
    // Same effect as the reset hook: every cached answer and the stored version are cleared.
    forgetCaches();
}

} // namespace qs
