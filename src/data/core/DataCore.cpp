#include "data/core/DataCore.h"

#include "data/core/ConfigFile.h"
#include "data/jobs/ConvertJobs.h"
#include "data/naming/NamingLoads.h"
#include "data/jobs/ScanJobsLoads.h"
#include "data/settings/Settings.h"
#include "data/core/Users.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsShell.h"
#include "frame/MyUtilsSystem.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/Shell.h"
#include "platform/StringList.h"
#include "platform/TextCodec.h"
#include "frame/TextFileEncoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <exception>
#include <optional>

namespace qs {

namespace {

const QString kYes = QStringLiteral("1");
const QString kNo = QStringLiteral("0");

QString flagText(bool AValue)
{
    return AValue ? kYes : kNo;
}

bool folderSet(const QString& APath)
{
    return !APath.trimmed().isEmpty() && FolderExists(APath.trimmed());
}

QString joinPath(const QString& AFolder, const QString& AName)
{
    return ExcludePathDelimiter(AFolder) + u'/' + AName;
}

InstalledComponentDetector& defaultDetector()
{
    static InstalledComponentDetector detector;
    return detector;
}

// Deletes every entry inside AFolder, never the folder itself; failures are ignored.
void clearFolder(const QString& AFolder)
{
    if (!FolderExists(AFolder))
        return;
    const QStringList entries =
        QDir(AFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries)
        DeleteFileOrFolder(joinPath(AFolder, name), true);
}

} // namespace

// ---- comma text --------------------------------------------------------------------------

QStringList SplitCommaText(const QString& AText)
{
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
    LastKeyFileDate = QFileInfo(keyFileName()).lastModified();
    Quillstack = std::make_unique<TAppCore>(AModel, appQuillstack);
    VellConvert = std::make_unique<TAppCore>(AModel, appVellConvert);
    ApplicationName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Cabinets, folder templates and favourites: older files converted once, then loaded.
    CollectionLoads.push_back({QStringLiteral("H"), [](DataModel& m) { m.LoadCabinetData(); }});
    AddNamingCollectionLoads(CollectionLoads);
    AddProfileCollectionLoads(CollectionLoads);
    // Conversion jobs come last: their files refer to everything before.
    CollectionLoads.push_back({QStringLiteral("H6"), [](DataModel& m) { m.ConvertJobs().LoadConvertJobs(false); }});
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
    if (FModel.IsAdminProgram()) {
        const QString admin = GetAdminDir();
        if (folderSet(admin))
            return admin;
    }
    const bool changed = HasKeyFileChanged();
    if (FSharedDirEx.isEmpty() || !FolderExists(FSharedDirEx) || changed)
        return Config().SharedDir();
    return FSharedDirEx;
}

void TDataCore::SetSharedDir(const QString& AValue)
{
    FSharedDirEx = AValue;
    Config().SetSharedDir(AValue);
    // Our own write changes the file's time; that is no outside change.
    LastKeyFileDate = QFileInfo(keyFileName()).lastModified();
}

bool TDataCore::SharedSwitchedOff() const
{
    switch (FModel.program()) {
    case ProgramKind::Converter:
    case ProgramKind::ConverterAgent: return true;
    case ProgramKind::Admin: return false;
    default: return Config().SharedDisabled();
    }
}

bool TDataCore::GetSharedDisabled() const
{
    switch (FModel.program()) {
    case ProgramKind::Converter:
    case ProgramKind::ConverterAgent: return true;
    case ProgramKind::Admin: return false;
    default: break;
    }
    const bool changed = HasKeyFileChanged();
    if (!FSharedDisabledEx.isEmpty() && !changed)
        return FSharedDisabledEx == kYes;
    bool disabled = Config().SharedDisabled();
    if (!disabled && !GetSharedDir().trimmed().isEmpty())
        disabled = !CanAccessSharedDir();
    FSharedDisabledEx = flagText(disabled);
    return disabled;
}

void TDataCore::SetSharedDisabled(bool AValue)
{
    FSharedDisabledEx = flagText(AValue);
    Config().SetSharedDisabled(AValue);
    LastKeyFileDate = QFileInfo(keyFileName()).lastModified();
}

bool TDataCore::CanAccessSharedDir() const
{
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
    if (!FAdminDirEx.isEmpty() && FolderExists(FAdminDirEx))
        return FAdminDirEx;
    const QString pointer = FModel.dataRoot() + QStringLiteral("/QuillstackAdmin.ini");
    QString body;
    if (QFileInfo(pointer).isFile() && TryLoadTextFile(pointer, body)) {
        const QStringList lines = text::splitLines(body);
        return lines.isEmpty() ? QString() : lines.first();
    }
    return FAdminDirEx;
}

void TDataCore::SetAdminDir(const QString& AValue)
{
    const QString value = FolderExists(AValue) ? AValue : QString();
    FAdminDirEx = value;
    TrySaveTextFile(FModel.dataRoot() + QStringLiteral("/QuillstackAdmin.ini"), value);
}

bool TDataCore::HasAdminDir() const
{
    return folderSet(GetAdminDir());
}

QString TDataCore::GetFormsFolder(bool AIsAdmin) const
{
    if (AIsAdmin)
        return sharedSub(QStringLiteral("Forms"));
    return FModel.dataRoot() + QStringLiteral("/Shared/Forms");
}

QString TDataCore::GetPathSettingsFile(bool AShared) const
{
    if (!AShared)
        return FModel.dataRoot() + QStringLiteral("/Settings/Settings.txt");
    if (GetSharedDisabled())
        return QString();
    const QString settings = SharedDirSettings();
    return settings.isEmpty() ? QString() : settings + QStringLiteral("/Settings.txt");
}

TAppCore& TDataCore::GetApp(TAppType AAppType) const
{
    return AAppType == appVellConvert ? *VellConvert : *Quillstack;
}

void TDataCore::WriteToStatusEx(const QString& AStr) const
{
    if (WriteToSplash)
        WriteToSplash(AStr);
}

QString TDataCore::OpenInCaption() const
{
    return QStringLiteral("Open in ") + Quillstack->Branding->ShortName() + QStringLiteral(" Edit Tab");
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
    if (path.isEmpty() || !QFileInfo(path).isFile() || !TryLoadTextFile(path, body))
        return QString();
    QStringList names;
    for (const QString& line : text::splitLines(body))
        names << line.trimmed();
    return JoinCommaText(names);
}

bool TDataCore::UpdateIsAdministrator()
{
    IsAdministrator = false;
    if (GetSharedDisabled())
        return false;
    const QString path = GetPathAdministratorsFile();
    QString body;
    if (path.isEmpty() || !QFileInfo(path).isFile() || !TryLoadTextFile(path, body))
        return false;
    const QString user = FModel.userName();
    for (const QString& line : text::splitLines(body)) {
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
        if (QFileInfo(path).isFile())
            TryLoadTextFile(path, body);
        StringList lines = StringList::fromText(body);
        const QString user = FModel.userName();
        if (lines.indexOf(user) < 0) {
            lines.append(user);
            if (!TrySaveTextFile(path, lines.text())) {
                FModel.clock().sleep(1000);
                TrySaveTextFile(path, lines.text());
            }
        }
    }
    UpdateIsAdministrator();
}

bool TDataCore::GetIsTransactionComputer(const QString& ANamesAsCommaText) const
{
    const QString computer = GetComputerNameStr();
    if (computer.isEmpty())
        return false;
    for (const QString& name : SplitCommaText(ANamesAsCommaText)) {
        if (name.trimmed().compare(computer, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// ---- change notices ----------------------------------------------------------------------

void TDataCore::PostTransactionUpdateMessage(const QString& APath)
{
    try {
        QString folder = APath;
        if (folder.isEmpty()) {
            const QString transactions = SharedDirTransactions();
            if (transactions.isEmpty())
                return;
            folder = transactions + QStringLiteral("/Local");
        }
        if (!FolderExists(folder))
            return;
        const QString stamp = FModel.clock().now().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
        const QString name = GetUniqueFileName(
            joinPath(folder, QStringLiteral("UPDATE-") + stamp + QStringLiteral("-001.txt")));
        // Written by an XML writer: names may hold "&", "<" or quotes.
        QString line;
        QXmlStreamWriter xml(&line);
        xml.writeStartElement(QStringLiteral("QSUpdate"));
        xml.writeAttribute(QStringLiteral("Computer"), GetComputerNameStr());
        xml.writeAttribute(QStringLiteral("Username"), FModel.userName());
        xml.writeAttribute(QStringLiteral("Application"), ApplicationName);
        xml.writeEndElement();
        QFile f(name);
        // Never over another computer's notice that took the name meanwhile.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return;
        f.write(text::toAnsi(line.trimmed()));
    } catch (const std::exception&) {
    }
}

bool TDataCore::ReadTransactionUpdateMessage(const QString& AFileName, TRecTransaction& ARec)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024)
        return false;
    QXmlStreamReader xml(text::fromAnsi(f.readAll()));
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // No document type: nothing to declare or expand entities with.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return false;
        if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes a = xml.attributes();
            ARec.Computer = a.value(QStringLiteral("Computer")).toString();
            ARec.Username = a.value(QStringLiteral("Username")).toString();
            ARec.Application = a.value(QStringLiteral("Application")).toString();
            return true;
        }
    }
    return false;
}

void TDataCore::ClearTransactionsFolders()
{
    clearFolder(FModel.dataRoot() + QStringLiteral("/Transactions"));
    const QString shared = SharedDirTransactions();
    if (!shared.isEmpty())
        clearFolder(shared);
}

// ---- local copy of the shared folders ----------------------------------------------------

void TDataCore::CopySharedFolder(const QString& AFolder)
{
    // A name, never a path: the copy goes below <data>/Shared only.
    if (AFolder.isEmpty() || AFolder.contains(u'/') || AFolder == u'.' || AFolder == QLatin1String(".."))
        return;
    const QString localRoot = FModel.dataRoot() + QStringLiteral("/Shared");
    const QString local = joinPath(localRoot, AFolder);
    const QString shared = GetSharedDir().trimmed();
    if (shared.isEmpty()) {
        DeleteFileOrFolder(local, true);
        return;
    }
    if (!FolderExists(shared))
        return;
    ForceFolder(localRoot);
    const QString source = joinPath(shared, AFolder);
    if (!FolderExists(source)) {
        DeleteFileOrFolder(local, true);
        return;
    }
    // Copied beside the old copy first: a share that drops mid-copy must not
    // leave us without the copy we fall back on.
    const QString fresh = GetUniqueFolderName(local + QStringLiteral(".new"));
    const int flags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;
    if (!ShellFileOperation(source, fresh, flags, FO_COPY)) {
        DeleteFileOrFolder(fresh, true);
        return;
    }
    const QString old = GetUniqueFolderName(local + QStringLiteral(".old"));
    if (FolderExists(local) && !QDir().rename(local, old)) {
        DeleteFileOrFolder(fresh, true);
        return;
    }
    if (!QDir().rename(fresh, local)) {
        QDir().rename(old, local);
        DeleteFileOrFolder(fresh, true);
        return;
    }
    DeleteFileOrFolder(old, true);
}

void TDataCore::CopySharedFolders()
{
    try {
        if (GetSharedDisabled() || GetSharedDir().trimmed().isEmpty() || !CanAccessSharedDir())
            return;
        for (const char* folder : {"Forms", "Stamps", "Settings"})
            CopySharedFolder(QString::fromLatin1(folder));
        CopySharedStamps();
    } catch (const std::exception&) {
    }
}

void TDataCore::CleanPIDsFolder()
{
    DeleteOldFiles(FModel.dataRoot() + QStringLiteral("/PIDs"), QStringLiteral(".txt"), 2);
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
    FModel.shell().runProgram(QStringLiteral("gio"), {QStringLiteral("open"), QStringLiteral("trash:///")},
                              QString());
}

QString TDataCore::GetBackupAppPath() const
{
    const QString own = FModel.Settings().COMData.BackupAppPath;
    if (!own.isEmpty() && QFileInfo(own).isFile())
        return own;
    const QString crashPlan = Components().crashPlanPath();
    return !crashPlan.isEmpty() && QFileInfo(crashPlan).isFile() ? crashPlan : QString();
}

bool TDataCore::Ver10() const
{
    return Components().ver10();
}

// ---- start-up ----------------------------------------------------------------------------

bool TDataCore::NeedsOlderFileConversion(const QString& AItemFolder, const QString& AOlderFile)
{
    if (!QFileInfo(AOlderFile).isFile())
        return false;
    return QDir(AItemFolder).entryList({QStringLiteral("*.ini")}, QDir::Files).isEmpty();
}

void TDataCore::InitializeData(bool ARunConversion)
{
    if (ARunConversion)
        ConvertToVer9();
    InitializeDataCore();
}

void TDataCore::InitializeDataCore()
{
    if (FInitializing)
        return;
    FInitializing = true;
    QString step;
    try {
        step = QStringLiteral("A");
        WriteToStatusEx(QStringLiteral("Initializing Data A"));
        UpdateIsAdministrator();
        step = QStringLiteral("D");
        WriteToStatusEx(QStringLiteral("Initializing Data D"));
        FModel.Groups().LoadGroups();
        step = QStringLiteral("E");
        WriteToStatusEx(QStringLiteral("Initializing Data E"));
        FModel.Users().LoadUsers();
        step = QStringLiteral("F");
        WriteToStatusEx(QStringLiteral("Initializing Data F"));
        FModel.Settings().LoadAllUserSettings(false);
        step = QStringLiteral("G");
        WriteToStatusEx(QStringLiteral("Initializing Data G"));
        if (FModel.IsAdminProgram())
            FModel.Settings().LoadSettings(itADMData);
        WriteToStatusEx(QStringLiteral("Initializing Data H"));
        step = QStringLiteral("H");
        WriteToStatusEx(QStringLiteral("Initializing Data I"));
        for (const CollectionLoad& c : CollectionLoads) {
            step = c.step;
            if (c.load)
                c.load(FModel);
        }
        step = QStringLiteral("I");
        WriteToStatusEx(QStringLiteral("Initializing Data J"));
        if (HasImports)
            moveImportsToTrash();
    } catch (const std::exception&) {
        if (FModel.program() == ProgramKind::Main) {
            MessageRequest r;
            r.text = QStringLiteral("Error in InitializeData: Line ") + step;
            r.caption = QStringLiteral("Error");
            FModel.showMessage(r);
        }
    }
    FInitializing = false;
}

void TDataCore::moveImportsToTrash()
{
    const QString import = FModel.dataRoot() + QStringLiteral("/Import");
    if (!FolderExists(import))
        return;
    const QStringList entries =
        QDir(import).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries)
        FModel.shell().moveToTrash(joinPath(import, name));
}

