/*
 * Settings page for the mail client's add-in and the contact folders used when mail is filed. The
 * add-in switch reflects whether the add-in loads at start-up and is written back through
 * SetOutlookAddinEnabled on save. Contact folders come from the cabinets' ContactFolders list, and
 * each row keeps its list index under FolderIndexRole so saving and mapping find the same folder.
 * A row is checked when its StatusID is 0, and its second column shows the cabinet bound by entry
 * ID. The folder panel appears only when the folders file exists or Ctrl is held at load.
 */
#include "dialogs/settings/SettingsOutlookPage.h"

#include "data/cabinets/Cabinets.h"
#include "data/core/DataCore.h"
#include "data/outlook/OutlookCore.h"
#include "data/settings/Settings.h"
#include "dialogs/CabinetsAddFrm.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/InstalledComponents.h"
#include "frame/MyUtilsSystem.h"
#include "frame/ProgressCore.h"

#include "ui_SettingsOutlookPage.h"

#include <QFileInfo>
#include <QTimer>

namespace qs {

namespace {

// The add-in loads with the mail client at start-up.
constexpr int AddinLoadsAtStartup = 3;
// The companion program registers the add-in in the background.
constexpr int ReloadAfterRegisterMs = 2000;
// Where a row keeps its index in the contact-folder list.
constexpr int FolderIndexRole = Qt::UserRole;

} // namespace

TSettingsOutlookPage::TSettingsOutlookPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttOutlook), ui(std::make_unique<Ui::SettingsOutlookPage>())
{
    ui->setupUi(NewPanel());
    // The red label is shown only when the add-in component is not installed.
    SetLabelTextColor(*ui->lblNotRegistered, Qt::red);
    // Shown only while UpdateOutlookFolders runs.
    ui->pnlUpdating->hide();

    FBindings = {
        TSettingsBinding::check(QStringLiteral("cbxIncludePublic"),
                                comBool(&TCOMData::OutlookIncludePublic)),
    };

    connect(ui->cbxOutlookEnabled, &QCheckBox::toggled, this, &TSettingsOutlookPage::enableRule);
    connect(ui->lvContactFolders, &QTreeWidget::itemSelectionChanged, this,
            &TSettingsOutlookPage::selectionChanged);
    connect(ui->btnUpdateFolders, &QPushButton::clicked, this,
            &TSettingsOutlookPage::UpdateOutlookFolders);
    // Asks the shared progress object to stop the running folder update.
    connect(ui->btnCancelUpdate, &QPushButton::clicked, this, [] { GetProgress().Cancel(); });
    connect(ui->btnCabinetMapping, &QPushButton::clicked, this,
            &TSettingsOutlookPage::CabinetMapping);
    connect(ui->btnRegisterAddin, &QPushButton::clicked, this,
            &TSettingsOutlookPage::registerAddin);
}

TSettingsOutlookPage::~TSettingsOutlookPage() = default;

void TSettingsOutlookPage::LoadPage()
{
    const bool installed = GetDataCore().Components().isInstalled(Component::Outlook);
    QString caption = QStringLiteral("Enable Outlook Integration");
    if (IsOutlook64Bit())
        caption += QStringLiteral(" (64Bit)");
    ui->cbxOutlookEnabled->setText(caption);
    // Checked only when the load behaviour equals the start-up value, 3.
    ui->cbxOutlookEnabled->setChecked(GetOutlookAddinLoadBehavior() == AddinLoadsAtStartup);
    ui->cbxOutlookEnabled->setEnabled(installed);
    ui->pnlNotRegistered->setVisible(!installed);

    const bool configured = QFileInfo::exists(GetCabinets().ContactFoldersFile());
    // With Ctrl but no file the panel shows empty, so Update can fill it.
    FFoldersShown = configured || IsCtrlKeyDown();
    ui->pnlContactFolders->setVisible(FFoldersShown);
    ui->lvContactFolders->clear();
    if (configured)
        FillOutlookCabs();
    selectionChanged();
    enableRule();
}

void TSettingsOutlookPage::enableRule()
{
    const bool on = ui->cbxOutlookEnabled->isChecked();
    ui->cbxIncludePublic->setEnabled(on);
    ui->pnlContactFolders->setEnabled(on);
    ui->lvContactFolders->setEnabled(on);
}

