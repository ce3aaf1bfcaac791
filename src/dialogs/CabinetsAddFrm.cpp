/*
 * A dialog that adds a cabinet, or edits an existing one or shows its properties, depending on the
 * TEnumCabAdminTypes it is given. The constructor fills the Outlook folder and cabinet lists and
 * connects the controls. PrepareForm runs once, either from the module functions before the modal
 * run or from the first show; it fills the fields for the mode, then UpdateUserInterface fits the
 * pages and controls to the chosen type. The index page acts on the selected cabinet at once, but
 * only after stillStored confirms that its file still holds it. OK hands off to AddCabinet or
 * EditCabinet and closes only when that call succeeds.
 */
#include "dialogs/CabinetsAddFrm.h"

#include "data/cabinets/Cabinets.h"
#include "data/core/DataCore.h"
#include "data/outlook/OutlookCore.h"
#include "data/settings/Settings.h"
#include "frame/AppCore.h"
#include "frame/AppCorePrograms.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsShell.h"
#include "platform/MessageService.h"
#include "platform/Shell.h"

#include "ui_CabinetsAddFrm.h"

#include <QEvent>
#include <QFileInfo>
#include <QSignalBlocker>

namespace qs {

namespace {

// Type list positions.
enum { tpStandard = 0, tpAdvanced = 1, tpOutlook = 2, tpOutlookEmail = 3 };

// Returns the text after the last '/'; with no '/', lastIndexOf gives -1 and the whole string is
// returned.
QString lastComponent(const QString& APath)
{
    const QString p = ExcludePathDelimiter(APath.trimmed());
    return p.mid(p.lastIndexOf(u'/') + 1);
}

// caCabAdd and caExpAdd both create a cabinet; any other type works on FSelCab.
bool isAddMode(TEnumCabAdminTypes AType)
{
    return AType == caCabAdd || AType == caExpAdd;
}

} // namespace

TfrmCabinetsAdd::TfrmCabinetsAdd(QWidget* AOwner, bool AIsAdmin, TEnumCabAdminTypes ACAType,
                                 const QString& ACabName, const QString& ACabPath,
                                 int AOutlookFolderIndex)
    : TEscForm(AOwner), ui(std::make_unique<Ui::CabinetsAddFrm>()), FIsAdmin(AIsAdmin),
      FCAType(ACAType), FInitName(ACabName), FInitPath(ACabPath),
      FOutlookFolderIndex(AOutlookFolderIndex)
{
    ui->setupUi(this);
    TCabinets& cabs = GetCabinets();
    // An empty name means no selected cabinet, and Get_Item may also give none; every index action
    // checks FSelCab first.
    FSelCab = ACabName.isEmpty() ? nullptr : cabs.Get_Item(ACabName);
    ui->edtName->clear();
    ui->edtPath->clear();
    ui->edtCustomIndexPath->clear();
    // An empty setting stands for the collection's own default folder, not
    // for the root of the file system.
    FCabRootPath = IncludePathDelimiter(cabs.CabRootDir());
    // Read once here; the add and index code then use the cached flag.
    FNoIndexing = !GetDataCore().AllowIndexing();
    FStartTabIndex = 0;
    if (FSelCab)
        FCustomIndexPath = FSelCab->IndexCustomPath();
    BuildContactFolders();
    BuildMailFolders();
    BuildSplitCabinets();
    BuildFilterCabinets();

    // The dialog's eventFilter sees double-clicks on the index path label.
    ui->lblIndexPath->installEventFilter(this);
    connect(ui->cbType, &QComboBox::currentIndexChanged, this, [this] { UpdateUserInterface(); });
    // While the default location is checked, the path follows the name: a root of "/cabs/" and the
    // name "Letters" give "/cabs/Letters".
    connect(ui->edtName, &QLineEdit::textChanged, this, [this] {
        if (ui->cbxDefault->isChecked())
            ui->edtPath->setText(FCabRootPath + ui->edtName->text().trimmed());
    });
    connect(ui->cbxDefault, &QCheckBox::clicked, this,
            [this](bool AChecked) { EnableDefaultLocation(AChecked); });
    connect(ui->cbxInbox, &QCheckBox::clicked, this, &TfrmCabinetsAdd::cbxInboxClick);
    connect(ui->cbxSplitView, &QCheckBox::toggled, ui->cbSplitCabinet, &QWidget::setEnabled);
    connect(ui->btnBrowse, &QPushButton::clicked, this, &TfrmCabinetsAdd::btnBrowseClick);
    connect(ui->btnBrowseAltPath, &QPushButton::clicked, this,
            &TfrmCabinetsAdd::btnBrowseAltPathClick);
    connect(ui->btnBrowseIndexPath, &QPushButton::clicked, this,
            &TfrmCabinetsAdd::btnBrowseIndexPathClick);
    connect(ui->lblClearIndexPath, &QLabel::linkActivated, this,
            &TfrmCabinetsAdd::lblClearIndexPathClick);
    connect(ui->btnIndexOwner, &QPushButton::clicked, this, &TfrmCabinetsAdd::btnIndexOwnerClick);
    connect(ui->btnDeleteIndex, &QPushButton::clicked, this, &TfrmCabinetsAdd::btnDeleteIndexClick);
    connect(ui->btnUpdateFolders, &QPushButton::clicked, this,
            &TfrmCabinetsAdd::btnUpdateFoldersClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmCabinetsAdd::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnHelp, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(this, QStringLiteral("cabinets-add.htm")); });
}

