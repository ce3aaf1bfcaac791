/*
 * Tests the progress core: TProgress writes records, TProgressMap opens the shared block for a
 * base name and slot and reads or writes a TRecProgress, and TShortString holds a length-prefixed
 * one-byte text. Each slot has a main block and a secondary block whose base carries '_Ex', and
 * each block has an event that a write sets. rawBlock opens a block directly so a test can check
 * raw bytes at their offsets apart from the record type. An AppIndex of -1, as in the initial
 * record, marks a block that no writer has filled yet.
 */
#include "frame/ProgressCore.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <functional>

using namespace qs;

namespace {

const QString kBase = QStringLiteral("Test_Progress_Map");

QByteArray rawBlock(const QString& name)
{
    // The block is opened at 780 bytes and only if it already exists; a missing block gives an
    // empty array, which tests use to show that nothing was created.
    auto m = kobj::SharedMemory::open(name, 780, kobj::OpenMode::OpenExisting);
    if (!m)
        return {};
    // The bytes are copied out, so the array stays valid after the mapping goes.
    return QByteArray(static_cast<const char*>(m->data()), 780);
}

} // namespace

TEST(ProgressCore, WriterRecordLandsAtTheSharedOffsets)
{
    // Input ID, path and job name are stored along with the message, and slot 2 ends up in the
    // record's own index byte.
    TProgress writer(kBase, 2);
    writer.SetInputID(0x01020304);
    writer.SetInputPath(QStringLiteral("/in/a.pdf"));
    writer.SetInputJobName(QStringLiteral("Job \u00e9"));
    bool cancel = false;
    writer.Default(QStringLiteral("Copying"), 40, true, cancel);

    const QByteArray b = rawBlock(QStringLiteral("Global\\Test_Progress_Map_2"));
    ASSERT_EQ(b.size(), 780);
    // Layout checked below: byte 0 holds the message length and the characters follow, 256 the
    // position, 257 to 259 the IsEx, CanCancel and Clear flags, 260 the slot, 261 Cancelled, 264 a
    // little-endian 32-bit input ID, then the path at 268 and the job name at 524, each
    // length-prefixed; 268 + 256 is 524 and 524 + 256 is 780, the block size.
    EXPECT_EQ(quint8(b[0]), 7);
    EXPECT_EQ(b.mid(1, 7), "Copying");
    EXPECT_EQ(qint8(b[256]), 40);
    EXPECT_EQ(b[257], 0); // IsEx
    EXPECT_EQ(b[258], 1); // CanCancel
    EXPECT_EQ(b[259], 0); // Clear
    EXPECT_EQ(qint8(b[260]), 2);
    EXPECT_EQ(b[261], 0); // Cancelled
    EXPECT_EQ(b.mid(264, 4), QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(quint8(b[268]), 9);
    EXPECT_EQ(b.mid(269, 9), "/in/a.pdf");
    EXPECT_EQ(quint8(b[524]), 5);
    EXPECT_EQ(b.mid(525, 5), "Job \xe9"); // Windows-1252
    // Writing the main line also created the secondary block for the slot.
    EXPECT_FALSE(rawBlock(QStringLiteral("Test_Progress_Map_Ex_2")).isEmpty());
}

TEST(ProgressCore, NewBlockHoldsTheInitialRecord)
{
    // true creates the block, which then holds zeros except position and slot, both -1.
    TProgressMap map(kBase, 0, true);
    ASSERT_TRUE(map.Mapped());
    QByteArray expected(780, '\0');
    expected[256] = char(-1);
    expected[260] = char(-1);
    EXPECT_EQ(rawBlock(QStringLiteral("Test_Progress_Map_0")), expected);
}

TEST(ProgressCore, MissingBlockReadsZeroAndDropsWrites)
{
    // false only opens an existing block, and slot 5 has none, so the map stays unmapped.
    TProgressMap reader(kBase, 5, false);
    EXPECT_FALSE(reader.Mapped());
    TRecProgress r = ZeroProgressRecord();
    r.Msg.set(QStringLiteral("x"));
    // Writes to an unmapped map are dropped, and SetCancelledByte reports that by returning false.
    reader.SetData(r);
    EXPECT_FALSE(reader.SetCancelledByte(true));
    // Reading gives the zero record, with index 0 rather than the -1 of a fresh block.
    const TRecProgress got = reader.GetData();
    EXPECT_EQ(got.Msg.Length, 0);
    EXPECT_EQ(got.AppIndex, 0);
    EXPECT_TRUE(rawBlock(QStringLiteral("Test_Progress_Map_5")).isEmpty());
}

TEST(ProgressCore, ForeignBytesAreReadSafely)
{
    TProgressMap map(kBase, 0, true);
    // A second mapping of the same block lets the test fill it with bytes that no writer produces.
    auto raw = kobj::SharedMemory::open(QStringLiteral("Test_Progress_Map_0"), 780,
                                        kobj::OpenMode::OpenExisting);
    ASSERT_TRUE(raw);
    auto* p = static_cast<unsigned char*>(raw->data());
    std::memset(p, 'A', 780);
    // A length of 255 uses every character byte, the most one record holds.
    p[0] = 255; // full length
    p[258] = 7; // a Boolean byte that is neither 0 nor 1
    // Any non-zero byte reads as true, so 7, 0x80 and 'A' all give true.
    p[261] = 0x80;
    const TRecProgress r = map.GetData();
    EXPECT_EQ(r.Msg.text(), QString(255, QLatin1Char('A')));
    EXPECT_TRUE(r.CanCancel);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.IsEx, true); // 'A'
}