int TDataCore::ConvertToVer9()
{
    int result = 0;
    try {
        const QString localSettings = GetPathSettingsFile(false);
        const QString sharedSettings = GetPathSettingsFile(true);
        if (QFileInfo(FModel.dataRoot() + QStringLiteral("/Application.mdb")).isFile() &&
            !QFileInfo::exists(localSettings))
            result += 1;
        if (!sharedSettings.isEmpty() &&
            QFileInfo(joinPath(GetSharedDir().trimmed(), QStringLiteral("Application.mdb"))).isFile() &&
            !QFileInfo::exists(sharedSettings))
            result += 2;
        if (result > 0) {
            const QString converter = GetAppDir() + QStringLiteral("/QsConvertData");
            if (QFileInfo(converter).isFile() && FModel.shell().runProgram(converter, {}, GetAppDir())) {
                for (int i = 0; i < 20 && !QFileInfo::exists(localSettings); ++i)
                    FModel.clock().sleep(200);
            } else {
                GetLogFile().ConvertErrorsWrite(
                    QStringLiteral("The older database was found, but the converter QsConvertData is not installed."));
            }
        }
        ForceFolder(QFileInfo(localSettings).absolutePath());
        if (!QFileInfo::exists(localSettings))
            TrySaveTextFile(localSettings, QString());
        if (!sharedSettings.isEmpty() && !QFileInfo::exists(sharedSettings)) {
            ForceFolder(QFileInfo(sharedSettings).absolutePath());
            TrySaveTextFile(sharedSettings, QString());
        }
    } catch (const std::exception&) {
    }
    return result;
}

