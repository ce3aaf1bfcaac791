// Conversion jobs: taking inputs from the shared queues in priority order,
// the queue's clean-up and age rule, schedule windows, the skip list, job
// IDs, the history files, gathering inputs, and the checks before saving.
#include "data/jobs/ConvertJobs.h"
#include "data/core/DataCore.h"

#include "frame/MyFile.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"
#include "platform/TextCodec.h"
#include "support/OtherUser.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace qs {
namespace {

// Tests the conversion job store on a data model built with a fake clock, a shared folder and one
// group. Jobs are added through TConvertJobs. Their queue files are written directly, and inputs
// are taken out through the store's GetNextInput or a job's own GetNextInputInQueue. fakeClock
// decides file ages, schedule windows and when a marker counts as stale. NotifyAgent is replaced
// by a counter, so a test can see each time the store would wake the agent. ConvertJobChecks adds
// scripted message boxes for the checks that run before jobs are saved.
class ConvertJobsStore : public testing::Test {
protected:
    void SetUp() override
    {
        // Starting at the real time keeps a file written without a set time stamp young against
        // the fake now.
        fakeClock.setNow(QDateTime::currentDateTime());
        QDir().mkpath(test::tempPath(QStringLiteral("shared")));
        model = test::DataModelBuilder()
                    .program(ProgramKind::Main)
                    .clock(fakeClock)
                    .sharedDir()
                    .groups({1})
                    .build();
        // Each notice meant for the conversion agent only increments notices, which the gathering
        // test reads.
        jobs().NotifyAgent = [this] { ++notices; };
    }

    TConvertJobs& jobs() { return model->ConvertJobs(); }

    // A file whose last write lies AAgeSeconds before the fake now.
    QString inputFile(const QString& ARelative, int AAgeSeconds = 3600)
    {
        const QString path = test::writeFile(ARelative, "%PDF-1.4\n");
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        // Only the modification time moves, AAgeSeconds back from the fake now. The default hour
        // makes a file old enough to take, while 10 seconds keeps one young.
        f.setFileTime(fakeClock.now().addSecs(-AAgeSeconds), QFileDevice::FileModificationTime);
        return path;
    }

    TConvertJob* addJob(const QString& AName, int AJobID, int APriority, const QString& ASource)
    {
        TRecConvertJob r;
        // Defaults come first, then the test's fields. Extensions are fixed to PDF, so the files
        // inputFile makes are the ones that match.
        InitRecConvertJob(r);
        r.Name = AName;
        r.JobID = AJobID;
        r.PriorityID = APriority;
        r.SourceDir = ASource;
        r.SourceFileExts = QStringLiteral("PDF");
        // AddJob can return null, as the duplicate-name check shows, which is why callers assert
        // on the result.
        return jobs().AddJob(r);
    }

    QStringList queueOf(const TConvertJob& AJob)
    {
        return StringList::fromText(GetMyFile().LoadText(AJob.GetPathQueueList())).lines();
    }

    void setQueue(const TConvertJob& AJob, const QStringList& ALines)
    {
        // Lines are joined with CR LF and have no final break.
        TrySaveTextFile(AJob.GetPathQueueList(), ALines.join(QStringLiteral("\r\n")));
    }

