/*
 * Keeps the barcode list in step with BarCodesText in the COM data: LoadPage and the buttons fill
 * the list, SavePage writes it back as CRLF-joined lines, and the dilate box goes through its
 * binding.
 */
#include "dialogs/settings/SettingsBarCodesPage.h"

#include "data/settings/Settings.h"
#include "data/settings/SettingsText.h"
#include "dialogs/BarcodesFrm.h"

#include "ui_SettingsBarCodesPage.h"

#include <QRegularExpression>

namespace qs {

TSettingsBarCodesPage::TSettingsBarCodesPage(TfrmSuiteSettings& AForm)
    : TSettingsPage(AForm, sttBarCodes), ui(std::make_unique<Ui::SettingsBarCodesPage>())
{
    FPanel = NewPanel();
    ui->setupUi(FPanel);

    using B = TSettingsBinding;
    FBindings = {
        B::check(QStringLiteral("cbxBarCodesDilate"), comBool(&TCOMData::BarCodesDilate)),
    };

    // The picker stores the types itself; the list shows what it stored.
    connect(ui->btnEditBarcodes, &QPushButton::clicked, this, [this] {
        if (EditBarcodeTypes(this))
            fill(GetCOMData().BarCodesText);
    });
    // Restore changes only the list; the defaults reach the COM data when SavePage runs.
    connect(ui->btnRestoreBarcodes, &QPushButton::clicked, this,
            [this] { fill(DefaultBarCodeTypes()); });
}

TSettingsBarCodesPage::~TSettingsBarCodesPage() = default;

QStringList TSettingsBarCodesPage::BarCodes() const
{
    QStringList out;
    for (int i = 0; i < ui->lbBarCodes->count(); ++i)
        out << ui->lbBarCodes->item(i)->text();
    return out;
}

void TSettingsBarCodesPage::fill(const QString& AText)
{
    ui->lbBarCodes->clear();
    // Any of CRLF, LF or CR ends a line and empty lines are dropped, so two lines with a blank
    // line between give two items; a line of spaces stays.
    QStringList lines = AText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    lines.removeAll(QString());
    ui->lbBarCodes->addItems(lines);
}

void TSettingsBarCodesPage::LoadPage()
{
    const TCOMData& com = GetCOMData();
    fill(com.BarCodesText);
    // The label and list are marked red only when IsAdmin() holds.
    for (QWidget* w :
         {static_cast<QWidget*>(ui->lblBarCodes), static_cast<QWidget*>(ui->lbBarCodes)})
        SetRedControl(w, IsAdmin());
    // Only an administrator editing a group may change what the group forces.
    FPanel->setEnabled(IsAdmin() || !com.ForceBarCodes);
}

void TSettingsBarCodesPage::SavePage()
{
    // trimmed removes only outer whitespace; an empty list stores an empty text.
    GetCOMData().BarCodesText = BarCodes().join(QStringLiteral("\r\n")).trimmed();
}

} // namespace qs