bool TDataCore::AddQuillstackToScanSnap()
{
    try {
        const QString cfg = Components().scanSnapCommonCfg();
        if (cfg.isEmpty())
            return false;
        QFile f(cfg);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = f.readAll();
        f.close();
        const text::Encoding encoding = keptEncoding(bytes);
        const QString content = text::decode(bytes);
        const QString eol = content.contains(QStringLiteral("\r\n")) || !content.contains(u'\n')
                                ? QStringLiteral("\r\n")
                                : QStringLiteral("\n");
        QStringList lines = text::splitLines(content);

        // The section's lines: from its header to the next header.
        qsizetype head = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed().compare(QLatin1String("[USERAPP]"), Qt::CaseInsensitive) == 0) {
                head = i;
                break;
            }
        }
        const auto sectionEnd = [&lines](qsizetype from) {
            qsizetype end = from + 1;
            while (end < lines.size() && !(lines[end].trimmed().startsWith(u'[') &&
                                           lines[end].trimmed().endsWith(u']')))
                ++end;
            return end;
        };
        const auto keyValue = [&lines](qsizetype from, qsizetype to, const QString& key,
                                       qsizetype* at) -> std::optional<QString> {
            for (qsizetype i = from; i < to; ++i) {
                const qsizetype eq = lines[i].indexOf(u'=');
                if (eq > 0 && lines[i].left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                    if (at)
                        *at = i;
                    return lines[i].mid(eq + 1).trimmed();
                }
            }
            return std::nullopt;
        };

        int count = -1;
        qsizetype cntLine = -1;
        if (head >= 0) {
            const qsizetype end = sectionEnd(head);
            if (const auto v = keyValue(head + 1, end, QStringLiteral("AppCnt"), &cntLine)) {
                bool ok = false;
                const int n = v->toInt(&ok);
                count = ok ? n : -1;
            }
            const QString program = GetQuillstackExePath();
            for (int n = 100; n <= 100 + count; ++n) {
                const auto path = keyValue(head + 1, end, QStringLiteral("AppPath_%1").arg(n), nullptr);
                if (path && path->compare(program, Qt::CaseInsensitive) == 0)
                    return false;
            }
        }

        const int slot = 100 + std::max(count, 0);
        if (head < 0) {
            lines.append(QStringLiteral("[USERAPP]"));
            head = lines.size() - 1;
        }
        if (cntLine < 0)
            lines.insert(head + 1, QStringLiteral("AppCnt=1"));
        else
            lines[cntLine] = QStringLiteral("AppCnt=%1").arg(std::max(count, 0) + 1);
        const QString product = Quillstack->Branding->ProductName();
        const QString s = QString::number(slot);
        const QStringList added{
            QStringLiteral("AppPath_") + s + u'=' + GetQuillstackExePath(),
            QStringLiteral("AppName_") + s + QStringLiteral("=Scan to ") + product,
            QStringLiteral("AppDescription_") + s +
                QStringLiteral("=Instantly file the new scan to your selected location in ") + product,
            QStringLiteral("AppCmmd_") + s + QStringLiteral("=%M"),
            QStringLiteral("AppKey_") + s + QStringLiteral("=PfuSs_Scan to Quillstack"),
            QStringLiteral("AppSupportPDF_") + s + QStringLiteral("=1"),
            QStringLiteral("AppSupportJPEG_") + s + QStringLiteral("=1"),
        };
        // At the end of the section, so the scanner software sees them as its own.
        qsizetype end = sectionEnd(head);
        while (end > head + 1 && lines[end - 1].trimmed().isEmpty())
            --end;
        for (const QString& line : added)
            lines.insert(end++, line);

        QString out = lines.join(eol);
        if (content.endsWith(u'\n') || content.isEmpty())
            out += eol;
        return saveFileAtomically(cfg, text::encode(out, encodingToWrite(out, encoding)));
    } catch (const std::exception&) {
        return false;
    }
}