TfrmCabinetsAdd::~TfrmCabinetsAdd() = default;

void TfrmCabinetsAdd::showEvent(QShowEvent* event)
{
    // The FPrepared guard makes this a no-op when a module function has already prepared the form,
    // so fields set before the run are not overwritten.
    PrepareForm();
    TEscForm::showEvent(event);
}

bool TfrmCabinetsAdd::eventFilter(QObject* watched, QEvent* event)
{
    // The event is still passed on, so the label behaves as usual.
    if (watched == ui->lblIndexPath && event->type() == QEvent::MouseButtonDblClick && FSelCab)
        OpenFileWithShell(FSelCab->IndexPath());
    return TEscForm::eventFilter(watched, event);
}

// ---- lists ----

void TfrmCabinetsAdd::BuildContactFolders()
{
    ui->cbContactFolder->clear();
    for (const TRecOutlookFolder& f : GetCabinets().ContactFolders)
        ui->cbContactFolder->addItem(QStringLiteral("%1 - %2").arg(f.Name, f.Parent));
}

void TfrmCabinetsAdd::BuildMailFolders()
{
    ui->cbMailFolder->clear();
    for (const TRecOutlookFolder& f : GetCabinets().MailFolders)
        ui->cbMailFolder->addItem(f.Name);
}

void TfrmCabinetsAdd::BuildSplitCabinets()
{
    TCabinets& cabs = GetCabinets();
    ui->cbSplitCabinet->clear();
    // The blank first entry stands for no split cabinet.
    ui->cbSplitCabinet->addItem(QString());
    for (qsizetype i = 0; i < cabs.Count(); ++i)
        ui->cbSplitCabinet->addItem(cabs.GetName(int(i)));
}

void TfrmCabinetsAdd::BuildFilterCabinets()
{
    TCabinets& cabs = GetCabinets();
    ui->cbFilterCabID->clear();
    // The blank first entry carries 0, the value GetFilterCabID gives for no filter.
    ui->cbFilterCabID->addItem(QString(), 0);
    for (qsizetype i = 0; i < cabs.Count(); ++i) {
        TCabinet* cab = cabs.Get_Item(int(i));
        // Only advanced cabinets are offered, and never the edited one, so a cabinet cannot filter
        // on itself.
        if (cab && cab->IsAdvanced() && cab != FSelCab)
            ui->cbFilterCabID->addItem(cab->Name(), cab->IDEx());
    }
    int index = -1;
    // The entry is found by the name of the stored ID; an unknown ID leaves -1, so nothing is
    // selected.
    if (FSelCab && FSelCab->Data().FilterCabID > 0)
        index = ui->cbFilterCabID->findText(cabs.GetItemNameFromID(FSelCab->Data().FilterCabID));
    ui->cbFilterCabID->setCurrentIndex(index);
}