    ManualClock fakeClock;
    ScopedClock scopedClock{fakeClock};
    std::unique_ptr<DataModel> model;
    int notices = 0;
};

TEST_F(ConvertJobsStore, InputsComeFromTheHighestPriorityJobFirst)
{
    const QString low = test::tempPath(QStringLiteral("low"));
    const QString high = test::tempPath(QStringLiteral("high"));
    TConvertJob* a = addJob(QStringLiteral("Alpha"), 11, 1, low);
    TConvertJob* b = addJob(QStringLiteral("beta"), 12, 3, high);
    ASSERT_TRUE(a && b);
    // Each queue gets two files an hour old, so all four are old enough to take.
    setQueue(*a,
             {inputFile(QStringLiteral("low/a1.pdf")), inputFile(QStringLiteral("low/a2.pdf"))});
    setQueue(*b,
             {inputFile(QStringLiteral("high/b1.pdf")), inputFile(QStringLiteral("high/b2.pdf"))});

    QStringList taken;
    // Five takes for four queued files: the fifth finds nothing and gives an empty path.
    for (int i = 0; i < 5; ++i) {
        TRecInput in;
        // count starts at -1 and modified at true, so the values checked on the first take must
        // have been set by the call.
        int count = -1;
        bool modified = true;
        jobs().GetNextInput(false, count, in, modified);
        taken << QFileInfo(in.Path).fileName();
        if (i == 0) {
            EXPECT_EQ(in.JobID, 12);
            EXPECT_EQ(in.JobName, QStringLiteral("beta"));
            EXPECT_EQ(in.StatusID, 1);
            EXPECT_EQ(in.PriorityID, 3);
            EXPECT_EQ(count, 1) << "b's lines left";
            EXPECT_TRUE(in.Log.startsWith(QStringLiteral(" J=beta"))) << in.Log.toStdString();
        }
    }
    // Job b has priority 3 and a has 1, so both of b's files come before a's. Within a queue,
    // lines go in file order.
    EXPECT_EQ(taken, (QStringList{"b1.pdf", "b2.pdf", "a1.pdf", "a2.pdf", ""}));
    // Taking also leaves the job list sorted with the highest priority first.
    EXPECT_EQ(jobs().GetJob(0), b) << "sorted by priority";

    // Disabled jobs take no part.
    setQueue(*b, {inputFile(QStringLiteral("high/b3.pdf"))});
    setQueue(*a, {inputFile(QStringLiteral("low/a3.pdf"))});
    // With b disabled, its new file is passed over despite its higher priority, and a's file is
    // taken.
    b->Data().Enabled = false;
    TRecInput in;
    int count = 0;
    bool modified = false;
    jobs().GetNextInput(false, count, in, modified);
    EXPECT_EQ(QFileInfo(in.Path).fileName(), QStringLiteral("a3.pdf"));
}

TEST_F(ConvertJobsStore, QueueDropsMissingFilesAndLeavesYoungOnes)
{
    const QString src = test::tempPath(QStringLiteral("src"));
    TConvertJob* job = addJob(QStringLiteral("Job"), 21, 2, src);
    ASSERT_TRUE(job);
    const QString young = inputFile(QStringLiteral("src/young.pdf"), 10);
    inputFile(QStringLiteral("src/sub/old.pdf"));
    // The queue holds a missing absolute path, a young file, a relative line for an old file under
    // sub, and a second missing path.
    setQueue(*job, {src + QStringLiteral("/gone.pdf"), young, QStringLiteral("sub/old.pdf"),
                    src + QStringLiteral("/gone2.pdf")});

    TRecInput in;
    int count = 0;
    bool modified = false;
    // The walk drops the missing first line and keeps the young file because it is too new. It
    // then takes the relative line, resolved below the source folder, and stops.
    job->GetNextInputInQueue(false, count, in, modified);
    EXPECT_EQ(in.Path, src + QStringLiteral("/sub/old.pdf"))
        << "a relative line lies below the source folder";
    EXPECT_TRUE(modified);
    EXPECT_EQ(queueOf(*job), (QStringList{young, src + QStringLiteral("/gone2.pdf")}))
        << "the walk stops at the first usable line";
    // Two lines remain: the young file and the second missing path, which was never checked.
    EXPECT_EQ(count, 2);

    // This take drops gone2 and finds only the young file. No path is returned, yet the queue
    // changed.
    job->GetNextInputInQueue(false, count, in, modified);
    EXPECT_TRUE(in.Path.isEmpty());
    EXPECT_TRUE(modified);
    EXPECT_EQ(queueOf(*job), QStringList{young});
    // The job's log text is checked exactly, including the path of the dropped line.
    EXPECT_EQ(job->Log, QStringLiteral("[ Q=2 X1 X ") + src + QStringLiteral("/gone2.pdf]"));

    // The main program's temporary job takes a young file at once.
    jobs().AddQuillstackConvertJob();
    // The temporary job is looked up by job ID 1.
    TConvertJob* temp = jobs().GetJobFromJobID(1);
    ASSERT_TRUE(temp);
    // A line can carry an options file after a bar. This take returns the young file at once,
    // reports no change and no lines left, unlike the ordinary job above.
    setQueue(*temp, {young + QStringLiteral("|o.txt")});
    temp->GetNextInputInQueue(false, count, in, modified);
    EXPECT_EQ(in.Path, young);
    EXPECT_FALSE(modified);
    EXPECT_EQ(count, 0);
}

// A queue file of a terabyte (sparse, so another user leaves it at no cost)
// is no queue: nothing is taken from it or written to it, and the take
// neither aborts nor waits.
TEST_F(ConvertJobsStore, AQueueFarPastAnyQueuesSizeIsLeftAlone)
{
    TConvertJob* job = addJob(QStringLiteral("Job"), 26, 2, test::tempPath(QStringLiteral("src")));
    ASSERT_TRUE(job);
    // The file is 2 to the 40th bytes, written sparse.
    const qint64 terabyte = qint64(1) << 40;
    const QString queue = test::writeSparseFile(job->GetPathQueueList(), terabyte);
    // A take passes only if it returns no path, no lines left and no change.
    const auto take = [&] {
        TRecInput in;
        int count = -1;
        bool modified = true;
        job->GetNextInputInQueue(false, count, in, modified);
        return in.Path.isEmpty() && count == 0 && !modified;
    };
    // In a child first: an abort ends the child, not the test run.
    ASSERT_EQ(test::runInChild([&] { return take() ? 0 : 1; }), 0);
    EXPECT_TRUE(take());
    // The file keeps its full size, so nothing was written to it.
    EXPECT_EQ(QFileInfo(queue).size(), terabyte);
}

// A line with a NUL names no file, even when the text before the NUL does:
// it is dropped like any missing file's line, whether the folder's files
// are looked at one by one or the folder is listed (from 64 of them on).
TEST_F(ConvertJobsStore, QueueLinesWithANulAreDropped)
{
    const QString src = test::tempPath(QStringLiteral("nul"));
    TConvertJob* job = addJob(QStringLiteral("Nul"), 25, 2, src);
    ASSERT_TRUE(job);
    const QString named = inputFile(QStringLiteral("nul/a.pdf"));
    const QString good = inputFile(QStringLiteral("nul/b.pdf"));
    // 1 and 70 lines fall on either side of the 64-line switch, so both ways of checking files are
    // run.
    for (int count : {1, 70}) {
        SCOPED_TRACE(count);
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines.append(named + QChar(0) + QString::number(i));
        lines.append(good);
        setQueue(*job, lines);

        TRecInput in;
        int left = -1;
        bool modified = false;
        job->GetNextInputInQueue(false, left, in, modified);
        EXPECT_EQ(in.Path, good);
        EXPECT_TRUE(modified);
        // Every NUL line is dropped and the good file taken, so the queue is left empty.
        EXPECT_EQ(left, 0);
        EXPECT_TRUE(queueOf(*job).isEmpty()) << queueOf(*job).size() << " lines left";
    }
}

// The locked edit cuts lines out of the queue file as it stands. Whatever
// the line breaks, the characters and the encoding another program wrote,
// what remains is what the text writer makes of the lines left: UTF-16LE
// with its mark, CR LF after each line.
TEST_F(ConvertJobsStore, TakingKeepsTheOtherLinesOfAnyQueueFileIntact)
{
    const QString src = test::tempPath(QStringLiteral("src"));
    TConvertJob* job = addJob(QStringLiteral("Job"), 24, 2, src);
    ASSERT_TRUE(job);
    // gone does not exist, young is 10 seconds old and old is an hour old. after carries an
    // options-file suffix, and neither after nor last names an existing file.
    const QString gone = src + QString::fromUtf8("/gone \u00e4\u20ac\U0001F600.pdf");
    const QString young = inputFile(QString::fromUtf8("src/young \u00fc.pdf"), 10);
    const QString old = inputFile(QString::fromUtf8("src/old \u00f6.pdf"));
    const QString after = src + QString::fromUtf8("/after \u6587\u4ef6.pdf|opts.txt");
    const QString last = QString::fromUtf8("last \u00df");
    // Tracing a case: young stays because it is too new, gone and gone2.pdf are dropped as
    // missing, and old is taken. The walk then stops, so after and last stay although they are
    // missing.
    const QStringList left{young, after, last};

    const auto utf16 = [](const QString& AText) {
        // UTF-16LE through the project's encoder, the form the rewritten queue is expected in.
        return text::encode(AText, text::Encoding::Utf16LE);
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const QString lf = QStringLiteral("\n");
    const QString cr = QStringLiteral("\r");
    const QString crlf = QStringLiteral("\r\n");
    // The cases vary only the bytes: break styles, an empty line, a final byte that is not a whole
    // UTF-16 unit, and UTF-8. Each must give the same take and the same rewritten file.
    const Case cases[] = {
        {"CR LF after every line", utf16(gone + crlf + young + crlf + QStringLiteral("gone2.pdf") +
                                         crlf + old + crlf + after + crlf + last + crlf)},
        {"LF only, no final break", utf16(gone + lf + young + lf + QStringLiteral("gone2.pdf") +
                                          lf + old + lf + after + lf + last)},
        {"LF only, the first line kept",
         utf16(young + lf + gone + lf + old + lf + after + lf + last + lf)},
        {"CR only", utf16(gone + cr + young + cr + QStringLiteral("gone2.pdf") + cr + old + cr +
                          after + cr + last + cr)},
        {"mixed, with an empty line",
         utf16(gone + crlf + young + lf + crlf + QStringLiteral("gone2.pdf") + cr + old + crlf +
               after + lf + last)},
        {"an odd last byte",
         utf16(gone + crlf + young + crlf + old + crlf + after + crlf + last + crlf) + "x"},
        {"UTF-8 from another program",
         (gone + crlf + young + crlf + old + crlf + after + crlf + last).toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString queue = job->GetPathQueueList();
        test::writeFile(queue, c.bytes);
        TRecInput in;
        int count = 0;
        bool modified = false;
        job->GetNextInputInQueue(false, count, in, modified);
        EXPECT_EQ(in.Path, old);
        EXPECT_EQ(count, left.size());
        QFile f(queue);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Comparing raw bytes also checks the mark and the CR LF after the last line.
        EXPECT_TRUE(bytes == utf16(left.join(crlf) + crlf))
            << "the queue holds: " << text::decode(bytes).toStdString();
    }
}

TEST_F(ConvertJobsStore, OptionsFilesOutsideTheOptionsFolderAreRefused)
{
    const QString src = test::tempPath(QStringLiteral("src"));
    TConvertJob* job = addJob(QStringLiteral("Job"), 22, 2, src);
    const QString file = inputFile(QStringLiteral("src/a.pdf"));
    // The Options folder of job 22 lies under its history folder. evil.txt lies one level above
    // it.
    const QString inside =
        test::writeFile(QStringLiteral("data/JobHistory/Job-22/Options/ok.txt"), "x");
    test::writeFile(QStringLiteral("data/JobHistory/Job-22/evil.txt"), "x");
    // The first line names its options file by bare name. The second climbs out of the Options
    // folder with ../.
    setQueue(*job, {file + QStringLiteral("|ok.txt"), file + QStringLiteral("|../evil.txt")});
    TRecInput in;
    int count = 0;
    bool modified = false;
    job->GetNextInputInQueue(false, count, in, modified);
    // The bare name resolves to the full path inside the Options folder.
    EXPECT_EQ(in.OptionsFile, inside);
    job->GetNextInputInQueue(false, count, in, modified);
    EXPECT_EQ(in.Path, file);
    // The second line's input is still taken, but its options file stays empty rather than
    // pointing outside the folder.
    EXPECT_TRUE(in.OptionsFile.isEmpty());
}

TEST_F(ConvertJobsStore, ReturnedInputsAreQueuedOnce)
{
    const QString src = test::tempPath(QStringLiteral("src"));
    TConvertJob* job = addJob(QStringLiteral("Job"), 23, 2, src);
    TRecInput in;
    in.JobID = 23;
    in.Path = inputFile(QStringLiteral("src/a.pdf"));
    jobs().ReturnInputToQueue(in);
    // A second return of the same input adds no second line.
    jobs().ReturnInputToQueue(in);
    in.JobID = 99;
    // The third return names job ID 99, which no added job holds, so nothing more is queued.
    jobs().ReturnInputToQueue(in);
    EXPECT_EQ(queueOf(*job), QStringList{in.Path});
}

// One schedule check. kind is the SchedulePeriod value (2 daily, 3 weekly, 1 interval, going by
// the case names). The days are weekday numbers with Monday as 1, start and end are times of day,
// and inside is the expected answer at the moment at.
struct WindowCase {
    const char* what;
    int kind;
    int startDay, endDay;
    QTime start, end;
    QDateTime at;
    bool inside;
};

TEST(ConvertJobSchedule, Windows)
{
    // 2026-03-13 is a Friday.
    const QDate fri(2026, 3, 13);
    // Worked cases. The end time is excluded, so a 9:00-17:00 day is out at 17:00. A start after
    // the end crosses midnight: 22:00-6:00 holds 23:30 and 5:59, not 6:00 or noon, and an equal
    // start and end holds nothing. Weekly Mon-Fri 8:00-18:00 runs unbroken, so Wednesday 3:00 is
    // inside. Friday-to-Monday runs Friday 18:00 to Monday 6:00. Wednesday 10:00 to Wednesday 9:00
    // covers all but one hour.
    const WindowCase cases[] = {
        {"daily plain", 2, 0, 0, QTime(9, 0), QTime(17, 0), QDateTime(fri, QTime(9, 0)), true},
        {"daily end excluded", 2, 0, 0, QTime(9, 0), QTime(17, 0), QDateTime(fri, QTime(17, 0)),
         false},
        {"daily wrap late", 2, 0, 0, QTime(22, 0), QTime(6, 0), QDateTime(fri, QTime(23, 30)),
         true},
        {"daily wrap early", 2, 0, 0, QTime(22, 0), QTime(6, 0), QDateTime(fri, QTime(5, 59)),
         true},
        {"daily wrap end", 2, 0, 0, QTime(22, 0), QTime(6, 0), QDateTime(fri, QTime(6, 0)), false},
        {"daily wrap midday", 2, 0, 0, QTime(22, 0), QTime(6, 0), QDateTime(fri, QTime(12, 0)),
         false},
        {"daily empty", 2, 0, 0, QTime(8, 0), QTime(8, 0), QDateTime(fri, QTime(8, 0)), false},
        {"weekly Mon-Fri inside", 3, 1, 5, QTime(8, 0), QTime(18, 0),
         QDateTime(fri.addDays(-2), QTime(3, 0)), true},
        {"weekly Mon-Fri after end", 3, 1, 5, QTime(8, 0), QTime(18, 0),
         QDateTime(fri, QTime(18, 0)), false},
        {"weekly Mon-Fri before start", 3, 1, 5, QTime(8, 0), QTime(18, 0),
         QDateTime(fri.addDays(-4), QTime(7, 59)), false},
        {"weekly wrap Saturday", 3, 5, 1, QTime(18, 0), QTime(6, 0),
         QDateTime(fri.addDays(1), QTime(12, 0)), true},
        {"weekly wrap Friday evening", 3, 5, 1, QTime(18, 0), QTime(6, 0),
         QDateTime(fri, QTime(18, 0)), true},
        {"weekly wrap Monday end", 3, 5, 1, QTime(18, 0), QTime(6, 0),
         QDateTime(fri.addDays(3), QTime(6, 0)), false},
        {"weekly wrap Wednesday", 3, 5, 1, QTime(18, 0), QTime(6, 0),
         QDateTime(fri.addDays(-2), QTime(12, 0)), false},
        {"weekly same day", 3, 3, 3, QTime(9, 0), QTime(10, 0),
         QDateTime(fri.addDays(-2), QTime(9, 30)), true},
        {"weekly same day other day", 3, 3, 3, QTime(9, 0), QTime(10, 0),
         QDateTime(fri, QTime(9, 30)), false},
        {"weekly same day wrapping", 3, 3, 3, QTime(10, 0), QTime(9, 0),
         QDateTime(fri, QTime(9, 30)), true},
        {"interval kind counts as inside", 1, 0, 0, QTime(), QTime(), QDateTime(fri, QTime(1, 0)),
         true},
    };
    // Built without an owner; only its Data fields are set and read.
    TConvertJob job(nullptr);
    for (const WindowCase& c : cases) {
        job.Data().SchedulePeriod = c.kind;
        job.Data().ScheduleStartDay = c.startDay;
        job.Data().ScheduleEndDay = c.endDay;
        // Only the time of day changes per case. The date part stays fixed, while the moments
        // tested fall on other days.
        job.Data().ScheduleStartTime = QDateTime(QDate(1899, 12, 30), c.start);
        job.Data().ScheduleEndTime = QDateTime(QDate(1899, 12, 30), c.end);
        EXPECT_EQ(job.TimeWithinRange(c.at), c.inside) << c.what;
    }
    // A second window is tried when the first does not hold.
    job.Data().SchedulePeriod = 2;
    job.Data().ScheduleStartTime = QDateTime(QDate(1899, 12, 30), QTime(9, 0));
    job.Data().ScheduleEndTime = QDateTime(QDate(1899, 12, 30), QTime(10, 0));
    job.Data().SchedulePeriod2 = 2;
    job.Data().ScheduleStartTime2 = QDateTime(QDate(1899, 12, 30), QTime(20, 0));
    job.Data().ScheduleEndTime2 = QDateTime(QDate(1899, 12, 30), QTime(21, 0));
    // The first window, 9:00-10:00, misses 20:30, but the second, 20:00-21:00, holds it. 19:30 is
    // in neither window.
    EXPECT_TRUE(job.TimeWithinRange(QDateTime(fri, QTime(20, 30))));
    EXPECT_FALSE(job.TimeWithinRange(QDateTime(fri, QTime(19, 30))));
}

TEST_F(ConvertJobsStore, SchedulerRunsOnTheIntervalAndOnEnteringAWindow)
{
    TConvertJob* job = addJob(QStringLiteral("Sched"), 31, 1, test::tempPath(QStringLiteral("s")));
    job->Data().SchedulePeriod = 2;
    // A 60-step interval inside a daily 9:00-17:00 window.
    job->Data().ScheduleInterval = 60;
    job->Data().ScheduleStartTime = QDateTime(QDate(1899, 12, 30), QTime(9, 0));
    job->Data().ScheduleEndTime = QDateTime(QDate(1899, 12, 30), QTime(17, 0));
    const QDate day = fakeClock.now().date();
    int flag = 0;
    fakeClock.setNow(QDateTime(day, QTime(8, 59)));
    // The counter is 7, not a multiple of 60, and the time is outside, so there is no run, and
    // flag notes that the job was outside.
    EXPECT_FALSE(job->CanRunScheduler(7, flag));
    EXPECT_EQ(flag, 1) << "outside: remembered";
    fakeClock.setNow(QDateTime(day, QTime(9, 0)));
    // On entering the window, the stored flag makes the first check run whatever the counter, and
    // it is then cleared.
    EXPECT_TRUE(job->CanRunScheduler(8, flag)) << "first minute inside";
    EXPECT_EQ(flag, 0);
    // Once inside, the counter 9 is no multiple of 60, so there is no run; 120 is a multiple and
    // runs.
    EXPECT_FALSE(job->CanRunScheduler(9, flag));
    EXPECT_TRUE(job->CanRunScheduler(120, flag)) << "a multiple of the interval";

    // An interval below one counts as one; a running scan blocks until stale.
    job->Data().SchedulePeriod = 1;
    job->Data().ScheduleInterval = 0;
    // Interval 0 counts as 1, and every counter is a multiple of 1, so 13 runs.
    EXPECT_TRUE(job->CanRunScheduler(13, flag));
    const QString marker = job->GetPathScanningFile();
    // Written at the job's scanning-marker path; a fresh marker blocks runs.
    test::writeFile(QStringLiteral("data/Jobs/31-Scanning.txt"), "");
    // The clock starts at the marker's own time stamp, so its age is exact.
    fakeClock.setNow(GetFileModifiedTime(marker));
    EXPECT_FALSE(job->CanRunScheduler(13, flag));
    // Exactly 360 minutes of age still blocks. One more minute makes the marker stale: it is
    // deleted and the run goes ahead.
    fakeClock.advance(360LL * 60 * 1000);
    EXPECT_FALSE(job->CanRunScheduler(13, flag)) << "six hours old is not stale yet";
    fakeClock.advance(60LL * 1000);
    EXPECT_TRUE(job->CanRunScheduler(13, flag));
    EXPECT_FALSE(QFileInfo::exists(marker));
    job->Data().SchedulePeriod = 0;
    // Period 0 never runs, whatever the counter.
    EXPECT_FALSE(job->CanRunScheduler(0, flag));
}

TEST_F(ConvertJobsStore, SkipListKeysAreBelowTheSourceFolder)
{
    const QString src = test::tempPath(QStringLiteral("in"));
    TConvertJob* job = addJob(QStringLiteral("Skip"), 41, 1, src);
    // a=b.pdf holds the key-value separator, so the list stores it as a*b.pdf.
    const QString inside = inputFile(QStringLiteral("in/sub/a=b.pdf"));
    // lookalike lies below another folder named in, and sibling below in2, whose name only starts
    // like the source's. Neither is below the source folder.
    const QString lookalike = inputFile(QStringLiteral("data/in/x.pdf"));
    const QString sibling = inputFile(QStringLiteral("in2/y.pdf"));
    inputFile(QStringLiteral("in/sub/c.pdf"));
    inputFile(QStringLiteral("in/d.pdf"));

    EXPECT_TRUE(job->SetSkipListStatus(inside, 4));
    EXPECT_FALSE(job->SetSkipListStatus(lookalike, 4))
        << "a folder named like the source elsewhere";
    EXPECT_FALSE(job->SetSkipListStatus(sibling, 4)) << "a prefix of the name is not the folder";
    // Status 9 is refused; 4, 5, 6 and the folder status are accepted.
    EXPECT_FALSE(job->SetSkipListStatus(inside, 9));
    EXPECT_TRUE(job->SetSkipListStatus(src + QStringLiteral("/sub/c.pdf"), 6));
    EXPECT_TRUE(job->SetSkipListStatus(src + QStringLiteral("/d.pdf"), 5));
    EXPECT_TRUE(job->SetSkipListStatus(src + QStringLiteral("/sub"), kSkipFolderStatus));
    const QStringList lines =
        StringList::fromText(GetMyFile().LoadText(job->GetPathSkipList())).lines();
    // Keys are relative to the source folder. The folder entry, added last, is listed first as
    // sub=100, and the files follow in the order they were added.
    EXPECT_EQ(lines, (QStringList{"sub=100", "sub/a*b.pdf=4", "sub/c.pdf=6", "d.pdf=5"}));

    // Reloading fills the folder skip list with absolute paths.
    job->LoadSkipAndFolderList();
    EXPECT_EQ(job->FolderSkipList(), QStringList{src + QStringLiteral("/sub")});

    TRecCleanSkipList flags;
    flags.FolderFiles = true;
    // FolderFiles removes the entries of files below skipped folders. sub/a*b.pdf and sub/c.pdf
    // go, while d.pdf and the folder entry stay.
    job->CleanSkipList(flags);
    EXPECT_EQ(StringList::fromText(GetMyFile().LoadText(job->GetPathSkipList())).lines(),
              (QStringList{"sub=100", "d.pdf=5"}));
    QString last;
    ASSERT_TRUE(TryLoadTextFile(job->GetPathSkipListLast(), last));
    // The last-list file holds the lines from before this clean.
    EXPECT_EQ(StringList::fromText(last).lines(), lines);

    flags = {};
    flags.CancelledFiles = true;
    // CancelledFiles then removes d.pdf, stored with status 5, leaving only the folder entry.
    job->CleanSkipList(flags);
    EXPECT_EQ(StringList::fromText(GetMyFile().LoadText(job->GetPathSkipList())).lines(),
              QStringList{"sub=100"});
}

// The data folder that every user writes, with one of the jobs' folders in
// it swapped for a link to a folder of the user's holding the same names:
// the stale scanning marker, a file's log, a stale active file and an old
// skip list are removed, replaced or made there by none of the jobs.
TEST_F(ConvertJobsStore, FileActionsBelowASwappedDataFolderStayInIt)
{
    const QString root = model->dataRoot();
    const QString victim = test::tempPath(QStringLiteral("home/ann/private"));
    const QString log = test::writeFile(QStringLiteral("converter/0001.txt"), "converted");
    TRecInput in;
    in.LogIDStr = QStringLiteral("0001");
    // Two days back, so the user's planted files look stale to each action that removes stale
    // files.
    const QDateTime old = fakeClock.now().addDays(-2);
    // Each case names the folder to swap below the data root, a file of that name to plant in the
    // user's folder, and the action that would touch that name.
    const struct {
        const char* what;
        const char* swapped; // below the data folder
        const char* name;    // of the user's file there, if any
        std::function<void()> act;
    } cases[] = {
        {"stale scanning marker", "Jobs", "61-Scanning.txt",
         [&] {
             TConvertJob* job = addJob(QStringLiteral("Scan"), 61, 1, QStringLiteral("/a"));
             job->Data().SchedulePeriod = 1;
             int flag = 0;
             job->CanRunScheduler(13, flag);
         }},
        {"a file's log", "JobHistory/Job-62/Logs", "0001.txt",
         [&] {
             addJob(QStringLiteral("Log"), 62, 1, QStringLiteral("/a"))
                 ->History()
                 .SaveLogFile(log, in, false);
         }},
        {"stale active file", "JobHistory/Job-63/Active", "0002.txt",
         [&] {
             QStringList active;
             addJob(QStringLiteral("Active"), 63, 1, QStringLiteral("/a"))
                 ->History()
                 .GetActiveFileList(active);
         }},
        {"old skip list", "Jobs", nullptr,
         [&] {
             test::writeFile(QStringLiteral("data/VellConvert Logs/64.txt"), "/a/x.pdf\r\n");
             addJob(QStringLiteral("Skip"), 64, 1, QStringLiteral("/a"));
         }},
    };
    // As the common data folder is.
    addSharedFolder(root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The real folder is set aside as .old and a link to the user's folder takes its place, so
        // the action reaches its path through the link.
        const QString swapped = root + u'/' + QLatin1String(c.swapped);
        ASSERT_TRUE(QDir().mkpath(swapped));
        const QString mine =
            c.name ? test::writeFile(QStringLiteral("home/ann/private/") + QLatin1String(c.name),
                                     "mine")
                   : QString();
        if (c.name) {
            QFile f(mine);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        ASSERT_TRUE(QDir().rename(swapped, swapped + QStringLiteral(".old")));
        ASSERT_TRUE(QFile::link(victim, swapped));
        // The user's folder must list the same entries after the action, and a planted file must
        // keep its content.
        const QStringList before =
            QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        c.act();
        EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  before);
        if (c.name)
            EXPECT_EQ(test::readFile(mine), QByteArray("mine"));
        // The swap is undone and the user's folder emptied, so each case starts from the same
        // state.
        ASSERT_TRUE(QFile::remove(swapped));
        ASSERT_TRUE(QDir().rename(swapped + QStringLiteral(".old"), swapped));
        ASSERT_TRUE(QDir(victim).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(victim));
    }
}

// The old skip list in the data folder that every user writes becomes the
// job's own skip list, its source folder cut off. Another user's link in its
// place is not read: a file of the user's it leads to is not copied.
TEST_F(ConvertJobsStore, AnOldSkipListIsTakenOnlyWhenItIsAFile)
{
    const QString logs = model->dataRoot() + QStringLiteral("/VellConvert Logs");
    ASSERT_TRUE(QDir().mkpath(logs));
    // The logs folder is opened to every user, and the other user is given a way to reach it, so
    // that user can place a link in it.
    ASSERT_EQ(::chmod(QFile::encodeName(logs).constData(), 0777), 0);
    test::letOtherUserReach(logs);
    const QString mine =
        test::writeFile(QStringLiteral("home/ann/private/list.txt"), "/a/secret.pdf=4\r\n");
    const QByteArray target = QFile::encodeName(mine);
    const QByteArray link = QFile::encodeName(logs + QStringLiteral("/66.txt"));
    // The other user makes 66.txt, a link to the test user's private list.
    ASSERT_EQ(test::runAsOtherUser(
                  [&] { return ::symlink(target.constData(), link.constData()) == 0 ? 0 : 1; }),
              0);
    // 65.txt is a plain old list holding an absolute path below /a.
    test::writeFile(logs + QStringLiteral("/65.txt"), "/a/x.pdf=4\r\n");

    const TConvertJob* file = addJob(QStringLiteral("File"), 65, 1, QStringLiteral("/a"));
    const TConvertJob* linked = addJob(QStringLiteral("Linked"), 66, 1, QStringLiteral("/a"));
    ASSERT_TRUE(file && linked);
    // Job 65's old list becomes its own skip list, with /a cut so /a/x.pdf becomes x.pdf.
    EXPECT_EQ(StringList::fromText(GetMyFile().LoadText(file->GetPathSkipList())).lines(),
              QStringList{QStringLiteral("x.pdf=4")});
    // Job 66's link is not followed, and no skip list is made for that job.
    EXPECT_FALSE(QFileInfo::exists(linked->GetPathSkipList()));
}

TEST_F(ConvertJobsStore, UniqueJobIDsFallBackWhenTheDrawsMiss)
{
    addJob(QStringLiteral("One"), 2, 1, QStringLiteral("/a"));
    addJob(QStringLiteral("Two"), 50001, 1, QStringLiteral("/b"));
    int draws = 0;
    // Each draw of 0.5 gives 50001, which job Two holds, so every draw misses.
    jobs().RandomFraction = [&] {
        ++draws;
        return 0.5; // always 50001, which is taken
    };
    // After 100 misses the fallback gives 3, the next number after the taken 2.
    EXPECT_EQ(jobs().GetUniqueJobID(), 3);
    EXPECT_EQ(draws, 100);
    jobs().RandomFraction = [] { return 0.25; };
    // 0.25 gives 25001, which is free, so the draw is used.
    EXPECT_EQ(jobs().GetUniqueJobID(), 25001);

    TRecConvertJob r;
    InitRecConvertJob(r);
    r.Name = QStringLiteral("ONE");
    EXPECT_EQ(jobs().AddJob(r), nullptr) << "names are unique without regard to case";
    r.Name = QStringLiteral("Three");
    TConvertJob* added = jobs().AddJob(r);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->JobID(), 25001);
    // An added job is enabled and takes the ID from its draw.
    EXPECT_TRUE(added->Enabled());
    EXPECT_EQ(jobs().GetJobNameFromID(25001), QStringLiteral("Three"));
    // Names are looked up without regard to case; Three is at index 2, after One and Two.
    EXPECT_EQ(jobs().IndexOf(QStringLiteral("three")), 2);
}

TEST_F(ConvertJobsStore, HistoryTimesSurviveALocaleChange)
{
    TConvertJob* job = addJob(QStringLiteral("Hist"), 51, 1, QStringLiteral("/a"));
    TRecInput in;
    in.LogIDStr = QStringLiteral("0001");
    in.StatusID = 4;
    in.Size = 12;
    in.Path = QStringLiteral("/a/x|y.pdf");
    in.TimeStart = fakeClock.now().addDays(-2);
    in.TimeEnd = fakeClock.now().addDays(-2).addSecs(95);
    // The entry is written under a locale with a decimal comma and read under a point locale, so
    // the stored times must not follow the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    job->History().AddUpdateHistory(in, false, {}, false);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    const StringList history =
        StringList::fromText(GetMyFile().LoadText(job->History().GetPathHistoryList()));
    ASSERT_EQ(history.count(), 1);
    EXPECT_FALSE(history.valueAt(0).contains(u',')) << history[0].toStdString();
    const TRecInput back = TConvertJobHistory::ValueToInput(history.valueAt(0));
    EXPECT_EQ(back.StatusID, 4);
    EXPECT_EQ(back.Size, 12);
    EXPECT_EQ(back.Path, in.Path);
    // A difference of up to one second is allowed.
    EXPECT_LE(qAbs(back.TimeEnd.secsTo(in.TimeEnd)), 1);
    // The same add also wrote one line to the failures list.
    EXPECT_EQ(
        StringList::fromText(GetMyFile().LoadText(job->History().GetPathFailuresList())).count(),
        1);

    // A comma written by an older program reads as well.
    const TRecInput comma =
        TConvertJobHistory::ValueToInput(QString(history.valueAt(0)).replace(u'.', u','));
    EXPECT_LE(qAbs(comma.TimeStart.secsTo(in.TimeStart)), 1);

    // The entry is two days old: a five-day limit keeps it and a one-day limit removes it.
    job->History().CleanHistoryLogs(5);
    EXPECT_EQ(
        StringList::fromText(GetMyFile().LoadText(job->History().GetPathHistoryList())).count(), 1);
    job->History().CleanHistoryLogs(1);
    EXPECT_EQ(
        StringList::fromText(GetMyFile().LoadText(job->History().GetPathHistoryList())).count(), 0);
}

TEST(ConvertJobHistoryTimes, WallClockTimesOnTheDaysTheClocksChange)
{
    // The tests run in Europe/Berlin: 2026-03-29 loses 02:00-03:00 and
    // 2026-10-25 repeats 02:00-03:00 (that hour itself has no single reading).
    const QList<QDateTime> times = {
        {QDate(2026, 3, 29), QTime(1, 30)},       {QDate(2026, 3, 29), QTime(3, 30)},
        {QDate(2026, 3, 29), QTime(12, 0, 5)},    {QDate(2026, 3, 29), QTime(23, 59, 59)},
        {QDate(2026, 10, 25), QTime(1, 30)},      {QDate(2026, 10, 25), QTime(4, 0)},
        {QDate(2026, 10, 25), QTime(17, 45, 30)}, {QDate(2026, 6, 1), QTime(12, 0)},
    };
    // Each time goes through a history value and through the day-number conversion, and must keep
    // its wall-clock reading to the second.
    for (const QDateTime& t : times) {
        TRecInput in;
        in.TimeStart = t;
        in.TimeEnd = t;
        in.Path = QStringLiteral("/a/x.pdf");
        const TRecInput back =
            TConvertJobHistory::ValueToInput(TConvertJobHistory::InputToValue(in));
        EXPECT_EQ(back.TimeStart.toString(Qt::ISODate), t.toString(Qt::ISODate));
        EXPECT_EQ(DaysToDateTime(DateTimeToDays(t)).toString(Qt::ISODate), t.toString(Qt::ISODate));
    }
}

TEST_F(ConvertJobsStore, GatheringSkipsSymlinkCyclesAndQueuesOnlyNewFiles)
{
    const QString src = test::tempPath(QStringLiteral("tree"));
    TConvertJob* job = addJob(QStringLiteral("Tree"), 61, 1, src);
    // Recurse lets sub be walked. The loop link leads back to the source folder and must not be
    // walked again.
    job->Data().Recurse = true;
    inputFile(QStringLiteral("tree/a.pdf"));
    inputFile(QStringLiteral("tree/sub/b.pdf"));
    inputFile(QStringLiteral("tree/sub/c.txt"));
    // The #SKIPPED# prefix and the .txt extension keep these out, so only a.pdf and sub/b.pdf are
    // gathered.
    inputFile(QStringLiteral("tree/#SKIPPED#d.pdf"));
    ASSERT_TRUE(QFile::link(src, src + QStringLiteral("/sub/loop")));

    QStringList list, removed;
    EXPECT_EQ(job->GetFilesForQueue(list, removed, false, 100), 2);
    list.sort();
    EXPECT_EQ(list, (QStringList{src + "/a.pdf", src + "/sub/b.pdf"}));

    // The first add queues both files and sends one notice. The second finds them queued, adds
    // none and sends none.
    EXPECT_EQ(job->AddFilesToQueue(nullptr, 100, true, false), 2);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(job->AddFilesToQueue(nullptr, 100, false, true), 0)
        << "queued files are not added twice";
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(queueOf(*job).size(), 2);
    // Each add writes one line to the scheduler list, checked here by its first and last fields.
    const QStringList runs =
        StringList::fromText(GetMyFile().LoadText(job->GetPathSchedulerList())).lines();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_TRUE(runs[0].startsWith(QStringLiteral("0|")) && runs[0].endsWith(QStringLiteral("|-")));
    EXPECT_TRUE(runs[1].startsWith(QStringLiteral("2|")) &&
                runs[1].endsWith(QStringLiteral("|Yes")));
}

// A queue line is read up to its first "|" and trimmed: a name holding "|"
// or ending in a blank would come back as another file, or as a missing one
// dropped at every take, so such names never enter a queue.
TEST_F(ConvertJobsStore, NamesAQueueLineCannotCarryStayOut)
{
    const QString src = test::tempPath(QStringLiteral("odd"));
    TConvertJob* job = addJob(QStringLiteral("Odd"), 62, 1, src);
    const QString ok = inputFile(QStringLiteral("odd/ok.pdf"));
    const QString bar = inputFile(QStringLiteral("odd/x|y.pdf"));
    // The name ends in a blank.
    const QString blank = inputFile(QStringLiteral("odd/blank.pdf "));

    QStringList list, removed;
    job->GetFilesForQueue(list, removed, false, 100);
    EXPECT_EQ(list, QStringList{ok});
    // The gatherer logs the name holding a bar to the scheduler log instead of listing it.
    const QString log = GetLogFile().GetLogFileText(GetLogFile().GetFileName(lfConvertScheduler));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Skipped name with a \"|\" or an outer blank: ") + bar));

    TRecProcessOptions options;
    // The single add, the manual list and the returned input refuse such names too, so the queue
    // stays empty.
    EXPECT_EQ(job->AddFileToQueue(bar, QString(), options), 0);
    const QStringList manual{blank};
    EXPECT_EQ(job->AddFilesToQueue(&manual, -1, true, true), 0);
    EXPECT_TRUE(queueOf(*job).isEmpty());
    TRecInput in;
    in.JobID = 62;
    in.Path = bar;
    jobs().ReturnInputToQueue(in);
    EXPECT_TRUE(queueOf(*job).isEmpty());
}