// ---- feature switches --------------------------------------------------------------------

int TDataCore::PartnerIDValue() const
{
    bool ok = false;
    const int id = Config().PartnerID().trimmed().toInt(&ok);
    return ok ? id : 0;
}

bool TDataCore::AllowOutlook() const
{
    return Components().isInstalled(Component::OutlookAddin) && Components().isInstalled(Component::Outlook);
}

bool TDataCore::AllowSearch() const
{
    return AllowDtSearch() || Components().isInstalled(Component::WindowsSearch);
}

bool TDataCore::AllowDtSearch() const
{
    return !FModel.Settings().POLData.DenyDtSearch && Components().isInstalled(Component::DtSearch);
}

bool TDataCore::AllowBackupButton() const
{
    return PartnerIDValue() == 0 && Components().onlineBackup() && !FModel.Settings().POLData.DenyBackupButton;
}

bool TDataCore::AllowPreview() const
{
    return !FModel.Settings().POLData.DenyPreview;
}

bool TDataCore::AllowIndexing() const
{
    const TPOLData& p = FModel.Settings().POLData;
    return !p.DenyIndexing && !p.DenyDtSearch;
}

bool TDataCore::AllowShredding() const
{
    return Components().isInstalled(Component::EncryptionTool) && !FModel.Settings().POLData.DenyShred;
}

