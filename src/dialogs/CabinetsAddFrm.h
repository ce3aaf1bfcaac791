#pragma once

#include "frame/ui/AppCoreForms.h"

#include <QString>

#include <memory>

namespace Ui {
class CabinetsAddFrm;
}

namespace qs {

class TCabinet;

// What the cabinet editor is opened for.
enum TEnumCabAdminTypes {
    caCabAdd, // a new cabinet
    caExpAdd, // a new cabinet from a given folder (or contact folder)
    caEdit,   // an existing cabinet
    caProp,   // an existing cabinet, captioned as its properties
};

// Texts of the editor's messages.
namespace CabinetsAddText {
inline const QString NameRequired = QStringLiteral("A valid Cabinet Name is required.");
inline const QString NameRequiredCaption = QStringLiteral("Name Required");
// Between the two pieces: the name.
inline const QString NameExists1 = QStringLiteral("The Cabinet Name ");
inline const QString NameExists2 = QStringLiteral(" already exists. Please enter another name.");
inline const QString NameExistsCaption = QStringLiteral("Name Already Exists");
inline const QString PathRequired = QStringLiteral("A valid Cabinet Location is required.");
inline const QString PathRequiredCaption = QStringLiteral("Path Required");
inline const QString ContactFolderRequired =
    QStringLiteral("You must select an Outlook Contact Folder.");
inline const QString ContactFolderRequiredCaption = QStringLiteral("Contact Folder Required");
// Followed by the path.
inline const QString CouldNotCreate = QStringLiteral("Could not create the Cabinet Location: ");
inline const QString CouldNotCreateCaption = QStringLiteral("Could Not Create Folder");
inline const QString AltPathMissing =
    QStringLiteral("The Alternate Cabinet Location does not exist.");
inline const QString AltPathMissingCaption = QStringLiteral("Folder Does Not Exist");
inline const QString PathChange =
    QStringLiteral("This Cabinet has an existing search index. By changing its location, its "
                   "search index will be deleted "
                   "and you will need to re-index this Cabinet.\n\nDo you want to continue? If you "
                   "click No, the old "
                   "location will be restored.");
inline const QString DeleteIndexCaption = QStringLiteral("Delete Cabinet Index?");
// %1: the cabinet's name.
inline const QString DeleteIndex =
    QStringLiteral("Are you sure you want to delete the search index for the cabinet \"%1\"?");
inline const QString BecomeOwner = QStringLiteral(
    "Are you sure you want make this computer the Index Owner of the cabinet \"%1\"?");
inline const QString BecomeOwnerCaption = QStringLiteral("Confirm Index Owner Change");
// %1: the index folder. The data model refuses to mark a folder that is no
// index folder of its own (the mark makes it one the suite may delete).
inline const QString OwnerRefused = QStringLiteral(
    "This computer could not be made the Index Owner: the index folder \"%1\" is not a folder the "
    "search index may be kept in.");
// The index buttons found the cabinet no longer in its file as the window
// read it, and left the index as it is. %1: the cabinet's name, %2 its file.
inline const QString IndexChanged = QStringLiteral(
    "Another program changed the cabinet \"%1\" meanwhile, so its search index was left as it "
    "is.\n\nPress the button again to act on the index the cabinet has now.");
inline const QString IndexGone =
    QStringLiteral("Another program deleted or renamed the cabinet \"%1\" meanwhile, so its "
                   "search index was left as it is: it may be another cabinet's now.");
inline const QString IndexUnread =
    QStringLiteral("The cabinet \"%1\" could not be read from its file \"%2\", so its search "
                   "index was left as it is.");
inline const QString IndexLeftCaption = QStringLiteral("Index Left As It Is");
inline const QString SelectLocation = QStringLiteral("Select Cabinet Location");
inline const QString SelectAltLocation =
    QStringLiteral("Select an Alternate Folder to be mapped to the Cabinet");
inline const QString SelectIndexLocation = QStringLiteral("Select Custom Index Location");
} // namespace CabinetsAddText

// Adds a cabinet or edits one: name, kind, location, deletion guard, how the
// cabinet folder shows as a drawer, layout and split view, inbox use, index
// settings, alternate location, the Outlook folder of an Outlook cabinet and
// the filter cabinet of an advanced one. Nothing reaches the cabinet before
// OK, except the index-owner and index-deletion buttons, which act on the
// index folder at once. Those act only on a cabinet still in its own file
// (another program may have renamed it, and its index be the renamed
// one's), and a new location's question deletes the old index only once the
// cabinet is stored there.
class TfrmCabinetsAdd : public TEscForm {
    Q_OBJECT
public:
    // ACabName names the cabinet to edit; ACabPath is the initial location of
    // a new one; AOutlookFolderIndex >= 0 preselects that contact folder.
    TfrmCabinetsAdd(QWidget* AOwner, bool AIsAdmin, TEnumCabAdminTypes ACAType,
                    const QString& ACabName, const QString& ACabPath, int AOutlookFolderIndex);
    ~TfrmCabinetsAdd() override;