TEST_F(ConvertJobsStore, BatchListsAreReadAndMovedToLog)
{
    const QString batch = test::tempPath(QStringLiteral("batch"));
    TConvertJob* job =
        addJob(QStringLiteral("Batch"), 62, 1, test::tempPath(QStringLiteral("bsrc")));
    job->Data().UseBatchDir = true;
    job->Data().BatchDir = batch;
    const QString a = inputFile(QStringLiteral("elsewhere/a.pdf"));
    const QString b = inputFile(QStringLiteral("elsewhere/b.pdf"));
    // The list names two real files and a missing one, and only the real ones are gathered.
    test::writeFile(QStringLiteral("batch/list.txt"),
                    (a + "\r\n/nowhere/x.pdf\r\n" + b + "\r\n").toUtf8());
    QStringList list, removed;
    // Limit 1 would cut the list to one file, but a batch list is taken whole.
    EXPECT_EQ(job->GetFilesForQueue(list, removed, false, 1), 2) << "batch mode lifts the limit";
    EXPECT_EQ(list, (QStringList{a, b}));
    // Once read, the list is moved into Log below the batch folder.
    EXPECT_FALSE(QFileInfo::exists(batch + QStringLiteral("/list.txt")));
    EXPECT_TRUE(QFileInfo::exists(batch + QStringLiteral("/Log/list.txt")));
}

