#pragma once

#include "data/cabinets/TemplatesTree.h"
#include "data/store/DataItems.h"

#include <QString>

// Folder templates: named trees of folder names that can be created in one
// step below any folder. Each template is one item file holding its tree as
// text; the collection stays sorted by name and keeps one working tree (what
// a dialog shows), which the apply operations create on disk.
namespace qs {

class TFolderTemplate : public TDataItemOf<TRecTemplate> {
public:
    using TDataItemOf::TDataItemOf;
    QString TreeText() const { return FData.TreeText; }
};

class TTemplates : public TDataItems {
public:
    explicit TTemplates(DataModel& AModel);
    ~TTemplates() override;

    QString RootDir() const { return FRootDir; }
    QString MRUTemplate; // the template last used, for the dialogs
    int Levels = 0;      // above 0: deeper nodes are dropped after a load

    // ---- the working tree ----
    const TTemplateNodes& Tree() const { return FTree; }
    void SetTree(TTemplateNodes ANodes) { FTree = std::move(ANodes); }
    QString TreeViewToText() const;
    void TextToTreeView(const QString& AText);
    void ClearTreeView() { FTree.clear(); }
    void LoadTreeView(const TFolderTemplate* AItem);
    // Loads the text and applies Levels.
    void LoadTreeViewEx(const QString& ATreeText);
    void UpdateForLevels();

    // ---- folder creation ----
    void CreateFoldersFromNode(const TTemplateNodes& ANodes, const QString& APath, int& AErrors);
    bool ApplyFolderTemplate(const QString& AApplyToFolder, const QString& ATemplateName);
    bool ApplyFolderTemplateFromFile(const QString& AApplyToFolder, const QString& AFileName);

    // ---- collection ----
    void LoadTemplates();
    TFolderTemplate* AddTemplate(const QString& AName, const QString& AText, bool AShared);
    TFolderTemplate* AddTemplateFromFile(const QString& AName, const QString& AFileName,
                                         bool AShared);
    TFolderTemplate* AddTemplateEx(const TRecTemplate& AData, bool AShared);
    SaveOutcome AddUpdateTemplate(TFolderTemplate* AItem);
    // The template the caller holds, never another of its name.
    DeleteOutcome DeleteTemplate(TFolderTemplate* AItem);
    bool ShareTemplate(TFolderTemplate* AItem);
    TFolderTemplate* GetTemplate(const QString& ATemplateName) const;
    int GetTemplateIndex(const QString& ATemplateName) const;
    QString GetTemplateName(int AIndex) const;
    TFolderTemplate* Get(int AIndex) const;

    // ---- older template files ("<folder>/Templates/<Name>.ini") ----
    // Empty for the shared folder while no older shared group folder is known.
    QString OldTemplateDir(bool AShared) const;
    // "" when the name is not one valid file name.
    QString GetTemplatePath(const QString& AName, bool AShared) const;
    void SaveTextToFile(const TFolderTemplate* AItem);
    void ConvertToDB(bool AShared);

private:
    QString FRootDir;
    TTemplateNodes FTree;
};

// The process's folder templates (the process data model's).
TTemplates& GetTemplates();

} // namespace qs
