/*
 * Checks the application log files through the shared GetLogFile() object: where each log lives,
 * the stamp and encoding of a written line, the line cap, the copying of error entries into the
 * errors log, the per-id processor logs, the copy a delete keeps, heartbeat file ages and the
 * cleaning of entries. Most tests install a ManualClock through ScopedClock first, so every dated
 * entry begins with kStamp. logLines reads a log's live text, not its kept copy, and splits it
 * into lines for comparison.
 */
#include "frame/MyLogFile.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "platform/Clock.h"
#include "platform/StringList.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <functional>

using namespace qs;

namespace {

QStringList logLines(TLogFile log)
{
    // Passing false reads the live log; true reads the copy a delete keeps, as
    // DeleteKeepsTheLastContent shows.
    return StringList::fromText(GetLogFile().GetLogFileTextEx(log, false)).lines();
}

// The clock's now, as every dated entry starts.
const QString kStamp = QStringLiteral("2026-03-14 09:26:53 - ");

// Sets a default locale for one test and puts the previous default back when the scope ends.
class ScopedDefaultLocale {
public:
    explicit ScopedDefaultLocale(const QLocale& l) { QLocale::setDefault(l); }
    ~ScopedDefaultLocale() { QLocale::setDefault(m_old); }

private:
    // Default-constructed before the constructor body runs, so it holds the default that was in
    // force before setDefault replaced it.
    QLocale m_old;
};

} // namespace

TEST(MyLogFile, NamesAndPlace)
{
    const QString logs = GetLogsPath();
    // Each log is a .txt file named after the log, directly inside the logs folder.
    EXPECT_EQ(GetLogFile().GetFileName(lfDefaultLog), logs + QStringLiteral("/DefaultLog.txt"));
    EXPECT_EQ(GetLogFile().GetFileName(lfDocProcessor4),
              logs + QStringLiteral("/DocProcessor4.txt"));
    EXPECT_EQ(GetLogFile().GetFileName(lfSchedulerActive),
              logs + QStringLiteral("/SchedulerActive.txt"));
    EXPECT_EQ(LogFileName(lfIndexing), QStringLiteral("Indexing"));
    // kLogFileCount is one past the last log, so the name lookup gives an empty string rather than
    // failing.
    EXPECT_EQ(LogFileName(static_cast<TLogFile>(kLogFileCount)), QString());
}

TEST(MyLogFile, DatedLineInAFixedFormat)
{
    ManualClock clk;
    ScopedClock scoped(clk);
    // Digits and separators must not follow the user's locale.
    ScopedDefaultLocale arabic(QLocale(QLocale::Arabic, QLocale::Egypt));
    GetLogFile().DefaultLogWrite(QStringLiteral("started"));
    // The DocScanner log gets no date prefix, unlike the default log.
    GetLogFile().DocScannerWrite(QStringLiteral("no date"));
    EXPECT_EQ(logLines(lfDefaultLog), QStringList{kStamp + QStringLiteral("started")});
    EXPECT_EQ(logLines(lfDocScanner), QStringList{QStringLiteral("no date")});
    // On disk the text must start with the two bytes \xFF\xFE and end each line with a carriage
    // return and a line feed stored as two-byte units, whatever the locale.
    const QByteArray raw = qs::test::readFile(GetLogFile().GetFileName(lfDefaultLog));
    EXPECT_TRUE(raw.startsWith(QByteArray("\xFF\xFE", 2)));
    EXPECT_TRUE(raw.endsWith(QByteArray("\r\0\n\0", 4)));
}