TEST_F(ConvertJobsStore, OldJobFilesGoOnlyAfterACompleteLoad)
{
    TConvertJob* kept = addJob(QStringLiteral("Kept"), 71, 1, QStringLiteral("/a"));
    const QString orphan = test::writeFile(QStringLiteral("data/Jobs/72-Queue.txt"), "x");
    test::writeFile(QStringLiteral("data/Jobs/71-Queue.txt"), "x");
    // Before a load, deletion does nothing, so a job's files survive while the list is incomplete.
    EXPECT_EQ(jobs().DeleteOldJobs(), 0) << "not loaded yet";
    EXPECT_TRUE(QFileInfo::exists(orphan));
    jobs().LoadConvertJobs(false);
    ASSERT_EQ(jobs().GetJobFromJobID(71), kept);
    // After the load, the file of job 72, which no loaded job holds, is deleted and job 71's is
    // kept.
    EXPECT_EQ(jobs().DeleteOldJobs(), 1);
    EXPECT_FALSE(QFileInfo::exists(orphan));
    EXPECT_TRUE(QFileInfo::exists(test::tempRoot() + QStringLiteral("/data/Jobs/71-Queue.txt")));

    const QString orphan2 = test::writeFile(QStringLiteral("data/Jobs/73-Queue.txt"), "x");
    jobs().AddQuillstackConvertJob();
    // Once the temporary job is added, deletion again does nothing, and the new orphan stays.
    EXPECT_EQ(jobs().DeleteOldJobs(), 0) << "the list holds only the temporary job";
    EXPECT_TRUE(QFileInfo::exists(orphan2));
}

