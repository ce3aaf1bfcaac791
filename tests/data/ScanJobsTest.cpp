// Scan and OCR profiles: their text, the defaults that depend on where an
// OCR block is read, the collections with their built-in profile, sharing,
// the default OCR profile file and the scan options handed to the scanner.
#include "data/jobs/ScanJobs.h"
#include "data/ItemFiles.h"
#include "data/core/DataCore.h"
#include "data/store/DataUtils.h"

#include "frame/MyUtilsFiles.h"
#include "platform/Clock.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace qs {
namespace {

using namespace itemfiles;

// Splits on any line ending and rejoins with CR LF, with no line end after the last line, so
// fixtures and written text can be compared whatever breaks they hold.
QString crlf(const QString& AText)
{
    return text::splitLines(AText).join(QStringLiteral("\r\n"));
}

// Sets fields away from the defaults shown further down, such as Engine 3 against 4, Timeout 300
// against 120 and LineBreakID -1, so a round trip shows that each key was really read.
const QString kOCRFixture = crlf(QStringLiteral(R"([OCRJob]
ID=3
StatusID=0
TagID=6
Name=Invoices
PDFMode=2
EmbedText=0
Separators=1
AutoRotate=0
RemoveBlanks=1
UsePrintDriver=0
Engine=3
EmbedFormat=1
LineBreakID=-1
Timeout=300
PageLimit=9
OCRThreads=4
LimitPages=1
SendToWord=1
UseBothDests=0
KeepSepPages=1
EnablePagesAsDoc=1
PagesAsDoc=2
BarCodes=1
BarCodesUnique=0
BarCodesSepDB=1
BarCodesPath=0
BarCodesRemove=1
ZonesAsBarCodes=0
DeleteSepSource=1
RemoveBlanksThreshold=12
PDFPageSize=1
PDFDefaultDPI=300
PDFPageSizeOption=2
PDFCompressColor=3
PDFCompressIndex=4
PDFCompressMono=0
PDFCompressJPEG=60
TIFForceBW=1
PDFForceBW=0
EmailAttachments=2
MDTitle=Invoice «NAME»
MDAuthor=Accounts
MDSubject=Bills
MDKeywords=a, b
MDReplaceKeywords=1
Passwords=open|owner
DateTimeID=5
)"));

// The scan block, an empty line, then the OCR fixture. After crlf there is no line end at the very
// end, which matches how RecScanJobToText ends.
const QString kScanFixture = crlf(QStringLiteral(R"([ScanJob]
ID=4
StatusID=0
TagID=0
Name=Colour duplex
PDFMode=1
ScanType=1
ColorRes=2
DPI=3
PaperSize=0
ShowUI=1
SingleSheet=0
Duplex=1
ManualDuplex=0
PromptForMore=1
OmitBlanks=1
Deskew=1
Invert=0
AutoCrop=1
Brightness=-20
Contrast=15
Threshold=100
PagesAsDoc=3
DefaultName=Scan of «DATE»
DefaultNamingID=7
BeforeIndex=2)")) + QStringLiteral("\r\n\r\n") +
                             kOCRFixture;

TEST(ScanJobText, GoldenRoundTrips)
{
    TRecOCRJob ocr;
    TDataUtils::TextToRecOCRJob(kOCRFixture, ocr, true, true);
    EXPECT_EQ(ocr.LineBreakID, -1);
    EXPECT_EQ(ocr.MDTitle, QStringLiteral("Invoice «NAME»"));
    EXPECT_EQ(ocr.Passwords, QStringLiteral("open|owner"));
    // Each line ends with CR LF; the text is not trimmed.
    EXPECT_EQ(TDataUtils::RecOCRJobToText(ocr), kOCRFixture + QStringLiteral("\r\n"));

    TRecScanJob scan;
    TDataUtils::TextToRecScanJob(kScanFixture, scan, true);
    EXPECT_EQ(scan.Brightness, -20);
    EXPECT_EQ(scan.DefaultName, QStringLiteral("Scan of «DATE»"));
    EXPECT_EQ(scan.OCRJob.Name, QStringLiteral("Invoices"));
    EXPECT_EQ(scan.OCRJob.Timeout, 300);
    // Both blocks trimmed, two line feeds between them, no line end at the end.
    const QString written = TDataUtils::RecScanJobToText(scan);
    // The two blocks are joined by two bare line feeds, so the whole text matches the fixture only
    // after crlf.
    EXPECT_TRUE(written.contains(QStringLiteral("BeforeIndex=2\n\n[OCRJob]\r\n")));
    EXPECT_TRUE(written.endsWith(QStringLiteral("DateTimeID=5")));
    EXPECT_EQ(crlf(written), kScanFixture);
}

TEST(ScanJobText, DefaultsDependOnWhereTheOCRBlockIsRead)
{
    TRecOCRJob standAlone;
    TDataUtils::TextToRecOCRJob(QStringLiteral("[OCRJob]\r\nName=x"), standAlone, true, true);
    // Read alone, an OCR block switches EmbedText, Separators and AutoRotate on. The same missing
    // keys inside a scan profile below give off, while Engine is 4 in both.
    EXPECT_TRUE(standAlone.EmbedText);
    EXPECT_TRUE(standAlone.Separators);
    EXPECT_TRUE(standAlone.AutoRotate);
    EXPECT_EQ(standAlone.Engine, 4);
    EXPECT_EQ(standAlone.Timeout, 120);
    EXPECT_EQ(standAlone.PageLimit, 1);
    EXPECT_EQ(standAlone.OCRThreads, 2);
    EXPECT_EQ(standAlone.PDFPageSize, 5);
    EXPECT_EQ(standAlone.PDFCompressMono, 1);
    EXPECT_EQ(standAlone.PDFCompressJPEG, 75);

    TRecScanJob scan;
    TDataUtils::TextToRecScanJob(QStringLiteral("[ScanJob]\r\nName=s\r\n\r\n[OCRJob]\r\nName=s"),
                                 scan, true);
    EXPECT_EQ(scan.DPI, 2);
    EXPECT_EQ(scan.PaperSize, 5);
    EXPECT_EQ(scan.Threshold, 128);
    EXPECT_EQ(scan.DefaultName, QStringLiteral("New Scan"));
    EXPECT_FALSE(scan.OCRJob.EmbedText);
    EXPECT_FALSE(scan.OCRJob.Separators);
    EXPECT_FALSE(scan.OCRJob.AutoRotate);
    EXPECT_EQ(scan.OCRJob.Engine, 4);

    TRecScanOptions options;
    TDataUtils::TextToRecScanOptions(QStringLiteral("[ScanOptions]\r\nAction=1"), options, true);
    // Scan options take DPI 0 where a scan profile takes 2, and their ProcessOpts get the
    // stand-alone OCR defaults.
    EXPECT_EQ(options.DPI, 0);
    EXPECT_EQ(options.Threshold, 128);
    EXPECT_EQ(options.ProcessOpts.Engine, 4);
    EXPECT_EQ(options.ProcessOpts.Timeout, 120);
}

TEST(ScanJobText, ProfileToScanOptions)
{
    TRecScanJob job;
    TDataUtils::TextToRecScanJob(kScanFixture, job, true);
    job.ScanType = 2;
    job.OCRJob.PagesAsDoc = 9;
    job.OCRJob.EnablePagesAsDoc = true;
    job.OCRJob.LineBreakID = -3;
    TRecScanOptions options;
    options.Append = options.Prepend = options.Insert = true;
    options.InsertAfterPage = 4;
    options.BeforeIndex = 11;
    QStringList files{QStringLiteral("/scans/a.tif")};
    options.FileNameList = &files;
    TDataUtils::RecScanJobToRecScanOptions(job, options, true);
    // ScanType 2 gives a JPG scan; ScanType 1 below gives TIF.
    EXPECT_TRUE(options.IsJPG);
    EXPECT_FALSE(options.IsTIF);
    // The conversion clears the insert flags and the insert page, whatever the caller had set.
    EXPECT_FALSE(options.Append || options.Prepend || options.Insert);
    EXPECT_EQ(options.InsertAfterPage, 0);
    EXPECT_EQ(options.Brightness, -20);
    EXPECT_EQ(options.DefaultName, job.DefaultName);
    EXPECT_EQ(options.DefaultNamingID, 7);
    EXPECT_EQ(options.BeforeIndex, 0) << "reset by new and not carried over";
    EXPECT_EQ(options.FileNameList, &files) << "the caller's list stays the caller's";
    // LineBreakID -3 arrives as 0, while the fixture's -1 was read back unchanged earlier.
    EXPECT_EQ(options.ProcessOpts.LineBreakID, 0);
    EXPECT_EQ(options.ProcessOpts.PagesAsDoc, 3) << "the profile's, not its OCR part's";
    EXPECT_EQ(options.ProcessOpts.Passwords, QStringLiteral("open|owner"));
    EXPECT_EQ(options.ProcessOpts.MDTitle, QStringLiteral("Invoice «NAME»"));

    job.ScanType = 1;
    TDataUtils::RecScanJobToRecScanOptions(job, options, true);
    EXPECT_TRUE(options.IsTIF);
    EXPECT_FALSE(options.IsJPG);
}

class ScanJobsStore : public testing::Test {
protected:
    void SetUp() override
    {
        // The shared folder is created before the builder's sharedDir(), so the model starts with
        // a folder for shared profiles.
        QDir().mkpath(test::tempPath(QStringLiteral("shared")));
        model = test::DataModelBuilder()
                    .program(ProgramKind::Main)
                    .clock(fakeClock)
                    .sharedDir()
                    .groups({1})
                    .build();
    }

    // Lists the plain files directly in the collection's local or shared settings folder, to check
    // what a call put on disk.
    QStringList filesIn(const TDataItems& items, bool shared) const
    {
        return QDir(items.GetSettingsDir(shared, false)).entryList(QDir::Files);
    }

    ManualClock fakeClock;
    std::unique_ptr<DataModel> model;
};

TEST_F(ScanJobsStore, EmptyFolderGivesTheBuiltInProfileWithoutAFile)
{
    TScanJobs& jobs = model->ScanJobs();
    jobs.LoadScanJobs();
    ASSERT_EQ(jobs.Count(), 1);
    TScanJob* standard = jobs.Profile(0);
    EXPECT_EQ(standard->Name(), kStandardProfileName);
    EXPECT_EQ(standard->Data().DPI, 2);
    // The built-in profile is temporary and never written, which filesIn confirms.
    EXPECT_TRUE(standard->IsTemp);
    EXPECT_TRUE(filesIn(jobs, false).isEmpty());

    // A reload keeps the very item its holders point to.
    jobs.LoadScanJobs();
    ASSERT_EQ(jobs.Count(), 1);
    EXPECT_EQ(jobs.Profile(0), standard);
    EXPECT_EQ(model->OCRJobs().Count(), 0) << "each collection loads on its own";
}

TEST_F(ScanJobsStore, SavedStandardProfileIsPreferredAndTheBuiltInOneSurvives)
{
    TOCRJobs& jobs = model->OCRJobs();
    jobs.LoadOCRJobs();
    // Kept to show that a reload does not free the built-in profile when a saved one takes its
    // place.
    TOCRJob* builtIn = jobs.Profile(kStandardProfileName);
    ASSERT_NE(builtIn, nullptr);
    // Writes a saved OCR profile with ID 1 and Engine=2 straight into the local folder. After a
    // reload it is the one profile listed, and it is not temporary.
    writeItem(
        jobs.GetSettingsDir(false, false), itOCRJob, 1,
        itemText(itOCRJob, 1, QStringLiteral("standard profile"), 0, {QStringLiteral("Engine=2")}),
        baseTime());
    jobs.LoadOCRJobs();
    ASSERT_EQ(jobs.Count(), 1);
    EXPECT_EQ(jobs.Profile(0)->Data().Engine, 2);
    EXPECT_FALSE(jobs.Profile(0)->IsTemp);
    EXPECT_EQ(builtIn->Name(), kStandardProfileName) << "still alive, waiting";
}

TEST_F(ScanJobsStore, GetDefaultData)
{
    TScanJobs& jobs = model->ScanJobs();
    // Nothing loaded: the defaults of an empty text, SendToWord off.
    TRecScanJob none = jobs.GetDefaultData(QStringLiteral("Missing"));
    EXPECT_EQ(none.Threshold, 128);
    EXPECT_TRUE(none.Name.isEmpty());
    EXPECT_FALSE(none.OCRJob.SendToWord);

    jobs.LoadScanJobs();
    TRecScanJob rec;
    TDataUtils::TextToRecScanJob(kScanFixture, rec, true);
    rec.OCRJob.SendToWord = true;
    TScanJob* added = jobs.AddScanJob(rec, false);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->ID(), 1) << "the fixture's ID 4 gives way to the next free one";
    EXPECT_EQ(filesIn(jobs, false), QStringList{ItemFileName(itScanJob, 1)});

    // The name matches without letter case, and SendToWord comes back off although the stored
    // profile has it on.
    TRecScanJob found = jobs.GetDefaultData(QStringLiteral("colour DUPLEX"));
    EXPECT_EQ(found.Brightness, -20);
    EXPECT_FALSE(found.OCRJob.SendToWord);
    // Once the collection is loaded, an unknown name falls back to the standard profile.
    EXPECT_EQ(jobs.GetDefaultData(QStringLiteral("Missing")).Name, kStandardProfileName);

    TOCRJobs& ocr = model->OCRJobs();
    // OCR profiles fall back to the stand-alone OCR defaults, where EmbedText is on.
    EXPECT_TRUE(ocr.GetDefaultData(QStringLiteral("Missing")).EmbedText);
}

TEST_F(ScanJobsStore, SharingLeavesThePDFPasswordsBehind)
{
    TOCRJobs& jobs = model->OCRJobs();
    jobs.LoadOCRJobs();
    TRecOCRJob rec;
    TDataUtils::TextToRecOCRJob(kOCRFixture, rec, true, true);
    TOCRJob* local = jobs.AddOCRJob(rec, false);
    ASSERT_NE(local, nullptr);
    // Sharing writes a copy into the shared folder with the Passwords value emptied; the local
    // item and its file keep their passwords.
    ASSERT_TRUE(jobs.ShareOCRJob(local));

    TOCRJob* shared = jobs.Profile(QStringLiteral("Invoices"));
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->Shared);
    EXPECT_TRUE(shared->Data().Passwords.isEmpty());
    QString sharedText;
    ASSERT_TRUE(TryLoadTextFile(shared->GetDataFileName(), sharedText));
    EXPECT_FALSE(sharedText.contains(QStringLiteral("open|owner")));
    // The key is still written, with an empty value between its line feed and its carriage return.
    EXPECT_TRUE(sharedText.contains(QStringLiteral("\nPasswords=\r")));

    QString localText;
    ASSERT_TRUE(TryLoadTextFile(local->GetDataFileName(), localText));
    EXPECT_TRUE(localText.contains(QStringLiteral("Passwords=open|owner")));

    TScanJobs& scans = model->ScanJobs();
    TRecScanJob scan;
    TDataUtils::TextToRecScanJob(kScanFixture, scan, true);
    scan.OCRJob.Passwords = QStringLiteral("secret");
    TScanJob* scanLocal = scans.AddScanJob(scan, false);
    ASSERT_TRUE(scans.ShareScanJob(scanLocal));
    // Scan profiles do the same for the passwords of their OCR part.
    EXPECT_TRUE(scans.Profile(scan.Name)->Data().OCRJob.Passwords.isEmpty());
    EXPECT_EQ(scanLocal->Data().OCRJob.Passwords, QStringLiteral("secret"));
}

TEST_F(ScanJobsStore, DefaultOCRProfileFile)
{
    // The default OCR profile lives under Settings/OCRJobs in the data root, under a fixed file
    // name.
    const QString path = GetPathDefaultRecOCRJob(model.get());
    EXPECT_EQ(path,
              model->dataRoot() + QStringLiteral("/Settings/OCRJobs/OCRJob-ConvertToPDF.txt"));
    // Missing: the stand-alone defaults.
    EXPECT_TRUE(TextFileToDefaultRecOCRJob(model.get()).EmbedText);

    TRecOCRJob rec;
    TDataUtils::TextToRecOCRJob(kOCRFixture, rec, true, true);
    DefaultRecOCRJobToTextFile(rec, model.get());
    ASSERT_TRUE(QFileInfo(path).isFile());
    // The file starts with a UTF-16 little-endian byte order mark, and reading it back gives the
    // same text as the record saved.
    EXPECT_EQ(test::readFile(path).left(2), QByteArray("\xFF\xFE"));
    EXPECT_EQ(TDataUtils::RecOCRJobToText(TextFileToDefaultRecOCRJob(model.get())),
              TDataUtils::RecOCRJobToText(rec));

    // The file sits in the profiles' folder but is neither an item nor a
    // per-user text: loads ignore it and the per-user clean-up spares it.
    TOCRJobs& jobs = model->OCRJobs();
    // Turning per-user settings on makes SaveUserSettings clean up per-user files, and that
    // clean-up must spare the default profile file.
    jobs.IsUserSettingsEnabled = true;
    jobs.LoadOCRJobs();
    // Only the built-in profile is listed, so the default file is not loaded as an item.
    EXPECT_EQ(jobs.Count(), 1);
    ASSERT_EQ(QFileInfo(path).absolutePath(), jobs.GetSettingsDir(false, false));
    test::writeFile(QStringLiteral("data/Settings/OCRJobs/User-OCRJob-00001.txt"), "stale");
    jobs.SaveUserSettings();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath() +
                                   QStringLiteral("/User-OCRJob-00001.txt")));
    EXPECT_TRUE(QFileInfo(path).isFile());
}