TEST(MyLogFile, CapKeepsTheLast1000Lines)
{
    ManualClock clk;
    ScopedClock scoped(clk);
    // A file that arrived too long is cut to the cap, not by one line.
    for (int existing : {999, 1000, 1500}) {
        SCOPED_TRACE(existing);
        const QString file = GetLogFile().GetFileName(lfHooks);
        QStringList old;
        for (int i = 1; i <= existing; ++i)
            old.append(QStringLiteral("old %1").arg(i));
        ASSERT_TRUE(TrySaveTextFile(file, old.join(u'\n')));
        GetLogFile().HooksWrite(QStringLiteral("new"));
        const QStringList lines = logLines(lfHooks);
        // With a cap of 1000: 999 old lines plus the new one give 1000 lines, starting at old 1.
        // 1000 old lines give 1000, starting at old 2. 1500 old lines give 1000, starting at old
        // 502. The first kept number is existing + 2 - size.
        ASSERT_EQ(lines.size(), qMin(existing + 1, TMyLogFile::kMaxLogLines));
        EXPECT_EQ(lines.first(), QStringLiteral("old %1").arg(existing + 2 - lines.size()));
        EXPECT_EQ(lines.last(), kStamp + QStringLiteral("new"));
    }
}

TEST(MyLogFile, ErrorsAlsoGoToTheErrorsLog)
{
    ManualClock clk;
    ScopedClock scoped(clk);
    struct Case {
        const char* name;
        // Holds a member-function pointer and is called as write(log, text).
        std::function<void(TMyLogFile&, const QString&)> write;
        TLogFile log;
        bool copied;
    };
    const Case cases[] = {
        {"agent", &TMyLogFile::ConvertAgentWrite, lfConvertAgent, true},
        {"agentEx", &TMyLogFile::ConvertAgentExWrite, lfConvertAgentEx, true},
        {"scheduler", &TMyLogFile::ConvertSchedulerWrite, lfConvertScheduler, true},
        {"service", &TMyLogFile::ConvertServiceWrite, lfConvertService, false},
        {"default", &TMyLogFile::DefaultLogWrite, lfDefaultLog, false},
        {"indexing", &TMyLogFile::IndexingWrite, lfIndexing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMyLogFile& log = GetLogFile();
        // Empties the errors log so each case sees only its own copies.
        log.ConvertErrorsDelete();
        c.write(log, QStringLiteral("plain"));
        // The mixed-case word still triggers the copy, so the check ignores case. Only the agent,
        // agent-ex and scheduler logs copy it.
        c.write(log, QStringLiteral("disk eRRor"));
        EXPECT_EQ(logLines(c.log).size(), 2);
        const QStringList errors = logLines(lfConvertErrors);
        if (c.copied)
            EXPECT_EQ(errors, QStringList{kStamp + QStringLiteral("disk eRRor")});
        else
            EXPECT_TRUE(errors.isEmpty());
    }
}

TEST(MyLogFile, DocProcessorLogsByIdOnly)
{
    ManualClock clk;
    ScopedClock scoped(clk);
    TMyLogFile& log = GetLogFile();
    log.DocProcessorWriteLine(2, QStringLiteral("line"));
    // Ids 5 and -1 are out of range and write nothing.
    log.DocProcessorWriteLine(5, QStringLiteral("ignored"));
    log.DocProcessorWriteLine(-1, QStringLiteral("ignored"));
    // DocProcessorWrite stores the text as given, without a stamp, and its CR LF becomes two
    // lines.
    log.DocProcessorWrite(4, QStringLiteral("whole\r\ntext"));
    EXPECT_EQ(logLines(lfDocProcessor2), QStringList{kStamp + QStringLiteral("line")});
    EXPECT_EQ(logLines(lfDocProcessor4), QStringList({"whole", "text"}));
    // An id that has no log is ignored.
    log.DocProcessorDelete(7);
    log.DocProcessorDelete(2);
    EXPECT_FALSE(QFileInfo::exists(log.GetFileName(lfDocProcessor2)));
    // Only the five logs exist.
    QStringList files;
    ListFiles(files, GetLogsPath(), QStringLiteral(".txt"));
    // Two .txt files remain after log 2 is deleted, so the ignored ids created none.
    EXPECT_EQ(files.size(), 2) << files.join(u' ').toStdString();
}

TEST(MyLogFile, DeleteKeepsTheLastContent)
{
    ManualClock clk;
    ScopedClock scoped(clk);
    TMyLogFile& log = GetLogFile();
    log.ConvertAgentWrite(QStringLiteral("run 1"));
    log.ConvertSchedulerWrite(QStringLiteral("tick"));
    // Deleting the agent log also removes the scheduler log, and each leaves a _Last copy.
    log.ConvertAgentDelete();
    for (TLogFile f : {lfConvertAgent, lfConvertScheduler})
        EXPECT_FALSE(QFileInfo::exists(log.GetFileName(f)));
    // true reads the kept copy, which still holds run 1.
    EXPECT_EQ(StringList::fromText(log.GetLogFileTextEx(lfConvertAgent, true)).lines(),
              QStringList{kStamp + QStringLiteral("run 1")});
    EXPECT_TRUE(QFileInfo::exists(GetLogsPath() + QStringLiteral("/ConvertScheduler_Last.txt")));
    // A second delete of the missing log leaves the copy alone.
    log.ConvertAgentDelete();
    EXPECT_EQ(StringList::fromText(log.GetLogFileTextEx(lfConvertAgent, true)).lines(),
              QStringList{kStamp + QStringLiteral("run 1")});
    // A new delete replaces the copy.
    log.ConvertAgentWrite(QStringLiteral("run 2"));
    log.ConvertAgentDelete();
    EXPECT_EQ(StringList::fromText(log.GetLogFileTextEx(lfConvertAgent, true)).lines(),
              QStringList{kStamp + QStringLiteral("run 2")});
    // The live log is gone, so its text reads as empty.
    EXPECT_EQ(log.GetLogFileTextEx(lfConvertAgent, false), QString());
}

TEST(MyLogFile, Heartbeats)
{
    ManualClock clk;
    ScopedClock scoped(clk);
    TMyLogFile& log = GetLogFile();
    // -1 means the heartbeat file does not exist yet.
    EXPECT_EQ(log.GetProcessorActiveFileSeconds(), -1);
    log.UpdateProcessorActiveFile();
    // Now is set 5.4 seconds after the file's modification time and the age reads 5, so it is cut
    // to whole seconds.
    clk.setNow(QFileInfo(log.GetFileName(lfProcessorActive)).lastModified().addMSecs(5400));
    EXPECT_EQ(log.GetProcessorActiveFileSeconds(), 5);
    EXPECT_EQ(log.GetSchedulerActiveFileSeconds(), -1);
    log.UpdateSchedulerActiveFile();
    // Touching the scheduler heartbeat leaves the processor's age unchanged.
    EXPECT_EQ(log.GetProcessorActiveFileSeconds(), 5);
    // A heartbeat file holds no text; only its time matters.
    EXPECT_EQ(log.GetLogFileTextEx(lfProcessorActive, false), QString());
}

TEST(MyLogFile, EntriesStayOneLineAndHoldNoSecretQueries)
{
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {"GET https://h.example/a?access_token=abc&x=1 failed", "GET https://h.example/a failed"},
        {"see http://h/p?q=1&Password=pw#frag.", "see http://h/p#frag."},
        {"https://h/t?grant=1&refresh_token=r https://h/u?x=2", "https://h/t https://h/u?x=2"},
        {"https://h/a?page=2 is fine", "https://h/a?page=2 is fine"},
        {"no_url?password=x stays", "no_url?password=x stays"},
        {"two\r\nlines\nhere", "two lines here"},
    };
    // CleanEntry drops the whole query of a URL whose query has a secret-looking key, matched
    // without regard to case. It keeps a fragment and the punctuation that follows. It leaves
    // other URLs and text without a scheme alone, and turns line breaks into spaces.
    for (const Case& c : cases)
        EXPECT_EQ(TMyLogFile::CleanEntry(c.in), c.out) << c.in.toStdString();
    ManualClock clk;
    ScopedClock scoped(clk);
    // Writing goes through the same cleaning, so the entry stays on one line and loses the secret
    // query.
    GetLogFile().DefaultLogWrite(QStringLiteral("a\nhttps://h/x?client_secret=s"));
    EXPECT_EQ(logLines(lfDefaultLog), QStringList{kStamp + QStringLiteral("a https://h/x")});
}