TEST(ProgressCore, ShortStringCutsAndMapsToTheCodePage)
{
    TShortString s;
    // Texts longer than 255 characters are cut to 255.
    s.set(QString(300, QLatin1Char('x')));
    EXPECT_EQ(s.Length, 255);
    EXPECT_EQ(s.text(), QString(255, QLatin1Char('x')));
    // Characters are mapped to a one-byte code page; one outside it is stored as '?' and reads
    // back as '?', so it is lost.
    s.set(QStringLiteral("\u20ac \u4e2d"));
    EXPECT_EQ(s.Length, 3);
    EXPECT_EQ(QByteArray(s.Chars, 3), "\x80 ?");
    EXPECT_EQ(s.text(), QStringLiteral("\u20ac ?"));
}

TEST(ProgressCore, GetPosRoundsHalvesToEvenAndNeverGoesBelowZero)
{
    struct Row {
        int i, count, pos;
    };
    // The rows fit (i - 1) * 100 / count, rounded half to even and never below 0: 3 of 10 gives
    // 20, 4 of 8 gives 37.5 and so 38, 6 of 8 gives 62.5 and so 62, 12 of 10 gives 110, and a
    // count of 0 gives 100.
    const Row rows[] = {{3, 10, 20}, {1, 10, 0}, {0, 10, 0},    {-5, 10, 0},     {5, 8, 50},
                        {4, 8, 38},  {6, 8, 62}, {12, 10, 110}, {300, 10, 2990}, {2, 0, 100}};
    for (const Row& r : rows)
        EXPECT_EQ(TProgress::GetPos(r.i, r.count), r.pos) << r.i << " of " << r.count;
}