TEST_F(ScanJobsStore, ScanOptionsFileHoldsNoProcessingOptions)
{
    TRecScanOptions options;
    TDataUtils::TextToRecScanOptions(QString(), options, true);
    options.Profile = QStringLiteral("Colour duplex");
    options.OutputDir = QStringLiteral("/scans/Ωmega");
    options.ProcessOpts.Engine = 2;
    // An empty path means the default place, Scans/ScanOptions.txt in the data root, and that path
    // is returned.
    const QString used = RecScanOptionsToTextFile(options, QString(), model.get());
    EXPECT_EQ(used, model->dataRoot() + QStringLiteral("/Scans/ScanOptions.txt"));
    QString text;
    ASSERT_TRUE(TryLoadTextFile(used, text));
    EXPECT_FALSE(text.contains(QStringLiteral("[ProcessOptions]")));
    EXPECT_TRUE(text.contains(QStringLiteral("MainWnd=0")));

    const TRecScanOptions back = TextFileToRecScanOptions(used);
    EXPECT_EQ(back.Profile, options.Profile);
    EXPECT_EQ(back.OutputDir, options.OutputDir);
    // ProcessOpts are not stored, so Engine 2 comes back as the stand-alone default 4, while the
    // non-ASCII folder name survives.
    EXPECT_EQ(back.ProcessOpts.Engine, 4);
    EXPECT_EQ(back.ProcessOpts.Timeout, 120);
    // Parsing an empty text gives a Threshold of 128, but reading from no file gives 0.
    EXPECT_EQ(TextFileToRecScanOptions(QString()).Threshold, 0) << "no file: all zero";
}