TEST_F(ConvertJobsStore, DefaultJobAndStartUpOrder)
{
    // The default job reads from My Jobs/Inputs and has one destination of file type 8.
    TConvertJob* job = jobs().AddDefaultConvertJob();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Data().Name, QStringLiteral("Default Job"));
    EXPECT_TRUE(job->Data().SourceDir.endsWith(QStringLiteral("/My Jobs/Inputs")));
    ASSERT_EQ(job->Data().Destinations.size(), 1);
    EXPECT_EQ(job->Data().Destinations[0].FileTypeID, 8);
    // At least 2, since job ID 1 is looked up as the temporary job elsewhere in this file.
    EXPECT_GE(job->JobID(), 2);

    TDataCore& core = model->DataCore();
    ASSERT_FALSE(core.CollectionLoads.empty());
    // Start-up order is checked through the last collection load the data core recorded.
    EXPECT_EQ(core.CollectionLoads.back().step, QStringLiteral("H6"));
}

// ---- checks ----

class ConvertJobChecks : public ConvertJobsStore {
protected:
    // A minimal valid job: one destination of file type 8, with SkipBackup set so no backup folder
    // is needed.
    TRecConvertJob job(const QString& AName, const QString& ASource, const QString& AExts,
                       const QString& AOut)
    {
        TRecConvertJob r;
        InitRecConvertJob(r);
        r.Name = AName;
        r.SourceDir = ASource;
        r.SourceFileExts = AExts;
        r.SkipBackup = true;
        TRecDestination d;
        d.MainDir = AOut;
        d.FileTypeID = 8;
        r.Destinations = {d};
        return r;
    }
};

