/*
 * Keeps a sorted collection of folder templates in the item store, plus one working tree that the
 * apply methods create on disk. A template's text reaches the working tree through TextToTreeView
 * and is then trimmed to Levels by UpdateForLevels. ApplyFolderTemplate and
 * ApplyFolderTemplateFromFile first fill the working tree, from a named template or from a file,
 * and then create its folders below the target. They succeed only when no node failed. Older
 * per-template ".ini" files under a "Templates" folder can be written one at a time, or converted
 * into the store by ConvertToDB, which clears the collection first and reloads it afterwards.
 */
#include "data/cabinets/Templates.h"
#include "data/DataLog.h"
#include "data/naming/NamingLoads.h"

#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace qs {

TTemplates::TTemplates(DataModel& AModel) : TDataItems(AModel, itTemplate)
{
    // The data root is the base of the non-shared folder for older template files.
    FRootDir = AModel.dataRoot();
    Data.Sorted = true;
}

TTemplates::~TTemplates() = default;

// ---- the working tree ----

QString TTemplates::TreeViewToText() const
{
    return TemplateTreeToText(FTree);
}

void TTemplates::TextToTreeView(const QString& AText)
{
    // Replaces the whole working tree without applying Levels, so a caller that needs the trim
    // goes through LoadTreeViewEx.
    FTree = TextToTemplateTree(AText);
}

void TTemplates::LoadTreeView(const TFolderTemplate* AItem)
{
    // A null item leaves the working tree as it was.
    if (AItem)
        LoadTreeViewEx(AItem->TreeText());
}

void TTemplates::LoadTreeViewEx(const QString& ATreeText)
{
    TextToTreeView(ATreeText);
    // With Levels 0 the full depth stays; with Levels 2 only the top nodes and their children
    // remain.
    UpdateForLevels();
}

void TTemplates::UpdateForLevels()
{
    TrimTemplateTree(FTree, Levels);
}

// ---- folder creation ----

void TTemplates::CreateFoldersFromNode(const TTemplateNodes& ANodes, const QString& APath,
                                       int& AErrors)
{
    // The model's clock is passed so that the pause before a retry goes through it.
    CreateFoldersFromNodes(ANodes, APath, AErrors, Model().clock());
}

bool TTemplates::ApplyFolderTemplate(const QString& AApplyToFolder, const QString& ATemplateName)
{
    // Nothing is loaded or created when the target folder is missing.
    if (!FolderExists(AApplyToFolder))
        return false;
    // An empty or unknown name keeps the current working tree, so whatever was last loaded or set
    // is applied.
    if (!ATemplateName.isEmpty())
        if (const TFolderTemplate* t = GetTemplate(ATemplateName))
            LoadTreeViewEx(t->TreeText());
    // An empty tree counts as failure even though no folder failed.
    if (FTree.isEmpty())
        return false;
    int errors = 0;
    // Every node is still attempted after a failure, so a false result can leave some folders
    // already made.
    CreateFoldersFromNode(FTree, IncludePathDelimiter(AApplyToFolder), errors);
    return errors == 0;
}

bool TTemplates::ApplyFolderTemplateFromFile(const QString& AApplyToFolder,
                                             const QString& AFileName)
{
    QString text;
    // The file is read only after both the folder and file checks pass, because the conditions
    // short-circuit.
    if (!FolderExists(AApplyToFolder) || !QFileInfo(AFileName).isFile() ||
        !TryLoadTextFile(AFileName, text))
        return false;
    // The file's tree replaces the working tree and stays there after the call.
    LoadTreeViewEx(text);
    if (FTree.isEmpty())
        return false;
    int errors = 0;
    CreateFoldersFromNode(FTree, IncludePathDelimiter(AApplyToFolder), errors);
    return errors == 0;
}

// ---- collection ----

void TTemplates::LoadTemplates()
{
    LoadItems(MakeLoader<TFolderTemplate>());
    // Templates are always listed by name, whatever view state was stored.
    SortItems();
}

TFolderTemplate* TTemplates::AddTemplate(const QString& AName, const QString& AText, bool AShared)
{
    TRecTemplate rec;
    rec.Name = AName;
    rec.TreeText = AText;
    return AddTemplateEx(rec, AShared);
}

TFolderTemplate* TTemplates::AddTemplateFromFile(const QString& AName, const QString& AFileName,
                                                 bool AShared)
{
    QString text;
    // A missing or unreadable file adds nothing and returns null.
    if (!QFileInfo(AFileName).isFile() || !TryLoadTextFile(AFileName, text))
        return nullptr;
    return AddTemplate(AName, text, AShared);
}