int TfrmCabinetsAdd::GetFilterCabID() const
{
    // Both the blank entry (0) and no selection (-1) give 0.
    return ui->cbFilterCabID->currentIndex() > 0 ? ui->cbFilterCabID->currentData().toInt() : 0;
}

int TfrmCabinetsAdd::GetFilterFieldID() const
{
    // No selection (-1) is stored as 0.
    return qMax(0, ui->cbFilterFieldID->currentIndex());
}

bool TfrmCabinetsAdd::IsSelStandard() const
{
    return ui->cbType->currentIndex() == tpStandard;
}

bool TfrmCabinetsAdd::IsSelAdvanced() const
{
    return ui->cbType->currentIndex() == tpAdvanced;
}

bool TfrmCabinetsAdd::IsSelOutlook() const
{
    return ui->cbType->currentIndex() == tpOutlook;
}

bool TfrmCabinetsAdd::IsSelOutlookEmail() const
{
    return ui->cbType->currentIndex() == tpOutlookEmail;
}

int TfrmCabinetsAdd::layoutID() const
{
    // Radio buttons map to layout IDs: standard 0, drawers combo 1, omit drawers 2, omit folders
    // 3; setLayoutID uses the same order.
    if (ui->rbDrawersComboLayout->isChecked())
        return 1;
    if (ui->rbOmitDrawersLayout->isChecked())
        return 2;
    if (ui->rbOmitFoldersLayout->isChecked())
        return 3;
    return 0;
}

void TfrmCabinetsAdd::setLayoutID(int AID)
{
    QRadioButton* const buttons[] = {ui->rbStandardLayout, ui->rbDrawersComboLayout,
                                     ui->rbOmitDrawersLayout, ui->rbOmitFoldersLayout};
    // An ID outside 0..3 leaves the buttons as they were.
    if (AID >= 0 && AID <= 3)
        buttons[AID]->setChecked(true);
}

bool TfrmCabinetsAdd::changesAllowed() const
{
    // Changes need a selected cabinet that is local, or an administrator.
    return FSelCab && (FSelCab->IsLocal() || GetDataModel().dataCore().IsAdmin());
}

void TfrmCabinetsAdd::deleteTypeEntry(int APosition)
{
    // A position past the end is ignored, for instance the Outlook Email entry once only three
    // entries remain.
    if (APosition >= ui->cbType->count())
        return;
    // An edited cabinet keeps its own kind in the (disabled) list.
    if (!isAddMode(FCAType) && APosition == ui->cbType->currentIndex())
        return;
    ui->cbType->removeItem(APosition);
}

// ---- preparing ----

void TfrmCabinetsAdd::PrepareForm()
{
    // Runs at most once for each dialog.
    if (FPrepared)
        return;
    FPrepared = true;
    // Starts with the default location off; since FLastPath is still empty here, this clears the
    // path field.
    EnableDefaultLocation(false);
    switch (FCAType) {
    case caEdit:
        PrepareEdit();
        break;
    case caProp:
        PrepProp();
        break;
    case caCabAdd:
    case caExpAdd:
        PrepareAdd();
        break;
    }
    // The index page is shown only when indexing is allowed and the DtSearch setting is on.
    ui->pcMain->setTabVisible(ui->pcMain->indexOf(ui->tsIndex),
                              GetDataCore().AllowIndexing() && GetCOMData().DtSearch);
    UpdateUserInterface();
    if (!GetDataCore().Components().isInstalled(Component::Outlook)) {
        // The higher position is removed first, so tpOutlook still names the Outlook entry when
        // its turn comes.
        deleteTypeEntry(tpOutlookEmail);
        deleteTypeEntry(tpOutlook);
    }
    // The properties view leaves the focus where it is.
    if (FCAType != caProp && ui->edtName->isEnabled())
        ui->edtName->setFocus();
}

