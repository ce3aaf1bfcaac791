/*
 * A dialog that lets the user tick barcode types from a fixed name list and stores the ticked
 * names in the common settings' BarCodesText, one name per line. The constructor adds one
 * checkable item per name and ticks those found as whole lines of the current text. OK gathers the
 * ticked items in list order, refuses an empty choice with a message, and writes each name
 * followed by CR LF before accepting. EditBarcodeTypes runs the dialog modally and reports whether
 * it was accepted.
 */
#include "dialogs/BarcodesFrm.h"

#include "data/settings/Settings.h"
#include "frame/MyUtilsSystem.h"
#include "platform/MessageService.h"
#include "platform/TextCodec.h"

#include "ui_BarcodesFrm.h"

namespace qs {

const QStringList& BarcodeTypeNames()
{
    // clang-format off
    static const QStringList names = {
        "BT_All",          "BT_All_1D",     "BT_All_2D",         "BT_AustraliaPost", "BT_Codabar",
        "BT_Code11",       "BT_Code128",    "BT_Code39",         "BT_Code39Extended", "BT_Code93",
        "BT_DataMatrix",   "BT_EAN13",      "BT_EAN8",           "BT_IntelligentMail", "BT_Inter2of5",
        "BT_MicroQRCode",  "BT_PatchCode",  "BT_PDF417",         "BT_PharmaCode",    "BT_Planet",
        "BT_Plus2",        "BT_Plus5",      "BT_Postnet",        "BT_QRCode",        "BT_RM4SCC",
        "BT_RSS14",        "BT_RSSExpanded", "BT_RSSLimited",    "BT_UCC128",        "BT_Unknown",
        "BT_UPCA",         "BT_UPCE",
    };
    // clang-format on
    return names;
}

TfrmBarcodes::TfrmBarcodes(QWidget* AOwner)
    : TEscForm(AOwner), ui(std::make_unique<Ui::BarcodesFrm>())
{
    ui->setupUi(this);
    // Only whole lines count: a name the reader no longer knows is dropped on OK.
    const QStringList current = text::splitLines(GetCOMData().BarCodesText);
    for (const QString& name : BarcodeTypeNames()) {
        auto* item = new QListWidgetItem(name, ui->clBarcodes);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The match is against whole lines, so a name shows as ticked only if some line equals it
        // exactly.
        item->setCheckState(current.contains(name) ? Qt::Checked : Qt::Unchecked);
    }
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmBarcodes::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnClear, &QPushButton::clicked, this, &TfrmBarcodes::btnClearClick);
}

TfrmBarcodes::~TfrmBarcodes() = default;

QStringList TfrmBarcodes::CheckedNames() const
{
    QStringList names;
    for (int i = 0; i < ui->clBarcodes->count(); ++i) {
        const QListWidgetItem* item = ui->clBarcodes->item(i);
        // Only fully checked items count.
        if (item->checkState() == Qt::Checked)
            names << item->text();
    }
    return names;
}

void TfrmBarcodes::btnClearClick()
{
    // Clearing only changes the ticks; nothing is stored until OK.
    for (int i = 0; i < ui->clBarcodes->count(); ++i)
        ui->clBarcodes->item(i)->setCheckState(Qt::Unchecked);
}

void TfrmBarcodes::btnOKClick()
{
    const QStringList names = CheckedNames();
    // An empty choice keeps the dialog open and leaves BarCodesText as it was.
    if (names.isEmpty()) {
        ShowMessageBox(BarcodesText::NoSelection, BarcodesText::NoSelectionCaption, 0, this);
        return;
    }
    QString text;
    // Every name gets a CR LF, the last one too, so two names give "BT_EAN13\r\nBT_QRCode\r\n".
    for (const QString& name : names)
        text += name + QStringLiteral("\r\n");
    GetCOMData().BarCodesText = text;
    accept();
}

bool EditBarcodeTypes(QWidget* AOwner)
{
    // The dialog lives on the stack and is destroyed when this function returns.
    TfrmBarcodes dialog(AOwner);
    return modalRunner().run(dialog) == QDialog::Accepted;
}

} // namespace qs
