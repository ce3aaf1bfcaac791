#pragma once

#include "frame/ui/AppCoreForms.h"
#include "portal/net/PortalRecords.h"

#include <memory>

namespace Ui {
class PortalAddFolderFrm;
}

namespace qs {

// Where the new folder goes, as the dialog returns it.
enum AddFolderPosition : int { afpTop = 0, afpSibling = 1, afpChild = 2 };

// Name and place of a new folder, and the guests to share it with at once.
class TfrmPortalAddFolder : public TEscForm {
    Q_OBJECT
public:
    // APosition: the selected folder's ParentID (0 top level, more nested),
    // or -1 when no folder is selected.
    TfrmPortalAddFolder(QWidget* AOwner, int APosition);
    ~TfrmPortalAddFolder() override;

    // 0 top level, 1 beside the selected folder, 2 inside it.
    int position() const;
    QString folderName() const;
    // The guests chosen through "..."; none while "Share folder after
    // creation" is cleared.
    TRecShares shares() const;

    // The folder name the share dialog shows: the trimmed name, or
    // "[New Folder]" while the name is empty.
    QString shareFolderName() const;
    // Takes the share dialog's result: fills the list and the group caption.
    void SetNewShares(const TRecShares& AShares);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnShareClick();
    void btnOKClick();

    std::unique_ptr<Ui::PortalAddFolderFrm> ui;
    TRecShares FNewShares;
};

// Runs the dialog. In: APosition as for the constructor. Out on OK (true):
// APosition 0, 1 or 2, AName as typed, AShares the guests to share with.
bool AddFolderDialog(QWidget* AOwner, int& APosition, QString& AName, TRecShares& AShares);

} // namespace qs
