/*
 * Settings page for the recycle bin, the e-mail footer, the portal button, the application bar and
 * the stamps folder, plus two free helpers for the footer file and the stamps folder. The recycle
 * choice is kept in one RecyclePath string, where two fixed texts stand for Delete and Default and
 * anything else is a custom path. The footer lives in a text file rather than the COM data and is
 * rewritten only when it was edited. FLoading stops LoadPage's own text changes from counting as
 * edits. Visibility of the recycle group, portal box and app-bar button depends on data-core
 * switches, policy data and administrator rights.
 */
#include "dialogs/settings/SettingsMiscPage.h"

#include "data/core/DataCore.h"
#include "data/settings/Settings.h"
#include "dialogs/DialogsLog.h"
#include "dialogs/settings/SettingsPathChecks.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"
#include "platform/Shell.h"

#include "ui_SettingsMiscPage.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <unistd.h>

namespace qs {

QString EmailSignatureFileName()
{
    // IncludePathDelimiter joins the data root and the file name with a single separator.
    return IncludePathDelimiter(GetDataRootPath()) + QStringLiteral("EmailSignature.txt");
}

// Empty is returned when the application data folder is empty, relative, not a directory or owned
// by a different user id; the stamps path is kept only if it still lies within that folder after
// cleanPath.
QString CustomStampsFolder()
{
    // Made on demand, so only where this user's own files live.
    const QString appData = GetUserAppDataFolder();
    const QFileInfo info(appData);
    if (appData.isEmpty() || !IsFullPath(appData) || !info.isDir() || info.ownerId() != ::getuid())
        return {};
    const QString stamps = QDir::cleanPath(
        appData + QStringLiteral("/Tracker Software/PDF-XChange Viewer/2.0/Stamps"));
    return IsSameOrNestedPath(appData, stamps, true, false) ? stamps : QString();
}

TSettingsMiscPage::TSettingsMiscPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttMisc), ui(std::make_unique<Ui::SettingsMiscPage>())
{
    // The panel is not kept; the page reaches its widgets through ui.
    ui->setupUi(NewPanel());
    using B = TSettingsBinding;
    // The footer switch is inverted because the stored field is NoEmailTagLine.
    FBindings = {
        B::forceOnly({"rgRecycleBin"}, &TCOMData::ForceRecyclePath),
        B::checkInverted("cbxEmailTagLine", comBool(&TCOMData::NoEmailTagLine)),
        B::check("cbxUseSendMail", comBool(&TCOMData::UseSendMail)),
        B::check("cbxHidePortalButton", comBool(&TCOMData::HidePortalButton)),
    };
    for (QRadioButton* rb : {ui->rbRecycleDelete, ui->rbRecycleDefault, ui->rbRecycleCustom})
        connect(rb, &QRadioButton::toggled, this, &TSettingsMiscPage::updateRecycleBin);
    connect(ui->btnRecycleBinBrowse, &QPushButton::clicked, this,
            &TSettingsMiscPage::btnRecycleBinBrowseClick);
    for (QCheckBox* box : {ui->cbxEmailTagLine, ui->cbxUseSendMail, ui->cbxHidePortalButton})
        connect(box, &QCheckBox::toggled, this, &TSettingsMiscPage::updateEmail);
    // setPlainText in LoadPage fires this too; FLoading keeps that from marking the footer edited.
    connect(ui->memEmailTagLine, &QPlainTextEdit::textChanged, this, [this] {
        if (!FLoading)
            FEmailTagLineChanged = true;
    });
    connect(ui->btnEditAppBar, &QPushButton::clicked, this, &TSettingsMiscPage::btnEditAppBarClick);
    connect(ui->btnOpenStamps, &QPushButton::clicked, this, &TSettingsMiscPage::btnOpenStampsClick);
}

TSettingsMiscPage::~TSettingsMiscPage() = default;

int TSettingsMiscPage::RecycleBinRow() const
{
    if (ui->rbRecycleCustom->isChecked())
        return RecycleCustom;
    // Neither Custom nor Default checked counts as Delete.
    return ui->rbRecycleDefault->isChecked() ? RecycleDefault : RecycleDelete;
}

QString TSettingsMiscPage::RecycleBinPath() const
{
    return ui->edtRecycleBinPath->text();
}

bool TSettingsMiscPage::RecycleBinStored() const
{
    // isHidden reads the group's own hidden flag, which LoadPage sets from policy.
    return !ui->rgRecycleBin->isHidden() && ui->rgRecycleBin->isEnabled();
}