TEST(ProgressCore, MessageMethodsWriteTheirLine)
{
    // Each row names one writer call and what the record it leaves should hold; ex says whether
    // the secondary block is the one written.
    struct Row {
        const char* name;
        std::function<void(TProgress&)> call;
        bool ex; // expected block
        const char* msg;
        int pos;
        bool canCancel;
    };
    const Row rows[] = {
        {"process", [](TProgress& p) { p.Process(3, 10, false, {}); }, false, "Page 3 of 10", 20,
         true},
        {"process one", [](TProgress& p) { p.Process(1, 1, false, {}); }, false, "Page 1 of 1", 50,
         true},
        {"process beyond", [](TProgress& p) { p.Process(12, 10, false, {}); }, false,
         "Page 10 of 10", 110, true},
        {"process ex file", [](TProgress& p) { p.Process(2, 4, true, QStringLiteral("a.pdf")); },
         true, "Page 2 of 4 - a.pdf", 25, true},
        {"process sub",
         [](TProgress& p) {
             // The sub-message is appended after the file name; page 1 of 2 gives position 0.
             p.SubConvertToPDF();
             p.Process(1, 2, false, QStringLiteral("f"));
         },
         false, "Page 1 of 2 - f - Converting to PDF", 0, true},
        {"build", [](TProgress& p) { p.Build(5, 4); }, false, "Building Page 4 of 4", 100, true},
        {"route", [](TProgress& p) { p.Route(2, 4); }, false, "Routing Document 2 of 4", 25, false},
        {"separate", [](TProgress& p) { p.Separate(3, 5); }, false, "Processing Separators 3 of 5",
         40, false},
        {"scan start", [](TProgress& p) { p.Scan(0); }, false, "Initializing Scan...", -1, false},
        {"scan", [](TProgress& p) { p.Scan(4); }, false, "Receiving Page 4", -1, false},
        {"scanex start", [](TProgress& p) { p.ScanEx(0); }, false, "Processing Scan...", -1, false},
        {"scanex", [](TProgress& p) { p.ScanEx(2); }, false, "Processing Page 2", -1, false},
        {"simple", [](TProgress& p) { p.Simple(QStringLiteral("s"), false); }, false, "s", -1,
         false},
        {"simpleex", [](TProgress& p) { p.SimpleEx(QStringLiteral("e"), true); }, true, "e", -1,
         true},
        {"default wide pos",
         [](TProgress& p) {
             bool c;
             p.Default(QStringLiteral("d"), 300, true, c);
         },
         false, "d", 127, true}, // beyond the record's byte
        {"ocr", [](TProgress& p) { p.OCRProcess(2, 3, 7, false); }, true, "Tesseract OCR - 2 of 3",
         -1, true},
        {"ocr unknown engine", [](TProgress& p) { p.OCRProcess(2, 3, 42, false); }, true,
         " OCR - 2 of 3", -1, true},
        {"ocr page",
         [](TProgress& p) {
             bool c;
             // The OCR page call writes the secondary block with the given percentage.
             p.DoOnOCRProgress(3, 40, {}, c);
         },
         true, "Performing OCR - Page 3", 40, true},
        {"outlook keeps pos",
         [](TProgress& p) {
             p.Build(2, 5);
             // Outlook replaces the message but keeps the position Build left: 2 of 5 gives 20.
             p.Outlook(QStringLiteral("o"), 0);
         },
         false, "o", 20, true},
        {"hide cancel",
         [](TProgress& p) {
             // After SetHideCancel, records disallow cancel even where Build would allow it.
             p.SetHideCancel(true);
             p.Build(2, 5);
         },
         false, "Building Page 2 of 5", 20, false},
    };
    // Every row gets its own slot, so no row sees another's record, and AppIndex must equal that
    // slot.
    int slot = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TProgress writer(kBase, slot);
        // The writer exists first, so these non-creating maps find both blocks; the untouched one
        // then reads -1, where a missing block would read 0.
        TProgressMap main(kBase, slot, false);
        TProgressMap ex(kBase + QStringLiteral("_Ex"), slot, false);
        ++slot;
        r.call(writer);
        const TRecProgress got = (r.ex ? ex : main).GetData();
        const TRecProgress other = (r.ex ? main : ex).GetData();
        EXPECT_EQ(got.Msg.text(), QString::fromUtf8(r.msg));
        EXPECT_EQ(got.Pos, r.pos);
        EXPECT_EQ(got.CanCancel, r.canCancel);
        EXPECT_EQ(got.IsEx, r.ex);
        EXPECT_EQ(got.AppIndex, slot - 1);
        EXPECT_EQ(other.AppIndex, -1) << "the other line stays untouched";
    }
}

TEST(ProgressCore, PageZeroSendsNothing)
{
    TProgress writer(kBase, 0);
    // Page 0 means nothing to report for every counting method, so neither block is written nor
    // its event set.
    writer.Process(0, 10, false, {});
    writer.Process(0, 10, true, {});
    writer.Build(0, 10);
    writer.Route(0, 10);
    writer.Separate(0, 10);
    writer.OCRProcess(0, 10, 0, true);
    EXPECT_FALSE(writer.Map()->EventHandle()->isSet());
    EXPECT_FALSE(writer.MapEx()->EventHandle()->isSet());
    EXPECT_EQ(writer.Map()->GetData().AppIndex, -1);
    EXPECT_EQ(writer.MapEx()->GetData().AppIndex, -1);
}

TEST(ProgressCore, EachLineSetsOnlyItsOwnEvent)
{
    // Each block has its own event; writing the secondary line leaves the main event unset.
    TProgress writer(kBase, 0);
    writer.SimpleEx(QStringLiteral("ex"), true);
    EXPECT_TRUE(writer.MapEx()->EventHandle()->isSet());
    EXPECT_FALSE(writer.Map()->EventHandle()->isSet());
    writer.Simple(QStringLiteral("main"), true);
    EXPECT_TRUE(writer.Map()->EventHandle()->isSet());
    EXPECT_EQ(writer.LastInfo().Msg.text(), QStringLiteral("main"));
}

