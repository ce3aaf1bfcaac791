// The Scan & OCR, Barcodes and Separators pages, and every page of the
// window in turn.
#include "SettingsPagesFixture.h"

#include "data/jobs/ScanJobs.h"
#include "dialogs/settings/SettingsBarCodesPage.h"
#include "dialogs/settings/SettingsScanPage.h"
#include "dialogs/settings/SettingsSepPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <functional>

namespace qs {
namespace {

using test::child;

using test::comboRows;
using test::SettingsPagesFixture;

// Adds two scan profiles, "Fax" and "Colour", and two OCR profiles, "Letters" and "Invoices", to
// the job lists before each test. The profile combos therefore have known rows, and the round
// trips and profile tests can select these names.
class ScanPages : public SettingsPagesFixture {
protected:
    void SetUp() override
    {
        SettingsPagesFixture::SetUp();
        for (const char* name : {"Fax", "Colour"}) {
            TRecScanJob rec;
            rec.Name = QString::fromLatin1(name);
            GetScanJobs().AddScanJob(rec, false);
        }
        for (const char* name : {"Letters", "Invoices"}) {
            TRecOCRJob rec;
            rec.Name = QString::fromLatin1(name);
            GetOCRJobs().AddOCRJob(rec, false);
        }
    }
};

// Each case names a page and a lambda that fills the shared settings for variant v. Variants 1 and
// 2 give every listed field a different value, so a field the page failed to load or store would
// differ after the round trip.
TEST_F(ScanPages, PagesStoreWhatTheyLoaded)
{
    const QList<RoundTrip> cases = {
        {sttScan,
         [](TCOMData& c, int v) {
             // Modes 1 and 4 and transfers 0 and 2 are all rows the Scan page lists (see the next
             // test). The round trip therefore never hits the fallback that rewrites ScanTransfer.
             c.ScanMode = v == 1 ? 4 : 1;
             c.ScanTransfer = v == 1 ? 2 : 0;
             // The chained assignment sets both flags to the same value. The next line sets its
             // pair true only for variant 2, so each variant turns on a different set of switches.
             c.ScanNoProgress = c.SkipScanSnapRename = v == 1;
             c.ScanUseOld = c.NoScanSnapSelName = v == 2;
             // Only names added in SetUp are used. A missing name would make the combo fall back
             // to its first row, and the value stored back would not match.
             c.ScanDefaultProfile = v == 1 ? QStringLiteral("Fax") : QStringLiteral("Colour");
             c.OCRDefaultProfile = v == 1 ? QStringLiteral("Invoices") : QStringLiteral("Letters");
             c.OCRScanSnap = v == 1;
             c.OCRScanSnapProfile = v == 1 ? QStringLiteral("Letters") : QStringLiteral("Invoices");
             c.OCRUseBatchDir = v == 2;
             // Variant 2 turns batch integration on with an empty folder. This checks that an
             // empty path survives the page unchanged.
             c.OCRBatchDir = v == 1 ? QStringLiteral("/srv/batch") : QString();
         }},
        {sttBarCodes,
         [](TCOMData& c, int v) {
             // Barcode lines are CRLF-separated. Variant 1 has two lines and variant 2 has one, so
             // the round trip also covers a change in the number of list rows.
             c.BarCodesText =
                 v == 1 ? QStringLiteral("Code 39\r\nQR Code") : QStringLiteral("EAN-13");
             c.BarCodesDilate = v == 1;
         }},
        {sttSep,
         [](TCOMData& c, int v) {
             c.SeparatorsUsePath = v == 1;
             c.SeparatorsPath = v == 1 ? QStringLiteral("/srv/seps") : QStringLiteral("/old");
         }},
    };
    expectRoundTrips(cases);
}

// Each case gives the stored mode and transfer, the rows the two combos show, and the ScanTransfer
// value left in the settings after Initialize alone. Modes 5 and 9 are unknown and show row 0
// while forcing the transfer to 1. A mode of -3 also shows row 0 but keeps transfer 2. An unknown
// transfer such as 7 or -1 shows row 0 yet stays stored as it was.
TEST_F(ScanPages, ModeAndTransferOutsideTheirRows)
{
    struct Case {
        int mode, transfer;
        int modeRow, transferRow, transferAfter;
    };
    const QList<Case> cases = {
        {9, 0, 0, 1, 1},                     // an unknown mode resets the transfer too
        {5, 2, 0, 1, 1},   {-3, 2, 0, 2, 2}, // negative counts as the first mode
        {2, 7, 2, 0, 7},                     // an unknown transfer shows the first
        {4, -1, 4, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.transfer);
        GetCOMData().ScanMode = c.mode;
        GetCOMData().ScanTransfer = c.transfer;
        // A fresh window for every case, so one case's rewritten settings cannot carry into
        // another window's combos.
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtScan));
        EXPECT_EQ(child<QComboBox>(w, "cbScanMode")->currentIndex(), c.modeRow);
        EXPECT_EQ(child<QComboBox>(w, "cbScanTransfer")->currentIndex(), c.transferRow);
        // This reads the settings, not the combo. For {9, 0} it proves that Initialize itself
        // writes 1 into ScanTransfer.
        EXPECT_EQ(GetCOMData().ScanTransfer, c.transferAfter);
    }
}

