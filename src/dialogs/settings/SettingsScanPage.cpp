/*
 * The scan settings page binds its checkboxes and batch folder field to the common settings
 * through FBindings. It handles the scanner mode, transfer and three profile lists by hand in
 * LoadPage and SavePage. Profile lists are filled from the scan or OCR job collections, and a
 * collection that is empty is asked to load its profiles first. The two profile buttons pass the
 * shown name to the form's OnManageProfiles handler and then rebuild the lists. updateEnabled
 * keeps the ScanSnap profile list and the batch folder controls in step with their checkboxes, on
 * load and on every toggle.
 */
#include "dialogs/settings/SettingsScanPage.h"

#include "data/core/BrandingCore.h"
#include "data/core/DataAppCore.h"
#include "data/core/DataCore.h"
#include "data/jobs/ScanJobs.h"
#include "data/settings/Settings.h"
#include "dialogs/settings/SuiteSettingsFrm.h"
#include "frame/MyUtilsFiles.h"
#include "platform/Shell.h"

#include "ui_SettingsScanPage.h"

namespace qs {

namespace {

// Works with any collection offering Count, LoadProfiles and GetItem. An empty collection loads
// its profiles once before it is read, so one that is still empty afterwards gives an empty list.
// Items that GetItem returns as null are skipped.
template <class TItems> QStringList profileNames(TItems& AItems)
{
    if (AItems.Count() == 0)
        AItems.LoadProfiles();
    QStringList names;
    for (qsizetype i = 0; i < AItems.Count(); ++i) {
        if (const TDataItem* item = AItems.GetItem(i))
            names << item->Name();
    }
    return names;
}

// The names, with ASelect selected; the first row when it is not listed.
void fillNames(QComboBox* AList, const QStringList& ANames, const QString& ASelect)
{
    AList->clear();
    AList->addItems(ANames);
    // findText gives -1 for a name that is not listed, and std::max turns that into row 0. For
    // example, selecting "Old" from {"A", "Old"} picks row 1, while "Gone" picks row 0.
    AList->setCurrentIndex(std::max(0, AList->findText(ASelect)));
}

} // namespace

TSettingsScanPage::TSettingsScanPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttScan), ui(std::make_unique<Ui::SettingsScanPage>())
{
    ui->setupUi(NewPanel());

    using B = TSettingsBinding;
    // Each binding pairs a control's object name with one field of the common settings. The mode,
    // transfer and profile lists are left out here and handled in LoadPage and SavePage.
    FBindings = {
        B::check(QStringLiteral("cbxScanNoProgress"), comBool(&TCOMData::ScanNoProgress)),
        B::check(QStringLiteral("cbxScanUseOld"), comBool(&TCOMData::ScanUseOld)),
        B::check(QStringLiteral("cbxSkipScanSnapRename"), comBool(&TCOMData::SkipScanSnapRename)),
        B::check(QStringLiteral("cbxNoScanSnapSelName"), comBool(&TCOMData::NoScanSnapSelName)),
        B::check(QStringLiteral("cbxOCRScanSnap"), comBool(&TCOMData::OCRScanSnap)),
        B::check(QStringLiteral("cbxOCRUseBatchDir"), comBool(&TCOMData::OCRUseBatchDir)),
        B::text(QStringLiteral("edtOCRBatchDir"), comText(&TCOMData::OCRBatchDir)),
    };

    // Both toggles rerun updateEnabled, so the dependent controls follow the boxes while the user
    // clicks, not only on load.
    connect(ui->cbxOCRScanSnap, &QCheckBox::toggled, this, &TSettingsScanPage::updateEnabled);
    connect(ui->cbxOCRUseBatchDir, &QCheckBox::toggled, this, &TSettingsScanPage::updateEnabled);
    connect(ui->btnScanProfiles, &QPushButton::clicked, this, [this] { manageProfiles(false); });
    connect(ui->btnOCRProfiles, &QPushButton::clicked, this, [this] { manageProfiles(true); });
    connect(ui->btnBrowseOCRBatchDir, &QPushButton::clicked, this,
            &TSettingsScanPage::browseBatchDir);
}

TSettingsScanPage::~TSettingsScanPage() = default;

