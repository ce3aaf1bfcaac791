/*
 * Keeps the shared folder's location and state in string caches that stay valid until the
 * configuration file's modification time moves, so repeated questions about the shared folder cost
 * no file reads. HasKeyFileChanged is the one place that notices an outside write: it clears the
 * caches, and each getter then rereads the configuration or retests the folder and fills its own
 * cache again. The setters write through the configuration file and, on success, fill the cache
 * and take the file's new time, so their own write is not mistaken for an outside change.
 * Sub-folder paths, the administrators file and the shared settings path all derive from
 * GetSharedDir.
 */
#include "data/core/DataCore.h"

#include "data/DataLog.h"
#include "data/core/ConfigFile.h"
#include "data/core/DataCorePaths.h"
#include "data/jobs/ConvertJobs.h"
#include "data/jobs/ScanJobsLoads.h"
#include "data/naming/NamingLoads.h"
#include "data/settings/Settings.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/Shell.h"
#include "platform/StringList.h"
#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>

// The data core's creation, the shared folder and its sub-folders, the
// administrators, the recycle bin and the process's data core. The change
// notices and local copies are in DataCoreShared.cpp, the start-up load in
// DataCoreStartup.cpp, the feature switches in DataCoreFeatures.cpp.
namespace qs {

using datacore::joinPath;

namespace {

// The flag caches are three-state strings: empty means not yet known, so a getter must look again,
// while kYes or kNo is a stored answer.
const QString kYes = QStringLiteral("1");
const QString kNo = QStringLiteral("0");

QString flagText(bool AValue)
{
    return AValue ? kYes : kNo;
}

// Blank or whitespace-only paths count as unset, and a path is tested with its blanks trimmed.
bool folderSet(const QString& APath)
{
    return !APath.trimmed().isEmpty() && FolderExists(APath.trimmed());
}

// Created on first use and shared by every data core that has no detector installed.
InstalledComponentDetector& defaultDetector()
{
    static InstalledComponentDetector detector;
    return detector;
}

} // namespace

// ---- comma text --------------------------------------------------------------------------

QStringList SplitCommaText(const QString& AText)
{
    // Example: the text `a, "b,c" ,"x""y"` gives the entries a, then b,c, then x"y. Blanks also
    // separate unquoted entries, so "a b" gives two entries. ",," gives two empty entries, because
    // a trailing comma adds none. Empty text gives an empty list.
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = AText.size();
    const auto isSeparator = [](QChar c) { return c == u',' || c.unicode() <= 32; };
    while (i < n) {
        while (i < n && AText[i].unicode() <= 32)
            ++i;
        if (i >= n)
            break;
        QString entry;
        if (AText[i] == u'"') {
            ++i;
            // A quote that is never closed takes the rest of the text into the entry.
            while (i < n) {
                if (AText[i] == u'"') {
                    if (i + 1 < n && AText[i + 1] == u'"') {
                        entry += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += AText[i++];
            }
        } else {
            while (i < n && !isSeparator(AText[i]))
                entry += AText[i++];
        }
        out.append(entry);
        // Blanks before a comma are skipped, so that the comma ends this entry instead of starting
        // an empty one.
        while (i < n && AText[i].unicode() <= 32)
            ++i;
        if (i < n && AText[i] == u',')
            ++i;
    }
    return out;
}

QString JoinCommaText(const QStringList& AList)
{
    QStringList parts;
    for (const QString& e : AList) {
        // An empty entry is quoted as "" so that it survives a round trip through SplitCommaText.
        // Without the quotes, ["a", ""] would join to "a," and split back to a single entry.
        bool quote = e.isEmpty();
        for (QChar c : e)
            quote = quote || c == u',' || c == u'"' || c.unicode() <= 32;
        parts << (quote ? u'"' + QString(e).replace(u'"', QStringLiteral("\"\"")) + u'"' : e);
    }
    return parts.join(u',');
}

// ---- creation and caches -----------------------------------------------------------------

TDataCore::TDataCore(DataModel& AModel) : FModel(AModel)
{
    // The time is taken before any change check, so the first HasKeyFileChanged reports only
    // writes made after construction.
    LastKeyFileDate = QFileInfo(keyFileName()).lastModified();
    Quillstack = std::make_unique<TAppCore>(AModel, appQuillstack);
    VellConvert = std::make_unique<TAppCore>(AModel, appVellConvert);
    ApplicationName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Cabinets, folder templates and favourites: older files converted once, then loaded.
    CollectionLoads.push_back({QStringLiteral("H"), [](DataModel& m) { m.LoadCabinetData(); }});
    AddNamingCollectionLoads(CollectionLoads);
    AddProfileCollectionLoads(CollectionLoads);
    // Conversion jobs come last: their files refer to everything before.
    CollectionLoads.push_back(
        {QStringLiteral("H6"), [](DataModel& m) { m.ConvertJobs().LoadConvertJobs(false); }});
}

TDataCore::~TDataCore() = default;

TConfigFile& TDataCore::Config() const
{
    return FModel.Config();
}

void TDataCore::SetComponentDetector(ComponentDetector* ADetector)
{
    FDetector = ADetector;
}

ComponentDetector& TDataCore::Components() const
{
    return FDetector ? *FDetector : defaultDetector();
}

QString TDataCore::keyFileName() const
{
    return Config().FileName();
}

bool TDataCore::HasKeyFileChanged() const
{
    const QDateTime now = QFileInfo(keyFileName()).lastModified();
    if (now == LastKeyFileDate)
        return false;
    LastKeyFileDate = now;
    // The return value of true is given only once for each new time. Callers in the same chain
    // then see false, but the emptied caches still make them look again.
    ResetSharedDirInfo();
    return true;
}

void TDataCore::ResetSharedDirInfo() const
{
    FSharedDirEx.clear();
    FSharedDisabledEx.clear();
    FCanAccessSharedDirEx.clear();
}

QString TDataCore::GetSharedDir() const
{
    // The admin program prefers its administration folder while that folder exists, ahead of the
    // configured shared folder.
    if (FModel.IsAdminProgram()) {
        const QString admin = GetAdminDir();
        if (folderSet(admin)) {
            addSharedFolder(admin);
            return admin;
        }
    }
    const bool changed = HasKeyFileChanged();
    // The cache is used only while it is non-empty, still exists and the file is unchanged.
    // Otherwise the configuration is read again.
    const QString dir = FSharedDirEx.isEmpty() || !FolderExists(FSharedDirEx) || changed
                            ? Config().SharedDir()
                            : FSharedDirEx;
    // Other users write there too: no save of ours follows a link out of it.
    addSharedFolder(dir);
    return dir;
}

bool TDataCore::SetSharedDir(const QString& AValue)
{
    // The folder is registered even when the write below fails.
    addSharedFolder(AValue);
    if (!Config().SetSharedDir(AValue)) {
        // On failure the cache is cleared, so the next read falls back on what the file holds.
        FSharedDirEx.clear();
        return false;
    }
    FSharedDirEx = AValue;
    // Our own write changes the file's time; that is no outside change.
    LastKeyFileDate = QFileInfo(keyFileName()).lastModified();
    return true;
}

bool TDataCore::SetSharedSettings(const QString& ADir, bool ADisabled)
{
    addSharedFolder(ADir);
    if (!Config().SetShared(ADir, ADisabled)) {
        FSharedDirEx.clear();
        FSharedDisabledEx.clear();
        return false;
    }
    FSharedDirEx = ADir;
    // Both caches are set together, matching the single write that stores both values.
    FSharedDisabledEx = flagText(ADisabled);
    LastKeyFileDate = QFileInfo(keyFileName()).lastModified();
    return true;
}

bool TDataCore::SharedSwitchedOff() const
{
    // Unlike GetSharedDisabled, this never tests whether the folder can be reached and never
    // touches the caches.
    switch (FModel.program()) {
    case ProgramKind::Converter:
    case ProgramKind::ConverterAgent:
        return true;
    case ProgramKind::Admin:
        return false;
    default:
        return Config().SharedDisabled();
    }
}

bool TDataCore::GetSharedDisabled() const
{
    switch (FModel.program()) {
    case ProgramKind::Converter:
    case ProgramKind::ConverterAgent:
        return true;
    case ProgramKind::Admin:
        return false;
    default:
        break;
    }
    // GetSharedDir, called further down, may be the one that sees the change. In that case this
    // check sees false, but the cache was already emptied, so it is computed again anyway.
    const bool changed = HasKeyFileChanged();
    if (!FSharedDisabledEx.isEmpty() && !changed)
        return FSharedDisabledEx == kYes;
    bool disabled = Config().SharedDisabled();
    // Reachability is tested only when sharing is switched on and a folder is named. A blank
    // folder leaves sharing enabled, and an unwritable folder turns it off.
    if (!disabled && !GetSharedDir().trimmed().isEmpty())
        disabled = !CanAccessSharedDir();
    FSharedDisabledEx = flagText(disabled);
    return disabled;
}

bool TDataCore::SetSharedDisabled(bool AValue)
{
    if (!Config().SetSharedDisabled(AValue)) {
        FSharedDisabledEx.clear();
        return false;
    }
    FSharedDisabledEx = flagText(AValue);
    LastKeyFileDate = QFileInfo(keyFileName()).lastModified();
    return true;
}

bool TDataCore::CanAccessSharedDir() const
{
    // GetSharedDir runs before the change check. Its own check may already have cleared
    // FCanAccessSharedDirEx, and the empty cache forces a new write test here.
    const QString shared = GetSharedDir().trimmed();
    const bool changed = HasKeyFileChanged();
    if (!FCanAccessSharedDirEx.isEmpty() && !changed)
        return FCanAccessSharedDirEx == kYes;
    const bool can = CanWriteToFolder(shared);
    FCanAccessSharedDirEx = flagText(can);
    return can;
}

QString TDataCore::sharedSub(const QString& AName) const
{
    const QString shared = GetSharedDir().trimmed();
    // Example: shared folder "/srv/qs" and the name "Indexes" give "/srv/qs/Indexes". The result
    // is empty while the shared folder is unset or missing.
    return folderSet(shared) ? joinPath(shared, AName) : QString();
}

QString TDataCore::SharedDirSettings() const
{
    return sharedSub(QStringLiteral("Settings"));
}

QString TDataCore::SharedDirRecycleBin() const
{
    return sharedSub(QStringLiteral("Recycle Bin"));
}

QString TDataCore::SharedDirIndexes() const
{
    return sharedSub(QStringLiteral("Indexes"));
}

QString TDataCore::SharedDirSeparators() const
{
    return sharedSub(QStringLiteral("Separators"));
}

QString TDataCore::SharedDirTransactions() const
{
    return sharedSub(QStringLiteral("Transactions"));
}

QString TDataCore::GetAdminDir() const
{
    // The cached folder is used only while it exists.
    if (!FAdminDirEx.isEmpty() && FolderExists(FAdminDirEx))
        return FAdminDirEx;
    const QString pointer = FModel.dataRoot() + QStringLiteral("/QuillstackAdmin.ini");
    QString body;
    // The pointer file's first line is returned as it stands, without being stored in the cache.
    // If the pointer file cannot be read, the value this run last set is used.
    if (QFileInfo(pointer).isFile() && TryLoadTextFile(pointer, body)) {
        const QStringList lines = text::splitLines(body);
        return lines.isEmpty() ? QString() : lines.first();
    }
    return FAdminDirEx;
}

bool TDataCore::SetAdminDir(const QString& AValue)
{
    // A folder that does not exist is stored as empty, which also empties the pointer file.
    const QString value = FolderExists(AValue) ? AValue : QString();
    FAdminDirEx = value;
    // Kept for this run all the same; the next start falls back on the old file.
    const QString pointer = FModel.dataRoot() + QStringLiteral("/QuillstackAdmin.ini");
    if (TrySaveTextFile(pointer, value))
        return true;
    qCWarning(lcData) << "Administration folder not saved:" << pointer;
    return false;
}

bool TDataCore::HasAdminDir() const
{
    return folderSet(GetAdminDir());
}

QString TDataCore::GetFormsFolder(bool AIsAdmin) const
{
    // Administrators use the shared folder's Forms directly, which is empty when that folder is
    // unset. Everyone else uses the local copy that CopySharedFolder keeps under the data root.
    if (AIsAdmin)
        return sharedSub(QStringLiteral("Forms"));
    return FModel.dataRoot() + QStringLiteral("/Shared/Forms");
}

QString TDataCore::GetPathSettingsFile(bool AShared) const
{
    if (!AShared)
        return FModel.dataRoot() + QStringLiteral("/Settings/Settings.txt");
    // The shared path is empty when sharing is off or the folder is unreachable or missing, so
    // callers never write shared settings to a folder that cannot be used.
    if (GetSharedDisabled())
        return QString();
    const QString settings = SharedDirSettings();
    return settings.isEmpty() ? QString() : settings + QStringLiteral("/Settings.txt");
}

TAppCore& TDataCore::GetApp(TAppType AAppType) const
{
    // Every type other than appVellConvert yields the Quillstack core.
    return AAppType == appVellConvert ? *VellConvert : *Quillstack;
}

void TDataCore::WriteToStatusEx(const QString& AStr) const
{
    // Does nothing until a splash callback is installed.
    if (WriteToSplash)
        WriteToSplash(AStr);
}

QString TDataCore::OpenInCaption() const
{
    return QStringLiteral("Open in ") + Quillstack->Branding->ShortName() +
           QStringLiteral(" Edit Tab");
}

// ---- administrators ----------------------------------------------------------------------

QString TDataCore::GetPathAdministratorsFile() const
{
    const QString shared = GetSharedDir().trimmed();
    return folderSet(shared) ? joinPath(shared, QStringLiteral("Administrators.ini")) : QString();
}

QString TDataCore::GetAdministrators() const
{
    const QString path = GetPathAdministratorsFile();
    QString body;
    // A missing or unreadable list yields empty text rather than an error.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !TryLoadTextFile(path, body))
        return QString();
    QStringList names;
    for (const QString& line : text::splitLines(body))
        names << line.trimmed();
    return JoinCommaText(names);
}

bool TDataCore::UpdateIsAdministrator()
{
    // The flag is cleared first, so that every early return leaves the user as a
    // non-administrator.
    IsAdministrator = false;
    if (GetSharedDisabled())
        return false;
    const QString path = GetPathAdministratorsFile();
    QString body;
    if (path.isEmpty() || !QFileInfo(path).isFile() || !TryLoadTextFile(path, body))
        return false;
    const QString user = FModel.userName();
    for (const QString& line : text::splitLines(body)) {
        // Matching is by whole trimmed line, ignoring case, and an empty user name never matches.
        // For example, the line " Alice " matches the user "alice".
        if (!user.isEmpty() && line.trimmed().compare(user, Qt::CaseInsensitive) == 0) {
            IsAdministrator = true;
            break;
        }
    }
    return IsAdministrator;
}

void TDataCore::BecomeAdministrator()
{
    const QString path = GetPathAdministratorsFile();
    if (!path.isEmpty() && folderSet(GetSharedDir())) {
        QString body;
        // A list we cannot read is never replaced by one holding us alone.
        const bool read = TryLoadTextFileIfAny(path, body);
        StringList lines = StringList::fromText(body);
        const QString user = FModel.userName();
        if (read && lines.indexOf(user) < 0) {
            lines.append(user);
            if (!TrySaveTextFile(path, lines.text())) {
                // One retry after a one-second wait on the model's clock, in case another computer
                // holds the file. A second failure is only logged.
                FModel.clock().sleep(1000);
                if (!TrySaveTextFile(path, lines.text()))
                    qCWarning(lcData) << "Administrators not saved:" << path;
            }
        }
    }
    // The flag is re-read from the file, so it reflects what was really saved, even after a failed
    // save.
    UpdateIsAdministrator();
}

bool TDataCore::GetIsTransactionComputer(const QString& ANamesAsCommaText) const
{
    // A computer with no name never counts as a transaction computer.
    const QString computer = GetComputerNameStr();
    if (computer.isEmpty())
        return false;
    // Example: the list `PC1, "PC 2"` with the computer "pc 2" returns true.
    for (const QString& name : SplitCommaText(ANamesAsCommaText)) {
        if (name.trimmed().compare(computer, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// ---- recycle bin and backup --------------------------------------------------------------

QString TDataCore::GetRecyclePath() const
{
    TSettings& settings = FModel.Settings();
    if (settings.POLData.DenyRecycleBin)
        return QStringLiteral(".");
    return settings.COMData.RecyclePath.trimmed();
}

bool TDataCore::RecycleBinEnabled() const
{
    const QString path = GetRecyclePath();
    return !path.isEmpty() && path != u'.';
}

void TDataCore::OpenRecycleBin() const
{
    // The desktop's trash stands for the recycle bin here.
    FModel.shell().runProgram(QStringLiteral("gio"),
                              {QStringLiteral("open"), QStringLiteral("trash:///")}, QString());
}

QString TDataCore::GetBackupAppPath() const
{
    const QString own = FModel.Settings().COMData.BackupAppPath;
    // The office's own backup program wins, but only if the file exists. Otherwise the detector's
    // path is used under the same test, and failing both the result is empty.
    if (!own.isEmpty() && QFileInfo(own).isFile())
        return own;
    const QString crashPlan = Components().crashPlanPath();
    return !crashPlan.isEmpty() && QFileInfo(crashPlan).isFile() ? crashPlan : QString();
}

bool TDataCore::Ver10() const
{
    return Components().ver10();
}

TDataCore& GetDataCore()
{
    return GetDataModel().DataCore();
}

DataModel& InitializeData(bool ARunConversion, DataServices services)
{
    // Calls the one-argument overload, which builds the model; the core's own load runs only
    // afterwards, once the model exists.
    DataModel& model = InitializeData(std::move(services));
    model.DataCore().InitializeData(ARunConversion);
    return model;
}

void FinalizeDataCore()
{
    // Only standard exceptions are caught and shown in a message box; any other exception still
    // propagates.
    try {
        FreeData();
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Error in FinalizeDataCore"), QString(), 0);
    }
}

} // namespace qs