void TfrmCabinetsAdd::PrepareAdd()
{
    setWindowTitle(QStringLiteral("Add Cabinet"));
    const bool contactList = QFileInfo::exists(GetCabinets().ContactFoldersFile());
    // Type changes stay silent while the form is set up; PrepareForm calls UpdateUserInterface
    // afterwards.
    const QSignalBlocker blockType(ui->cbType);
    // The Outlook contact type is offered only when Outlook is allowed and the contact folder list
    // file exists.
    if (!GetDataCore().AllowOutlook() || !contactList)
        deleteTypeEntry(tpOutlook);

    ui->edtCustomIndexPath->setEnabled(false);
    ui->btnBrowseIndexPath->setEnabled(false);
    ui->lblClearIndexPath->setEnabled(false);
    ui->pcMain->setTabVisible(ui->pcMain->indexOf(ui->tsLayout), true);
    ui->cbxDefault->setVisible(true);
    ui->lblInfo->setVisible(false);
    ui->cbxNoDelete->setChecked(false);
    ui->cbShowCabFiles->setCurrentIndex(0);
    ui->cbxSharedEdit->setChecked(true);
    ui->cbType->setCurrentIndex(tpStandard);
    ui->cbType->setEnabled(true);
    ui->rbStandardLayout->setChecked(true);
    ui->cbSplitCabinet->setEnabled(false);
    ui->cbSplitCabinet->setCurrentIndex(-1);
    ui->btnDeleteIndex->setEnabled(false);
    ui->btnIndexOwner->setEnabled(false);
    ui->cbAutoIndex->setChecked(false);
    // With indexing off, auto-index stays disabled for a new cabinet.
    ui->cbAutoIndex->setEnabled(!FNoIndexing);

    ui->edtPath->setText(FInitPath);
    // A name handed in by the caller stays unless a folder gives one.
    if (FCAType == caExpAdd && !FInitPath.trimmed().isEmpty())
        ui->edtName->setText(lastComponent(FInitPath));

    ui->cbFilterFieldID->setCurrentIndex(-1);
    ui->cbFilterCabID->setCurrentIndex(-1);
    UpdateIndexOwner();

    // A caller that hands in an Outlook folder gets the Outlook type with that contact folder
    // already selected.
    if (FOutlookFolderIndex >= 0) {
        ui->cbType->setCurrentIndex(tpOutlook);
        ui->cbContactFolder->setCurrentIndex(FOutlookFolderIndex);
        ui->cbType->setEnabled(true);
        ui->pnlOutlook->setEnabled(true);
        ui->btnUpdateFolders->setVisible(false);
    }
    ui->edtName->selectAll();
    ui->edtName->setFocus();
}

