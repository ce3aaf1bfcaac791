// The text of the six settings records: defaults, key order, the quirky
// keys, the COMData blocks, DPI-scaled defaults and one round trip each.
#include "data/settings/SettingsText.h"
#include "data/core/DataModel.h"
#include "data/store/RecordTable.h"

#include "platform/TextCodec.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>

namespace qs {
namespace {

// The text is trimmed first, so line ends and blanks at either end do not count as lines.
QStringList linesOf(const QString& text)
{
    return text::splitLines(text.trimmed());
}

// A model with only the given DPI and services, used by the DPI-scaled defaults.
DataModel makeModel(int dpi)
{
    return DataModel(test::DataModelBuilder().dpi(dpi).services());
}

TEST(SettingsText, EmptyTextGivesTheDefaults)
{
    TCOMData c;
    // An empty text gives all defaults, and HasData stays false until the record is written.
    TextToCOMData(QString(), c);
    EXPECT_FALSE(c.HasData);
    EXPECT_EQ(c.RecyclePath, QStringLiteral("."));
    EXPECT_EQ(c.FileFilters, QStringLiteral("pdf,doc*,xls*,ppt*,wpd"));
    EXPECT_EQ(c.SearchLimit, 500);
    EXPECT_EQ(c.ConvertMaxQueue, 1000);
    EXPECT_EQ(c.VersionIncrement, 2);
    EXPECT_EQ(c.ScanMode, 2);
    EXPECT_TRUE(c.HideItemCount);
    EXPECT_TRUE(c.UseSendMail);
    EXPECT_TRUE(c.OutlookDrawerPrompt);
    // Folders that would sit at the system drive's root live in the home folder.
    EXPECT_EQ(c.CabRootPath, QDir::homePath() + QStringLiteral("/My Cabinets"));
    EXPECT_EQ(c.IndexRootPath, QDir::homePath() + QStringLiteral("/My Indexes"));
    EXPECT_EQ(c.ConvertBackupPath, QDir::homePath() + QStringLiteral("/My Backups"));
    const QStringList formats = linesOf(c.DateFormatsText);
    // The built-in date format list has 27 entries, from yyyy-mm-dd to dd.
    EXPECT_EQ(formats.size(), 27);
    EXPECT_EQ(formats.first(), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(formats.last(), QStringLiteral("dd"));
    EXPECT_EQ(linesOf(c.BarCodesText),
              (QStringList{"BT_Code39", "BT_Code39Extended", "BT_MicroQRCode", "BT_QRCode"}));
    EXPECT_EQ(c.DateFormatsText, DefaultDateFormats());
    // The built-in lists are the entries alone: no line end after the last.
    EXPECT_EQ(c.BarCodesText,
              QStringLiteral("BT_Code39\r\nBT_Code39Extended\r\nBT_MicroQRCode\r\nBT_QRCode"));
    EXPECT_TRUE(DefaultDateFormats().endsWith(QStringLiteral("mmmm\r\ndd")));

    TCVTData v;
    TextToCVTData(QString(), v);
    EXPECT_TRUE(v.ShowNetworkWarning);
    EXPECT_EQ(v.ScanLimit, 500);
    TSAOData s;
    TextToSAOData(QString(), s);
    EXPECT_EQ(s.AppTop, -1);
    EXPECT_EQ(s.AppHeight, 500);
    TPOLData p;
    // DenyPortal is set before reading to show that TextToPOLData resets every switch and keeps no
    // earlier value.
    p.DenyPortal = true;
    TextToPOLData(QString(), p);
    EXPECT_EQ(p, TPOLData{});
}

TEST(SettingsText, EveryRecordWritesItsKeysInOrder)
{
    TCOMData c;
    THUBData h;
    TSAOData s;
    TCVTData v;
    TPOLData p;
    TADMData a;
    const struct {
        QString text;
        QString header;
        int keys;
        QString first;
        QString last;
    } cases[] = {
        {COMDataToText(c), "[COMData]", 101, "HasData=1", "ConvertSkipLockCheck=0"},
        {HUBDataToText(h), "[HUBData]", 67, "WindowState=0", "AppPointX=0"},
        {SAODataToText(s), "[SAOData]", 21, "WindowState=0", "Drawer="},
        {CVTDataToText(v), "[CVTData]", 11, "WindowState=0", "SelJobName="},
        {POLDataToText(p), "[POLData]", 40, "DenySharedDirEdit=0", "DenySearchTab=0"},
        {ADMDataToText(a), "[ADMData]", 19, "WindowState=0", "RCTimeStamp="},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.header.toStdString());
        // Only the record's own section is split into lines, so COMData's DateFormats and BarCodes
        // blocks are not counted; for example, COMData's 101 keys give 102 lines with the header.
        const QStringList lines =
            text::splitLines(SectionText(k.text, k.header, SectionMode::WithHeader));
        ASSERT_EQ(lines.size(), k.keys + 1);
        EXPECT_EQ(lines[0], k.header);
        EXPECT_EQ(lines[1], k.first);
        EXPECT_EQ(lines.last(), k.last);
        EXPECT_TRUE(k.text.startsWith(k.header + QStringLiteral("\r\n")));
    }
}

TEST(SettingsText, ComDataQuirks)
{
    TCOMData c;
    TextToCOMData(QString(), c);
    ASSERT_FALSE(c.HasData);
    c.CabRootPath = QStringLiteral("/srv/cabinets");
    c.OCRScanSnapProfile = QStringLiteral("Fine");
    // COMDataToText takes the record by reference and sets its HasData.
    const QString text = COMDataToText(c);
    // Writing marks the record as holding data.
    EXPECT_TRUE(c.HasData);
    // The written CabRootPath key has a blank before "=", and the OCR profile key is spelled as
    // shown.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nCabRootPath =/srv/cabinets\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nOCRScanSnapPRofile=Fine\r\n")));
    EXPECT_TRUE(text.contains(
        QStringLiteral("ConvertSkipLockCheck=0\r\n\r\n[DateFormats]\r\nyyyy-mm-dd\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\ndd\r\n\r\n[BarCodes]\r\nBT_Code39\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("BT_QRCode\r\n")));

    // The key without its trailing blank is a different key; an empty string
    // reads back as its default; blocks come back as written.
    TCOMData r;
    // Reading this text shows that CabRootPath without the blank is ignored, an empty RecyclePath
    // and a non-numeric SearchLimit give their defaults, the lowercase profile key still matches,
    // date formats are trimmed with blank lines dropped, and an empty BarCodes block gives the
    // default list.
    TextToCOMData(QStringLiteral("[COMData]\r\nCabRootPath=/elsewhere\r\nRecyclePath=\r\n"
                                 "ocrscansnapprofile=Fast\r\nSearchLimit=lots\r\n\r\n"
                                 "[DateFormats]\r\n  yyyy \r\n\r\nmm\r\n[BarCodes]\r\n\r\n"),
                  r);
    EXPECT_EQ(r.CabRootPath, QDir::homePath() + QStringLiteral("/My Cabinets"));
    EXPECT_EQ(r.RecyclePath, QStringLiteral("."));
    EXPECT_EQ(r.OCRScanSnapProfile, QStringLiteral("Fast"));
    EXPECT_EQ(r.SearchLimit, 500);
    EXPECT_EQ(r.DateFormatsText, QStringLiteral("yyyy\r\nmm"));
    EXPECT_EQ(r.BarCodesText, DefaultBarCodeTypes());
}

TEST(SettingsText, ComDataBlockEntriesThatLookLikeHeadersStayOut)
{
    TCOMData c;
    TextToCOMData(QString(), c);
    // List entries that look like section headers, even with blanks around them, are dropped on
    // the round trip, so they cannot start a new section when the text is read back.
    c.DateFormatsText = QStringLiteral("yyyy\r\n[BarCodes]\r\n  [COMData]  \r\nmm\r\n");
    c.BarCodesText = QStringLiteral("[DateFormats]\r\nBT_QRCode\r\n[x]\r\n");
    c.CabRootPath = QStringLiteral("/srv/cabinets");
    TCOMData r;
    TextToCOMData(COMDataToText(c), r);
    EXPECT_EQ(r.DateFormatsText, QStringLiteral("yyyy\r\nmm"));
    EXPECT_EQ(r.BarCodesText, QStringLiteral("BT_QRCode"));
    EXPECT_EQ(r.CabRootPath, c.CabRootPath);
}

TEST(SettingsText, ScaledDefaultsFollowTheDpi)
{
    // At 144 DPI, 1.5 times 96, the default AppHeight of 700 becomes 1050.
    const DataModel hi = makeModel(144);
    THUBData h;
    TextToHUBData(QString(), h, &hi);
    EXPECT_EQ(h.AppHeight, 1050);
    EXPECT_EQ(h.AppWidth, 1545);
    EXPECT_EQ(h.ThumbSize, 225);
    EXPECT_EQ(h.FormsHeight, 600); // not scaled
    EXPECT_EQ(h.ViewerWinTop, 1);
    TADMData a;
    TextToADMData(QString(), a, &hi);
    EXPECT_EQ(a.AppWidth, 1350);
    EXPECT_EQ(a.TransInterval, 10);

    const DataModel normal = makeModel(96);
    TextToHUBData(QString(), h, &normal);
    EXPECT_EQ(h.AppHeight, 700);
    // A stored value wins over the scaled default.
    TextToHUBData(QStringLiteral("[HUBData]\r\nAppHeight=333"), h, &hi);
    EXPECT_EQ(h.AppHeight, 333);
}

TEST(SettingsText, RoundTripOfEveryRecord)
{
    TCOMData c;
    TextToCOMData(QString(), c);
    c.EnableAllForAdmin = true;
    c.ForceRecyclePath = true;
    c.StartupMode = 3;
    c.HideItemCount = false;
    // Values with a blank, "=" and ";" check that such characters survive writing and reading.
    c.CabRootPath = QStringLiteral("/srv/cab inets");
    c.RecyclePath = QStringLiteral("/srv/recycle");
    c.OCRScanSnapProfile = QStringLiteral("Profile=1");
    c.IndexExcludes = QStringLiteral("a;b");
    c.ConvertSkipLockCheck = true;
    c.DateFormatsText = QStringLiteral("yyyy\r\nd mmm");
    c.BarCodesText = QStringLiteral("BT_QRCode");
    const QString cText = COMDataToText(c);
    TCOMData c2;
    TextToCOMData(cText, c2);
    EXPECT_EQ(c2, c);
    // Writing the record read back gives the same text again, so the written form is stable.
    EXPECT_EQ(COMDataToText(c2), cText);

    THUBData h;
    TextToHUBData(QString(), h);
    h.WindowState = 2;
    h.AppPointX = -40;
    h.SearchFuzzy = false;
    h.CabFileCols = QStringLiteral("1,2,3");
    THUBData h2;
    TextToHUBData(HUBDataToText(h), h2);
    EXPECT_EQ(h2, h);

    TSAOData s;
    TextToSAOData(QString(), s);
    s.AppLeft = 12;
    s.Drawer = QStringLiteral("Letters");
    TSAOData s2;
    TextToSAOData(SAODataToText(s), s2);
    EXPECT_EQ(s2, s);

    TCVTData v;
    TextToCVTData(QString(), v);
    v.ShowNetworkWarning = false;
    v.SelJobName = QStringLiteral("Nightly");
    TCVTData v2;
    TextToCVTData(CVTDataToText(v), v2);
    EXPECT_EQ(v2, v);

    TPOLData p;
    p.DenyPortal = true;
    p.DenySearchTab = true;
    p.DenySharedDirEdit = true;
    TPOLData p2;
    TextToPOLData(POLDataToText(p), p2);
    EXPECT_EQ(p2, p);

    TADMData a;
    TextToADMData(QString(), a);
    a.TransComputerName = QStringLiteral("FRONTDESK");
    a.HCCabinetID = 4;
    a.RCVendorPassword = QStringLiteral("s3cret");
    const QString aText = ADMDataToText(a);
    // The vendor password never reaches the file.
    EXPECT_TRUE(aText.contains(QStringLiteral("\r\nRCVendorPassword=\r\n")));
    EXPECT_FALSE(aText.contains(QStringLiteral("s3cret")));
    TADMData a2;
    TextToADMData(aText, a2);
    // The file holds an empty password, so the one set in memory is copied back before the records
    // are compared.
    a2.RCVendorPassword = a.RCVendorPassword;
    EXPECT_EQ(a2, a);
    // The stored password is read from the file with the blanks around it trimmed.
    EXPECT_EQ(
        ADMDataStoredVendorPassword(QStringLiteral("[ADMData]\r\nRCVendorPassword= old \r\n")),
        QStringLiteral("old"));
}

} // namespace
} // namespace qs