TFolderTemplate* TTemplates::AddTemplateEx(const TRecTemplate& AData, bool AShared)
{
    auto item = std::make_unique<TFolderTemplate>(this);
    item->Data() = AData;
    // The new item does not carry the ID of the record it was copied from.
    item->Data().ID = 0;
    item->Shared = AShared;
    // The cast is static because the item was just made as a TFolderTemplate.
    return static_cast<TFolderTemplate*>(AddNewItem(std::move(item), false, false));
}

SaveOutcome TTemplates::AddUpdateTemplate(TFolderTemplate* AItem)
{
    return AddUpdateItem(AItem, false, false);
}

DeleteOutcome TTemplates::DeleteTemplate(TFolderTemplate* AItem)
{
    return DeleteItem(AItem);
}

bool TTemplates::ShareTemplate(TFolderTemplate* AItem)
{
    if (!AItem)
        return false;
    // The shared copy gets the original's data with Shared set, and both items go to ShareItem.
    auto copy = std::make_unique<TFolderTemplate>(this);
    copy->Data() = AItem->Data();
    copy->Shared = true;
    return ShareItem(AItem, std::move(copy));
}

TFolderTemplate* TTemplates::GetTemplate(const QString& ATemplateName) const
{
    // The result is null when no item has the name or the item is not a folder template.
    return dynamic_cast<TFolderTemplate*>(GetItem(ATemplateName));
}

int TTemplates::GetTemplateIndex(const QString& ATemplateName) const
{
    return int(Items.IndexOfName(ATemplateName));
}

QString TTemplates::GetTemplateName(int AIndex) const
{
    const TFolderTemplate* t = Get(AIndex);
    return t ? t->Name() : QString();
}

TFolderTemplate* TTemplates::Get(int AIndex) const
{
    // An index out of range gives null instead of reaching Items.Item.
    if (AIndex < 0 || AIndex >= Items.Count())
        return nullptr;
    return dynamic_cast<TFolderTemplate*>(Items.Item(AIndex));
}

// ---- older template files ----

QString TTemplates::OldTemplateDir(bool AShared) const
{
    QString base = FRootDir;
    if (AShared) {
        base = OldSharedGroupDirOf(Model());
        // A blank shared group folder yields an empty result, which every caller treats as nothing
        // to do.
        if (base.trimmed().isEmpty())
            return {};
    }
    // For example, a root of "D:/Data" gives "D:/Data/Templates/".
    return IncludePathDelimiter(base) + QStringLiteral("Templates/");
}

QString TTemplates::GetTemplatePath(const QString& AName, bool AShared) const
{
    const QString dir = OldTemplateDir(AShared);
    // Rejecting names that are not one path part keeps the file inside the template folder. For
    // example, "Projects" gives "<dir>Projects.ini".
    if (dir.isEmpty() || !IsOnePathName(AName))
        return {};
    return dir + AName + QStringLiteral(".ini");
}

void TTemplates::SaveTextToFile(const TFolderTemplate* AItem)
{
    if (!AItem)
        return;
    const QString path = GetTemplatePath(AItem->Name(), AItem->Shared);
    if (path.isEmpty())
        return;
    // The folder is made before writing, and a failed write is only logged.
    ForceFolder(QFileInfo(path).path());
    // Unicode kept: a name or folder outside the ANSI code page survives.
    if (!TrySaveTextFile(path, AItem->TreeText()))
        qCWarning(lcData) << "Folder template text not written:" << path;
}

void TTemplates::ConvertToDB(bool AShared)
{
    const QString dir = OldTemplateDir(AShared);
    if (dir.isEmpty() || !FolderExists(dir))
        return;
    // The collection is emptied so that only the files found here are converted.
    Clear();
    // Only "*.ini" files are taken, sorted by name without regard to case.
    const QStringList files =
        QDir(dir).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        QString text;
        // An unreadable file is skipped and the others are still converted.
        if (!TryLoadTextFile(dir + file, text))
            continue;
        auto item = std::make_unique<TFolderTemplate>(this);
        // The name drops only the last extension, so "Client.A.ini" becomes "Client.A".
        item->Data().Name = QFileInfo(file).completeBaseName();
        item->Data().TreeText = text;
        item->Shared = AShared;
        LoadItem(std::move(item));
    }
    ConvertItemsToDB();
    // Reloading from the store puts the converted items back in name order.
    LoadTemplates();
    // User settings are saved only after converting the non-shared files.
    if (!AShared)
        SaveUserSettings();
}

} // namespace qs