TEST_F(ScanPages, ProfileListsAndManagingThem)
{
    // "Gone" is not among the scan profiles, so the combo must fall back to its first row.
    GetCOMData().ScanDefaultProfile = QStringLiteral("Gone");
    GetCOMData().OCRDefaultProfile = QStringLiteral("Letters");
    GetCOMData().OCRScanSnapProfile = QStringLiteral("Invoices");
    // With the OCR ScanSnap switch off, its profile combo starts disabled until the checkbox is
    // clicked.
    GetCOMData().OCRScanSnap = false;
    QList<std::pair<bool, QString>> calls;
    TSetsRec rec = request(sgtScan);
    // The handler records the kind and the name it was given. It then adds a new profile of that
    // kind and makes it LastSelName. After it returns, the page is expected to refill its combos
    // and select LastSelName in the combo whose button was pressed.
    rec.OnManageProfiles = [&calls](bool AIsOCR, QString& AName) {
        calls << std::pair{AIsOCR, AName};
        TRecOCRJob ocr;
        ocr.Name = QStringLiteral("Receipts");
        TRecScanJob scan;
        scan.Name = QStringLiteral("Duplex");
        if (AIsOCR) {
            GetOCRJobs().AddOCRJob(ocr, false);
            GetOCRJobs().LastSelName = ocr.Name;
        } else {
            GetScanJobs().AddScanJob(scan, false);
            GetScanJobs().LastSelName = scan.Name;
        }
    };
    TfrmSuiteSettings w(nullptr);
    w.Initialize(rec);
    auto* scan = child<QComboBox>(w, "cbScanDefaultProfile");
    auto* ocr = child<QComboBox>(w, "cbOCRDefaultProfile");
    auto* scanSnap = child<QComboBox>(w, "cbOCRScanSnapProfile");
    EXPECT_TRUE(comboRows(scan).contains(QStringLiteral("Fax")));
    EXPECT_EQ(scan->currentIndex(), 0) << "an unknown name shows the first profile";
    EXPECT_EQ(ocr->currentText(), QStringLiteral("Letters"));
    EXPECT_EQ(scanSnap->currentText(), QStringLiteral("Invoices"));
    EXPECT_FALSE(scanSnap->isEnabled());
    child<QCheckBox>(w, "cbxOCRScanSnap")->click();
    EXPECT_TRUE(scanSnap->isEnabled());

    // OCR first: the name handed over is the OCR combo's current "Letters". Scan second: only its
    // kind is checked, because "Gone" had already fallen back to the first row.
    child<QPushButton>(w, "btnOCRProfiles")->click();
    child<QPushButton>(w, "btnScanProfiles")->click();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], std::pair(true, QStringLiteral("Letters")));
    EXPECT_EQ(calls[1].first, false);
    EXPECT_EQ(ocr->currentText(), QStringLiteral("Receipts"));
    // The ScanSnap combo lists OCR profiles too, so it is refilled with "Receipts". It keeps
    // "Invoices" rather than taking LastSelName.
    EXPECT_TRUE(comboRows(scanSnap).contains(QStringLiteral("Receipts")));
    EXPECT_EQ(scanSnap->currentText(), QStringLiteral("Invoices")) << "keeps its choice";
    EXPECT_EQ(scan->currentText(), QStringLiteral("Duplex"));
}