void TSettingsMiscPage::LoadPage()
{
    FLoading = true;
    const TCOMData& com = GetCOMData();
    // Non-administrators lose the choice when policy denies it.
    ui->rgRecycleBin->setVisible(IsAdmin() || !GetPOLData().DenyRecycleBin);
    const QString recycle = com.RecyclePath.trimmed();
    ui->edtRecycleBinPath->clear();
    // Empty or "." means Delete, "My Recycle Bin" means Default, and any other trimmed text is a
    // custom path shown in the edit.
    if (recycle.isEmpty() || recycle == MiscText::RecycleDelete) {
        ui->rbRecycleDelete->setChecked(true);
    } else if (recycle == MiscText::RecycleDefault) {
        ui->rbRecycleDefault->setChecked(true);
    } else {
        ui->rbRecycleCustom->setChecked(true);
        ui->edtRecycleBinPath->setText(recycle);
    }
    // Called directly, since setChecked on an already checked button emits no toggled.
    updateRecycleBin();

    QString footer;
    // A missing or unreadable file gives an empty footer.
    if (!QFileInfo::exists(EmailSignatureFileName()) ||
        !TryLoadTextFile(EmailSignatureFileName(), footer))
        footer.clear();
    // The file ends its last line; the box shows the lines.
    if (footer.endsWith(QStringLiteral("\r\n")))
        footer.chop(2);
    else if (footer.endsWith(u'\n'))
        footer.chop(1);
    ui->memEmailTagLine->setPlainText(footer);
    // Cleared after the text is set so only user edits count.
    FEmailTagLineChanged = false;
    updateEmail();

    ui->gbPortal->setVisible(GetDataCore().AllowPortal());
    // Shown only when a handler exists and the user is an administrator or policy allows it.
    ui->btnEditAppBar->setVisible(bool(Rec().OnEditAppBar) &&
                                  (IsAdmin() || !GetPOLData().DenyAppBar));
    FLoading = false;
}

void TSettingsMiscPage::SavePage()
{
    TCOMData& com = GetCOMData();
    // When the choice is hidden or disabled, RecyclePath keeps its previous value.
    if (RecycleBinStored()) {
        switch (RecycleBinRow()) {
        case RecycleDelete:
            com.RecyclePath = MiscText::RecycleDelete;
            break;
        case RecycleDefault:
            com.RecyclePath = MiscText::RecycleDefault;
            break;
        default:
            // The custom path is stored as typed; LoadPage trims it when reading.
            com.RecyclePath = ui->edtRecycleBinPath->text();
            break;
        }
    }
    // Only a footer the user could edit is written.
    if (ui->memEmailTagLine->isEnabled() && FEmailTagLineChanged) {
        const QString path = EmailSignatureFileName();
        // A failed write is only logged, and the flag is cleared either way.
        if (!TrySaveTextFile(path, ui->memEmailTagLine->toPlainText()))
            qCWarning(lcDialogs) << "E-mail footer not written:" << path;
        FEmailTagLineChanged = false;
    }
}

bool TSettingsMiscPage::Validate()
{
    // Checked once with the Manage Files page when that was entered too.
    const int hub = Form().IndexOfTab(sttHub);
    // If the Manage tab has changed, the paths are taken as already checked.
    if (hub >= 0 && Form().GetItemData(hub)->HasChanged)
        return true;
    return Validate_Paths(Form());
}

void TSettingsMiscPage::updateRecycleBin()
{
    // The path controls need both the Custom choice and an enabled group.
    const bool custom = ui->rbRecycleCustom->isChecked() && ui->rgRecycleBin->isEnabled();
    for (QWidget* w : {static_cast<QWidget*>(ui->lblRecycleBinPath),
                       static_cast<QWidget*>(ui->edtRecycleBinPath),
                       static_cast<QWidget*>(ui->btnRecycleBinBrowse)})
        w->setEnabled(custom);
}

// Sending mail disables the footer switch; the footer box is editable only with the switch on and
// sending mail off, and its background takes the button colour when disabled.
void TSettingsMiscPage::updateEmail()
{
    const bool sendMail = ui->cbxUseSendMail->isChecked();
    ui->cbxEmailTagLine->setEnabled(!sendMail);
    const bool memo = ui->cbxEmailTagLine->isChecked() && !sendMail;
    ui->memEmailTagLine->setEnabled(memo);
    QPalette pal = ui->memEmailTagLine->palette();
    pal.setColor(QPalette::Base, palette().color(memo ? QPalette::Base : QPalette::Button));
    ui->memEmailTagLine->setPalette(pal);
}

// A chosen folder must be a network path, must exist, and must not be the root of its volume; a
// missing folder is ignored without a message.
void TSettingsMiscPage::btnRecycleBinBrowseClick()
{
    const QString folder = shell().browseForFolder(this, QStringLiteral("Select Recycle Bin Path"),
                                                   ui->edtRecycleBinPath->text());
    if (!folder.isEmpty()) {
        if (!IsNetworkPath(folder)) {
            ShowMessageBox(MiscText::NetworkRequired, MiscText::NetworkRequiredCaption, 0, this);
        } else if (FolderExists(folder)) {
            if (QDir::cleanPath(QStorageInfo(folder).rootPath()) == QDir::cleanPath(folder))
                ShowMessageBox(MiscText::RootDrive, MiscText::RootDriveCaption, 0, this);
            else
                ui->edtRecycleBinPath->setText(folder);
        }
    }
    // Focus returns to OK whatever happened.
    FocusOK();
}

void TSettingsMiscPage::btnEditAppBarClick()
{
    if (Rec().OnEditAppBar)
        Rec().OnEditAppBar();
    FocusOK();
}

void TSettingsMiscPage::btnOpenStampsClick()
{
    const QString stamps = CustomStampsFolder();
    // The folder is created on demand before it is opened; an empty result opens nothing.
    if (!stamps.isEmpty() && ForceFolder(stamps))
        shell().openDocument(stamps);
}

} // namespace qs
