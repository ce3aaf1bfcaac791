/*
 * Ties the hub's display, confirmation, versioning and filter options to COM data through
 * bindings, checks paths through the shared Validate_Paths, and lets the user browse for the
 * cabinet root, which only fills the box until OK stores it.
 */
#include "dialogs/settings/SettingsHubPage.h"

#include "dialogs/settings/SettingsPathChecks.h"
#include "frame/MyUtilsFiles.h"
#include "platform/Shell.h"

#include "ui_SettingsHubPage.h"

namespace qs {

TSettingsHubPage::TSettingsHubPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttHub), ui(std::make_unique<Ui::SettingsHubPage>())
{
    ui->setupUi(NewPanel());
    using B = TSettingsBinding;
    // The show box is bound inversely to HideItemCount.
    FBindings = {
        B::checkInverted("cbxShowItemCount", comBool(&TCOMData::HideItemCount)),
        B::check("cbxConfirmDrop", comBool(&TCOMData::ConfirmDrop)),
        B::check("cbxConfirmDropToNo", comBool(&TCOMData::ConfirmDropToNo)),
        B::check("cbxConfirmFileIt", comBool(&TCOMData::ConfirmFileIt)),
        B::check("cbxInLineEditing", comBool(&TCOMData::InLineEditing)),
        B::check("cbxFileHintsOn", comBool(&TCOMData::FileHintsOn)),
        B::check("cbxDoubleClickExpand", comBool(&TCOMData::DoubleClickExpand)),
        B::check("cbxFullFileRefresh", comBool(&TCOMData::FullFileRefresh)),
        B::check("cbxForceInboxFolders", comBool(&TCOMData::ForceInboxFolders)),
        B::check("cbxAdvShellRefreshOff", comBool(&TCOMData::AdvShellRefreshOff)),
        B::trimmedText("edtCabRootPath", comText(&TCOMData::CabRootPath)),
        B::rowPlusOne("cbVersionIncrement", comInt(&TCOMData::VersionIncrement)),
        B::check("cbxFillIncrementGaps", comBool(&TCOMData::FillIncrementGaps)),
        B::check("cbxUseUnderscore", comBool(&TCOMData::UseUnderscore)),
        B::text("edtFileFilters", comText(&TCOMData::FileFilters)),
        B::row({"cbFolderOverlay"}, comInt(&TCOMData::FolderOverlay)),
        B::row({"cbFileWinColor"}, comInt(&TCOMData::FileWinColor)),
    };
    connect(ui->btnCabRootBrowse, &QPushButton::clicked, this,
            &TSettingsHubPage::btnCabRootBrowseClick);
}

TSettingsHubPage::~TSettingsHubPage() = default;

// Returns the box as typed; no trimming is done here, unlike the trimmedText binding.
QString TSettingsHubPage::CabRootPath() const
{
    return ui->edtCabRootPath->text();
}

bool TSettingsHubPage::Validate()
{
    // Validate_Paths is handed the whole form rather than this page.
    return Validate_Paths(Form());
}

void TSettingsHubPage::btnCabRootBrowseClick()
{
    // Kept in the box: OK stores it, Cancel forgets it.
    const QString folder = shell().browseForFolder(
        this, QStringLiteral("Select Cabinet Root Folder"), ui->edtCabRootPath->text());
    // An empty answer or a folder that FolderExists rejects leaves the box unchanged.
    if (!folder.isEmpty() && FolderExists(folder))
        ui->edtCabRootPath->setText(folder);
    // Focus returns to OK whether or not a folder was taken.
    FocusOK();
}

} // namespace qs