TEST_F(ScanPages, ConversionGroupAndBatchFolder)
{
    // The branding product name feeds both the group title and the checkbox text. An empty name
    // would make those checks pass vacuously, hence the assert.
    const QString product = GetDataCore().VellConvert->Branding->ProductName();
    ASSERT_FALSE(product.isEmpty());
    GetCOMData().OCRUseBatchDir = false;
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtScan));
    EXPECT_EQ(child<QGroupBox>(w, "grpOCRBatch")->title(), product);
    auto* box = child<QCheckBox>(w, "cbxOCRUseBatchDir");
    EXPECT_EQ(box->text(), QStringLiteral("Enable %1 Integration").arg(product));
    auto* folder = child<QLineEdit>(w, "edtOCRBatchDir");
    EXPECT_FALSE(folder->isEnabled());
    box->click();
    EXPECT_TRUE(folder->isEnabled());

    struct Case {
        QString answer, shown;
    };
    // Three browse answers are tried. An empty answer leaves the field empty. A folder below batch
    // that does not exist is also not shown. The existing batch folder is written into the field.
    const QString batch = test::tempPath(QStringLiteral("batch"));
    const QList<Case> cases = {{{}, {}}, {batch + "/missing", {}}, {batch, batch}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        // Cleared first, so each case's result comes only from that browse and not from the
        // previous one.
        folder->clear();
        // The shell helper answers the next folder dialog with this path and records each dialog's
        // title in browseTitles.
        test::shell().folderAnswer = c.answer;
        child<QPushButton>(w, "btnBrowseOCRBatchDir")->click();
        EXPECT_EQ(test::shell().browseTitles.last(), QStringLiteral("Select Folder"));
        EXPECT_EQ(folder->text(), c.shown);
    }
}

TEST_F(ScanPages, BarcodesRestoreDefaultsAndForcedList)
{
    // Leading spaces and a blank line are included. The list must show two rows, and the save
    // below stores "Code 39 \r\nQR Code": the empty line and the leading spaces are gone, and the
    // space after "Code 39" stays.
    GetCOMData().BarCodesText = QStringLiteral("  Code 39 \r\n\r\nQR Code");
    struct Case {
        bool admin, forced;
        bool enabled, red;
    };
    // A user's list is enabled unless the setting is forced. A forced list stays editable for an
    // administrator and is then marked with the forcedRed property instead.
    const QList<Case> cases = {
        {false, false, true, false}, {false, true, false, false}, {true, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.admin << c.forced);
        GetCOMData().ForceBarCodes = c.forced;
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtScanAdv, c.admin));
        auto* list = child<QListWidget>(w, "lbBarCodes");
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->isEnabled(), c.enabled);
        EXPECT_EQ(child<QWidget>(w, "cbxBarCodesDilate")->isEnabled(), c.enabled);
        EXPECT_EQ(list->property("forcedRed").toBool(), c.red);
        EXPECT_EQ(child<QWidget>(w, "lblBarCodes")->property("forcedRed").toBool(), c.red);
    }
    // Unforced again, so the list is editable for the Save and Restore checks below.
    GetCOMData().ForceBarCodes = false;
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtScanAdv));
    auto& page = *static_cast<TSettingsBarCodesPage*>(w.Page(sttBarCodes));
    page.Save();
    EXPECT_EQ(GetCOMData().BarCodesText, QStringLiteral("Code 39 \r\nQR Code"));
    // Restore fills the page with the four default types, the trimmed default text split into
    // rows. It leaves the stored text as Save last wrote it.
    child<QPushButton>(w, "btnRestoreBarcodes")->click();
    EXPECT_EQ(page.BarCodes().join(QStringLiteral("\r\n")), DefaultBarCodeTypes().trimmed());
    EXPECT_EQ(page.BarCodes().size(), 4);
    EXPECT_EQ(GetCOMData().BarCodesText, QStringLiteral("Code 39 \r\nQR Code"))
        << "restoring is not storing";
}

