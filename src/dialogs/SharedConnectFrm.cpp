/*
 * Edits the shared folder path and the switch that turns sharing off, and stores both through the
 * data core only on OK. The constructor takes the configured folder and switch as the start
 * values, and typing keeps FNewDir in step with the box. The write test runs when the box loses
 * focus, after Browse or Clear Path, and again on OK, and OK stays enabled only while the
 * no-access note is hidden. ConnectSharedSettings runs the dialog modally and refreshes the suite
 * programs when either value changed.
 */
#include "dialogs/SharedConnectFrm.h"

#include "data/core/ConfigFile.h"
#include "data/core/DataCore.h"
#include "data/settings/Settings.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/AppCorePrograms.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsSystem.h"
#include "frame/TalkCore.h"
#include "frame/ui/SuiteMessages.h"
#include "platform/CacheReset.h"
#include "platform/MessageService.h"
#include "platform/Shell.h"

#include "ui_SharedConnectFrm.h"

#include <QEvent>

namespace qs {

namespace {

TFolderWriteTest& writeTest()
{
    // An empty function object here means no replacement is installed and checks go to
    // CanWriteToFolder.
    static TFolderWriteTest test;
    return test;
}

bool canWrite(const QString& AFolder)
{
    // When a test is installed, it answers every write check in this dialog in place of
    // CanWriteToFolder.
    return writeTest() ? writeTest()(AFolder) : CanWriteToFolder(AFolder);
}

void resetWriteTest()
{
    writeTest() = nullptr;
}
// Registered with the cache reset, which empties the installed test so checks go back to
// CanWriteToFolder.
QS_REGISTER_CACHE_RESET(&resetWriteTest);

} // namespace

void SetSharedDirWriteTest(TFolderWriteTest ATest)
{
    writeTest() = std::move(ATest);
}

TfrmSharedConnect::TfrmSharedConnect(QWidget* AOwner)
    : TEscForm(AOwner), ui(std::make_unique<Ui::SharedConnectFrm>())
{
    ui->setupUi(this);
    ui->lblNoAccess->setText(SharedConnectText::NoAccess);
    ui->lblNoAccess->setVisible(false);

    // The start and new folders begin equal because the textChanged connection comes after
    // setText. UpdateUI(false) therefore skips the write test until the text differs.
    FStartDir = GetConfigFile().SharedDir().trimmed();
    FNewDir = FStartDir;
    ui->edtSharedDir->setText(FStartDir);
    // The configured switch, not "sharing is off right now": an unreachable
    // folder also reads as disabled, and OK would store that as the user's
    // choice.
    FStartDisabled = GetDataCore().SharedSwitchedOff();
    ui->cbxSharedDisabled->setChecked(FStartDisabled);

    connect(ui->edtSharedDir, &QLineEdit::textChanged, this,
            &TfrmSharedConnect::edtSharedDirChange);
    ui->edtSharedDir->installEventFilter(this);
    connect(ui->cbxSharedDisabled, &QCheckBox::toggled, this,
            &TfrmSharedConnect::cbxSharedDisabledClick);
    connect(ui->btnBrowse, &QPushButton::clicked, this, &TfrmSharedConnect::btnBrowseClick);
    connect(ui->lblClearAll, &QLabel::linkActivated, this, &TfrmSharedConnect::lblClearAllClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmSharedConnect::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnHelp, &QPushButton::clicked, this, &TfrmSharedConnect::btnHelpClick);

    // Called by hand because setChecked ran before the toggled connection existed, so the folder
    // panel must be matched to the stored switch here.
    cbxSharedDisabledClick();
    // This is a forced check: a configured folder that cannot be written shows the note and
    // disables OK from the start.
    UpdateUI(true);
    // Typing goes to the folder box, not to the "Clear Path" link that
    // comes first in the layout.
    ui->edtSharedDir->setFocus();
}

TfrmSharedConnect::~TfrmSharedConnect() = default;

void TfrmSharedConnect::UpdateUI(bool AForeCheck)
{
    // Without the force flag, the disk is only tested when the path differs from the start;
    // otherwise the note keeps its last state. An empty path never shows the note.
    if (AForeCheck || FNewDir != FStartDir)
        ui->lblNoAccess->setVisible(!FNewDir.isEmpty() && !canWrite(FNewDir));
    ui->lblUser->setText(SharedConnectText::User.arg(GetDataModel().userName()));
    // The policy lock makes the folder box, switch, Browse and Clear Path read-only or disabled,
    // but OK is not part of the lock.
    const bool locked = GetPOLData().DenySharedDirEdit;
    ui->edtSharedDir->setReadOnly(locked);
    ui->cbxSharedDisabled->setEnabled(!locked);
    ui->btnBrowse->setEnabled(!locked);
    ui->lblClearAll->setEnabled(!locked);
    // OK follows the note alone.
    ui->btnOK->setEnabled(ui->lblNoAccess->isHidden());
}

bool TfrmSharedConnect::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the box runs the write test; single keystrokes do not.
    if (watched == ui->edtSharedDir && event->type() == QEvent::FocusOut)
        edtSharedDirExit();
    return TEscForm::eventFilter(watched, event);
}

