#pragma once

#include "frame/ui/AppCoreForms.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Ui {
class BarcodesFrm;
}

namespace qs {

namespace BarcodesText {
inline const QString NoSelection = QStringLiteral("You must select at least one Barcode Type.");
inline const QString NoSelectionCaption = QStringLiteral("No Selection");
} // namespace BarcodesText

// Every barcode symbology the suite's reader can look for, in list order.
const QStringList& BarcodeTypeNames();

// Chooses the barcode types of the user's common settings (BarCodesText,
// one name per line).
class TfrmBarcodes : public TEscForm {
    Q_OBJECT
public:
    explicit TfrmBarcodes(QWidget* AOwner);
    ~TfrmBarcodes() override;

    // The checked names in list order.
    QStringList CheckedNames() const;

private:
    void btnOKClick();
    void btnClearClick();

    std::unique_ptr<Ui::BarcodesFrm> ui;
};

// True on OK; BarCodesText then holds the checked names.
bool EditBarcodeTypes(QWidget* AOwner);

} // namespace qs
