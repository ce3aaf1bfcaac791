/*
 * The separators page shows the location of the separators data file. When the caller supplies an
 * OnEditSeparators handler, it also shows a button that opens the editor. Policy may force the
 * location: a non-admin then sees the box checked and disabled, and SavePage writes nothing.
 * browse writes a confirmed new folder into the common settings at once, separately from SavePage.
 */
#include "dialogs/settings/SettingsSepPage.h"

#include "data/settings/Settings.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/MyUtilsFiles.h"
#include "frame/ui/SuiteMessages.h"
#include "platform/MessageService.h"
#include "platform/Shell.h"

#include "ui_SettingsSepPage.h"

namespace qs {

TSettingsSepPage::TSettingsSepPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttSep), ui(std::make_unique<Ui::SettingsSepPage>())
{
    ui->setupUi(NewPanel());

    connect(ui->cbxUseSeparatorsPath, &QCheckBox::toggled, this, &TSettingsSepPage::updateEnabled);
    connect(ui->btnBrowseSeparators, &QPushButton::clicked, this, &TSettingsSepPage::browse);
    connect(ui->btnEditSeparators, &QPushButton::clicked, this, [this] {
        if (Rec().OnEditSeparators)
            Rec().OnEditSeparators(this);
    });
}

TSettingsSepPage::~TSettingsSepPage() = default;

void TSettingsSepPage::LoadPage()
{
    const TCOMData& com = GetCOMData();
    // The edit button is shown only when the form was given a handler.
    ui->btnEditSeparators->setVisible(bool(Rec().OnEditSeparators));
    // A user whose group forces the location may look but not change it.
    const bool editable = IsAdmin() || !com.ForceSeparatorsPath;
    // The box is checked when a path is stored and in use, or when a non-admin is forced to use
    // it. A stored use flag with an empty path shows unchecked.
    ui->cbxUseSeparatorsPath->setChecked((com.SeparatorsUsePath && !com.SeparatorsPath.isEmpty()) ||
                                         (!IsAdmin() && com.ForceSeparatorsPath));
    ui->cbxUseSeparatorsPath->setEnabled(editable);
    ui->edtSeparatorsPath->setText(com.SeparatorsPath);
    // SetRedControl receives IsAdmin, so these controls are marked for admins and unmarked
    // otherwise.
    for (QWidget* w : {static_cast<QWidget*>(ui->cbxUseSeparatorsPath),
                       static_cast<QWidget*>(ui->lblSeparatorsPath),
                       static_cast<QWidget*>(ui->edtSeparatorsPath)})
        SetRedControl(w, IsAdmin());
    updateEnabled();
}

void TSettingsSepPage::SavePage()
{
    // A disabled box means the location is forced for this user, so the stored values are left
    // alone.
    if (!ui->cbxUseSeparatorsPath->isEnabled())
        return;
    TCOMData& com = GetCOMData();
    com.SeparatorsUsePath = ui->cbxUseSeparatorsPath->isChecked();
    com.SeparatorsPath = ui->edtSeparatorsPath->text();
}

void TSettingsSepPage::updateEnabled()
{
    // The path controls are live only when the box is both checked and editable.
    const bool on = ui->cbxUseSeparatorsPath->isChecked() && ui->cbxUseSeparatorsPath->isEnabled();
    for (QWidget* w : {static_cast<QWidget*>(ui->lblSeparatorsPath),
                       static_cast<QWidget*>(ui->edtSeparatorsPath),
                       static_cast<QWidget*>(ui->btnBrowseSeparators)})
        w->setEnabled(on);
}

void TSettingsSepPage::browse()
{
    // Browsing starts from the stored path, not from the field's text.
    const QString folder =
        shell().browseForFolder(this, SepText::BrowseTitle, GetCOMData().SeparatorsPath);
    if (folder.isEmpty() || !FolderExists(folder))
        return;
    TCOMData& com = GetCOMData();
    // Picking the same folder, compared without regard to case, asks nothing.
    if (folder.compare(com.SeparatorsPath, Qt::CaseInsensitive) == 0)
        return;
    // Only Yes applies the change; No and Cancel both leave it.
    if (GetSuiteMessage().Default(this, SepText::ChangeLocation, SepText::ChangeLocationCaption,
                                  btYesNoCancel) != IDYES)
        return;
    // The field and the common settings are both updated, so a later SavePage writes the same
    // path.
    ui->edtSeparatorsPath->setText(folder);
    com.SeparatorsPath = folder;
}

} // namespace qs
