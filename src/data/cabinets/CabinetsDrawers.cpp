#include "data/cabinets/Cabinets.h"

#include "data/DataLog.h"
#include "frame/AdvisoryFileLock.h"
#include "frame/IniDocument.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"
#include "platform/Shell.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

// A cabinet's drawers: finding them, their folders, drawer edits, the drawer
// map and the cabinet-files link.
namespace qs {

namespace {

bool removeLinkFile(const QString& ALink)
{
    // The link itself, never what a symlink of that name points at, and in
    // the cabinet folder as opened and checked.
    const QFileInfo fi(ALink);
    const ConfinedFolder dir(fi.absolutePath());
    return dir.isOpen() && dir.remove(fi.fileName());
}

enum class MapWrite { Done, Again, Refused };

// The drawer map in the cabinet folder as opened: a regular file of that
// name, replaced only while it is still the one read, or made where the
// name is free. A link, FIFO or folder in its place is not ours and is
// neither read nor written through.
MapWrite writeDrawerMap(const QString& AFolder, const QString& AAppID, const QString& ADrawer)
{
    const QString section = QStringLiteral("Drawers");
    if (!IniDocument::isValidSection(section) || !IniDocument::isValidIdent(AAppID))
        return MapWrite::Refused;
    const ConfinedFolder dir(AFolder);
    if (!dir.isOpen())
        return MapWrite::Refused;
    const AdvisoryFileLock lock(
        AdvisoryFileLock::lockPathFor(IncludePathDelimiter(AFolder) + kDrawerMapFileName));
    if (!lock.isLocked())
        return MapWrite::Again;
    IniDocument doc;
    FileStamp read;
    const IniDocument::Load loaded = doc.loadIn(dir, kDrawerMapFileName, &read);
    if (loaded == IniDocument::Load::Failed) {
        qCWarning(lcData) << "Drawer map not read, so not written:"
                          << IncludePathDelimiter(AFolder) + kDrawerMapFileName;
        return MapWrite::Refused;
    }
    if (!doc.setValue(section, AAppID, ADrawer))
        return MapWrite::Done;
    if (doc.saveIn(dir, kDrawerMapFileName, loaded == IniDocument::Load::Loaded ? &read : nullptr))
        return MapWrite::Done;
    // Changed or made by another program meanwhile: read again.
    return errno == ESTALE || errno == EEXIST || mayPassOnRetry(errno) ? MapWrite::Again
                                                                       : MapWrite::Refused;
}

} // namespace

// ---- TCabinet ----------------------------------------------------------------------------

QString TCabinet::DrawerMapFilePath() const
{
    return IncludePathDelimiter(FData.Path) + kDrawerMapFileName;
}

int TCabinet::IndexOfDrawerName(const QString& AName) const
{
    for (int i = 0; i < FData.Drawers.size(); ++i)
        if (FData.Drawers[i].Name.compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TCabinet::IndexOfDrawerID(int AID) const
{
    if (AID <= 0)
        return -1;
    for (int i = 0; i < FData.Drawers.size(); ++i)
        if (FData.Drawers[i].ID == AID)
            return i;
    return -1;
}

int TCabinet::IndexOfDrawerAppID(const QString& AAppID) const
{
    if (AAppID.trimmed().isEmpty())
        return -1;
    for (int i = 0; i < FData.Drawers.size(); ++i)
        if (FData.Drawers[i].AppID.compare(AAppID, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TCabinet::GetDrawerPath(const TRecDrawer& ARec) const
{
    if (!ARec.Path.isEmpty())
        return ARec.Path;
    // The name becomes a folder of the cabinet: only a single valid name may.
    const QString part = !ARec.AppID.isEmpty() && ARec.DefaultPathID == 1 ? ARec.AppID : ARec.Name;
    if (!IsOnePathName(part))
        return {};
    return IncludePathDelimiter(FData.Path) + part;
}

QString TCabinet::GetDrawerPathFromName(const QString& ADrawer) const
{
    const int i = IndexOfDrawerName(ADrawer);
    return i < 0 ? QString() : GetDrawerPath(FData.Drawers[i]);
}

void TCabinet::GetDrawerPaths(QStringList& AList) const
{
    if (IsAdvanced()) {
        for (const TRecDrawer& d : FData.Drawers)
            AList.append(GetDrawerPath(d));
        return;
    }
    const qsizetype from = AList.size();
    ListSubFolders(AList, FData.Path);
    const QString base = IncludePathDelimiter(FData.Path);
    for (qsizetype i = from; i < AList.size(); ++i)
        AList[i] = base + QFileInfo(AList[i]).fileName();
}

void TCabinet::CreateDefaultVirtDrawerPaths()
{
    for (TRecDrawer& d : FData.Drawers) {
        if (d.Name.isEmpty() || !d.Path.trimmed().isEmpty() || !IsOnePathName(d.Name))
            continue;
        d.Path = IncludePathDelimiter(FData.Path) + d.Name;
        ForceFolder(d.Path);
    }
}

bool TCabinet::changedOnDisk() const
{
    return HasChanged();
}

bool TCabinet::saveDrawers(const TRecDrawers& ABefore, SaveOutcome* AOutcome)
{
    TCabinets* cabs = Cabs();
    if (!cabs)
        return true;
    const SaveOutcome outcome = cabs->AddUpdateCabinet(this);
    if (AOutcome)
        *AOutcome = outcome;
    if (!outcome.stored() && !outcome.reread())
        FData.Drawers = ABefore;
    return outcome.stored();
}

bool TCabinet::AddUpdateDrawer(TRecDrawer& ADwrRec, int AIndex, SaveOutcome* AOutcome)
{
    if (!IsAdvanced() || ADwrRec.Name.isEmpty())
        return true;
    if (changedOnDisk())
        return false;
    const TRecDrawers before = FData.Drawers;
    if (AIndex < 0)
        FData.Drawers.append(ADwrRec);
    else if (AIndex < FData.Drawers.size())
        FData.Drawers[AIndex] = ADwrRec;
    else
        return false;
    return saveDrawers(before, AOutcome);
}

bool TCabinet::AddDrawer(const QString& ADwrName, const QString& ADwrPath, bool AForcePath,
                         SaveOutcome* AOutcome)
{
    if (!IsAdvanced())
        return false;
    if (AForcePath && !FolderExists(ADwrPath))
        return false;
    TRecDrawer d;
    d.Name = ADwrName;
    d.Path = ADwrPath;
    return AddUpdateDrawer(d, -1, AOutcome);
}

void TCabinet::AddDrawers(const QStringList& ANameList, const QStringList& APathList,
                          bool AForcePath)
{
    const qsizetype n = std::min(ANameList.size(), APathList.size());
    for (qsizetype i = 0; i < n; ++i)
        AddDrawer(ANameList[i], APathList[i], AForcePath);
}

bool TCabinet::RemoveDrawer(const QString& ADwrName, SaveOutcome* AOutcome)
{
    if (!IsAdvanced())
        return true;
    const int i = IndexOfDrawerName(ADwrName);
    if (i < 0)
        return true;
    if (changedOnDisk())
        return false;
    const TRecDrawers before = FData.Drawers;
    FData.Drawers.removeAt(i);
    return saveDrawers(before, AOutcome);
}

bool TCabinet::RemoveAllDrawers(SaveOutcome* AOutcome)
{
    if (!IsAdvanced())
        return true;
    if (changedOnDisk())
        return false;
    const TRecDrawers before = FData.Drawers;
    FData.Drawers.clear();
    return saveDrawers(before, AOutcome);
}

QString TCabinet::GetDrawerFromMap(const QString& AAppID) const
{
    MarkFoldersShared();
    const ConfinedFolder dir(FData.Path);
    IniDocument map;
    if (!dir.isOpen() || map.loadIn(dir, kDrawerMapFileName, nullptr) != IniDocument::Load::Loaded)
        return {};
    // The first line of that name wherever it stands, as the suite's other
    // programs read this file.
    for (qsizetype i = 0; i < map.lineCount(); ++i) {
        const QString& line = map.line(i);
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).compare(AAppID, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void TCabinet::SetDrawerMap(const QString& AAppID, const QString& ADrawer)
{
    if (AAppID.trimmed().isEmpty() || ADrawer.trimmed().isEmpty())
        return;
    const QString file = DrawerMapFilePath();
    MarkFoldersShared();
    Clock& clock = Owner ? Owner->Model().clock() : qs::clock();
    for (int attempt = 0; attempt < 5; ++attempt) {
        const MapWrite written = writeDrawerMap(FData.Path, AAppID, ADrawer);
        if (written == MapWrite::Refused)
            return;
        if (written == MapWrite::Done)
            break;
        clock.sleep(250);
    }
    SetFileHidden(file);
}

void TCabinet::MarkFoldersShared() const
{
    // Only the cabinet folder, where the drawer map and the shortcut go;
    // drawers get nothing of ours. A registration is for the whole process,
    // so never a folder above the user's own: every later save there would
    // be refused for the user's own links (a linked ~/.config). A folder
    // reached through another user's link is registered all the same, as
    // refused: that link may lead to the user's home.
    if (!holdsUserFolders(FData.Path) || !foreignLinkOn(FData.Path).isEmpty())
        addSharedFolder(FData.Path);
}

void TCabinet::UpdateLinkedDrawer(bool AForceDelete)
{
    if (IsAdvanced())
        return;
    MarkFoldersShared();
    // In the cabinet folder as opened and checked; whatever is under the
    // link's name is changed only while it is still what was looked at.
    const ConfinedFolder dir(FData.Path);
    if (!dir.isOpen())
        return;
    struct stat st {};
    const bool present = dir.stat(kCabinetFilesLink, &st);
    const FileStamp looked = ConfinedFolder::stampOf(st);
    if (AForceDelete || FData.ShowCabFiles == 0) {
        if (present)
            dir.removeIfStill(kCabinetFilesLink, looked, true);
        return;
    }
    // Our own small link file, never a symlink: a link to its own folder would
    // be a cycle for every recursive walk.
    const QByteArray wanted = LinuxShell::shortcutBytes(FData.Path);
    if (wanted.isEmpty())
        return;
    if (!present) {
        dir.createFile(kCabinetFilesLink, wanted);
        return;
    }
    // Anything but a regular file there (a link, a FIFO) is not ours: it is
    // replaced, never followed or opened. A regular file is read without
    // blocking and to a bound, and replaced when it names another folder.
    if (!S_ISREG(st.st_mode)) {
        dir.replaceFile(kCabinetFilesLink, wanted, {}, nullptr, &looked);
        return;
    }
    QByteArray bytes;
    FileStamp read;
    if (dir.readRegular(kCabinetFilesLink, LinuxShell::kMaxShortcutBytes, &bytes, &read) !=
        ConfinedFolder::Read::Ok)
        return;
    const QString target = LinuxShell::shortcutTarget(bytes);
    if (ExcludePathDelimiter(target).compare(ExcludePathDelimiter(FData.Path),
                                             Qt::CaseInsensitive) != 0)
        dir.replaceFile(kCabinetFilesLink, wanted, {}, nullptr, &read);
}

// ---- TCabinets ---------------------------------------------------------------------------

void TCabinets::UpdateLinkedDrawers(bool AForceShow)
{
    for (TCabinet* c : AllCabinets()) {
        if (c->IsAdvanced() || Items.IndexOfItem(c) < 0)
            continue;
        if (AForceShow && !c->IsNetwork()) {
            const QString folder = IncludePathDelimiter(c->StoredPath());
            for (const QString& name : {c->LastName, c->Name()})
                if (IsOnePathName(QStringLiteral("Files in %1.lnk").arg(name)))
                    removeLinkFile(folder + QStringLiteral("Files in %1.lnk").arg(name));
            c->Data().ShowCabFiles = 0;
            AddUpdateCabinet(c);
        } else {
            c->UpdateLinkedDrawer(false);
        }
    }
}

} // namespace qs