TEST_F(ScanPages, EditBarcodesRefillsTheListOnlyOnOk)
{
    // One stored type, while Restore below gives four. This lets a list refilled by the dialog be
    // told apart from the restored one.
    GetCOMData().BarCodesText = QStringLiteral("BT_QRCode");
    GetCOMData().ForceBarCodes = false;
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtScanAdv));
    auto& page = *static_cast<TSettingsBarCodesPage*>(w.Page(sttBarCodes));
    child<QPushButton>(w, "btnRestoreBarcodes")->click();
    const QStringList restored = page.BarCodes();
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        // The dialog handler clears every check, ticks only the first row and closes with OK or
        // Cancel. Its return value is the dialog's result, so the page sees the same outcome as a
        // real click.
        test::dialogs().expect(QStringLiteral("frmBarcodes"), [ok](QDialog& d) {
            auto* list = d.findChild<QListWidget*>(QStringLiteral("clBarcodes"));
            d.findChild<QPushButton*>(QStringLiteral("btnClear"))->click();
            list->item(0)->setCheckState(Qt::Checked);
            d.findChild<QPushButton*>(QString::fromLatin1(ok ? "btnOK" : "btnCancel"))->click();
            return d.result();
        });
        child<QPushButton>(w, "btnEditBarcodes")->click();
        test::dialogs().verifyAndReset();
        if (ok) {
            // After OK the list holds exactly one row and equals the stored text split on CRLF.
            // After Cancel it keeps the four restored rows.
            EXPECT_EQ(page.BarCodes(),
                      GetCOMData().BarCodesText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
            EXPECT_EQ(page.BarCodes().size(), 1);
            EXPECT_NE(page.BarCodes(), restored);
        } else {
            EXPECT_EQ(page.BarCodes(), restored);
        }
    }
}

TEST_F(ScanPages, SeparatorLocationStates)
{
    struct Case {
        bool admin, forced, usePath;
        QString path;
        bool checked, boxEnabled, pathEnabled, red;
    };
    // Stored fields, then the expected checkbox state, enabling and marking. Reading the rows: a
    // use-path flag with an empty path shows unchecked. A forced setting shows checked and locked
    // for a user even when the flag is off. An administrator sees the stored flag, editable and
    // marked forcedRed whether or not the setting is forced.
    const QList<Case> cases = {
        {false, false, true, "/srv/seps", true, true, true, false},
        {false, false, true, "", false, true, false, false},
        {false, false, false, "/srv/seps", false, true, false, false},
        {false, true, false, "/srv/seps", true, false, false, false},
        {true, true, false, "/srv/seps", false, true, false, true},
        {true, false, true, "/srv/seps", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.admin << c.forced << c.usePath << c.path.toStdString());
        TCOMData& com = GetCOMData();
        com.ForceSeparatorsPath = c.forced;
        com.SeparatorsUsePath = c.usePath;
        com.SeparatorsPath = c.path;
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtAll, c.admin));
        auto* box = child<QCheckBox>(w, "cbxUseSeparatorsPath");
        auto* path = child<QLineEdit>(w, "edtSeparatorsPath");
        EXPECT_EQ(box->isChecked(), c.checked);
        EXPECT_EQ(box->isEnabled(), c.boxEnabled);
        EXPECT_EQ(path->isEnabled(), c.pathEnabled);
        EXPECT_EQ(child<QWidget>(w, "btnBrowseSeparators")->isEnabled(), c.pathEnabled);
        EXPECT_EQ(box->property("forcedRed").toBool(), c.red);
        EXPECT_EQ(path->property("forcedRed").toBool(), c.red);
        // Saved only while the box can be changed.
        path->setText(QStringLiteral("/elsewhere"));
        w.Page(sttSep)->Save();
        // When the box is locked (the forced user case), Save keeps the stored path and flag and
        // ignores "/elsewhere". Otherwise it stores the edit's text even while the edit is
        // disabled, together with the box's state.
        EXPECT_EQ(com.SeparatorsPath, c.boxEnabled ? QStringLiteral("/elsewhere") : c.path);
        EXPECT_EQ(com.SeparatorsUsePath, c.boxEnabled ? c.checked : c.usePath);
    }
}