void TfrmCabinetsAdd::PrepareEdit()
{
    setWindowTitle(QStringLiteral("Edit Cabinet"));
    // With no cabinet, only the title changes.
    if (!FSelCab)
        return;
    const TRecCabinet& d = FSelCab->Data();
    ui->edtName->setText(d.Name);
    ui->edtPath->setText(FSelCab->Path());
    ui->edtAltPath->setText(FSelCab->AltPath());
    ui->cbFilterFieldID->setCurrentIndex(d.FilterFieldID);
    ui->cbxDefault->setVisible(false);
    ui->lblInfo->setVisible(true);
    ui->lblInfo->setText(QStringLiteral("ID: %1 | Shared: %2")
                             .arg(FSelCab->ID())
                             .arg(FSelCab->Shared ? QStringLiteral("Yes") : QStringLiteral("No")));

    ui->cbxNoDelete->setChecked(d.NoDelete);
    ui->cbShowCabFiles->setCurrentIndex(d.ShowCabFiles);
    ui->cbxSharedEdit->setChecked(d.SharedEdit);
    {
        const QSignalBlocker blockType(ui->cbType);
        // When the list has only three entries, a fourth is added so that tpOutlookEmail has an
        // entry to select.
        if (d.TypeID == ctOutlookEmail && ui->cbType->count() == tpOutlookEmail)
            ui->cbType->addItem(QStringLiteral("Outlook Email Cabinet"));
        // An unknown TypeID leaves the current selection as it is.
        switch (d.TypeID) {
        case ctStandard:
            ui->cbType->setCurrentIndex(tpStandard);
            break;
        case ctAdvanced:
            ui->cbType->setCurrentIndex(tpAdvanced);
            break;
        case ctOutlook:
            ui->cbType->setCurrentIndex(tpOutlook);
            break;
        case ctOutlookEmail:
            ui->cbType->setCurrentIndex(tpOutlookEmail);
            break;
        default:
            break;
        }
    }
    // The inbox flag counts only for standard cabinets.
    ui->cbxInbox->setChecked(d.IsInbox && d.TypeID == ctStandard);
    // The cabinet's own inbox use is what "checked before" means on opening.
    FWasInboxChecked = ui->cbxInbox->isChecked();
    setLayoutID(d.LayoutID);
    ui->cbxSplitView->setChecked(d.Split);
    // An empty split cabinet name, or one not in the list, leaves nothing selected.
    ui->cbSplitCabinet->setCurrentIndex(
        d.SplitCabinet.isEmpty() ? -1 : ui->cbSplitCabinet->findText(d.SplitCabinet));

    // The start tab is clamped to the pages that exist, so 7 with four pages opens the last one.
    ui->pcMain->setCurrentIndex(qBound(0, FStartTabIndex, ui->pcMain->count() - 1));

    // For edits, FInitPath holds the cabinet's stored path rather than the one handed in.
    FInitPath = FSelCab->Path();
    const bool allowed = changesAllowed();
    // Without changesAllowed these panels stay read-only.
    for (QWidget* w :
         {static_cast<QWidget*>(ui->pnlName), static_cast<QWidget*>(ui->pnlLocation),
          static_cast<QWidget*>(ui->pnlAltPath), static_cast<QWidget*>(ui->pnlAdvanced)})
        w->setEnabled(allowed);
    UpdateIndexOwner();

    // A cabinet's type cannot be changed once it exists.
    ui->cbType->setEnabled(false);
    ui->pnlOutlook->setEnabled(false);
    ui->btnUpdateFolders->setVisible(false);
    if (IsSelOutlook()) {
        const int index = GetCabinets().GetContactFolderIndex(d.EntryID, d.StoreID);
        ui->cbContactFolder->setCurrentIndex(index);
        // A folder no longer listed may be chosen anew.
        if (index < 0)
            ui->pnlOutlook->setEnabled(true);
    } else if (IsSelOutlookEmail()) {
        int index = -1;
        const TRecOutlookFolders& folders = GetCabinets().MailFolders;
        // Both IDs are compared without regard to case; the first match wins, and -1 leaves no
        // folder selected.
        for (int i = 0; i < folders.size() && index < 0; ++i)
            if (folders[i].EntryID.compare(d.EntryID, Qt::CaseInsensitive) == 0 &&
                folders[i].StoreID.compare(d.StoreID, Qt::CaseInsensitive) == 0)
                index = i;
        ui->cbMailFolder->setCurrentIndex(index);
    }
}

void TfrmCabinetsAdd::PrepProp()
{
    PrepareEdit();
    // Set after PrepareEdit so it replaces the "Edit Cabinet" title.
    setWindowTitle(QStringLiteral("Cabinet Properties"));
}