TEST_F(ConvertJobChecks, FolderCases)
{
    const QString file = test::writeFile(QStringLiteral("plain.txt"), "x");
    const QString missing = test::tempRoot() + QStringLiteral("/new/folder");
    const QString system = test::tempRoot() + QStringLiteral("/sysdrive/usr/share");
    // answer 0 means no box is expected. Otherwise it is the button scripted for the box with this
    // text and caption, and result is CheckFolder's expected return.
    struct Case {
        const char* what;
        QString path;
        bool force;
        int answer; // 0: no box expected
        QString text, caption;
        bool result;
    } cases[] = {
        {"blank", QStringLiteral("  "), false, IDOK, "Please enter a valid Source Folder.",
         "Invalid Source Folder", false},
        {"system folder", system, false, IDOK,
         system + " is a Windows system folder or subfolder and is not allowed. Please select "
                  "another folder.",
         "Source Folder Not Allowed", false},
        {"exists", test::tempRoot(), false, 0, {}, {}, true},
        {"missing, refused", missing, false, IDNO,
         missing + " does not exist.  Would you like to create it?", "Source Folder Does Not Exist",
         false},
        {"missing, force", test::tempRoot() + "/forced/x", true, 0, {}, {}, true},
        {"missing, created on Yes", missing, false, IDYES,
         missing + " does not exist.  Would you like to create it?", "Source Folder Does Not Exist",
         true},
        {"cannot be created", file + "/sub", false, IDYES,
         file + "/sub does not exist.  Would you like to create it?",
         "Source Folder Does Not Exist", false},
    };
    // Each case scripts its boxes, calls CheckFolder and verifies that exactly the scripted boxes
    // appeared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.answer)
            test::messages().expect(c.text, c.answer, c.caption);
        // Only the folder under a plain file gets a second box after Yes, reporting that it could
        // not be created.
        if (QString(c.what) == QStringLiteral("cannot be created"))
            test::messages().expect(QStringLiteral("Unable to create Source Folder: ") + file +
                                        QStringLiteral("/sub."),
                                    IDOK, QStringLiteral("Error Creating Source Folder"));
        EXPECT_EQ(CheckFolder(QStringLiteral("Source"), c.path, false, c.force, false, false),
                  c.result);
        test::messages().verifyAndReset();
        // A silent check of a missing folder returns false without showing any box.
        EXPECT_FALSE(
            CheckFolder(QStringLiteral("Source"), missing + "/silent", true, false, false, false))
            << "silent: no box";
    }
    // The Yes case created the missing folder.
    EXPECT_TRUE(QFileInfo(missing).isDir());
}

