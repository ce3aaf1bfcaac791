#include "data/cabinets/Cabinets.h"

#include "data/DataLog.h"
#include "data/settings/Settings.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/AppCorePrograms.h"
#include "frame/IniFileEx.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsStrings.h"
#include "frame/MyUtilsSystem.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"
#include "platform/FolderGroupRights.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Index folders of cabinets: where they lie, the files the suite and the
// indexer keep in them, who may index a cabinet, and starting the indexer.
namespace qs {

namespace {

// Index names another program's cabinets took first, one a millisecond,
// before a claim gives up.
constexpr int kIndexClaimTries = 1000;

bool fileIn(const QString& AFolder, const QString& AName)
{
    return !AFolder.isEmpty() && QFileInfo(IncludePathDelimiter(AFolder) + AName).isFile();
}

// The indexer's cabinet list: names separated by ",", a name holding a
// blank, a control character, "," or "*" enclosed in "*" with inner "*" doubled.
QString indexListText(const QStringList& ANames)
{
    QStringList parts;
    for (const QString& name : ANames) {
        bool quote = false;
        for (const QChar ch : name)
            if (ch <= u' ' || ch == u',' || ch == u'*')
                quote = true;
        parts.append(
            quote ? u'*' + QString(name).replace(QStringLiteral("*"), QStringLiteral("**")) + u'*'
                  : name);
    }
    return parts.join(u',');
}

// An index name is one folder below the index root: one valid name with no
// blank at either end ("a " and "a" are two folders here, and a trimmed form
// would reach the other one).
bool isIndexName(const QString& AName)
{
    return IsOnePathName(AName) && AName == AName.trimmed();
}

bool hasDotDot(const QString& APath)
{
    return APath.split(u'/').contains(QStringLiteral(".."));
}

// The folder an absolute, clean path names on disk: links resolved through
// its nearest existing folder, the parts not made yet appended. Empty when
// that cannot be known (a dangling link on the way).
QString resolvedFolder(const QString& AClean)
{
    QString existing = AClean;
    QString rest;
    while (!QFileInfo::exists(existing) && existing != u"/") {
        const QFileInfo fi(existing);
        if (fi.isSymLink())
            return {};
        rest = u'/' + fi.fileName() + rest;
        existing = fi.absolutePath();
    }
    const QString real = QFileInfo(existing).canonicalFilePath();
    return real.isEmpty() ? QString() : QDir::cleanPath(real + rest);
}

// The folder an index path names on disk, the one to check and act on. A
// path with a ".." part is refused: the kernel takes "link/.." as the link
// target's parent, a clean path drops both parts, so the two name different
// folders.
QString realIndexFolder(const QString& APath)
{
    if (APath.isEmpty() || hasDotDot(APath))
        return {};
    return resolvedFolder(QDir::cleanPath(QFileInfo(APath).absoluteFilePath()));
}

// The absolute, clean forms of a folder: as written and through symlinks. A
// folder not made yet is resolved through its nearest existing parent.
QStringList pathForms(const QString& APath)
{
    const QString clean = QDir::cleanPath(QFileInfo(APath).absoluteFilePath());
    QStringList forms{clean};
    const QString real = resolvedFolder(clean);
    if (!real.isEmpty() && !forms.contains(real))
        forms.append(real);
    return forms;
}

// AFolder is ARoot, or holds it, or (with AInside) lies inside it.
bool touchesFolder(const QStringList& AFolderForms, const QString& ARoot, bool AInside)
{
    if (ARoot.trimmed().isEmpty())
        return false;
    for (const QString& root : pathForms(ARoot))
        for (const QString& f : AFolderForms)
            if (IsSameOrNestedPath(f, root, true, AInside))
                return true;
    return false;
}

} // namespace

// ---- TCabinet ----------------------------------------------------------------------------

bool TCabinet::HasCustomIndexPath() const
{
    return !FData.IndexCustomPath.trimmed().isEmpty() && FolderExists(FData.IndexCustomPath);
}

QString TCabinet::IndexPath() const
{
    if (HasCustomIndexPath())
        return FData.IndexCustomPath;
    // The name comes from a stored record, maybe another computer's.
    if (!isIndexName(FData.DefaultIndexName))
        return {};
    TCabinets* cabs = Cabs();
    if (!cabs)
        return {};
    const QString root = IsLocal() ? cabs->IndexRootDir() : cabs->NetworkIndexRootDir();
    return IncludePathDelimiter(root) + FData.DefaultIndexName;
}

bool TCabinet::IsValidIndexPath() const
{
    if (HasCustomIndexPath())
        return true;
    if (!isIndexName(FData.DefaultIndexName))
        return false;
    TCabinets* cabs = Cabs();
    if (!cabs)
        return true;
    IndexPath();
    return IsLocal() ? cabs->IsValidIndexRootDir() : cabs->IsValidNetworkIndexRootDir();
}

QString TCabinet::IndexInfoFilePath() const
{
    const QString folder = IndexPath();
    return folder.isEmpty() ? QString() : IncludePathDelimiter(folder) + kIndexInfoFileName;
}

QString TCabinet::IndexLogFilePath() const
{
    const QString folder = IndexPath();
    return folder.isEmpty() ? QString() : IncludePathDelimiter(folder) + kIndexLogFileName;
}

bool TCabinet::IndexIsBusy() const
{
    return fileIn(IndexPath(), kIndexBusyFileName);
}

bool TCabinet::HasIndex() const
{
    return IsValidIndexPath() && QFileInfo(IndexLogFilePath()).isFile();
}

bool TCabinet::HasValidIndex() const
{
    if (!HasIndex() || IndexIsBusy())
        return false;
    QString text;
    return TryLoadTextFile(IndexLogFilePath(), text) &&
           text.contains(QStringLiteral("Indexing completed"));
}

QString TCabinet::LastIndexed() const
{
    if (!HasIndex())
        return {};
    const QDateTime t = GetFileModifiedTime(IndexLogFilePath());
    if (!t.isValid())
        return {};
    const QLocale locale;
    return locale.toString(t.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(t.time(), QLocale::LongFormat);
}

QString TCabinet::GetIndexSection() const
{
    if (FData.TypeID <= 0)
        return QStringLiteral("General");
    const QString category = QString(FData.Category).replace(u' ', u'_');
    if (category.trimmed().isEmpty())
        return QStringLiteral("VC%1").arg(FData.TypeID);
    return QStringLiteral("VC%1_%2").arg(FData.TypeID).arg(category);
}

QString TCabinet::IndexOwner() const
{
    if (!IsValidIndexPath() || !QFileInfo(IndexInfoFilePath()).isFile())
        return {};
    TIniFileEx ini(IndexInfoFilePath());
    return ini.ReadString(GetIndexSection(), QStringLiteral("IndexOwner"), QStringLiteral("-"));
}

bool TCabinet::CanIndex() const
{
    const QString owner = IndexOwner();
    return owner.isEmpty() || owner == u"-" ||
           owner.compare(GetComputerNameStr(), Qt::CaseInsensitive) == 0;
}

bool TCabinet::ownsIndex() const
{
    // Gone, or its file holding no item: the index its record names may be
    // the one of the cabinet another program renamed it to.
    return FileState() != ItemFileState::Gone && FileState() != ItemFileState::Unreadable;
}

bool TCabinet::UpdateIndexInfoFile(bool ASkipCabPath)
{
    if (!ownsIndex() || !IsValidIndexPath())
        return false;
    // Marked where it lies on disk, the folder that was checked.
    const QString folder = realIndexFolder(IndexPath());
    // The information file marks a folder as an index the suite may delete
    // later, so only a folder fit to be one gets it.
    if (folder.isEmpty() || !IsIndexFolderAllowed(folder))
        return false;
    // A folder of files that shows no index was not made for one, whatever
    // a stored record calls it.
    if (FolderExists(folder) && !fileIn(folder, kIndexLogFileName) &&
        !fileIn(folder, kIndexInfoFileName) &&
        !QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                              QDir::NoDotAndDotDot))
        return false;
    ForceFolder(folder);
    if (!FolderExists(folder))
        return false;
    TIniFileEx ini(IncludePathDelimiter(folder) + kIndexInfoFileName);
    const QString section = GetIndexSection();
    ini.WriteStringEx(section, QStringLiteral("IndexOwner"), GetComputerNameStr());
    if (!ASkipCabPath)
        ini.WriteStringEx(section, QStringLiteral("IndexOwnerCabPath"), FData.Path);
    const QString user = Owner ? Owner->Model().userName() : GetWindowsUserName();
    ini.WriteStringEx(section, QStringLiteral("IndexUserName"), user);
    return true;
}

QString TCabinet::IndexOwnerCabPath()
{
    if (FIndexOwnerCabPathCached)
        return FIndexOwnerCabPath;
    FIndexOwnerCabPath = FData.Path;
    if (IsValidIndexPath() && QFileInfo(IndexInfoFilePath()).isFile()) {
        TIniFileEx ini(IndexInfoFilePath());
        FIndexOwnerCabPath =
            ini.ReadString(GetIndexSection(), QStringLiteral("IndexOwnerCabPath"), FData.Path);
    }
    FIndexOwnerCabPathCached = true;
    return FIndexOwnerCabPath;
}

bool TCabinet::IsIndexFolderAllowed(const QString& APath) const
{
    // Checked as given and used as given: nothing trims it in between, and
    // no ".." means one folder on disk and another in a clean path.
    if (APath.isEmpty() || APath != APath.trimmed() || hasDotDot(APath))
        return false;
    // "/", home, documents and the application-data folders, and all above them.
    if (isProtectedPath(APath))
        return false;
    const QStringList forms = pathForms(APath);
    if (forms.contains(QStringLiteral("/")))
        return false;
    // Folders of files: neither they nor anything in or around them is an index.
    QStringList filed{FData.Path, FData.AltPath};
    // Roots of other folders the suite makes: an index may lie below the
    // index roots (and the others), never be or hold one.
    QStringList roots;
    if (TCabinets* cabs = Cabs()) {
        DataModel& model = cabs->Model();
        // The shared folder's "Indexes" (TDataCore::SharedDirIndexes) holds
        // the shared cabinets' indexes: the one place inside the shared
        // folder where an index may lie.
        const QString shared = model.dataCore().SharedDir().trimmed();
        const QString sharedIndexes =
            shared.isEmpty() ? QString() : IncludePathDelimiter(shared) + QStringLiteral("Indexes");
        // Every form of the folder lies below it: a link in there that leads
        // elsewhere in the shared folder gains nothing.
        const QStringList indexesForms =
            sharedIndexes.isEmpty() ? QStringList() : pathForms(sharedIndexes);
        const bool inSharedIndexes =
            !indexesForms.isEmpty() &&
            std::all_of(forms.begin(), forms.end(), [&](const QString& f) {
                return std::any_of(indexesForms.begin(), indexesForms.end(), [&](const QString& r) {
                    return !SamePath(f, r) && IsSameOrNestedPath(f, r, false, true);
                });
            });
        filed << model.dataRoot() << cabs->RootDir() << cabs->CabRootDir();
        if (!inSharedIndexes)
            filed << shared;
        for (const TCabinet* c : cabs->AllCabinets()) {
            filed << c->StoredPath() << c->Data().AltPath;
            for (const TRecDrawer& d : c->Drawers())
                filed << d.Path;
        }
        const TCOMData& com = model.Settings().COMData;
        roots << cabs->IndexRootDir() << cabs->NetworkIndexRootDir() << sharedIndexes
              << com.ConvertBackupPath << GetMyBackupsPath() << GetMyJobsPath();
    }
    for (const QString& f : std::as_const(filed))
        if (touchesFolder(forms, f, true))
            return false;
    for (const QString& r : std::as_const(roots))
        if (touchesFolder(forms, r, false))
            return false;
    return true;
}

bool TCabinet::DeleteIndexDir()
{
    return DeleteIndexDir(IndexPath());
}

bool TCabinet::DeleteIndexDir(const QString& AIndexPath)
{
    if (!ownsIndex())
        return false;
    // The folder goes with everything in it, so it must be an index folder
    // and nothing else: one that may hold an index and shows that it does,
    // by the suite's information file or the indexer's log.
    // Checked and deleted where it lies on disk.
    const QString path = realIndexFolder(AIndexPath);
    if (path.isEmpty() || !IsIndexFolderAllowed(path) || !FolderExists(path))
        return false;
    if (!fileIn(path, kIndexLogFileName) && !fileIn(path, kIndexInfoFileName))
        return false;
    return DeleteFileOrFolder(path, true);
}

QString TCabinet::PathsToIndexAsText() const
{
    if (!IsAdvanced())
        return Path().trimmed();
    const QString category = FData.Category.trimmed().toLower();
    QStringList lines;
    for (const TRecDrawer& d : FData.Drawers) {
        if (d.Path.trimmed().isEmpty())
            continue;
        if (!category.isEmpty() &&
            !IsInDelimitedList(category, d.Categories.toLower(), QStringLiteral(",")))
            continue;
        lines.append(d.Path);
    }
    return lines.join(u'\n').trimmed();
}

// ---- TCabinets ---------------------------------------------------------------------------

QString TCabinets::IndexRootDir()
{
    TCOMData& com = Model().Settings().COMData;
    if (com.IndexRootPath.trimmed().isEmpty())
        com.IndexRootPath = GetMyIndexesPath();
    const QString root = com.IndexRootPath;
    if (root.compare(FLastIndexRootDir, Qt::CaseInsensitive) != 0 || FLastIndexRootDir.isEmpty()) {
        FLastIndexRootDir = root;
        FIsValidIndexRootDir = FolderExists(root);
    }
    return root;
}

QString TCabinets::NetworkIndexRootDir()
{
    TCOMData& com = Model().Settings().COMData;
    if (com.IndexNetworkRootPath.trimmed().isEmpty())
        com.IndexNetworkRootPath = IndexRootDir();
    const QString root = com.IndexNetworkRootPath;
    if (root.compare(FLastNetworkIndexRootDir, Qt::CaseInsensitive) != 0 ||
        FLastNetworkIndexRootDir.isEmpty()) {
        FLastNetworkIndexRootDir = root;
        FIsValidNetworkIndexRootDir = FolderExists(root);
    }
    return root;
}

QString TCabinets::CreateDefaultIndexName() const
{
    Clock& clock = Model().clock();
    for (;;) {
        const QDateTime now = clock.now();
        const QDate d = now.date();
        const QString name = QStringLiteral("IDX%1%2%3%4")
                                 .arg(d.year() - 2000, 2, 10, QChar(u'0'))
                                 .arg(d.month(), 2, 10, QChar(u'0'))
                                 .arg(d.day(), 2, 10, QChar(u'0'))
                                 .arg(now.time().msecsSinceStartOfDay());
        if (IsValidDefaultIndexName(name))
            return name;
        // Within one millisecond the name repeats: wait for the next.
        clock.sleep(1);
    }
}

QString TCabinets::ClaimDefaultIndexName(const TCabinet& ACab)
{
    const QString root = ACab.IsLocal() ? IndexRootDir() : NetworkIndexRootDir();
    if (!FolderExists(root))
        return CreateDefaultIndexName();
    const ConfinedFolder rootDir(root);
    if (!rootDir.isOpen()) {
        qCWarning(lcData).noquote()
            << QStringLiteral("the index root %1 cannot be opened").arg(root);
        return {};
    }
    Clock& clock = Model().clock();
    for (int tries = 0; tries < kIndexClaimTries; ++tries) {
        const QString name = CreateDefaultIndexName();
        const QByteArray native = QFile::encodeName(name);
        if (::mkdirat(rootDir.fd(), native.constData(), 0777) == 0) {
            // In a shared root the folder stays the group's, whatever the umask.
            const int made = ::openat(rootDir.fd(), native.constData(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (made >= 0) {
                (void)takeFolderGroupRights(made, rootDir.fd(), 0777);
                ::close(made);
            }
            return name;
        }
        if (errno != EEXIST) {
            qCWarning(lcData).noquote()
                << QStringLiteral("no index folder can be made in %1: %2")
                       .arg(root, QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
        // Another program's cabinet took it in this millisecond.
        clock.sleep(1);
    }
    return {};
}

void TCabinets::DropIndexClaim(const TCabinet& ACab)
{
    const QString name = ACab.Data().DefaultIndexName;
    if (!isIndexName(name))
        return;
    const ConfinedFolder rootDir(ACab.IsLocal() ? IndexRootDir() : NetworkIndexRootDir());
    if (rootDir.isOpen())
        (void)::unlinkat(rootDir.fd(), QFile::encodeName(name).constData(), AT_REMOVEDIR);
}

bool TCabinets::IsValidDefaultIndexName(const QString& AName) const
{
    for (const TCabinet* c : AllCabinets())
        if (c->Data().DefaultIndexName.compare(AName, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

bool TCabinets::HasAnyIndexes() const
{
    return IndexedCount() > 0;
}

int TCabinets::IndexedCount() const
{
    int n = 0;
    for (int i = 0; i < Items.Count(); ++i)
        if (const TCabinet* c = Get_Item(i); c && c->HasIndex())
            ++n;
    return n;
}

void TCabinets::DeleteAllIndexDirs()
{
    for (int i = 0; i < Items.Count(); ++i)
        if (TCabinet* c = Get_Item(i))
            c->DeleteIndexDir();
}

bool TCabinets::RunAutoIndexer(bool AFullIndex)
{
    QStringList names;
    for (int i = 0; i < Items.Count(); ++i)
        if (const TCabinet* c = Get_Item(i); c && c->Data().AutoIndex)
            names.append(c->Name());
    return LaunchIndexer(names, AFullIndex);
}

bool TCabinets::LaunchIndexer(const QStringList& AIndexList, bool AFullIndex)
{
    if (AIndexList.isEmpty())
        return false;
    // The indexer reads "0" as a full index.
    const QString flag = AFullIndex ? QStringLiteral("0") : QStringLiteral("1");
    const QString list = indexListText(AIndexList);
    const QString iniFile = IncludePathDelimiter(FRootDir) + QStringLiteral("IndexList.ini");
    QString listArg = list;
    if (iniFile.size() + list.size() > 200) {
        WriteIndexListIni(iniFile, list, flag);
        listArg = QStringLiteral("-INI");
    }
    FCabIndexer = GetVellIndexerExePath();
    FCabIndexerArgs = {QStringLiteral("-CABS"), listArg, flag};
    DebugTrace(QStringLiteral("INDEXER: -CABS \"%1\" %2").arg(listArg, flag));
    if (!QFileInfo(FCabIndexer).isFile()) {
        GetLogFile().IndexingWrite(QStringLiteral("The indexer is not installed: ") + FCabIndexer);
        return false;
    }
    return Model().shell().runProgram(FCabIndexer, FCabIndexerArgs, QString());
}

void TCabinets::SendPathToIndexer(const QString& ACabName, const QString& APath)
{
    TSettings& settings = Model().Settings();
    if (settings.POLData.DenyDtSearch || settings.COMData.IndexAutoDisabled)
        return;
    const QString indexer = GetVellIndexerExePath();
    if (!QFileInfo(indexer).isFile()) {
        GetLogFile().IndexingWrite(QStringLiteral("The indexer is not installed: ") + indexer);
        return;
    }
    const TCabinet* c = Get_Item(ACabName);
    if (!c || !c->HasIndex() || !c->CanIndex())
        return;
    const QFileInfo fi(APath);
    QStringList args;
    if (fi.isFile())
        args = {QStringLiteral("-FILE"), APath, c->IndexPath()};
    else if (fi.isDir())
        args = {QStringLiteral("-FOLDER"), IncludePathDelimiter(APath), c->IndexPath()};
    else
        return;
    Model().shell().runProgram(indexer, args, QString());
}

} // namespace qs
