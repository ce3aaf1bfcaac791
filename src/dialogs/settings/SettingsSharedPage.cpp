/*
 * The shared settings page shows where the office's shared folder is and whether this computer can
 * reach it. It binds only the keep-connection box. The set-folder button runs the connect dialog
 * and then refreshes the details shown.
 */
#include "dialogs/settings/SettingsSharedPage.h"

#include "data/core/DataCore.h"
#include "data/core/Users.h"
#include "data/settings/Settings.h"
#include "frame/MyUtilsSystem.h"

#include "ui_SettingsSharedPage.h"

namespace qs {

TSettingsSharedPage::TSettingsSharedPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttShared), ui(std::make_unique<Ui::SettingsSharedPage>())
{
    // The panel is kept so that LoadPage can disable the whole page when policy denies editing the
    // shared folder.
    FPanel = NewPanel();
    ui->setupUi(FPanel);
    FBindings = {TSettingsBinding::check("cbxKeepSharedDBCn", comBool(&TCOMData::KeepSharedDBCn))};
    connect(ui->btnSetSharedFolder, &QPushButton::clicked, this, [this] {
        ConnectSharedSettings(this);
        UpdateShared();
    });
}

TSettingsSharedPage::~TSettingsSharedPage() = default;

void TSettingsSharedPage::LoadPage()
{
    FPanel->setEnabled(!GetPOLData().DenySharedDirEdit);
    UpdateShared();
}

void TSettingsSharedPage::UpdateShared()
{
    const TDataCore& core = GetDataCore();
    const QString folder = core.GetSharedDir();
    ui->lblComputer->setText(GetComputerNameStr());
    ui->lblUsername->setText(GetWindowsUserName());
    ui->lblFolder->setText(folder);
    ui->lblGroups->setText(GetDataModel().Groups().GetGroupNames());
    ui->lblAdmins->setText(core.GetAdministrators());

    QString status;
    bool warning = false;
    // A folder that is empty or blank shows no status. A disabled share shows, in red, as no
    // access when the folder cannot be reached, and as disabled otherwise.
    if (folder.trimmed().isEmpty()) {
        status.clear();
    } else if (core.GetSharedDisabled()) {
        warning = !core.CanAccessSharedDir();
        status = warning ? SharedText::NoAccess : SharedText::Disabled;
    } else {
        status = SharedText::Connected;
    }
    ui->lblStatus->setText(status);
    SetRedControl(ui->lblStatus, warning);
    // The folder text is greyed out only when the folder cannot be reached.
    ui->lblFolder->setEnabled(!warning);
}

} // namespace qs
