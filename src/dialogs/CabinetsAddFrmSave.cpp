#include "dialogs/CabinetsAddFrm.h"

#include "data/cabinets/Cabinets.h"
#include "dialogs/DialogsLog.h"
#include "dialogs/SaveOutcomeBox.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/TalkCore.h"
#include "frame/ui/SuiteMessages.h"
#include "platform/MessageService.h"
#include "platform/SharedFolders.h"

#include "ui_CabinetsAddFrm.h"

// The cabinet dialog's checks of the typed name and location, and the new or
// changed cabinet it saves.
namespace qs {

namespace {

// The location, made with its missing parents when create is set, unless
// it is reached through a link that another user may have planted: where
// that leads is not the user's choice.
bool makeLocation(const QString& APath, bool ACreate)
{
    const QString planted = foreignLinkOn(APath);
    if (!planted.isEmpty()) {
        qCWarning(lcDialogs).noquote()
            << QStringLiteral("the Cabinet Location %1 is reached through %2, a link of another "
                              "user")
                   .arg(APath, planted);
        return false;
    }
    return !ACreate || ForceFolder(APath);
}

} // namespace

// ---- validation and saving ----

void TfrmCabinetsAdd::box(const QString& AText, const QString& ACaption)
{
    showMessage(AText, ACaption, MessageButtons::OK, MessageIcon::Warning, this);
}

bool TfrmCabinetsAdd::NameFree(const QString& AName, const TCabinet* AExcept)
{
    // The folders are asked too: a cabinet another program saved since the
    // last load would hide this one, or this one it.
    if (!GetCabinets().NameTaken(AName, AExcept))
        return true;
    box(CabinetsAddText::NameExists1 + AName + CabinetsAddText::NameExists2,
        CabinetsAddText::NameExistsCaption);
    return false;
}

bool TfrmCabinetsAdd::ValidateCabName(const QString& AName, const TCabinet* AExcept)
{
    const QString name = AName.trimmed();
    if (name.isEmpty()) {
        box(CabinetsAddText::NameRequired, CabinetsAddText::NameRequiredCaption);
        return false;
    }
    if (!NameFree(name, AExcept))
        return false;
    if (!IsValidName(name)) {
        GetSuiteMessage().InvalidName(this, true);
        return false;
    }
    return true;
}

bool TfrmCabinetsAdd::ValidateCabPath(const QString& APath)
{
    const QString path = APath.trimmed();
    if (path.isEmpty() || !IsFullPath(path)) {
        box(CabinetsAddText::PathRequired, CabinetsAddText::PathRequiredCaption);
        return false;
    }
    return true;
}

bool TfrmCabinetsAdd::AddCabinet()
{
    const QString name = ui->edtName->text().trimmed();
    const QString path = ui->edtPath->text().trimmed();
    const QString altPath = ui->edtAltPath->text().trimmed();
    if (!ValidateCabName(name) || !ValidateCabPath(path))
        return false;
    if (IsSelOutlook() && ui->cbContactFolder->currentIndex() < 0) {
        box(CabinetsAddText::ContactFolderRequired, CabinetsAddText::ContactFolderRequiredCaption);
        return false;
    }
    if (!makeLocation(path, true)) {
        box(CabinetsAddText::CouldNotCreate + path, CabinetsAddText::CouldNotCreateCaption);
        return false;
    }
    if (!IsSelAdvanced() && !altPath.isEmpty() && !FolderExists(altPath)) {
        box(CabinetsAddText::AltPathMissing, CabinetsAddText::AltPathMissingCaption);
        return false;
    }
    TCabinets& cabs = GetCabinets();
    TRecCabinet d;
    d.Name = name;
    d.Path = path;
    d.TypeID = IsSelAdvanced()       ? ctAdvanced
               : IsSelOutlook()      ? ctOutlook
               : IsSelOutlookEmail() ? ctOutlookEmail
                                     : ctStandard;
    d.ShowCabFiles = qMax(0, ui->cbShowCabFiles->currentIndex());
    d.LayoutID = layoutID();
    d.FilterFieldID = GetFilterFieldID();
    d.FilterCabID = GetFilterCabID();
    d.IsInbox = ui->cbxInbox->isChecked() && IsSelStandard();
    d.SharedEdit = ui->cbxSharedEdit->isChecked() && IsSelAdvanced();
    d.Split = ui->cbxSplitView->isChecked();
    d.SplitCabinet = ui->cbSplitCabinet->currentText();
    d.NoDelete = ui->cbxNoDelete->isChecked();
    d.AutoIndex = ui->cbAutoIndex->isChecked();
    d.AltPath = altPath;
    const TRecOutlookFolders* folders = d.TypeID == ctOutlook        ? &cabs.ContactFolders
                                        : d.TypeID == ctOutlookEmail ? &cabs.MailFolders
                                                                     : nullptr;
    const int folder = d.TypeID == ctOutlook ? ui->cbContactFolder->currentIndex()
                                             : ui->cbMailFolder->currentIndex();
    if (folders && folder >= 0 && folder < folders->size()) {
        d.FixedName = folders->at(folder).Name;
        d.EntryID = folders->at(folder).EntryID;
        d.StoreID = folders->at(folder).StoreID;
    }
    // Made and saved whole in one step: a cabinet is never left in a file
    // with half of what was entered.
    SaveOutcome outcome;
    TCabinet* cab = cabs.AddCabinetEx(d, FIsAdmin, &outcome);
    if (!cab) {
        if (cabs.IndexOf(name) >= 0 || outcome.kind == SaveOutcome::Kind::NameTaken) {
            // Another program took the name since the check.
            box(CabinetsAddText::NameExists1 + name + CabinetsAddText::NameExists2,
                CabinetsAddText::NameExistsCaption);
        } else {
            ReportSaveOutcome(outcome, this);
        }
        return false;
    }
    FSelCab = cab;
    cab->SaveUserSettings();
    cabs.ItemName = name;
    RefreshSuitePrograms(false, QString());
    return true;
}

bool TfrmCabinetsAdd::EditCabinet()
{
    if (!FSelCab)
        return false;
    const QString name = ui->edtName->text().trimmed();
    const QString path = ui->edtPath->text().trimmed();
    const QString altPath = ui->edtAltPath->text().trimmed();
    if (name.compare(FInitName, Qt::CaseInsensitive) != 0 ? !ValidateCabName(name, FSelCab)
                                                          : !NameFree(name, FSelCab))
        return false;
    if (!ValidateCabPath(path))
        return false;
    if (!makeLocation(path, !IsSelAdvanced())) {
        box(CabinetsAddText::CouldNotCreate + path, CabinetsAddText::CouldNotCreateCaption);
        return false;
    }
    if (!IsSelAdvanced() && !altPath.isEmpty() && !FolderExists(altPath)) {
        box(CabinetsAddText::AltPathMissing, CabinetsAddText::AltPathMissingCaption);
        return false;
    }
    // The index of a cabinet that moves goes, but only once the cabinet is
    // stored at its new location, and only when the cabinet was in its own
    // file: a gone one's index is another cabinet's (its save makes it anew
    // with an index of its own), and a refused save moves nothing.
    QString oldIndex;
    if (FSelCab->ownsIndex() && FSelCab->HasIndex() && !SamePath(path, FInitPath)) {
        const int answer = GetSuiteMessage().Default(
            this, CabinetsAddText::PathChange, CabinetsAddText::DeleteIndexCaption, btYesNoCancel);
        if (answer == mrNo) {
            ui->edtPath->setText(FInitPath);
            return false;
        }
        // Cancel: the index, the cabinet and the typed location stay as they are.
        if (answer != mrYes)
            return false;
        oldIndex = FSelCab->IndexPath();
    }
    const bool inItsFile = FSelCab->FileState() == ItemFileState::Listed;
    const TRecCabinet before = FSelCab->Data();
    TRecCabinet& d = FSelCab->Data();
    d.Name = name;
    d.Path = path;
    d.NoDelete = ui->cbxNoDelete->isChecked();
    d.ShowCabFiles = qMax(0, ui->cbShowCabFiles->currentIndex());
    d.SharedEdit = ui->cbxSharedEdit->isChecked() && IsSelAdvanced();
    d.AltPath = altPath;
    d.AutoIndex = ui->cbAutoIndex->isChecked();
    d.LayoutID = layoutID();
    d.IsInbox = ui->cbxInbox->isChecked() && IsSelStandard();
    d.Split = ui->cbxSplitView->isChecked();
    d.SplitCabinet = ui->cbSplitCabinet->currentText();
    if (ui->cbFilterCabID->currentIndex() >= 0)
        d.FilterCabID = GetFilterCabID();
    if (ui->cbFilterFieldID->currentIndex() >= 0)
        d.FilterFieldID = GetFilterFieldID();
    d.IndexCustomPath = FCustomIndexPath;
    // A contact cabinet whose folder was no longer listed takes the one chosen.
    const int contact = ui->cbContactFolder->currentIndex();
    const TRecOutlookFolders& contacts = GetCabinets().ContactFolders;
    if (IsSelOutlook() && ui->pnlOutlook->isEnabled() && contact >= 0 &&
        contact < contacts.size()) {
        d.FixedName = contacts[contact].Name;
        d.EntryID = contacts[contact].EntryID;
        d.StoreID = contacts[contact].StoreID;
    }
    TCabinets& cabs = GetCabinets();
    bool stored = false;
    if (changesAllowed()) {
        const SaveOutcome outcome = cabs.AddUpdateCabinet(FSelCab);
        stored = outcome.stored();
        if (!outcome.stored()) {
            // The cabinet stays as its file has it (read again when another
            // program changed it); the dialog keeps what was entered for
            // another try.
            if (!outcome.reread()) {
                FSelCab->Data() = before;
                cabs.AddUpdateItem(FSelCab, true, true);
            }
            // Made anew, it found another program's cabinet of its name.
            if (outcome.kind == SaveOutcome::Kind::NameTaken)
                box(CabinetsAddText::NameExists1 + name + CabinetsAddText::NameExists2,
                    CabinetsAddText::NameExistsCaption);
            else
                ReportSaveOutcome(outcome, this);
            // Found gone, it has no index of its own to offer.
            showIndexState();
            return false;
        }
    }
    if (stored && inItsFile && !oldIndex.isEmpty()) {
        FSelCab->DeleteIndexDir(oldIndex);
        ui->btnDeleteIndex->setEnabled(false);
    }
    FSelCab->SaveUserSettings();
    cabs.ItemName = FSelCab->Name();
    RefreshSuitePrograms(false, QString());
    return true;
}

} // namespace qs
