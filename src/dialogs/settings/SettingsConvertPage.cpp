/*
 * Ties the conversion settings to COM data through bindings and adds two actions: a folder browser
 * that, after a Yes, puts a new backup folder straight into the COM data, and a restart notice
 * when the service box is clicked. LoadPage treats a log expiry of zero as unset.
 */
#include "dialogs/settings/SettingsConvertPage.h"

#include "data/settings/Settings.h"
#include "frame/AppCore.h"
#include "frame/MyUtilsSystem.h"
#include "frame/ui/SuiteMessages.h"
#include "platform/Shell.h"

#include "ui_SettingsConvertPage.h"

#include <QFileInfo>

namespace qs {

namespace {

// Logs are kept this long when nothing was chosen.
constexpr int DefaultLogExpiry = 30;

} // namespace

TSettingsConvertPage::TSettingsConvertPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttVellConvert), ui(std::make_unique<Ui::SettingsConvertPage>())
{
    ui->setupUi(NewPanel());

    FBindings = {
        TSettingsBinding::number(QStringLiteral("edtLogExpiry"),
                                 comInt(&TCOMData::ConvertLogExpiry)),
        TSettingsBinding::text(QStringLiteral("edtDefaultBackupPath"),
                               comText(&TCOMData::ConvertBackupPath)),
        TSettingsBinding::number(QStringLiteral("edtCvtThreads"),
                                 comInt(&TCOMData::ConvertThreads)),
        TSettingsBinding::number(QStringLiteral("edtCvtMaxQueue"),
                                 comInt(&TCOMData::ConvertMaxQueue)),
        TSettingsBinding::check(QStringLiteral("cbxCvtRunAsService"),
                                comBool(&TCOMData::ConvertRunAsService)),
        TSettingsBinding::check(QStringLiteral("cbxCvtSkipLockCheck"),
                                comBool(&TCOMData::ConvertSkipLockCheck)),
    };

    connect(ui->btnBrowseBackup, &QPushButton::clicked, this,
            &TSettingsConvertPage::BrowseBackupPath);
    // Only a click by the user tells about the restart; loading does not click.
    connect(ui->cbxCvtRunAsService, &QCheckBox::clicked, this,
            [this] { ShowMessageBox(ConvertText::Restart, ConvertText::RestartCaption, 0, this); });
}

TSettingsConvertPage::~TSettingsConvertPage() = default;

void TSettingsConvertPage::LoadPage()
{
    TCOMData& com = GetCOMData();
    // Zero is replaced in both the COM data and the box, so either one read afterwards shows 30.
    if (com.ConvertLogExpiry == 0) {
        com.ConvertLogExpiry = DefaultLogExpiry;
        ui->edtLogExpiry->setValue(DefaultLogExpiry);
    }
}

void TSettingsConvertPage::BrowseBackupPath()
{
    // The browser opens at the stored backup folder, not at what the box shows.
    const QString folder =
        shell().browseForFolder(this, ConvertText::BrowseTitle, GetCOMData().ConvertBackupPath);
    // An empty result or a path that is not an existing folder changes nothing.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    TCOMData& com = GetCOMData();
    // Folder names differ by case on this system, so the comparison keeps it.
    if (folder == com.ConvertBackupPath)
        return;
    // Only Yes goes on; No and Cancel both leave the folder as it was.
    if (GetSuiteMessage().Default(this, ConvertText::ChangeBackup, ConvertText::ChangeBackupCaption,
                                  btYesNoCancel) != mrYes)
        return;
    // The box and the COM data are set together, so they agree whichever is read next.
    ui->edtDefaultBackupPath->setText(folder);
    com.ConvertBackupPath = folder;
}

} // namespace qs