void TfrmCabinetsAdd::UpdateUserInterface()
{
    ui->cbSplitCabinet->setEnabled(ui->cbxSplitView->isChecked());
    const int pos = ui->cbType->currentIndex();
    const bool outlook = pos == tpOutlook || pos == tpOutlookEmail;
    // The advanced page serves the advanced type and both Outlook types.
    ui->pcMain->setTabVisible(ui->pcMain->indexOf(ui->tsAdvanced), pos == tpAdvanced || outlook);
    ui->pnlOutlook->setVisible(outlook);
    ui->pnlAdvanced->setVisible(pos == tpAdvanced);
    const bool mail = pos == tpOutlookEmail;
    ui->lblOutlookFolder->setText(mail ? QStringLiteral("Outlook Mail Folder:")
                                       : QStringLiteral("Outlook Contact Folder:"));
    ui->cbMailFolder->setVisible(mail);
    ui->cbContactFolder->setVisible(!mail);
    // Only standard cabinets have an alternate path; any other type clears it.
    EnableAltPath(pos == tpStandard);
    ui->cbxInbox->setVisible(pos == tpStandard);
    ui->cbxInbox->setEnabled(pos == tpStandard);
    ui->cbxInbox->setChecked(FWasInboxChecked && pos == tpStandard);
    ui->cbShowCabFiles->setEnabled(pos != tpAdvanced);
    ui->lblShowCabFiles->setEnabled(pos != tpAdvanced);
    // A new inbox opens split; an existing cabinet keeps its own choice.
    if (isAddMode(FCAType))
        ui->cbxSplitView->setChecked(ui->cbxInbox->isChecked());
    const bool inbox = ui->cbxInbox->isChecked();
    ui->rbStandardLayout->setEnabled(!inbox);
    ui->rbDrawersComboLayout->setEnabled(!inbox);
    ui->rbOmitFoldersLayout->setEnabled(!inbox);
    // The omit-drawers layout is also unavailable for advanced cabinets.
    ui->rbOmitDrawersLayout->setEnabled(!inbox && pos != tpAdvanced);
    ui->btnOK->setText(QStringLiteral("OK"));
    FWasInboxChecked = inbox;
}

void TfrmCabinetsAdd::cbxInboxClick()
{
    // The click is recorded before UpdateUserInterface, which sets the box from FWasInboxChecked.
    FWasInboxChecked = ui->cbxInbox->isChecked();
    UpdateUserInterface();
    // The inbox forces the omit-drawers layout, even though the layout buttons are now disabled.
    if (ui->cbxInbox->isChecked())
        ui->rbOmitDrawersLayout->setChecked(true);
    else
        ui->rbStandardLayout->setChecked(true);
}

void TfrmCabinetsAdd::EnableDefaultLocation(bool AEnable)
{
    ui->cbxDefault->setChecked(AEnable);
    ui->btnBrowse->setEnabled(!AEnable);
    ui->edtPath->setEnabled(!AEnable);
    // The typed path is kept in FLastPath so that unchecking the box restores it.
    if (AEnable) {
        FLastPath = ui->edtPath->text();
        ui->edtPath->setText(FCabRootPath + ui->edtName->text().trimmed());
    } else {
        ui->edtPath->setText(FLastPath);
    }
}

void TfrmCabinetsAdd::EnableAltPath(bool AEnable)
{
    ui->lblAltPath->setEnabled(AEnable);
    ui->edtAltPath->setEnabled(AEnable);
    ui->btnBrowseAltPath->setEnabled(AEnable);
    // Disabling also drops any entered alternate path.
    if (!AEnable)
        ui->edtAltPath->clear();
}

// ---- index page ----

void TfrmCabinetsAdd::UpdateIndexOwner()
{
    // The custom index path is shown even when no cabinet is selected.
    ui->edtCustomIndexPath->setText(FCustomIndexPath);
    if (!FSelCab) {
        ui->lblIndexOwner->setText(QStringLiteral("Index Owner:  %1").arg(QString()));
        ui->lblIndexPath->setText(QStringLiteral("Index Path:  %1").arg(QString()));
        ui->lblIndexPath->setToolTip(QString());
        return;
    }
    // With indexing off, the box keeps its state instead of taking the cabinet's saved value.
    if (!FNoIndexing)
        ui->cbAutoIndex->setChecked(FSelCab->Data().AutoIndex);
    showIndexState();
}

