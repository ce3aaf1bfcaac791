// The older settings texts: plain Name=Value lines under older key names,
// read onto the present records. Only the named fields change; a missing or
// empty value gives 0, false or "" unless a key says otherwise.
#include "data/settings/SettingsData.h"
#include "data/settings/SettingsText.h"
#include "data/store/DataUtils.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

TEST(OlderSettingsText, CommonSettings)
{
    TCOMData o;
    // Defaults are loaded first, and two fields are then set, to show which older keys overwrite a
    // field and which leave it alone.
    TextToCOMData(QString(), o); // present defaults, some not empty
    o.FileFilters = QStringLiteral("*.pdf");
    o.RecyclePath = QStringLiteral("/old/recycle");
    // Older keys map onto present field names without their Hub, Img or Cvt prefixes, as
    // HubCabRootPath onto CabRootPath and CvtThreads onto ConvertThreads. Both True and 1 read as
    // true.
    const QString text = QStringLiteral("HubStartupLayout=2\r\n"
                                        "hubtheme=3\r\n"
                                        "HubCabRootPath =/srv/cabinets\r\n"
                                        "HubRecyclePath=\r\n"
                                        "ImgScanSnapOCRPRofile=Fax\r\n"
                                        "HubIndexTime=22:00\r\n"
                                        "HubDefaultPDF=True\r\n"
                                        "CvtThreads=4\r\n"
                                        "CvtRunAsService=1\r\n");
    TDataUtils::OldTextToCOMData(text, o);
    EXPECT_EQ(o.StartupLayout, 2);
    EXPECT_EQ(o.Theme, 3) << "keys without regard to case";
    EXPECT_EQ(o.CabRootPath, QStringLiteral("/srv/cabinets")) << "the key with its trailing blank";
    EXPECT_TRUE(o.RecyclePath.isEmpty()) << "an empty value gives an empty default";
    EXPECT_EQ(o.OCRScanSnapProfile, QStringLiteral("Fax"));
    EXPECT_EQ(o.IndexTime, QStringLiteral("22:00"));
    EXPECT_TRUE(o.DefaultPDF);
    EXPECT_EQ(o.ConvertThreads, 4);
    EXPECT_TRUE(o.ConvertRunAsService);
    EXPECT_EQ(o.ConvertMaxQueue, 0) << "missing: 0, not the present default";
    EXPECT_EQ(o.FileFilters, QStringLiteral("*.pdf")) << "not in the key map: kept";
}

TEST(OlderSettingsText, WindowStatesPoliciesAndAdmin)
{
    THUBData hub;
    hub.LastExpPath = QStringLiteral("/kept");
    // The last line has no trailing CRLF and is still read, and a negative number such as -5 is
    // parsed as it is.
    TDataUtils::OldTextToHUBData(QStringLiteral("HubAppWidth=1024\r\nImgThumbSize=3\r\n"
                                                "FindSelCabs=A,B\r\nHubAppPointX=-5"),
                                 hub);
    EXPECT_EQ(hub.AppWidth, 1024);
    // Some keys change more than a prefix: ImgThumbSize lands on PagesThumbSize and FindSelCabs on
    // SearchSelCabs.
    EXPECT_EQ(hub.PagesThumbSize, 3);
    EXPECT_EQ(hub.SearchSelCabs, QStringLiteral("A,B"));
    EXPECT_EQ(hub.AppPointX, -5);
    // LastExpPath is not among the keys this reader maps, so the value set before survives.
    EXPECT_EQ(hub.LastExpPath, QStringLiteral("/kept"));

    TSAOData sao;
    TDataUtils::OldTextToSAOData(
        QStringLiteral("SaoFileCols=1,2\r\nSaoDNSAWelcome=1\r\nSaoCabinet=Clients"), sao);
    EXPECT_EQ(sao.CabFileCols, QStringLiteral("1,2"));
    EXPECT_TRUE(sao.DNSAWelcome);
    EXPECT_EQ(sao.Cabinet, QStringLiteral("Clients"));

    TCVTData cvt;
    TDataUtils::OldTextToCVTData(QStringLiteral("CvtAppHeight=600\r\nCvtShowNetworkWarning=1"),
                                 cvt);
    EXPECT_EQ(cvt.AppHeight, 600);
    EXPECT_TRUE(cvt.ShowNetworkWarning);

    TPOLData pol;
    // DenyZip is set first so that its reset, for a key the reader names but the text lacks, can
    // be seen.
    pol.DenyZip = true;
    // Each older key reads straight onto its Deny field: 1 sets it and 0 clears it.
    TDataUtils::OldTextToPOLData(QStringLiteral("ScanIt=1\r\nQSEncryption=1\r\nAppBarEdit=0"), pol);
    EXPECT_TRUE(pol.DenyScanning);
    EXPECT_TRUE(pol.DenyEncryption);
    EXPECT_FALSE(pol.DenyAppBar);
    EXPECT_FALSE(pol.DenyZip) << "named but missing: allowed";

    TADMData adm;
    TDataUtils::OldTextToADMData(
        QStringLiteral(
            "AdminComputerName=OFFICE-1\r\nAdminDoesSharedMessages=1\r\nMessagesInterval=30"),
        adm);
    // AdminDoesSharedMessages lands on TransComputerOnly, and MessagesInterval on TransInterval.
    EXPECT_EQ(adm.TransComputerName, QStringLiteral("OFFICE-1"));
    EXPECT_TRUE(adm.TransComputerOnly);
    EXPECT_EQ(adm.TransInterval, 30);
}