bool TDataCore::AllowEncryption() const
{
    return Components().isInstalled(Component::EncryptionTool) && !FModel.Settings().POLData.DenyEncryption;
}

bool TDataCore::AllowUserGuide() const
{
    return Components().isInstalled(Component::UserGuide) && PartnerIDValue() != 65743;
}

bool TDataCore::AllowSetupWizard() const
{
    return !FModel.Settings().POLData.DenySetupWizard && PartnerIDValue() != 55619;
}

bool TDataCore::AllowModiOCR() const
{
    return Components().isInstalled(Component::Modi);
}

bool TDataCore::AllowOmniPageOCR() const
{
    return Components().isInstalled(Component::OmniPage);
}

bool TDataCore::AllowTesseractOCR() const
{
    return Components().isInstalled(Component::Tesseract);
}

bool TDataCore::AllowTransymOCR() const
{
    return Components().isInstalled(Component::Transym);
}

bool TDataCore::AllowOmniCaptureOCR() const
{
    return Components().isInstalled(Component::OmniCapture);
}

bool TDataCore::AllowOmniCaptureFormats() const
{
    return Components().isInstalled(Component::OmniCaptureFormats);
}

bool TDataCore::CanInstallWindowsOCR() const
{
    return Components().windowsMajorVersion() > 9;
}