    // Fills the controls for the mode. Runs once, on the first showing (or
    // before a scripted run): a later activation, such as the return from a
    // message box, keeps what the user typed or chose.
    void PrepareForm();
    void UpdateUserInterface();
    void UpdateIndexOwner();
    void EnableDefaultLocation(bool AEnable);
    void EnableAltPath(bool AEnable);

    bool IsSelStandard() const;
    bool IsSelAdvanced() const;
    bool IsSelOutlook() const;
    bool IsSelOutlookEmail() const;
    int GetFilterCabID() const;
    int GetFilterFieldID() const;

    // AExcept: the cabinet being edited, which keeps its own name.
    bool ValidateCabName(const QString& AName, const TCabinet* AExcept = nullptr);
    // No cabinet but AExcept bears the name, listed or in the folders; says
    // so otherwise.
    bool NameFree(const QString& AName, const TCabinet* AExcept);
    bool ValidateCabPath(const QString& APath);
    // What OK runs for the add modes and the edit modes; false keeps the
    // dialog open.
    bool AddCabinet();
    bool EditCabinet();

    TCabinet* SelCab() const { return FSelCab; }
    void SetStartTabIndex(int AIndex) { FStartTabIndex = AIndex; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PrepareAdd();
    void PrepareEdit();
    void PrepProp();
    void BuildContactFolders();
    void BuildMailFolders();
    void BuildSplitCabinets();
    void BuildFilterCabinets();
    bool changesAllowed() const;
    // The index page's buttons and labels as the cabinet stands now.
    void showIndexState();
    // The cabinet is still in the file it was read from, right before an
    // index button acts; else says why the index is left as it is.
    bool stillStored();
    void deleteTypeEntry(int APosition);
    int layoutID() const;
    void setLayoutID(int AID);
    void box(const QString& AText, const QString& ACaption);

    void btnOKClick();
    void btnBrowseClick();
    void btnBrowseAltPathClick();
    void btnBrowseIndexPathClick();
    void lblClearIndexPathClick();
    void btnIndexOwnerClick();
    void btnDeleteIndexClick();
    void btnUpdateFoldersClick();
    void cbxInboxClick();

    std::unique_ptr<Ui::CabinetsAddFrm> ui;
    bool FPrepared = false;
    bool FIsAdmin = false;
    TCabinet* FSelCab = nullptr;
    TEnumCabAdminTypes FCAType = caCabAdd;
    QString FCabRootPath;
    QString FInitName;
    QString FInitPath;
    QString FLastPath;
    int FStartTabIndex = 0;
    int FOutlookFolderIndex = -1;
    bool FNoIndexing = false;
    bool FWasInboxChecked = false;
    // The custom index folder chosen (or cleared) here; the cabinet takes it on OK.
    QString FCustomIndexPath;
};

// Adds a cabinet bound to the contact folder at AOutlookFolderIndex. True on
// OK; then ACabName holds the new cabinet's name.
bool AddOutlookCabinetDialog(QWidget* AOwner, int AOutlookFolderIndex, QString& ACabName);
// Edits the cabinet named ACabName, opening on page AStartTabIndex. True on
// OK; then ACabName holds the cabinet's (possibly new) name.
bool EditCabinetDialog(QWidget* AOwner, bool AIsAdmin, QString& ACabName, int AStartTabIndex);

} // namespace qs