TEST_F(ScanPages, SeparatorBrowseNeedsYes)
{
    const QString old = test::tempPath(QStringLiteral("seps-old"));
    const QString chosen = test::tempPath(QStringLiteral("seps-new"));
    struct Case {
        QString answer;
        int reply; // 0: no question
        QString stored;
    };
    // Reply 0 means no question is expected. Choosing another folder asks, and only Yes stores it.
    // Choosing the same folder in upper case, or a folder that does not exist, asks nothing and
    // keeps the old path.
    const QList<Case> cases = {
        {chosen, IDYES, chosen}, {chosen, IDNO, old},           {chosen, IDCANCEL, old},
        {old.toUpper(), 0, old}, {chosen + "/missing", 0, old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answer.toStdString() << " " << c.reply);
        GetCOMData().SeparatorsUsePath = true;
        GetCOMData().SeparatorsPath = old;
        TfrmSuiteSettings w(nullptr);
        w.Initialize(request(sgtAll));
        test::shell().folderAnswer = c.answer;
        // A question is expected only for cases that give a reply. Any other dialog is left
        // unexpected for verifyAndReset to report.
        if (c.reply) {
            test::dialogs().expect(QStringLiteral("frmSuiteMessages"), [&c](QDialog& d) {
                EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblMessage"))->text(),
                          SepText::ChangeLocation);
                EXPECT_EQ(d.windowTitle(), SepText::ChangeLocationCaption);
                return c.reply;
            });
        }
        child<QPushButton>(w, "btnBrowseSeparators")->click();
        test::dialogs().verifyAndReset();
        EXPECT_EQ(test::shell().browseTitles.last(), SepText::BrowseTitle);
        // Checked in the settings as well as in the edit. A Yes stores the new folder straight
        // away, not only when the window is saved.
        EXPECT_EQ(GetCOMData().SeparatorsPath, c.stored);
        EXPECT_EQ(child<QLineEdit>(w, "edtSeparatorsPath")->text(), c.stored);
    }
}

TEST_F(ScanPages, EditSeparatorsOnlyWithItsHandler)
{
    TfrmSuiteSettings w(nullptr);
    w.Initialize(request(sgtAll));
    // Without an OnEditSeparators handler the button stays hidden. Initialize is then run again on
    // the same window with a handler, which shows the button.
    EXPECT_TRUE(child<QWidget>(w, "btnEditSeparators")->isHidden());
    QObject* sender = nullptr;
    TSetsRec rec = request(sgtAll);
    rec.OnEditSeparators = [&sender](QObject* ASender) { sender = ASender; };
    w.Initialize(rec);
    EXPECT_FALSE(child<QWidget>(w, "btnEditSeparators")->isHidden());
    child<QPushButton>(w, "btnEditSeparators")->click();
    // The handler receives the separators page itself as its sender, not the button.
    EXPECT_EQ(sender, w.Page(sttSep));
}

// Every page of the full list, shown in turn and stored, with and without
// the optional components, for an administrator and for a user whom the
// policy denies everything.
TEST_F(ScanPages, EveryPageOpensForAdministratorsAndDeniedUsers)
{
    for (bool installed : {false, true}) {
        for (bool admin : {true, false}) {
            SCOPED_TRACE(testing::Message() << "components " << installed << " admin " << admin);
            // Cleared before the rebuild, and installed again on both sides of TearDown and SetUp.
            // Whatever SetUp does with the set, the rebuilt fixture keeps the chosen components.
            components.installed.clear();
            if (installed)
                components.all();
            TearDown();
            SetUp();
            if (installed)
                components.all();
            // loadGroups for the administrator run, and denyEverything for the user, so each page
            // opens once with its controls free and once locked.
            if (admin)
                loadGroups();
            else
                denyEverything();
            // A cabinet root the path checks accept without a question.
            GetCOMData().CabRootPath = test::tempPath(QStringLiteral("cabs"));
            QList<TSetsTabTypes> shown;
            // Every listed tab is selected in turn and marked changed, so OK has to validate and
            // store each page. The indexer root is pointed at a temporary folder first, so its
            // validation does not stop OK.
            test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [&shown](QDialog& d) {
                auto& w = static_cast<TfrmSuiteSettings&>(d);
                for (TSetsTabTypes t : w.Tabs()) {
                    w.SelectTab(t);
                    EXPECT_EQ(w.CurrentTab(), t);
                    shown << t;
                    if (t == sttIndexer)
                        w.findChild<QLineEdit*>(QStringLiteral("edtIndexRootPath"))
                            ->setText(test::tempPath(QStringLiteral("indexes")));
                    w.MarkCurrentPageChanged();
                }
                d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
                return d.result();
            });
            EXPECT_TRUE(ShowSuiteSettings(nullptr, request(sgtAll, admin)));
            EXPECT_FALSE(shown.isEmpty());
            // The indexer and search pages are required only when the components are installed and
            // the user is an administrator. Otherwise a non-empty tab list is enough.
            if (installed && admin) {
                EXPECT_TRUE(shown.contains(sttIndexer) && shown.contains(sttSearch));
            }
        }
    }
}

} // namespace
} // namespace qs
