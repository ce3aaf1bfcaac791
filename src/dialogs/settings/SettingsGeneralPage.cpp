/*
 * Ties the start-up, theme, toolbar and viewer controls to COM data through bindings, then adjusts
 * them in LoadPage: the static NewerTheme picks which theme controls show, the separator button
 * shows for administrators or when the data core allows separators, the Outlook drag-drop choice
 * shows only above Outlook 11, and the PDF-opening choice is enabled only while cbxDefaultPDF is
 * unchecked.
 */
#include "dialogs/settings/SettingsGeneralPage.h"

#include "data/core/DataCore.h"
#include "data/settings/Settings.h"
#include "frame/InstalledComponents.h"
#include "frame/MyUtilsSystem.h"

#include "ui_SettingsGeneralPage.h"

namespace qs {

// Starts off in every program; LoadPage reads it, so a program must set it before the page loads.
bool TSettingsGeneralPage::NewerTheme = false;

TSettingsGeneralPage::TSettingsGeneralPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttGeneral), ui(std::make_unique<Ui::SettingsGeneralPage>())
{
    ui->setupUi(NewPanel());
    using B = TSettingsBinding;
    FBindings = {
        B::row({"rbLayoutManage", "rbLayoutEdit", "rbLayoutInbox"},
               comInt(&TCOMData::StartupLayout)),
        B::row({"rbExpModeCabinet", "rbExpModeExplorer"}, comInt(&TCOMData::StartupMode))
            .forced(&TCOMData::ForceStartupMode, {"rgExpModeStart"})
            .whileEnabled(),
        B::check("cbxManageTabFirst", comBool(&TCOMData::ManageTabFirst)),
        B::row({"cbTheme"}, comInt(&TCOMData::Theme)),
        B::row({"cbThemeID"}, comInt(&TCOMData::ThemeID)),
        B::row({"cbThemeAccentID"}, comInt(&TCOMData::ThemeAccentID)),
        B::check("cbxThemeSmall", comBool(&TCOMData::ThemeSmall)),
        B::row({"cbSeparatorButton"}, comInt(&TCOMData::ButtonSeparators)),
        B::row({"cbScanButton"}, comInt(&TCOMData::ButtonScan)),
        B::check("cbxDefaultPDF", comBool(&TCOMData::DefaultPDF)),
        B::check("cbxDefaultTIF", comBool(&TCOMData::DefaultTIF)),
        B::check("cbxTipsOff", comBool(&TCOMData::TipsOff)),
        B::check("cbxLargerFont", comBool(&TCOMData::LargerFont)),
        B::check("cbxGenericThumbs", comBool(&TCOMData::PDFGenericThumbs)),
        B::row({"cbPDFOpenID"}, comInt(&TCOMData::PDFOpenID)),
        B::check("cbxOutlookDragDrop", comBool(&TCOMData::OutlookDragDrop)),
    };
    // toggled follows every change, including one made while loading, and LoadPage calls
    // updatePDFOpen itself for a box loaded unchanged.
    connect(ui->cbxDefaultPDF, &QCheckBox::toggled, this, &TSettingsGeneralPage::updatePDFOpen);
    // Only a user's click warns: loading the box sets it silently.
    connect(ui->cbxLargerFont, &QCheckBox::clicked, this, [this] {
        ShowMessageBox(GeneralText::LargerFont, GeneralText::LargerFontCaption, 0, this);
    });
}

TSettingsGeneralPage::~TSettingsGeneralPage() = default;

void TSettingsGeneralPage::LoadPage()
{
    ui->cbTheme->setVisible(!NewerTheme);
    for (QWidget* w :
         {static_cast<QWidget*>(ui->cbThemeID), static_cast<QWidget*>(ui->cbThemeAccentID),
          static_cast<QWidget*>(ui->cbxThemeSmall)})
        w->setVisible(NewerTheme);
    // The label's shortcut goes to whichever theme list is visible.
    ui->lblTheme->setBuddy(NewerTheme ? ui->cbThemeID : ui->cbTheme);

    // IsAdmin alone is enough to show the separator button.
    const bool separators = IsAdmin() || GetDataCore().AllowSeparators();
    ui->lblSeparatorButton->setVisible(separators);
    ui->cbSeparatorButton->setVisible(separators);

    // Without Outlook the version is 0; version 11 also hides the choice, while 16 shows it.
    const int outlook = IsOutlookInstalled() ? outlookVersion() : 0;
    ui->cbxOutlookDragDrop->setVisible(outlook > 11);
    ui->lblOutlookVersion->setVisible(outlook > 11);
    ui->lblOutlookVersion->setText(QStringLiteral("(Outlook Version %1)").arg(outlook));
    updatePDFOpen();
}

void TSettingsGeneralPage::updatePDFOpen()
{
    const bool open = !ui->cbxDefaultPDF->isChecked();
    ui->lblPDFOpenID->setEnabled(open);
    ui->cbPDFOpenID->setEnabled(open);
}

} // namespace qs