TEST_F(ScanJobsStore, StartUpLoadsBothCollectionsInOrder)
{
    TDataCore& core = model->DataCore();
    QStringList steps;
    // Each entry of CollectionLoads names its start-up step, and H4 must come right before H5.
    for (const TDataCore::CollectionLoad& c : core.CollectionLoads)
        steps << c.step;
    EXPECT_GE(steps.indexOf(QStringLiteral("H5")), 0);
    EXPECT_EQ(steps.indexOf(QStringLiteral("H4")) + 1, steps.indexOf(QStringLiteral("H5")));
    core.InitializeDataCore();
    // After start-up each collection holds just its built-in profile.
    EXPECT_EQ(model->ScanJobs().Count(), 1);
    EXPECT_EQ(model->OCRJobs().Count(), 1);
}

TEST(ScanJobText, RowsCarryTheWholeRecord)
{
    TRecScanJob scan;
    TDataUtils::TextToRecScanJob(kScanFixture, scan, true);
    // The row keeps the profile's own ID and the item type's database type ID. Converting it back
    // gives the same text, so the row carries the whole record.
    const TRecItem row = TDataUtils::RecScanJobToRecItem(scan);
    EXPECT_EQ(row.ID, 4);
    EXPECT_EQ(row.TypeID, ItemTypeToDBTypeID(itScanJob));
    TRecScanJob back;
    TDataUtils::RecItemToRecScanJob(row, back);
    EXPECT_EQ(TDataUtils::RecScanJobToText(back), TDataUtils::RecScanJobToText(scan));

    TRecOCRJob ocr;
    TDataUtils::TextToRecOCRJob(kOCRFixture, ocr, true, true);
    TRecOCRJob ocrBack;
    TDataUtils::RecItemToRecOCRJob(TDataUtils::RecOCRJobToRecItem(ocr), ocrBack);
    // OCR profiles make the same round trip through a row.
    EXPECT_EQ(TDataUtils::RecOCRJobToText(ocrBack), kOCRFixture + QStringLiteral("\r\n"));
}

} // namespace
} // namespace qs
