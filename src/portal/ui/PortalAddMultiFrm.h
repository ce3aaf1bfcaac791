#pragma once

#include "frame/ui/AppCoreForms.h"
#include "portal/PortalAddMultiImport.h"

#include <memory>

class QTableWidget;

namespace Ui {
class PortalAddMultiFrm;
}

namespace qs {

// Password options of the bulk-guest dialog, in the order of cbPassword.
enum BulkPasswordOption : int { bpoGuestSets = 0, bpoNone = 1, bpoISet = 2 };

// Set on a grid cell that failed the last validation; cleared when the
// cell's text changes.
inline constexpr int kBulkFailedRole = Qt::UserRole + 1;

// Many guests at once: typed into a grid or imported from a text or CSV
// file through a column-mapping page; returned as share rows.
class TfrmPortalAddMulti : public TEscForm {
    Q_OBJECT
public:
    TfrmPortalAddMulti(QWidget* AOwner, const TRecShares& AShares);
    ~TfrmPortalAddMulti() override;

    QTableWidget* grid() const;
    // The rows of the last validation.
    const TRecShares& shares() const { return FShares; }
    bool createFolders() const;
    BulkPasswordOption passwordOption() const;
    bool onMappingPage() const;

    void UpdateColums();
    void UpdateLabel();
    void UpdateTotal();
    bool Validate();
    void AddItem();
    void DeleteItem();
    void ClearList();
    // Asks for a file and reads it (Import button).
    void Import();
    // Reads APath and shows the mapping page; false (after telling the user)
    // when the file is refused.
    bool ImportFile(const QString& APath);
    void ApplyImport();
    void MoveToNextCell();
    void MoveToPrevCell();

    // The grid's cell texts, all columns, one entry per data row.
    BulkGuestRows rows() const;
    void setRows(const BulkGuestRows& ARows);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // inEditor: the key went to the cell's open editor.
    bool sgItemsKeyDown(int key, Qt::KeyboardModifiers modifiers, bool inEditor);
    void btnOKClick();
    void btnCancelClick();
    void showGridPage();
    void rememberWidths();
    void setCurrent(int row, int column);
    QList<int> visibleColumns() const;
    void fillMappingLists();
    ImportMapping mapping() const;

    std::unique_ptr<Ui::PortalAddMultiFrm> ui;
    TRecShares FShares;
    bool FHasUpdated = false;
    int FColCountEx = 0;
    bool FValidate = false;
    TRecLines FLines;
};

// Runs the dialog. On OK (true): AShares the grid's rows, ADoFolders and
// ADoShares both the "Create a Folder..." choice, ADoEnablePassword false
// only for "Don't Use Password". The caller hands them to AddMultipleGuests.
bool AddMultipleGuestsDialog(QWidget* AOwner, TRecShares& AShares, bool& ADoFolders,
                             bool& ADoShares, bool& ADoEnablePassword);

} // namespace qs