void TfrmSharedConnect::edtSharedDirChange(const QString& AText)
{
    FNewDir = AText;
}

void TfrmSharedConnect::edtSharedDirExit()
{
    UpdateUI(false);
}

void TfrmSharedConnect::cbxSharedDisabledClick()
{
    ui->pnlFolder->setEnabled(!ui->cbxSharedDisabled->isChecked());
}

void TfrmSharedConnect::btnBrowseClick()
{
    const QString folder =
        shell().browseForFolder(this, SharedConnectText::BrowseTitle, ui->edtSharedDir->text());
    // An empty answer from the browser, or a path that is not an existing folder, leaves the box
    // unchanged.
    if (folder.isEmpty() || !FolderExists(folder))
        return;
    // setText fires textChanged, which updates FNewDir before UpdateUI tests it.
    ui->edtSharedDir->setText(folder);
    UpdateUI(false);
    if (ui->btnOK->isEnabled())
        ui->btnOK->setFocus();
}

void TfrmSharedConnect::lblClearAllClick()
{
    ui->edtSharedDir->clear();
    UpdateUI(false);
}

void TfrmSharedConnect::btnOKClick()
{
    // Existence gets its own message first; the write test alone would only show the note.
    if (!FNewDir.isEmpty() && !FolderExists(FNewDir)) {
        GetSuiteMessage().Default(this, SharedConnectText::NoFolder,
                                  SharedConnectText::NoFolderCaption, btOK);
        return;
    }
    // Enter while typing reaches here without the box being left, so the
    // folder is tested again before it is stored.
    UpdateUI(true);
    if (!ui->btnOK->isEnabled())
        return;
    TDataCore& core = GetDataCore();
    core.ResetSharedDirInfo();
    const bool disabled = ui->cbxSharedDisabled->isChecked();
    // Stored together or not at all; the window stays with what was entered
    // for the next OK.
    if (!core.SetSharedSettings(FNewDir, disabled)) {
        ShowMessageBox(SuiteSettingsText::CouldNotSave.arg(GetConfigFile().FileName()),
                       SuiteSettingsText::CouldNotSaveCaption, 0, this);
        return;
    }
    // Compared with the start values only after a successful store. ConnectSharedSettings reads
    // this flag to decide on a refresh.
    FHasChanged = FNewDir != FStartDir || disabled != FStartDisabled;
    accept();
}

void TfrmSharedConnect::btnHelpClick()
{
    ShowHelpTopic(this, QStringLiteral("share-connect.htm"));
}

bool ConnectSharedSettings(QWidget* AOwner)
{
    TfrmSharedConnect dialog(AOwner);
    // Returns true on any OK, even when nothing changed; the refresh happens only on a change.
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return false;
    if (dialog.HasChanged())
        RefreshSuitePrograms(true, QString());
    return true;
}

} // namespace qs