bool TDataCore::AllowWindowsOCR() const
{
    return CanInstallWindowsOCR() && Components().isInstalled(Component::WindowsOcr);
}

bool TDataCore::AllowAdobeViewer() const
{
    return Components().isInstalled(Component::AdobeViewer);
}

bool TDataCore::AllowDtSearchViewer() const
{
    return Components().isInstalled(Component::DtSearch);
}

bool TDataCore::AllowPixTools() const
{
    return Components().isInstalled(Component::PixTools);
}

bool TDataCore::AllowPortal() const
{
    return !FModel.Settings().POLData.DenyPortal && PartnerIDValue() == 0;
}

bool TDataCore::AllowOutsideInViewer() const
{
    return Components().isInstalled(Component::OutsideIn);
}

bool TDataCore::AllowTips() const
{
    return Quillstack->Branding->ShortName().compare(QLatin1String("Quillstack"), Qt::CaseInsensitive) == 0;
}

TDataCore& GetDataCore()
{
    return GetDataModel().DataCore();
}

DataModel& InitializeData(bool ARunConversion, DataServices services)
{
    DataModel& model = InitializeData(std::move(services));
    model.DataCore().InitializeData(ARunConversion);
    return model;
}

void FinalizeDataCore()
{
    try {
        FreeData();
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Error in FinalizeDataCore"), QString(), 0);
    }
}

} // namespace qs
