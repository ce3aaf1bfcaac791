// The barcode-type picker: which rows start checked, what OK stores, and the
// refused empty selection.
#include "DialogsFixture.h"

#include "data/settings/Settings.h"
#include "dialogs/BarcodesFrm.h"

#include <QListWidget>
#include <QPushButton>

namespace qs {
namespace {

// Fixture whose static helpers find the picker's widgets by object name, so they work both on a
// dialog built directly and on one handed to a dialogs() expectation.
class BarcodesFrm : public test::DialogsFixture {
protected:
    static QListWidget* list(QDialog& d)
    {
        return d.findChild<QListWidget*>(QStringLiteral("clBarcodes"));
    }
    // Collects the texts of the checked rows from top to bottom, so the result follows list order
    // and not the order of the stored text; an empty list means no row is checked.
    static QStringList checked(QDialog& d)
    {
        QStringList names;
        for (int i = 0; i < list(d)->count(); ++i)
            if (list(d)->item(i)->checkState() == Qt::Checked)
                names << list(d)->item(i)->text();
        return names;
    }
    // The button's object name is given as a Latin-1 C string and converted before the lookup.
    static void click(QDialog& d, const char* name)
    {
        d.findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }
};

TEST_F(BarcodesFrm, ListsEveryTypeInOrder)
{
    // Built directly rather than through EditBarcodeTypes, so the rows and title come from the
    // constructor alone.
    TfrmBarcodes d(nullptr);
    QStringList rows;
    for (int i = 0; i < list(d)->count(); ++i)
        rows << list(d)->item(i)->text();
    // Thirty-two rows: BT_All and its two groups come first, then the rest exactly as listed, so a
    // type added, dropped or moved fails here.
    EXPECT_EQ(rows, (QStringList{"BT_All",
                                 "BT_All_1D",
                                 "BT_All_2D",
                                 "BT_AustraliaPost",
                                 "BT_Codabar",
                                 "BT_Code11",
                                 "BT_Code128",
                                 "BT_Code39",
                                 "BT_Code39Extended",
                                 "BT_Code93",
                                 "BT_DataMatrix",
                                 "BT_EAN13",
                                 "BT_EAN8",
                                 "BT_IntelligentMail",
                                 "BT_Inter2of5",
                                 "BT_MicroQRCode",
                                 "BT_PatchCode",
                                 "BT_PDF417",
                                 "BT_PharmaCode",
                                 "BT_Planet",
                                 "BT_Plus2",
                                 "BT_Plus5",
                                 "BT_Postnet",
                                 "BT_QRCode",
                                 "BT_RM4SCC",
                                 "BT_RSS14",
                                 "BT_RSSExpanded",
                                 "BT_RSSLimited",
                                 "BT_UCC128",
                                 "BT_Unknown",
                                 "BT_UPCA",
                                 "BT_UPCE"}));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Barcodes"));
}

TEST_F(BarcodesFrm, ChecksWholeLinesAndStoresTheCheckedInListOrder)
{
    struct Case {
        QString text;
        QStringList checked;
        QString stored; // after OK
    };
    // In the second case bt_upca differs in case, " BT_EAN8" has a leading blank, BT_Code is only
    // part of a row and BT_Aztec is no row, so only BT_All and BT_UPCE match; the input uses LF
    // and its last line has no terminator, yet OK writes CRLF after each line, with BT_All first.
    const QList<Case> cases = {
        {"BT_Code39\r\nBT_Code39Extended\r\nBT_MicroQRCode\r\nBT_QRCode\r\n",
         {"BT_Code39", "BT_Code39Extended", "BT_MicroQRCode", "BT_QRCode"},
         "BT_Code39\r\nBT_Code39Extended\r\nBT_MicroQRCode\r\nBT_QRCode\r\n"},
        // Only exact lines count: another case, a blank, a part of a line or
        // a retired name is not checked, and the retired name is gone after OK.
        {"BT_UPCE\nbt_upca\n BT_EAN8\nBT_Code\nBT_Aztec\nBT_All",
         {"BT_All", "BT_UPCE"},
         "BT_All\r\nBT_UPCE\r\n"},
    };
    for (const Case& c : cases) {
        // Failures are labelled with the input text, so the failing case can be told apart.
        SCOPED_TRACE(c.text.toStdString());
        GetCOMData().BarCodesText = c.text;
        // The handler runs in place of the modal loop: it checks the rows as loaded, presses OK,
        // and its return value becomes the dialog's result.
        test::dialogs().expect(QStringLiteral("frmBarcodes"), [&c](QDialog& d) {
            EXPECT_EQ(checked(d), c.checked);
            click(d, "btnOK");
            return d.result();
        });
        // True means OK was taken; verifyAndReset then fails if the expected dialog never opened.
        EXPECT_TRUE(EditBarcodeTypes(nullptr));
        test::dialogs().verifyAndReset();
        EXPECT_EQ(GetCOMData().BarCodesText, c.stored);
    }
}

TEST_F(BarcodesFrm, RefusesAnEmptySelection)
{
    const QString before = QStringLiteral("BT_QRCode\r\n");
    GetCOMData().BarCodesText = before;
    test::dialogs().expect(QStringLiteral("frmBarcodes"), [](QDialog& d) {
        // Clear unchecks every row.
        click(d, "btnClear");
        EXPECT_TRUE(checked(d).isEmpty());
        // OK with no row checked shows the box expected below and leaves the dialog open.
        click(d, "btnOK");
        EXPECT_NE(d.result(), int(QDialog::Accepted));
        // Cancel then ends the dialog, so EditBarcodeTypes returns false and the stored text stays
        // as it was.
        click(d, "btnCancel");
        return d.result();
    });
    test::messages().expect(QStringLiteral("You must select at least one Barcode Type."), IDOK,
                            QStringLiteral("No Selection"));
    EXPECT_FALSE(EditBarcodeTypes(nullptr));
    EXPECT_EQ(GetCOMData().BarCodesText, before);

    // Clear, then one row checked again: that row alone is stored.
    test::dialogs().expect(QStringLiteral("frmBarcodes"), [](QDialog& d) {
        click(d, "btnClear");
        // Row 31 is the last row, BT_UPCE, as ListsEveryTypeInOrder lists them.
        list(d)->item(31)->setCheckState(Qt::Checked);
        click(d, "btnOK");
        return d.result();
    });
    EXPECT_TRUE(EditBarcodeTypes(nullptr));
    EXPECT_EQ(GetCOMData().BarCodesText, QStringLiteral("BT_UPCE\r\n"));
}

} // namespace
} // namespace qs