TEST_F(ConvertJobChecks, JobChecksShowTheirBoxes)
{
    const QString src = test::tempPath(QStringLiteral("cs"));
    const QString out = test::tempPath(QStringLiteral("co"));
    TRecConvertJob r = job(QStringLiteral("J"), src, QStringLiteral("PDF"), out);
    // The base record passes, so each case's failure comes from its single change.
    EXPECT_TRUE(VerifyJobRecord(r, false, false));

    struct Case {
        const char* what;
        std::function<void(TRecConvertJob&)> change;
        QString text, caption;
    } cases[] = {
        {"name", [](TRecConvertJob& j) { j.Name.clear(); }, "Please enter a Conversion Job Name.",
         "Invalid Job Name"},
        {"source", [](TRecConvertJob& j) { j.SourceDir.clear(); },
         "Please enter a valid Location of Input Files.", "Invalid Source Folder"},
        {"batch", [](TRecConvertJob& j) { j.UseBatchDir = true; },
         "Please enter a valid Batch Folder.", "Invalid Batch Folder"},
        {"types", [](TRecConvertJob& j) { j.SourceFileExts.clear(); },
         "Please select at least one Input File Type to convert.", "Invalid Soure File Selection"},
        {"backup missing",
         [](TRecConvertJob& j) {
             j.SkipBackup = false;
             j.BackupDir = "/no/such/backup";
         },
         "Please enter a valid Backup Folder.", "Invalid Backup Folder"},
        {"backup same",
         [&](TRecConvertJob& j) {
             j.SkipBackup = false;
             j.BackupDir = src + "/";
         },
         "The Backup Folder cannot be the same as the Source Folder. Please specify a different "
         "Backup Folder.",
         "Invalid Backup Folder"},
        {"backup nested",
         [&](TRecConvertJob& j) {
             j.SkipBackup = false;
             j.Recurse = true;
             j.BackupDir = test::tempPath("cs/bk");
         },
         "When converting files in subfolders the Backup Folder cannot be a subfolder of the "
         "Source Folder. Please specify a different Backup Folder.",
         "Invalid Backup Folder"},
        {"no destination", [](TRecConvertJob& j) { j.Destinations.clear(); },
         "Please specify at least one Output destination.", "No Output Destinations"},
        {"in place",
         [&](TRecConvertJob& j) {
             j.Destinations[0].MainDir = src;
             j.Destinations[0].FileTypeID = 7;
         },
         "You have selected to do an in-place conversion of Image Only PDFs to Image Only PDFs. "
         "Such a conversion would have no effect. Please change the source or destination file "
         "types.",
         "Error"},
    };
    // Each change must give exactly one box with the expected text and caption, and false; most
    // are also checked silent for the same answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRecConvertJob changed = r;
        c.change(changed);
        test::messages().expect(c.text, IDOK, c.caption);
        EXPECT_FALSE(VerifyJobRecord(changed, false, false));
        test::messages().verifyAndReset();
        if (QString(c.what) != QStringLiteral("in place")) {
            EXPECT_FALSE(VerifyJobRecord(changed, true, false)) << "silent gives the same answer";
        }
    }
    TRecConvertJob ok = r;
    ok.SkipBackup = false;
    // With SkipBackup off and no backup folder set, the backup check still passes.
    EXPECT_TRUE(CheckBackupFolder(ok, false, false, true))
        << "an empty backup folder has fallbacks";
    ok.UseBatchDir = true;
    ok.BatchDir = src;
    ok.Destinations.clear();
    // In batch mode a job passes with no destinations.
    EXPECT_TRUE(VerifyJobRecord(ok, false, false)) << "batch mode needs no destination";
}