TEST(ProgressCore, CancelFromTheReaderStaysUntilResume)
{
    TProgress writer(kBase, 0);
    TProgressMap reader(kBase, 0, false);
    // cancel starts true to show that Default overwrites it with the record's flag.
    bool cancel = true;
    writer.Default(QStringLiteral("a"), 10, true, cancel);
    EXPECT_FALSE(cancel);

    ASSERT_TRUE(reader.SetCancelledByte(true));
    writer.Default(QStringLiteral("b"), 20, true, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_FALSE(reader.GetData().Cancelled) << "the writer clears it in what it writes";
    EXPECT_EQ(reader.GetData().Msg.text(), QStringLiteral("b"));

    // The writer remembers the cancel, so later writes keep reporting it until Resume.
    writer.Default(QStringLiteral("c"), 30, true, cancel);
    EXPECT_TRUE(cancel);
    writer.Resume();
    writer.Default(QStringLiteral("d"), 40, true, cancel);
    EXPECT_FALSE(cancel);

    // A secondary write sees the main block's Cancel without clearing it.
    ASSERT_TRUE(reader.SetCancelledByte(true));
    bool exCancel = false;
    // The OCR write goes to the secondary block but reports the main block's Cancel.
    writer.DoOnOCRProgress(1, 5, QStringLiteral("X"), exCancel);
    EXPECT_TRUE(exCancel);
    EXPECT_TRUE(reader.GetData().Cancelled);

    // With several OCR runs nothing is shown; the main block's Cancel answers.
    writer.SetMultiOCR(true);
    writer.Resume();
    exCancel = false;
    writer.DoOnOCRProgress(2, 6, QStringLiteral("Y"), exCancel);
    EXPECT_TRUE(exCancel);
    // The secondary block still holds the earlier single-OCR message built from 'X'.
    EXPECT_EQ(writer.MapEx()->GetData().Msg.text(), QStringLiteral("X OCR - Page 1"));
}

TEST(ProgressCore, PausedWriterSendsAndChangesNothing)
{
    TProgress writer(kBase, 0);
    writer.SubExtract();
    writer.SetPaused(true);
    bool cancel = true;
    // While paused, Default leaves cancel as it was and writes nothing, and Cancel does not take
    // hold.
    writer.Default(QStringLiteral("a"), 10, true, cancel);
    EXPECT_TRUE(cancel);
    writer.Cancel();
    EXPECT_FALSE(writer.Cancelled());
    writer.Clear();
    EXPECT_TRUE(writer.SubMsg().isEmpty());
    // Index -1 and an unset event show the block still holds its initial record.
    EXPECT_EQ(writer.Map()->GetData().AppIndex, -1);
    EXPECT_FALSE(writer.Map()->EventHandle()->isSet());
}

TEST(ProgressCore, FinishedShowsThenClears)
{
    // The sleep snapshots the block, so the record shown during the wait is seen.
    class SnapshotClock : public ManualClock {
    public:
        explicit SnapshotClock(TProgressMap& m) : map(m) {}
        void sleep(int ms) override
        {
            during = map.GetData();
            ManualClock::sleep(ms);
        }
        TProgressMap& map;
        TRecProgress during = ZeroProgressRecord();
    };
    TProgress writer(kBase, 0);
    TProgressMap reader(kBase, 0, false);
    SnapshotClock clk(reader);
    ScopedClock scoped(clk);
    // A sub-message is set first so the test can show that Finished clears it.
    writer.SubConvertToTIF();
    // Finished writes a 'Finished' record without cancel or position, sleeps 500 ms through the
    // clock, then writes a clearing record.
    writer.Finished(500);
    EXPECT_EQ(clk.sleeps(), QList<int>{500});
    EXPECT_EQ(clk.during.Msg.text(), QStringLiteral("Finished"));
    EXPECT_FALSE(clk.during.CanCancel);
    EXPECT_EQ(clk.during.Pos, -1);
    const TRecProgress after = reader.GetData();
    EXPECT_TRUE(after.Clear);
    EXPECT_TRUE(after.Msg.text().isEmpty());
    EXPECT_TRUE(writer.SubMsg().isEmpty());
    EXPECT_EQ(writer.LastInfo().Clear, false) << "the last record is the blank one again";
}

TEST(ProgressCore, UpdateMapMovesToTheSlotsBase)
{
    TProgress writer(kBase, 0);
    // UpdateMap moves the writer to slot 3 on the conversion base kVellConvertProgressMap, not on
    // the base it was made with.
    writer.UpdateMap(3);
    EXPECT_EQ(writer.AppIndex(), 3);
    writer.Simple(QStringLiteral("moved"), true);
    TProgressMap reader(kVellConvertProgressMap, 3, false);
    EXPECT_EQ(reader.GetData().Msg.text(), QStringLiteral("moved"));
    // The secondary block for the new slot exists as well.
    EXPECT_FALSE(rawBlock(QStringLiteral("VellConvert_Progress_Map_Ex_3")).isEmpty());
}

TEST(ProgressCore, GetProgressIsOneWriterOnSlotZero)
{
    // Every call returns the same writer; FreeProgress is called once the checks are done.
    TProgress& p = GetProgress();
    EXPECT_EQ(&p, &GetProgress());
    EXPECT_EQ(p.AppIndex(), 0);
    // The test program is no suite main program: the conversion base.
    EXPECT_EQ(p.Map()->MapName(), QStringLiteral("VellConvert_Progress_Map_0"));
    FreeProgress();
}
