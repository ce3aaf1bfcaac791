// The conversion job's text and the per-run records exchanged with the
// conversion agent: golden round trips, numbered blocks, defaults, the
// options file and the conversions between job, OCR profile and options.
#include "data/settings/SettingsData.h"
#include "data/store/DataUtils.h"
#include "data/store/RecordTable.h"

#include "frame/MyUtilsFiles.h"
#include "platform/TextCodec.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace qs {
namespace {

// Checks the text form of a conversion job and of the records exchanged with the conversion agent
// for each run. Fixture text is parsed into records, written back, and compared with the fixture
// or with a second pass. crlf brings every line break to CR LF, so a written text can be compared
// with a raw-string fixture whatever breaks either one holds. kJobKeys and kDestinations together
// make the golden job text. Later tests convert that job into an OCR profile, processing options
// and an item row. Apart from those two constants, each test builds its own records.
QString crlf(const QString& AText)
{
    // Splitting and rejoining gives every break the same CR LF form, whether the source used LF,
    // CR LF or a mix.
    return text::splitLines(AText).join(QStringLiteral("\r\n"));
}

// The keys appear in the order the writer emits them, and the golden test compares written text
// with this fixture. A key added to, dropped from or moved in the writer must change here too.
// Values are set away from the defaults (Timeout 60 where an empty job gets 120), so a key the
// reader skipped would show. The schedule times use a month-first, 12-hour form that the reader
// must parse.
const QString kJobKeys = crlf(QStringLiteral(R"([ConvertJob]
ID=2
StatusID=0
TagID=4
Name=Incoming faxes
JobID=17
Enabled=1
PriorityID=3
SourceDir=/srv/in
SourceFileTypes=6
SourceFileExts=PDF,TIF
Recurse=0
BatchDir=/srv/batch
UseBatchDir=1
BackupDir=/srv/backup
SkipBackup=0
KeepSubFolders=1
UseBothDests=1
KeepSepPages=0
EnablePagesAsDoc=1
PagesAsDoc=2
BarCodes=1
BarCodesUnique=1
BarCodesSepDB=0
BarCodesPath=1
BarCodesRemove=0
ZonesAsBarCodes=1
DeleteSepSource=0
RedoHiddenText=1
RouteSearchable=0
SkipIfOutput=1
DeleteSource=1
DateTimeID=3
FailedLog=1
PDFMode=2
EmbedText=1
Separators=0
AutoRotate=1
SendToWord=0
RemoveBlanks=1
UsePrintDriver=0
Engine=5
EmbedFormat=2
LineBreakID=1
Timeout=60
LimitPages=1
PageLimit=20
OCRThreads=8
RemoveBlanksThreshold=15
PDFPageSize=2
PDFDefaultDPI=200
PDFPageSizeOption=1
PDFCompressColor=1
PDFCompressIndex=2
PDFCompressMono=3
PDFCompressJPEG=50
TIFForceBW=0
PDFForceBW=1
EmailAttachments=1
MDTitle=Fax «DATE»
MDAuthor=Front desk
MDSubject=
MDKeywords=fax
MDReplaceKeywords=0
Passwords=user|owner
ScheduleInterval=15
SchedulePeriod=3
ScheduleStartTime=1/5/2026 8:30:00 AM
ScheduleEndTime=1/5/2026 5:45:00 PM
ScheduleStartDay=1
ScheduleEndDay=5
SchedulePeriod2=2
ScheduleStartTime2=1/5/2026 8:00:00 PM
ScheduleEndTime2=1/5/2026 10:00:00 PM
ScheduleStartDay2=0
ScheduleEndDay2=0)"));

// Two numbered blocks. The second has empty values, a non-zero SepID and a non-Latin folder, so
// empty keys and non-ASCII text must also survive the round trip.
const QString kDestinations = crlf(QStringLiteral(R"([Destination1]
SepID=0
TypeID=1
MainDir=/srv/out
BaseDir=/srv/in
FileTypeID=1
FileNameExp=«ORIGINAL Name»
FileNameInc=2
FolderNameExp=«DATE yyyy»
Delete=0

[Destination2]
SepID=4
TypeID=0
MainDir=Ωmega/sub
BaseDir=
FileTypeID=0
FileNameExp=
FileNameInc=0
FolderNameExp=
Delete=1)"));

TEST(ConvertJobText, GoldenRoundTrip)
{
    // A blank line separates the key block from the first destination block, as in the normalised
    // output of the writer.
    const QString fixture = kJobKeys + QStringLiteral("\r\n\r\n") + kDestinations;
    TRecConvertJob job;
    TDataUtils::TextToRecConvertJob(fixture, job, true);
    EXPECT_EQ(job.JobID, 17);
    EXPECT_EQ(job.Passwords, QStringLiteral("user|owner"));
    EXPECT_EQ(job.ScheduleStartTime, QDateTime(QDate(2026, 1, 5), QTime(8, 30)));
    ASSERT_EQ(job.Destinations.size(), 2);
    EXPECT_EQ(job.Destinations[1].MainDir, QStringLiteral("Ωmega/sub"));
    EXPECT_TRUE(job.Destinations[1].Delete);

    // Writing the parsed job must give back the fixture once breaks are evened out, so reader and
    // writer agree on every key and on the block order.
    const QString written = TDataUtils::RecConvertJobToText(job);
    // Block joins differ in the raw output. The key block is followed by a bare LF LF. A
    // destination block ends with CR LF and then one LF before the next header. Only the
    // crlf-normalised text equals the fixture.
    EXPECT_TRUE(written.contains(QStringLiteral("ScheduleEndDay2=0\n\n[Destination1]\r\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("Delete=0\r\n\n[Destination2]\r\n")));
    EXPECT_EQ(crlf(written), fixture);

    // No destinations: the text ends with the last key line, no line break.
    job.Destinations.clear();
    EXPECT_TRUE(TDataUtils::RecConvertJobToText(job).endsWith(QStringLiteral("ScheduleEndDay2=0")));
}

TEST(ConvertJobText, NumberedBlocksEndAtTheFirstGap)
{
    // Renaming Destination2 to Destination3 leaves a gap after block 1, so reading must stop there
    // and ignore block 3.
    const QString text =
        kJobKeys + QStringLiteral("\r\n\r\n") +
        QString(kDestinations)
            .replace(QStringLiteral("[Destination2]"), QStringLiteral("[Destination3]"));
    TRecConvertJob job;
    // The list is sized to five beforehand, and the expected size is 1, so the reader replaces the
    // list rather than keeping or appending to old entries.
    job.Destinations.resize(5);
    TDataUtils::TextToRecConvertJob(text, job, true);
    ASSERT_EQ(job.Destinations.size(), 1);
    EXPECT_EQ(job.Destinations[0].MainDir, QStringLiteral("/srv/out"));

    // An empty block counts as missing.
    TRecOutputs outputs;
    // Output2 has a header but only a blank line under it. It still ends the numbering, so Output3
    // and its path are never read.
    TDataUtils::TextToRecOutputs(
        QStringLiteral("[Output1]\r\nPath=/a.pdf\r\n[Output2]\r\n\r\n[Output3]\r\nPath=/c.pdf"),
        outputs, true);
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0].Path, QStringLiteral("/a.pdf"));
}

// The one-pass reader of numbered blocks finds what a search per header finds.
TEST(ConvertJobText, SectionIndexAgreesWithSectionText)
{
    // The text gathers awkward cases: a path holding brackets, a header with outer spaces, a blank
    // line after a header, a repeated [Output1], an empty [Output3] block, and a bracketed value
    // after the last key.
    const QString text = QStringLiteral(
        "[Output1]\r\nPath=/a [1].pdf\r\n  [Output2]  \r\n\r\nPath=/b.pdf\r\n\r\n"
        "[Output1]\r\nPath=/late.pdf\r\n[Output3]\r\n[Output4]\r\nPath=/d.pdf\r\nx=[y]");
    // The index is built once. Each lookup must equal SectionText's per-header search in Block
    // mode, including a missing header, a spaced header, a non-header line and the empty string.
    const SectionIndex index(text);
    for (const char* header : {"[Output1]", "[Output2]", "[Output3]", "[Output4]", "[Output5]",
                               " [Output2]", "Path=/b.pdf", ""}) {
        SCOPED_TRACE(header);
        EXPECT_EQ(index.block(QString::fromUtf8(header)),
                  SectionText(text, QString::fromUtf8(header), SectionMode::Block));
    }
    // The first [Output1] wins over the later one. Its bracketed path stays a value and is not
    // taken for a header.
    EXPECT_EQ(index.block(QStringLiteral("[Output1]")), QStringLiteral("Path=/a [1].pdf"));
}

TEST(ConvertJobText, DefaultsOfMissingKeys)
{
    TRecConvertJob job;
    // Only Name is usable. ScheduleEndTime holds unreadable text and ScheduleStartTime2 is empty,
    // so every other field takes its default.
    TDataUtils::TextToRecConvertJob(
        QStringLiteral("[ConvertJob]\r\nName=j\r\nScheduleEndTime=soon\r\nScheduleStartTime2="),
        job, true);
    EXPECT_EQ(job.Timeout, 120);
    EXPECT_EQ(job.PageLimit, 1);
    EXPECT_EQ(job.OCRThreads, 2);
    EXPECT_EQ(job.PDFPageSize, 5);
    EXPECT_EQ(job.PDFCompressMono, 1);
    EXPECT_EQ(job.PDFCompressJPEG, 75);
    EXPECT_EQ(job.Engine, 0);
    // Missing, unreadable or empty schedule times stay unset, are written
    // empty and read back unset.
    EXPECT_FALSE(job.ScheduleStartTime.isValid());
    EXPECT_FALSE(job.ScheduleEndTime.isValid());
    EXPECT_FALSE(job.ScheduleStartTime2.isValid());
    const QString written = TDataUtils::RecConvertJobToText(job);
    // An unset time is written as an empty value rather than left out, so its key line stays in
    // place.
    EXPECT_TRUE(written.contains(QStringLiteral("\r\nScheduleStartTime=\r\n")));
    TRecConvertJob again;
    TDataUtils::TextToRecConvertJob(written, again, true);
    EXPECT_FALSE(again.ScheduleStartTime.isValid());
    EXPECT_FALSE(again.ScheduleEndTime2.isValid());

    // Processing options have their own defaults. Empty text gives engine 4 here, against 0 for a
    // job, while the timeout and page size match the job's.
    TRecProcessOptions options;
    TDataUtils::TextToRecProcessOptions(QString(), options, true);
    EXPECT_EQ(options.Engine, 4);
    EXPECT_EQ(options.RemoveBlanksThreshold, 10);
    EXPECT_EQ(options.Timeout, 120);
    EXPECT_EQ(options.PDFPageSize, 5);
    EXPECT_TRUE(options.Destinations.isEmpty());
}

// Starts from the defaults that reading empty text gives. It then fills the fields that are
// hardest to carry: non-Latin paths, multi-line bar code and route-failure text, dated input
// fields, and two destinations and two outputs that differ in a single field.
TRecProcessOptions sampleOptions()
{
    TRecProcessOptions o;
    TDataUtils::TextToRecProcessOptions(QString(), o, true);
    o.InputToOpenFile = QStringLiteral("/home/u/Документы/scan.pdf");
    o.Engine = 2;
    o.ConvertToPDF = true;
    // ConvertToZoneTIF is set here so the round trip can show that it is never written.
    o.ConvertToZoneTIF = true;
    o.Passwords = QStringLiteral("p1|p2");
    o.CabName = QStringLiteral("Clients");
    o.BarCodesAsText = QStringLiteral("Code 39\r\nQR Code");
    o.RouteFailedText = QStringLiteral("/srv/failed");
    o.Input.ID = 9;
    o.Input.Path = QStringLiteral("/srv/in/Δelta 東京.tif");
    o.Input.DateCreated = QDateTime(QDate(2026, 2, 1), QTime(7, 0, 5));
    o.Input.DateModified = QDateTime(QDate(2026, 2, 2), QTime(8, 0));
    o.Input.TimeStart = QDateTime(QDate(2026, 2, 3), QTime(9, 0, 1));
    o.Input.TimeEnd = QDateTime(QDate(2026, 2, 3), QTime(9, 0, 7));
    o.Input.Messages = QStringLiteral("2 pages");
    o.Input.OptionsFile = QStringLiteral("/tmp/o.txt");
    TRecDestination d;
    d.ID = 5;
    d.SepID = 1;
    d.MainDir = QStringLiteral("/out");
    d.FileNameExp = QStringLiteral("«ORIGINAL Name»");
    d.CabName = QStringLiteral("Cab");
    d.DrawerName = QStringLiteral("Drawer");
    // Two copies of one destination, then the second changed, so after reading back the order can
    // be checked by MainDir.
    o.Destinations = {d, d};
    o.Destinations[1].MainDir = QStringLiteral("/out2");
    TRecOutput out;
    out.ID = 1;
    out.InputID = 9;
    out.Path = QStringLiteral("/out/a.pdf");
    out.IsSep = true;
    out.PageRange = QStringLiteral("1-3");
    o.Outputs = {out, out};
    o.Outputs[1].ID = 2;
    return o;
}

TEST(ConvertJobText, ProcessingOptionsRoundTrip)
{
    const TRecProcessOptions o = sampleOptions();
    const QString text = TDataUtils::RecProcessOptionsToText(o);
    // The text opens with the [ProcessOptions] block, PDFMode first. The last destination key,
    // DrawerName, is followed by the free-text [BarCodes] and [RouteFailures] blocks, each
    // separated by a blank line.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[ProcessOptions]\r\nPDFMode=0\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(
        "DrawerName=\r\n\r\n[BarCodes]\r\nCode 39\r\nQR Code\r\n\r\n[RouteFailures]\r\n")));
    // The route-failure text ends with a bare LF LF before [Input], like the job writer's joins
    // between blocks.
    EXPECT_TRUE(text.contains(QStringLiteral("/srv/failed\n\n[Input]\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("PageRange=1-3")));
    EXPECT_FALSE(text.contains(QStringLiteral("ConvertToZoneTIF")));

    TRecProcessOptions back;
    TDataUtils::TextToRecProcessOptions(text, back, true);
    EXPECT_FALSE(back.ConvertToZoneTIF);
    EXPECT_TRUE(back.ConvertToPDF);
    EXPECT_EQ(back.CabName, o.CabName);
    EXPECT_EQ(back.BarCodesAsText, o.BarCodesAsText);
    EXPECT_EQ(back.RouteFailedText, o.RouteFailedText);
    // Input and outputs are compared through their writers, which checks every written field at
    // once, dates included.
    EXPECT_EQ(TDataUtils::RecInputToText(back.Input), TDataUtils::RecInputToText(o.Input));
    EXPECT_EQ(TDataUtils::RecOutputsToText(back.Outputs), TDataUtils::RecOutputsToText(o.Outputs));
    ASSERT_EQ(back.Destinations.size(), 2);
    // A destination's ID, cabinet and drawer are not stored.
    EXPECT_EQ(back.Destinations[0].ID, 0);
    EXPECT_TRUE(back.Destinations[0].CabName.isEmpty());
    EXPECT_TRUE(back.Destinations[0].DrawerName.isEmpty());
    EXPECT_EQ(back.Destinations[1].MainDir, QStringLiteral("/out2"));
    EXPECT_EQ(back.Destinations[0].FileNameExp, o.Destinations[0].FileNameExp);
    // Writing the read-back record gives identical text, so the fields that were dropped are
    // dropped consistently.
    EXPECT_EQ(TDataUtils::RecProcessOptionsToText(back), text);
}

TEST(ConvertJobText, ProcessingOptionsKeepHeaderLikeLinesOutOfTheirBlocks)
{
    TRecProcessOptions o = sampleOptions();
    // Free text holding header-like lines must not open a new block on reading. Those lines are
    // dropped, trimmed ones included, and the other lines are kept.
    o.BarCodesAsText = QStringLiteral("Code 39\r\n[RouteFailures]\r\nQR Code");
    o.RouteFailedText =
        QStringLiteral("/srv/failed\r\n [Input] \r\nID=666\r\n[Output1]\r\n/srv/more");
    TRecProcessOptions back;
    TDataUtils::TextToRecProcessOptions(TDataUtils::RecProcessOptionsToText(o), back, true);
    EXPECT_EQ(back.BarCodesAsText, QStringLiteral("Code 39\r\nQR Code"));
    // ID=666 stays in the route-failure text and never reaches the input, whose text still matches
    // the sample's.
    EXPECT_EQ(back.RouteFailedText, QStringLiteral("/srv/failed\r\nID=666\r\n/srv/more"));
    EXPECT_EQ(TDataUtils::RecInputToText(back.Input), TDataUtils::RecInputToText(o.Input));
    EXPECT_EQ(TDataUtils::RecOutputsToText(back.Outputs), TDataUtils::RecOutputsToText(o.Outputs));
}

TEST(ConvertJobText, OptionsFileKeepsNonLatinPaths)
{
    const TRecProcessOptions o = sampleOptions();
    const QString file =
        test::tempPath(QStringLiteral("run/options")) + QStringLiteral("/Options-1.txt");
    ASSERT_TRUE(TDataUtils::ProcessOptionsToTextFile(o, file));
    // The file starts with the UTF-16LE byte order mark.
    EXPECT_EQ(test::readFile(file).left(2), QByteArray("\xFF\xFE"));
    TRecProcessOptions back;
    back.Input.ID = 77;
    TDataUtils::TextFileToRecProcessOptions(file, back);
    EXPECT_EQ(back.Input.Path, o.Input.Path);
    EXPECT_EQ(back.InputToOpenFile, o.InputToOpenFile);
    EXPECT_EQ(back.Passwords, o.Passwords);

    // A missing file leaves the reset record.
    TDataUtils::TextFileToRecProcessOptions(
        test::tempPath(QStringLiteral("run")) + QStringLiteral("/none.txt"), back);
    // A reset record is not the same as parsed empty text: the engine here is 0, whereas reading
    // empty text gives the default 4.
    EXPECT_EQ(back.Input.ID, 0);
    EXPECT_EQ(back.Engine, 0);

    // A folder that cannot be created: its parent is a regular file.
    const QString blocker = test::writeFile(QStringLiteral("blocker"), "x");
    // Creating the sub folder is impossible under a file, so the save returns false.
    EXPECT_FALSE(TDataUtils::ProcessOptionsToTextFile(o, blocker + QStringLiteral("/sub/o.txt")));
}

// A save that fails over an older options file is no success: the older
// file says nothing about these options.
TEST(ConvertJobText, OptionsNotWrittenOverAnOlderFileAreAFailure)
{
    const QString folder = test::tempPath(QStringLiteral("run/readonly"));
    const QString file = folder + QStringLiteral("/Options-2.txt");
    // A first save of an empty record succeeds and leaves an older file for the failing save to
    // meet.
    ASSERT_TRUE(TDataUtils::ProcessOptionsToTextFile(TRecProcessOptions{}, file));
    test::ReadOnlyFolder readOnly(folder);
    // When no read-only folder can be made here, the test is skipped rather than passing without
    // testing anything.
    if (!readOnly.readOnly())
        GTEST_SKIP() << "no read-only folder can be made here";
    EXPECT_FALSE(TDataUtils::ProcessOptionsToTextFile(sampleOptions(), file));
}

TEST(ConvertJobText, JobAndOCRProfileAndOptions)
{
    TRecConvertJob job;
    TDataUtils::TextToRecConvertJob(kJobKeys + QStringLiteral("\r\n\r\n") + kDestinations, job,
                                    true);

    // Job -> OCR profile -> job keeps the shared options and nothing else.
    TRecOCRJob ocr;
    // The conversion copies the options the two records share but not identity: the profile's ID
    // and name stay empty.
    TDataUtils::RecConvertJobToRecOCRob(job, ocr);
    EXPECT_EQ(ocr.ID, 0);
    EXPECT_TRUE(ocr.Name.isEmpty());
    EXPECT_EQ(ocr.Passwords, job.Passwords);
    TRecConvertJob fromOCR;
    // Going back to a job leaves the source folder and job ID unset, since the profile carries
    // neither.
    TDataUtils::RecOCRJobToRecConvertJob(ocr, fromOCR);
    EXPECT_TRUE(fromOCR.SourceDir.isEmpty());
    EXPECT_EQ(fromOCR.JobID, 0);
    TRecOCRJob again;
    TDataUtils::RecConvertJobToRecOCRob(fromOCR, again);
    // A second trip through a job gives the same profile text. The fixture's engine 5 and JPEG
    // quality 50 survive both trips.
    EXPECT_EQ(TDataUtils::RecOCRJobToText(again), TDataUtils::RecOCRJobToText(ocr));
    EXPECT_EQ(again.Engine, 5);
    EXPECT_EQ(again.PDFCompressJPEG, 50);

    struct Case {
        bool enable;
        int pagesAsDoc;
        int lineBreak;
        int wantPages;
        int wantLineBreak;
    };
    // In the first case pages-as-document is off and the line-break ID is -1, and both come out 0.
    // In the second case 5 and 3 pass through unchanged.
    for (const Case& c : {Case{false, 5, -1, 0, 0}, Case{true, 5, 3, 5, 3}}) {
        job.EnablePagesAsDoc = c.enable;
        job.PagesAsDoc = c.pagesAsDoc;
        job.LineBreakID = c.lineBreak;
        TRecProcessOptions o;
        // Set beforehand and expected empty afterwards, which shows that the conversion starts
        // from a cleared record.
        o.CabName = QStringLiteral("kept without new");
        TDataUtils::RecConvertJobToRecProcessOptions(job, o, true);
        EXPECT_EQ(o.PagesAsDoc, c.wantPages);
        EXPECT_EQ(o.LineBreakID, c.wantLineBreak);
        EXPECT_TRUE(o.CabName.isEmpty());
        // The fixture's threshold of 15, its delete-source, skip-if-output and redo-hidden-text
        // flags, its passwords and both destinations reach the options.
        EXPECT_EQ(o.RemoveBlanksThreshold, 15);
        EXPECT_TRUE(o.DeleteSource);
        EXPECT_TRUE(o.SkipIfOutput);
        EXPECT_TRUE(o.RedoHiddenText);
        EXPECT_EQ(o.Passwords, job.Passwords);
        EXPECT_EQ(o.Destinations.size(), 2);
    }

    TCOMData com;
    com.BarCodesText = QStringLiteral("Code 128");
    com.BarCodesDilate = true;
    TRecProcessOptions o;
    // The bar code text moves from BarCodesText into the options' BarCodesAsText, and the dilate
    // flag comes along with it.
    TDataUtils::COMDataToRecProcessOptions(com, o);
    EXPECT_EQ(o.BarCodesAsText, com.BarCodesText);
    EXPECT_TRUE(o.BarCodesDilate);
}

TEST(ConvertJobText, RowAndItemDispatch)
{
    TRecConvertJob job;
    TDataUtils::TextToRecConvertJob(kJobKeys + QStringLiteral("\r\n\r\n") + kDestinations, job,
                                    true);
    // The row carries the job's name and the convert-job type ID. Reading it back gives a job
    // whose written text matches the original exactly.
    const TRecItem row = TDataUtils::RecConvertJobToRecItem(job);
    EXPECT_EQ(row.Name, job.Name);
    EXPECT_EQ(row.TypeID, ItemTypeToDBTypeID(itConvertJob));
    TRecConvertJob back;
    TDataUtils::RecItemToRecConvertJob(row, back);
    EXPECT_EQ(TDataUtils::RecConvertJobToText(back), TDataUtils::RecConvertJobToText(job));
    EXPECT_EQ(TDataUtils::GetDefaultSection(itConvertJob), QStringLiteral("[ConvertJob]"));
}

} // namespace
} // namespace qs