TEST_F(ConvertJobChecks, PairsOfEnabledJobs)
{
    const QString scans = test::tempPath(QStringLiteral("Scans"));
    const QString in = test::tempPath(QStringLiteral("Scans/In"));
    const QString out = test::tempPath(QStringLiteral("Out"));
    // Verify returns the bits of its findings; again is reset to true on each call.
    auto verify = [&](bool silent) {
        bool again = true;
        return jobs().Verify(silent, false, false, again, false);
    };
    auto add = [&](const TRecConvertJob& r) { return jobs().AddJob(r); };

    // Same folder, same type: the error, at once.
    add(job("A", scans, "PDF", out));
    TConvertJob* b = add(job("B", scans, "PDF,TIF", out));
    test::messages().expect("Conversion jobs \"A\" and \"B\" have the same source folders with an "
                            "input file type that is the same, which is not allowed.",
                            IDOK, "Error");
    // A and B share Scans and both take PDF: an error, shown at once.
    EXPECT_EQ(verify(false), VerifyBit(vrError));
    test::messages().verifyAndReset();
    b->Data().Enabled = false;
    EXPECT_EQ(verify(false), 0) << "a disabled job is not compared";

    // Nested sources with a recursing outer job: a warning; silent shows nothing.
    jobs().Clear();
    TRecConvertJob outer = job("Outer", scans, "TIF", out);
    outer.Recurse = true;
    add(outer);
    add(job("Inner", in, "TIF", out));
    test::messages().expect("Conversion jobs \"Outer\" and \"Inner\" have overlapping source "
                            "folders. Please refer to the Help manual to learn how VellConvert "
                            "handles this situation.",
                            IDOK, "Warning");
    EXPECT_EQ(verify(false), VerifyBit(vrConflictWarning));
    test::messages().verifyAndReset();
    // The silent call reports the same warning bit without any box.
    EXPECT_EQ(verify(true), VerifyBit(vrConflictWarning));
    jobs().GetJob(0)->Data().Recurse = false;
    // Without recursion the outer job does not reach In, so there is no overlap.
    EXPECT_EQ(verify(false), 0) << "no recursion, no overlap";

    // A destination on another job's source folder warns only for a type that job takes.
    jobs().Clear();
    add(job("Src", in, "PDF", out));
    add(job("Dst", out, "TIF", in)); // writes PDF (type 8) into Src's folder
    test::messages().expect("Conversion jobs \"Src\" and \"Dst\" have overlapping source and "
                            "destination folders.",
                            IDOK, "Warning");
    EXPECT_EQ(verify(false), VerifyBit(vrConflictWarning));
    test::messages().verifyAndReset();
    jobs().GetJob(1)->Data().Destinations[0].FileTypeID = 1; // TIF, which Src does not take
    EXPECT_EQ(verify(false), 0);

    // A job failing its own checks is an error.
    jobs().GetJob(0)->Data().SourceFileExts.clear();
    // Clearing Src's types makes it fail its own checks, which Verify reports as an error even
    // when silent.
    EXPECT_EQ(verify(true), VerifyBit(vrError));
}

// Verify speaks through its model's message service, never the process-wide
// one, and offers the show-again box when asked: ticked, the later findings
// are counted but no longer shown.
TEST_F(ConvertJobChecks, VerifyUsesItsModelsBoxesAndTheShowAgainBox)
{
    test::ScriptedMessages own;
    // A second model with its own data root, shared folder and scripted messages. Every box from
    // its Verify must reach own.
    const auto ownModel = test::DataModelBuilder()
                              .dataRoot(test::tempPath(QStringLiteral("own")))
                              .program(ProgramKind::Main)
                              .clock(fakeClock)
                              .messages(own)
                              .sharedDir(test::tempPath(QStringLiteral("ownshared")))
                              .groups({1})
                              .build();
    DataModel& m = *ownModel;
    TConvertJobs& js = m.ConvertJobs();
    js.NotifyAgent = [] {};
    const QString in = test::tempPath(QStringLiteral("SA/In"));
    const QString out = test::tempPath(QStringLiteral("SA/Out"));
    const QString out2 = test::tempPath(QStringLiteral("SA/Out2"));
    js.AddJob(job("Src", in, "PDF", out));
    js.AddJob(job("Dst", out, "TIF", in));   // writes PDF into Src's folder
    js.AddJob(job("Dst2", out2, "TIF", in)); // and so does this one
    const QString first = "Conversion jobs \"Src\" and \"Dst\" have overlapping source and "
                          "destination folders.";
    const QString second = "Conversion jobs \"Src\" and \"Dst2\" have overlapping source and "
                           "destination folders.";

    bool again = true;
    // The last argument ticks the show-again box on the first warning.
    own.expect(first, IDOK, "Warning", true);
    EXPECT_EQ(js.Verify(false, false, false, again, true), VerifyBit(vrConflictWarning));
    EXPECT_FALSE(again) << "the ticked box clears the flag";
    // The Dst2 warning is still counted in the result, but it is not shown.
    EXPECT_EQ(own.shown().size(), 1) << "the second finding is not shown";
    own.verifyAndReset();

    // Without the show-again box: plain boxes, the flag stays.
    again = true;
    own.expect(first, IDOK, "Warning");
    own.expect(second, IDOK, "Warning");
    EXPECT_EQ(js.Verify(false, false, false, again, false), VerifyBit(vrConflictWarning));
    EXPECT_TRUE(again);
    ASSERT_EQ(own.shown().size(), 2);
    // A plain box carries no show-again pointer.
    EXPECT_EQ(own.shown()[0].showAgain, nullptr);
    own.verifyAndReset();

    // A job's own checks use the same service.
    js.GetJob(0)->Data().SourceFileExts.clear();
    own.expect("Please select at least one Input File Type to convert.", IDOK,
               "Invalid Soure File Selection");
    // The error box also goes through own, with the show-again request passed.
    EXPECT_EQ(js.Verify(false, false, false, again, true), VerifyBit(vrError));
    own.verifyAndReset();
}

} // namespace
} // namespace qs