TEST(OlderSettingsText, GroupSettingsForceOnlyWhatTheyHold)
{
    TCOMData o;
    o.SeparatorsPath = QStringLiteral("/own/separators");
    o.IndexExcludes = QStringLiteral("*.tmp");
    // A group text forces only the keys it holds with a value: each such key sets its field and
    // its Force flag together.
    TDataUtils::OldTextToGroupCOMData(QStringLiteral("SharedOwnerEnableAll=1\r\n"
                                                     "SeparatorsPath=\r\n"
                                                     "NetworkIndexRootPath=//server/index\r\n"
                                                     "StartExplorerView=True"),
                                      o);
    EXPECT_TRUE(o.EnableAllForAdmin);
    // An empty SeparatorsPath neither replaces the own path nor sets its Force flag.
    EXPECT_EQ(o.SeparatorsPath, QStringLiteral("/own/separators"));
    EXPECT_FALSE(o.ForceSeparatorsPath);
    EXPECT_EQ(o.IndexNetworkRootPath, QStringLiteral("//server/index"));
    EXPECT_TRUE(o.ForceIndexNetworkRootPath);
    EXPECT_EQ(o.IndexExcludes, QStringLiteral("*.tmp"));
    EXPECT_FALSE(o.ForceIndexExcludes);
    // StartExplorerView=True becomes StartupMode 1 and is forced.
    EXPECT_EQ(o.StartupMode, 1);
    EXPECT_TRUE(o.ForceStartupMode);

    TCOMData untouched;
    // False leaves StartupMode at 0 and forces nothing.
    TDataUtils::OldTextToGroupCOMData(QStringLiteral("StartExplorerView=False"), untouched);
    EXPECT_EQ(untouched.StartupMode, 0);
    EXPECT_FALSE(untouched.ForceStartupMode);
}

TEST(OlderSettingsText, ScanAndOCRProfiles)
{
    TRecScanJob scan;
    scan.Name = QStringLiteral("Kept");
    TDataUtils::OldTextToRecScanJob(
        QStringLiteral("ScanType=1\r\nScanDuplex=1\r\nOCREngine=2\r\nOCRLimitPages=1"), scan);
    // The name is not among the scan keys, so it is kept.
    EXPECT_EQ(scan.Name, QStringLiteral("Kept"));
    EXPECT_EQ(scan.ScanType, 1);
    EXPECT_TRUE(scan.Duplex);
    // DPI 1, PaperSize 5, ShowUI true and a timeout of 120 are keys whose missing value has its
    // own default rather than 0 or false.
    EXPECT_EQ(scan.DPI, 1);
    EXPECT_EQ(scan.PaperSize, 5);
    EXPECT_TRUE(scan.ShowUI);
    EXPECT_EQ(scan.OCRJob.Engine, 2);
    EXPECT_TRUE(scan.OCRJob.LimitPages);
    // Inside a scan profile a missing OCR embed key gives false, as the message says.
    EXPECT_FALSE(scan.OCRJob.EmbedText) << "inside a scan profile";
    EXPECT_EQ(scan.OCRJob.Timeout, 120);

    TRecOCRJob ocr;
    // One key, OCREmbedAtTop=1, turns on EmbedText with EmbedFormat 1, and AutoRotate comes back
    // on and PageLimit comes back 1 though neither is in the text.
    TDataUtils::OldTextToRecOCRJob(QStringLiteral("OCREmbedAtTop=1\r\nOCRSeparators=0"), ocr,
                                   false);
    EXPECT_TRUE(ocr.EmbedText);
    EXPECT_TRUE(ocr.AutoRotate);
    EXPECT_FALSE(ocr.Separators);
    EXPECT_EQ(ocr.EmbedFormat, 1);
    EXPECT_EQ(ocr.PageLimit, 1);

    TRecConvertJob job;
    job.Name = QStringLiteral("j");
    job.Timeout = 7;
    // OCRTimeout is not read onto a convert job's Timeout, and the name stays too.
    TDataUtils::OldTextToRecConvertJob(QStringLiteral("OCRTimeout=99"), job, false);
    EXPECT_EQ(job.Timeout, 7);
    EXPECT_EQ(job.Name, QStringLiteral("j"));
}

} // namespace
} // namespace qs