void TfrmCabinetsAdd::showIndexState()
{
    if (!FSelCab)
        return;
    const bool allowed = changesAllowed();
    // A cabinet another program deleted or renamed has no index of its own
    // until its next save makes it anew.
    const bool owns = FSelCab->ownsIndex();
    // A cabinet without its own index counts as indexable, so the owner button stays off for it.
    const bool canIndex = !owns || FSelCab->CanIndex();
    const bool hasIndex = owns && FSelCab->HasIndex();
    ui->cbAutoIndex->setEnabled(allowed && !FNoIndexing && canIndex);
    ui->btnDeleteIndex->setEnabled(allowed && !FNoIndexing && canIndex && hasIndex);
    // Taking ownership is offered only when this copy cannot index.
    ui->btnIndexOwner->setEnabled(allowed && !FNoIndexing && !canIndex);
    ui->lblIndexOwner->setEnabled(allowed);
    ui->lblIndexPath->setEnabled(allowed);
    ui->lblIndexOwner->setText(
        QStringLiteral("Index Owner:  %1").arg(owns ? FSelCab->IndexOwner() : QString()));
    const QString path = owns ? FSelCab->IndexPath() : QString();
    ui->lblIndexPath->setText(QStringLiteral("Index Path:  %1")
                                  .arg(hasIndex ? path : QStringLiteral("[Index Not Available]")));
    // The tooltip keeps the owned path even while the label shows the placeholder.
    ui->lblIndexPath->setToolTip(path);
}

bool TfrmCabinetsAdd::stillStored()
{
    TCabinets& cabs = GetCabinets();
    // Every index action first checks that the cabinet's file still holds what the dialog read.
    const SaveOutcome still = cabs.Recheck(FSelCab);
    if (still.stored())
        return true;
    // Read again when changed: what the window shows of the index follows.
    if (still.reread())
        cabs.LoadCabinetDrawers(FSelCab);
    const QString name = FSelCab->Name();
    // Changed reports the current name, Deleted reports the name the file held, and any other
    // outcome reports the file that could not be read.
    const QString text = still.reread() ? CabinetsAddText::IndexChanged.arg(name)
                         : still.kind == SaveOutcome::Kind::Deleted
                             ? CabinetsAddText::IndexGone.arg(still.name)
                             : CabinetsAddText::IndexUnread.arg(name, still.file);
    showMessage(text, CabinetsAddText::IndexLeftCaption, MessageButtons::OK, MessageIcon::Warning,
                this);
    // The index controls are refreshed to match the cabinet as it now stands.
    showIndexState();
    return false;
}

void TfrmCabinetsAdd::btnBrowseIndexPathClick()
{
    if (!FSelCab)
        return;
    const QString folder =
        shell().browseForFolder(this, CabinetsAddText::SelectIndexLocation, FCustomIndexPath);
    // A cancelled browse, or a folder that does not exist, keeps the previous custom path.
    if (!folder.isEmpty() && FolderExists(folder))
        FCustomIndexPath = folder;
    UpdateIndexOwner();
    ui->btnOK->setFocus();
}

void TfrmCabinetsAdd::lblClearIndexPathClick()
{
    if (!FSelCab)
        return;
    FCustomIndexPath.clear();
    UpdateIndexOwner();
}

void TfrmCabinetsAdd::btnIndexOwnerClick()
{
    if (!FSelCab)
        return;
    // Only Yes continues; No and Cancel both stop.
    if (showMessage(CabinetsAddText::BecomeOwner.arg(FSelCab->Name()),
                    CabinetsAddText::BecomeOwnerCaption, MessageButtons::YesNoCancel,
                    MessageIcon::Question, this) != IDYES)
        return;
    if (!stillStored())
        return;
    // On false the index stays with its current owner, and the user is told so.
    if (!FSelCab->UpdateIndexInfoFile(true))
        showMessage(CabinetsAddText::OwnerRefused.arg(FSelCab->IndexPath()),
                    CabinetsAddText::BecomeOwnerCaption, MessageButtons::OK, MessageIcon::Warning,
                    this);
    UpdateIndexOwner();
}