void TSettingsScanPage::LoadPage()
{
    TCOMData& com = GetCOMData();
    // A negative stored mode counts as row 0. A mode past the last row shows row 0 and also sets
    // the transfer to 1 before it is checked below: mode 5 with three rows gives mode row 0, and
    // transfer row 1 if that list has at least two rows.
    const int mode = std::max(0, com.ScanMode);
    if (mode >= ui->cbScanMode->count()) {
        ui->cbScanMode->setCurrentIndex(0);
        com.ScanTransfer = 1;
    } else {
        ui->cbScanMode->setCurrentIndex(mode);
    }
    // An out-of-range transfer shows row 0 but stays unchanged in the settings until SavePage
    // writes the shown row.
    const bool knownTransfer =
        com.ScanTransfer >= 0 && com.ScanTransfer < ui->cbScanTransfer->count();
    ui->cbScanTransfer->setCurrentIndex(knownTransfer ? com.ScanTransfer : 0);

    fillScanProfiles(com.ScanDefaultProfile);
    fillOCRProfiles(ui->cbOCRDefaultProfile, com.OCRDefaultProfile);
    fillOCRProfiles(ui->cbOCRScanSnapProfile, com.OCRScanSnapProfile);

    // The name comes from the conversion program's branding only when both objects exist.
    // Otherwise it stays empty, giving an empty group title and an Integration text with nothing
    // in place of %1.
    QString product;
    if (const TDataCore& core = GetDataCore(); core.VellConvert && core.VellConvert->Branding)
        product = core.VellConvert->Branding->ProductName();
    ui->grpOCRBatch->setTitle(product);
    ui->cbxOCRUseBatchDir->setText(ScanText::Integration.arg(product));
    updateEnabled();
}

void TSettingsScanPage::SavePage()
{
    TCOMData& com = GetCOMData();
    // currentIndex is -1 only for an empty list, and std::max stores 0 in that case.
    com.ScanMode = std::max(0, ui->cbScanMode->currentIndex());
    com.ScanTransfer = std::max(0, ui->cbScanTransfer->currentIndex());
    // The lists hold names; the shown name is stored.
    com.ScanDefaultProfile = ui->cbScanDefaultProfile->currentText();
    com.OCRDefaultProfile = ui->cbOCRDefaultProfile->currentText();
    com.OCRScanSnapProfile = ui->cbOCRScanSnapProfile->currentText();
}

void TSettingsScanPage::fillScanProfiles(const QString& ASelect)
{
    fillNames(ui->cbScanDefaultProfile, profileNames(GetScanJobs()), ASelect);
}

void TSettingsScanPage::fillOCRProfiles(QComboBox* AList, const QString& ASelect)
{
    fillNames(AList, profileNames(GetOCRJobs()), ASelect);
}

void TSettingsScanPage::manageProfiles(bool AIsOCR)
{
    // Without a handler the profile buttons do nothing.
    if (!Rec().OnManageProfiles)
        return;
    QString name = (AIsOCR ? ui->cbOCRDefaultProfile : ui->cbScanDefaultProfile)->currentText();
    Rec().OnManageProfiles(AIsOCR, name);
    // After the handler returns, the list whose button was pressed selects the job collection's
    // LastSelName.
    if (AIsOCR) {
        // The ScanSnap choice is read before the refill clears its list, so it is kept if that
        // name still exists; otherwise fillNames falls back to row 0.
        const QString scanSnap = ui->cbOCRScanSnapProfile->currentText();
        fillOCRProfiles(ui->cbOCRDefaultProfile, GetOCRJobs().LastSelName);
        fillOCRProfiles(ui->cbOCRScanSnapProfile, scanSnap);
    } else {
        fillScanProfiles(GetScanJobs().LastSelName);
    }
}

void TSettingsScanPage::updateEnabled()
{
    ui->cbOCRScanSnapProfile->setEnabled(ui->cbxOCRScanSnap->isChecked());
    const bool batch = ui->cbxOCRUseBatchDir->isChecked();
    // The label, field and browse button share one state, taken from the batch folder box.
    for (QWidget* w :
         {static_cast<QWidget*>(ui->lblOCRBatchDir), static_cast<QWidget*>(ui->edtOCRBatchDir),
          static_cast<QWidget*>(ui->btnBrowseOCRBatchDir)})
        w->setEnabled(batch);
}

void TSettingsScanPage::browseBatchDir()
{
    const QString folder =
        shell().browseForFolder(this, ScanText::BatchBrowseTitle, ui->edtOCRBatchDir->text());
    // An empty answer, or a folder that FolderExists rejects, leaves the field as it was.
    if (!folder.isEmpty() && FolderExists(folder))
        ui->edtOCRBatchDir->setText(folder);
}

} // namespace qs