void TSettingsOutlookPage::selectionChanged()
{
    // Mapping needs a current item that is also selected.
    ui->btnCabinetMapping->setEnabled(ui->lvContactFolders->currentItem() != nullptr &&
                                      !ui->lvContactFolders->selectedItems().isEmpty());
}

void TSettingsOutlookPage::FillOutlookCabs()
{
    const TCabinets& cabs = GetCabinets();
    QTreeWidget* list = ui->lvContactFolders;
    list->clear();
    for (int i = 0; i < cabs.ContactFolders.size(); ++i) {
        const TRecOutlookFolder& folder = cabs.ContactFolders[i];
        auto* item = new QTreeWidgetItem(list);
        // First column reads "Name - Parent"; the second is empty when no cabinet matches the
        // folder's entry ID.
        item->setText(0, QStringLiteral("%1 - %2").arg(folder.Name, folder.Parent));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, folder.StatusID == 0 ? Qt::Checked : Qt::Unchecked);
        // Rows may be sorted or refilled, so the list index is stored rather than taken from the
        // row position.
        item->setData(0, FolderIndexRole, i);
        const int cab = cabs.IndexOfEntryID(folder.EntryID);
        item->setText(1, cab >= 0 ? cabs.GetName(cab) : QString());
    }
    list->resizeColumnToContents(0);
    selectionChanged();
}

void TSettingsOutlookPage::SavePage()
{
    TCOMData& com = GetCOMData();
    // The add-in switch is saved in both the COM data and the add-in's load setting.
    const bool enabled = ui->cbxOutlookEnabled->isChecked();
    com.OutlookDisable = !enabled;
    SetOutlookAddinEnabled(enabled);
    // Without a listed folder there is nothing to store; an empty file
    // would count as configured folders next time.
    if (!FFoldersShown)
        return;
    TCabinets& cabs = GetCabinets();
    for (int r = 0; r < ui->lvContactFolders->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = ui->lvContactFolders->topLevelItem(r);
        // Indexes outside the current list are skipped; checked writes StatusID 0, unchecked 1.
        const int i = item->data(0, FolderIndexRole).toInt();
        if (i >= 0 && i < cabs.ContactFolders.size())
            cabs.ContactFolders[i].StatusID = item->checkState(0) == Qt::Checked ? 0 : 1;
    }
    cabs.SaveContactFolders();
}

void TSettingsOutlookPage::UpdateOutlookFolders()
{
    ui->pnlUpdating->show();
    ui->btnUpdateFolders->setEnabled(false);
    // Bindings and page are saved first, so the update uses the current public-folder choice and
    // keeps the current checks.
    SaveBindings(*this, FBindings);
    SavePage();
    // Runs the folder update before reloading ContactFolders and refilling the list.
    UpdateContactFolders(nullptr, GetCOMData().OutlookIncludePublic);
    GetCabinets().LoadOutlookFolders();
    FillOutlookCabs();
    ui->pnlUpdating->hide();
    ui->btnUpdateFolders->setEnabled(true);
    // Focus goes back to OK if the form has a button of that name.
    if (auto* ok = Form().findChild<QPushButton*>(QStringLiteral("btnOK")))
        ok->setFocus();
}

void TSettingsOutlookPage::CabinetMapping()
{
    QTreeWidgetItem* item = ui->lvContactFolders->currentItem();
    if (!item)
        return;
    QString cabName = item->text(1);
    bool ok = false;
    // A folder with a cabinet name edits that cabinet; one without offers to add a cabinet named
    // after the folder.
    if (!cabName.isEmpty()) {
        ok = EditCabinetDialog(this, IsAdmin(), cabName, 0);
    } else {
        const int index = item->data(0, FolderIndexRole).toInt();
        // value gives a default folder, with an empty name, if the index is out of range.
        cabName = GetCabinets().ContactFolders.value(index).Name;
        ok = AddOutlookCabinetDialog(this, index, cabName);
    }
    if (ok)
        FillOutlookCabs();
}

void TSettingsOutlookPage::registerAddin()
{
    RegisterOutlookAddin(true, false);
    // Registration continues in the background, so the page reloads after two seconds to show the
    // new state.
    QTimer::singleShot(ReloadAfterRegisterMs, this, [this] { Load(); });
}

} // namespace qs