void TfrmCabinetsAdd::btnDeleteIndexClick()
{
    if (!FSelCab)
        return;
    if (showMessage(CabinetsAddText::DeleteIndex.arg(FSelCab->Name()),
                    CabinetsAddText::DeleteIndexCaption, MessageButtons::YesNoCancel,
                    MessageIcon::Question, this) != IDYES)
        return;
    if (!stillStored())
        return;
    FSelCab->DeleteIndexDir();
    // Disabled at once; UpdateIndexOwner then recomputes the index state.
    ui->btnDeleteIndex->setEnabled(false);
    UpdateIndexOwner();
}

// ---- Outlook page ----

void TfrmCabinetsAdd::btnUpdateFoldersClick()
{
    // Read the contact folders afresh, then the saved folder lists.
    const QString current = ui->cbContactFolder->currentText();
    UpdateContactFolders(nullptr, GetCOMData().OutlookIncludePublic);
    GetCabinets().LoadOutlookFolders();
    BuildContactFolders();
    BuildMailFolders();
    // The previous contact folder is reselected by its text; -1 if it is gone.
    ui->cbContactFolder->setCurrentIndex(
        current.isEmpty() ? -1 : ui->cbContactFolder->findText(current));
}

// ---- browsing ----

void TfrmCabinetsAdd::btnBrowseClick()
{
    const QString folder =
        shell().browseForFolder(this, CabinetsAddText::SelectLocation, ui->edtPath->text());
    if (!folder.isEmpty() && FolderExists(folder))
        ui->edtPath->setText(folder);
    FLastPath = folder;
    // A name is suggested from the folder only when the name field is empty.
    if (ui->edtName->text().isEmpty() && !folder.isEmpty()) {
        ui->edtName->setText(lastComponent(folder));
        ui->edtName->selectAll();
        ui->edtName->setFocus();
    } else {
        ui->btnOK->setFocus();
    }
}

void TfrmCabinetsAdd::btnBrowseAltPathClick()
{
    const QString folder =
        shell().browseForFolder(this, CabinetsAddText::SelectAltLocation, ui->edtAltPath->text());
    if (!folder.isEmpty() && FolderExists(folder))
        ui->edtAltPath->setText(folder);
    ui->btnOK->setFocus();
}

// ---- OK (the checks and the saving are in CabinetsAddFrmSave.cpp) ----

void TfrmCabinetsAdd::btnOKClick()
{
    // The dialog stays open when the add or edit fails.
    const bool ok = isAddMode(FCAType) ? AddCabinet() : EditCabinet();
    if (ok)
        accept();
}

// ---- module functions ----

bool AddOutlookCabinetDialog(QWidget* AOwner, int AOutlookFolderIndex, QString& ACabName)
{
    TfrmCabinetsAdd dialog(AOwner, false, caExpAdd, QString(), QString(), AOutlookFolderIndex);
    // The name field is found by its object name; it is set before PrepareForm, and because the
    // path is empty the caExpAdd branch keeps this name.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("edtName"));
    name->setText(ACabName.trimmed());
    // Preparing before the run makes the showEvent call a no-op.
    dialog.PrepareForm();
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return false;
    ACabName = name->text().trimmed();
    return true;
}

bool EditCabinetDialog(QWidget* AOwner, bool AIsAdmin, QString& ACabName, int AStartTabIndex)
{
    TfrmCabinetsAdd dialog(AOwner, AIsAdmin, caEdit, ACabName, QString(), -1);
    // An unknown cabinet name returns false without showing the dialog.
    if (!dialog.SelCab())
        return false;
    // Must come before PrepareForm, because PrepareEdit reads FStartTabIndex.
    dialog.SetStartTabIndex(AStartTabIndex);
    dialog.PrepareForm();
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return false;
    // The caller receives the name as edited, trimmed.
    ACabName = dialog.findChild<QLineEdit*>(QStringLiteral("edtName"))->text().trimmed();
    return true;
}

} // namespace qs
