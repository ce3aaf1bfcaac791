#pragma once

#include "frame/ui/AppCoreForms.h"

#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class RenameFrm;
}

namespace qs {

using TNotifyEvent = std::function<void(QObject* Sender)>;

// What the path given to the rename dialog stands for. A local path is split
// into folder, name and extension and checked against the disk. A bare name
// from a service (the portal) is taken whole: no folder part, no existence
// test or numbering against the working folder, and a folder's name is
// never split at a dot.
enum TRenameItem { riPath, riBareFile, riBareFolder };

// The mode switches of the dialog: ShowRenameDialog clears them; a caller
// that creates the dialog itself sets one first. When more than one is set,
// the first in this order wins.
extern bool ConvertToJPGMode;
extern bool DuplicateMode;
extern bool ClipboardSaveAsMode;
extern int SaveAsExtIndex;        // clipboard save-as: the extension at start (0 = "pdf")
extern QString NamingCabinetName; // handed to every naming evaluation of the dialog
extern QString NamingDrawerName;

// Texts of the dialog's refusals.
namespace RenameText {
inline const QString SameName = QStringLiteral("You must enter a different Name");
inline const QString SameNameCaption = QStringLiteral("Same Name");
inline const QString NameMissing = QStringLiteral("You must enter a Name");
inline const QString NameMissingCaption = QStringLiteral("Name Missing");
// %s: the new name.
inline const QString FileExists =
    QStringLiteral("A file with the name \"%1\" already exists. You must enter another name.");
inline const QString FileExistsCaption = QStringLiteral("File Already Exists");
inline const QString InvalidName =
    QStringLiteral("You have entered an invalid name. A name cannot be \".\" or \"..\" nor can it "
                   "include any of the "
                   "following characters:\n\n\\ / : * ? \" < > \u00A6");
inline const QString InvalidNameCaption = QStringLiteral("Invalid Name");
inline const QString ControlChar =
    QStringLiteral("You have entered an invalid name. A name cannot include tabs, line breaks or "
                   "other control characters.");
} // namespace RenameText

// Asks for a new name of one file or folder. The name box offers the names
// of the naming rules; "&..." opens the naming picker.
class TfrmRename : public TEscForm {
    Q_OBJECT
public:
    TfrmRename(QWidget* AOwner, const QString& AFilePath, bool ADoRename, bool AReadOnlyExt,
               bool ABarCodeAndOCRZone, TNotifyEvent AOnBeforeRename, TRenameItem AItem = riPath);
    ~TfrmRename() override;

    // Fills the controls from the old path and the mode. Runs once, on the
    // first showing (or before a scripted run): a later activation, such as
    // the return from a message box, keeps what the user typed.
    void Initialize();
    void PopulateNamingList(bool AIsPopup);
    bool Validate();

    QString NewPath() const { return FNewPath; }
    QString NewName() const { return FNewName; }
    int Times() const { return FTimes; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ComputeNewPath(bool AValidating);
    // The widest the dialog's contents may get on the owner's screen.
    int widthBound() const;
    void setNameLabel(const QString& APrefix, const QString& AName);
    void prepare();
    void refuse(const QString& AText, const QString& ACaption, bool AFocusName);
    void cbExtChange(int AIndex);
    void btnNameClick();
    void btnOkClick();

    std::unique_ptr<Ui::RenameFrm> ui;
    TRenameItem FItem;
    bool FPrepared = false;
    bool FDoRename = false;
    bool FReadOnlyExt = false;
    QString FFileName;
    bool FHasChangedName = false;
    QString FSelFolder;
    QString FFilePath;
    QString FNewPath;
    int FTimes = 1;
    QString FNewName;
    int FExtLen = 0;
    QString FExt;
    QString FItemNoExt;
    bool FBarCodeAndOCRZone = false;
    TNotifyEvent FOnBeforeRename;
};

// Runs the rename dialog in rename mode; true on OK, then APath holds the
// new path (the new bare name for AItem riBareFile or riBareFolder).
bool ShowRenameDialog(QWidget* AOwner, QString& APath, bool ADoRename, bool AReadOnlyExt,
                      bool ABarCodeAndOCRZone, TNotifyEvent AOnBeforeRename,
                      TRenameItem AItem = riPath);

} // namespace qs
