#include "data/cabinets/Cabinets.h"

#include "frame/IniFileEx.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"
#include "platform/Shell.h"

#include <QFileInfo>

#include <algorithm>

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
    const QString file = DrawerMapFilePath();
    QString text;
    if (!QFileInfo(file).isFile() || !TryLoadTextFile(file, text))
        return {};
    // The first line of that name wherever it stands, as the suite's other
    // programs read this file.
    for (const QString& line : text.split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (line.left(eq).compare(AAppID, Qt::CaseInsensitive) == 0) {
            QString value = line.mid(eq + 1);
            if (value.endsWith(u'\r'))
                value.chop(1);
            return value;
        }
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
        TIniFileEx ini(file);
        if (ini.WriteString(QStringLiteral("Drawers"), AAppID, ADrawer))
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
    const QString link = IncludePathDelimiter(FData.Path) + kCabinetFilesLink;
    if (AForceDelete || FData.ShowCabFiles == 0) {
        removeLinkFile(link);
        return;
    }
    TCabinets* cabs = Cabs();
    if (QFileInfo(link).exists() || QFileInfo(link).isSymLink()) {
        const QString target = cabs ? cabs->ResolveLink(link) : QString();
        if (ExcludePathDelimiter(target).compare(ExcludePathDelimiter(FData.Path),
                                                 Qt::CaseInsensitive) != 0)
            removeLinkFile(link);
    }
    // Our own small link file, never a symlink: a link to its own folder would
    // be a cycle for every recursive walk.
    if (!QFileInfo(link).exists() && !QFileInfo(link).isSymLink() && FolderExists(FData.Path) &&
        Owner)
        Owner->Model().shell().createShortcut(link, FData.Path);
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
