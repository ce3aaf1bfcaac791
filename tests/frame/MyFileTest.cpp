/*
 * Tests TMyFile's locked edits of CRLF text list files. A table of cases checks, for each action,
 * the returned text, AddCount, Sucess and whether the file was rewritten. A rewrite is recognised
 * by the UTF-16LE byte-order mark, because the test writes its files as UTF-8 without one. The
 * other tests install a HookClock through ScopedClock, so each lock wait is recorded rather than
 * slept. The hook lets the test play another program that removes, retakes or touches the lock
 * file beside the target between waits. The clock's sleep log and the lock files named by
 * LockFileName are the state these tests share and check.
 */
#include "frame/MyFile.h"
#include "frame/MyUtilsFiles.h"
#include "platform/Clock.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <functional>

using namespace qs;

namespace {

// Only a file that starts with these two bytes counts as written by TMyFile. The lock file's
// content checked below starts with them too.
const QByteArray kUtf16Bom("\xFF\xFE", 2);

// The test writes its files as UTF-8 without a mark; a file that starts with
// the UTF-16 mark was rewritten by TMyFile.
QString writeList(const QString& name, const QStringList& lines)
{
    // Every line ends with CRLF, the last one included, so {"a", "b"} becomes "a\r\nb\r\n".
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += l.toUtf8() + "\r\n";
    return qs::test::writeFile(name, bytes);
}

bool rewritten(const QString& path)
{
    // Checks only the leading mark, not the rest of the content, which is compared elsewhere.
    return qs::test::readFile(path).startsWith(kUtf16Bom);
}

QString joined(const QStringList& lines)
{
    // The expected result of each action is built this way, so TMyFile returns the list in
    // StringList's text form.
    return StringList(lines).text();
}

// A clock that also lets "another program" act while we wait.
class HookClock : public ManualClock {
public:
    // Receives the number of sleeps recorded so far, this one included, because the base sleep
    // runs first: the third wait passes 3.
    std::function<void(int sleeps)> onSleep;
    void sleep(int ms) override
    {
        // Recording the sleep before the hook runs keeps the counts the tests compare against
        // sleeps() consistent.
        ManualClock::sleep(ms);
        if (onSleep)
            onSleep(int(sleeps().size()));
    }
};

// An ASSERT inside this void helper only leaves the helper, so the calling test carries on after a
// failure here.
void setModified(const QString& path, const QDateTime& t)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
}

// Plays another program taking the lock: a new file, written at time t.
void takeLockAt(const QString& lock, const QDateTime& t)
{
    // Removing first makes the lock a new file, as a new holder would create, rather than an old
    // one rewritten in place.
    QFile::remove(lock);
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(TMyFile::LockFileContent());
    f.close();
    setModified(lock, t);
}

// One row of the action table: before is the file's starting lines, after the expected result and
// file lines, addCount the expected AddCount, written whether the file must carry the mark
// afterwards.
struct ActionCase {
    const char* name;
    QStringList before; // empty: no file
    std::function<QString(TMyFile&, const QString&)> call;
    QStringList after;
    int addCount;
    bool written;
    bool success;
};

// Lets gtest print a failing row by its name instead of the struct's raw bytes.
void PrintTo(const ActionCase& c, std::ostream* os)
{
    *os << c.name;
}

class MyFileActions : public testing::TestWithParam<ActionCase> {};

} // namespace

TEST_P(MyFileActions, ResultFileAndCounters)
{
    const ActionCase& c = GetParam();
    // An empty before means the path lies in a fresh folder with no file in it, so "missing file"
    // cases really start without one.
    const QString path = c.before.isEmpty() ? qs::test::tempPath(QStringLiteral("lists")) +
                                                  QStringLiteral("/Jobs.txt")
                                            : writeList(QStringLiteral("lists/Jobs.txt"), c.before);
    // With no holder, any lock wait would show up as a recorded sleep, and the last check expects
    // none.
    ManualClock clk;
    ScopedClock scoped(clk);
    TMyFile f;
    const QString result = c.call(f, path);
    EXPECT_EQ(result, joined(c.after));
    EXPECT_EQ(f.AddCount(), c.addCount);
    EXPECT_EQ(f.Sucess(), c.success);
    EXPECT_EQ(rewritten(path), c.written);
    // An unwritten existing file must keep its exact UTF-8 bytes, and an unwritten missing file
    // must still be missing.
    if (c.written) {
        EXPECT_EQ(StringList::fromText(f.LoadText(path)).lines(), c.after);
    } else if (!c.before.isEmpty()) {
        EXPECT_EQ(qs::test::readFile(path), joined(c.before).toUtf8());
    } else {
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    // Every action, whether or not it writes, must leave no lock file behind.
    EXPECT_FALSE(QFileInfo::exists(TMyFile::LockFileName(path)));
    EXPECT_TRUE(clk.sleeps().isEmpty()) << "nobody held the lock";
}

// Worked rows: Insert "n" at 0 into a,b,c gives n,a,b,c, and the limit 3 drops from the end,
// giving n,a,b. Inserting at 2 gives a,b,n,c, and the limit trims from the start, giving b,n,c.
// Index 5 in a one-line file changes nothing and reports failure. The name lambda turns each row's
// name into its test name, so names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, MyFileActions,
    testing::Values(
        ActionCase{"InsertAtTopTrimsEnd",
                   {"a", "b", "c"},
                   [](TMyFile& f, const QString& p) { return f.Insert(p, "n", 0, 3); },
                   {"n", "a", "b"},
                   0,
                   true,
                   true},
        ActionCase{"InsertInsideTrimsStart",
                   {"a", "b", "c"},
                   [](TMyFile& f, const QString& p) { return f.Insert(p, "n", 2, 3); },
                   {"b", "n", "c"},
                   0,
                   true,
                   true},
        ActionCase{"InsertBeyondEndChangesNothing",
                   {"a"},
                   [](TMyFile& f, const QString& p) { return f.Insert(p, "n", 5, 0); },
                   {"a"},
                   0,
                   false,
                   false},
        ActionCase{"AddByNameMovesToTop",
                   {"a=1", "k=old", "c=3"},
                   [](TMyFile& f, const QString& p) { return f.AddByName(p, "K", "new", true, 0); },
                   {"K=new", "a=1", "c=3"},
                   0,
                   true,
                   true},
        ActionCase{"AddByNameAppendsAndTrimsStart",
                   {"a=1", "b=2"},
                   [](TMyFile& f, const QString& p) { return f.AddByName(p, "c", "3", false, 2); },
                   {"b=2", "c=3"},
                   0,
                   true,
                   true},
        ActionCase{"AddByNameEmptyValueDeletesEvenWithMoveToTop",
                   {"a=1", "k=2"},
                   [](TMyFile& f, const QString& p) { return f.AddByName(p, "k", "", true, 0); },
                   {"a=1"},
                   0,
                   true,
                   true},
        ActionCase{
            "AddByNameKeepsLineBreaksOut",
            {"a=1"},
            [](TMyFile& f, const QString& p) { return f.AddByName(p, "k", "x\r\ny=2", false, 0); },
            {"a=1", "k=x y=2"},
            0,
            true,
            true},
        ActionCase{"AddExistingInAnyCaseChangesNothing",
                   {"Alpha", "beta"},
                   [](TMyFile& f, const QString& p) { return f.Add(p, "BETA", false); },
                   {"Alpha", "beta"},
                   0,
                   false,
                   true},
        ActionCase{"AddNewLine",
                   {"a"},
                   [](TMyFile& f, const QString& p) { return f.Add(p, "b", false); },
                   {"a", "b"},
                   1,
                   true,
                   true},
        ActionCase{"SaveTextReplacesAll",
                   {"a", "b"},
                   [](TMyFile& f, const QString& p) { return f.SaveText(p, "x\r\ny"); },
                   {"x", "y"},
                   0,
                   true,
                   true},
        ActionCase{"AddByListFilteredSkipsHeldLines",
                   {"a", "b"},
                   [](TMyFile& f, const QString& p) {
                       // Filtering compares with the file's lines regardless of case, so "B" is
                       // skipped. The two "x" are both taken because incoming lines are not
                       // checked against each other, which makes AddCount 3.
                       return f.AddByList(p, {"B", "x", "x", "y"}, true);
                   },
                   {"a", "b", "x", "x", "y"},
                   3,
                   true,
                   true},
        ActionCase{"AddByListFilteredIntoMissingFileTakesAll",
                   {},
                   [](TMyFile& f, const QString& p) {
                       // With no file, every line passes the filter, and the file is created and
                       // written.
                       return f.AddByList(p, {"x", "x"}, true);
                   },
                   {"x", "x"},
                   2,
                   true,
                   true},
        ActionCase{"AddByListUnfilteredTakesDuplicates",
                   {"a"},
                   [](TMyFile& f, const QString& p) {
                       // Unfiltered, "a" is added again even though the file holds it, which makes
                       // AddCount 2.
                       return f.AddByList(p, {"a", "b"}, false);
                   },
                   {"a", "a", "b"},
                   2,
                   true,
                   true},
        ActionCase{"AddByListFilteredNothingNew",
                   {"a"},
                   [](TMyFile& f, const QString& p) { return f.AddByList(p, {"A"}, true); },
                   {"a"},
                   0,
                   false,
                   true},
        ActionCase{"DeleteByNameFound",
                   {"a=1", "b=2", "b=3"},
                   [](TMyFile& f, const QString& p) { return f.DeleteByName(p, "B"); },
                   {"a=1", "b=3"},
                   0,
                   true,
                   true},
        ActionCase{"DeleteByNameMissing",
                   {"a=1"},
                   [](TMyFile& f, const QString& p) { return f.DeleteByName(p, "z"); },
                   {"a=1"},
                   0,
                   false,
                   true},
        ActionCase{"DeleteByLineFound",
                   {"a", "b", "c"},
                   [](TMyFile& f, const QString& p) { return f.DeleteByLine(p, "b"); },
                   {"a", "c"},
                   0,
                   true,
                   true},
        ActionCase{"DeleteByLineMissing",
                   {"a", "b"},
                   [](TMyFile& f, const QString& p) { return f.DeleteByLine(p, "z"); },
                   {"a", "b"},
                   0,
                   false,
                   true},
        ActionCase{"UpdateEditsInPlace",
                   {"a", "b"},
                   [](TMyFile& f, const QString& p) {
                       // The callback edits the loaded lines in place, and whatever they hold
                       // afterwards is what gets saved.
                       return f.Update(p, [](StringList& l) { l.lines().move(1, 0); });
                   },
                   {"b", "a"},
                   0,
                   true,
                   true},
        ActionCase{"ClearTextWritesNothing",
                   {"a"},
                   [](TMyFile& f, const QString& p) {
                       // An eaClearText record sent through Execute returns the current text "a"
                       // and leaves the file untouched.
                       TRecMyFile r;
                       r.FileName = p;
                       r.Action = eaClearText;
                       return f.Execute(r);
                   },
                   {"a"},
                   0,
                   false,
                   true},
        ActionCase{"LoadTextOfMissingFile",
                   {},
                   [](TMyFile& f, const QString& p) { return f.LoadText(p); },
                   {},
                   0,
                   false,
                   true}),
    [](const testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

TEST(MyFile, LockFileBesideTheTargetWhileChanging)
{
    const QString path = writeList(QStringLiteral("q/Jobs.txt"), {"a"});
    const QString lock = qs::test::tempRoot() + QStringLiteral("/q/Jobs_Lock.tmp");
    // The lock name is the target's base name plus "_Lock.tmp" in the same folder: Jobs.txt gives
    // Jobs_Lock.tmp.
    EXPECT_EQ(TMyFile::LockFileName(path), lock);
    QByteArray seen;
    // Reading the lock from inside the edit callback shows that it exists for the whole change.
    GetMyFile().Update(path, [&](StringList&) { seen = qs::test::readFile(lock); });
    // The content is the mark followed by "Lock\r\n" in UTF-16LE: 2 + 12 bytes.
    const QByteArray expected = kUtf16Bom + QByteArray("L\0o\0c\0k\0\r\0\n\0", 12);
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(QFileInfo::exists(lock));
    // A plain read takes no lock.
    GetMyFile().LoadText(path);
    EXPECT_FALSE(QFileInfo::exists(lock));
}

TEST(MyFile, WaitsForAHeldLock)
{
    const QString path = writeList(QStringLiteral("Jobs.txt"), {"a"});
    const QString lock = TMyFile::LockFileName(path);
    HookClock clk;
    ScopedClock scoped(clk);
    // The lock is fresh by its file time, so only watching it, not its age, can explain any later
    // behaviour.
    takeLockAt(lock, clk.now());
    clk.onSleep = [&](int n) {
        // The holder finishes during the third wait, so exactly three 50 ms sleeps happen before
        // the add goes ahead.
        if (n == 3)
            QFile::remove(lock);
    };
    TMyFile f;
    EXPECT_EQ(f.Add(path, "b", false), joined({"a", "b"}));
    EXPECT_TRUE(f.Sucess());
    EXPECT_EQ(clk.sleeps(), QList<int>({50, 50, 50}));
    EXPECT_FALSE(QFileInfo::exists(lock));
}

TEST(MyFile, GivesUpWhenOthersKeepTheLock)
{
    const QString path = writeList(QStringLiteral("Jobs.txt"), {"a"});
    const QString lock = TMyFile::LockFileName(path);
    HookClock clk;
    ScopedClock scoped(clk);
    takeLockAt(lock, clk.now());
    // Other programs take the lock in turn for the whole wait.
    clk.onSleep = [&](int) { takeLockAt(lock, clk.now()); };
    TMyFile f;
    EXPECT_EQ(f.Add(path, "b", false), QString());
    EXPECT_FALSE(f.Sucess());
    EXPECT_EQ(f.Info(), QStringLiteral("Could Not Open"));
    // Each new holder gets a whole wait of its own, up to a bound.
    EXPECT_EQ(clk.sleeps().size(), TMyFile::kLockGiveUpSleeps);
    EXPECT_FALSE(rewritten(path));
    // Giving up must not delete a lock that belongs to someone else.
    EXPECT_TRUE(QFileInfo::exists(lock)) << "the other program's lock stays";
    // A later success keeps the last failure's text.
    clk.onSleep = nullptr;
    QFile::remove(lock);
    f.Add(path, "b", false);
    EXPECT_TRUE(f.Sucess());
    // Info is not cleared by a later success, so callers should read it only after a failure.
    EXPECT_EQ(f.Info(), QStringLiteral("Could Not Open"));
}

TEST(MyFile, TakesOverALockOnlyAfterWatchingItThroughTheWait)
{
    struct Case {
        const char* name;
        // The lock's file time is set this far before the clock's now: about ten years for
        // "ancient", a minute ahead for "future".
        qint64 lockAgeMs; // by its file time; negative: from the future
    };
    // The lock's file time says nothing: a file server's clock may be behind
    // ours, a lock file may have been copied in.
    for (const Case& c : {Case{"old", 10000}, Case{"ancient", 86400000LL * 3650}, Case{"fresh", 0},
                          Case{"future", -60000}}) {
        SCOPED_TRACE(c.name);
        const QString path = writeList(QStringLiteral("%1/Jobs.txt").arg(c.name), {"a"});
        const QString lock = TMyFile::LockFileName(path);
        HookClock clk;
        ScopedClock scoped(clk);
        takeLockAt(lock, clk.now().addMSecs(-c.lockAgeMs));
        bool heldThroughTheWait = true;
        // The lock must still exist at every sleep before the kLockWaitTries-th, whatever its age,
        // so takeover happens only after a full watch.
        clk.onSleep = [&](int n) {
            if (n < TMyFile::kLockWaitTries && !QFileInfo::exists(lock))
                heldThroughTheWait = false;
        };
        TMyFile f;
        EXPECT_EQ(f.Add(path, "b", false), joined({"a", "b"}));
        EXPECT_TRUE(f.Sucess());
        EXPECT_TRUE(heldThroughTheWait);
        EXPECT_EQ(clk.sleeps().size(), TMyFile::kLockWaitTries);
        EXPECT_FALSE(QFileInfo::exists(lock));
    }

    // A lock that changed hands during the wait is watched anew.
    const QString path = writeList(QStringLiteral("handover/Jobs.txt"), {"a"});
    const QString lock = TMyFile::LockFileName(path);
    HookClock clk;
    ScopedClock scoped(clk);
    takeLockAt(lock, clk.now());
    // At the 30th sleep a new lock file replaces the old one, so the watch starts over: 30 +
    // kLockWaitTries sleeps.
    clk.onSleep = [&](int n) {
        if (n == 30)
            takeLockAt(lock, clk.now().addSecs(-1));
    };
    TMyFile f;
    f.Add(path, "b", false);
    EXPECT_TRUE(f.Sucess());
    EXPECT_EQ(clk.sleeps().size(), 30 + TMyFile::kLockWaitTries);
}

TEST(MyFile, AChangeWhoseLockWasTakenOverIsRedoneOnTopOfTheOther)
{
    const QString path = writeList(QStringLiteral("Jobs.txt"), {"a"});
    const QString lock = TMyFile::LockFileName(path);
    HookClock clk;
    ScopedClock scoped(clk);
    bool otherLockKeptByOurUnlock = false;
    clk.onSleep = [&](int n) {
        // Checked at the first sleep, which comes after our save attempt, the other program's
        // newer lock must still be there, so our unlock did not delete it.
        if (n == 1)
            otherLockKeptByOurUnlock = QFileInfo::exists(lock);
        // The other program is done at the third wait, and the change is redone on the file as it
        // now stands.
        if (n == 3)
            QFile::remove(lock); // the other program is done
    };
    int calls = 0;
    TMyFile f;
    const QString result = f.Update(path, [&](StringList& l) {
        l.append("b");
        if (++calls == 1) {
            // We kept the lock past the wait: another program took it over
            // and wrote its change meanwhile.
            takeLockAt(lock, clk.now().addSecs(1));
            // Writes the other program's change directly, so the redo must build on "a, other" and
            // not on our first read.
            TrySaveTextFile(path, joined({"a", "other"}));
        }
    });
    EXPECT_TRUE(f.Sucess());
    // Two runs of the callback: the first, whose lock was taken over, is thrown away; the second
    // is the one saved.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(otherLockKeptByOurUnlock);
    EXPECT_EQ(result, joined({"a", "other", "b"}));
    EXPECT_EQ(f.LoadText(path), joined({"a", "other", "b"}));
    EXPECT_FALSE(QFileInfo::exists(lock));

    // Taken over on every try: no success is reported for a change that
    // never reached the file.
    const QString stolen = writeList(QStringLiteral("stolen/Jobs.txt"), {"a"});
    clk.onSleep = nullptr;
    // The lock is retaken inside every run of the callback, so each try finds its lock lost before
    // saving, and the original file stays as it was.
    f.Update(stolen, [&](StringList& l) {
        l.append("b");
        takeLockAt(TMyFile::LockFileName(stolen), clk.now());
    });
    EXPECT_FALSE(f.Sucess());
    EXPECT_EQ(f.Info(), QStringLiteral("Could Not Save"));
    EXPECT_EQ(f.LoadText(stolen), joined({"a"}));
}

TEST(MyFile, ALockIsKnownByItsFileAndContentNotItsTime)
{
    // The holder's lock file is touched (or restored with another time)
    // while it works: still its lock, so the change runs once.
    const QString path = writeList(QStringLiteral("held/Jobs.txt"), {"a"});
    const QString lock = TMyFile::LockFileName(path);
    HookClock clk;
    ScopedClock scoped(clk);
    int calls = 0;
    TMyFile f;
    // Setting the lock's time an hour back from inside the callback must not make TMyFile think it
    // lost the lock: the callback still runs only once.
    f.Update(path, [&](StringList& l) {
        ++calls;
        l.append("b");
        setModified(lock, clk.now().addSecs(-3600));
    });
    EXPECT_TRUE(f.Sucess());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f.LoadText(path), joined({"a", "b"}));
    EXPECT_FALSE(QFileInfo::exists(lock));

    // A waiter watching a lock that is touched on every look still takes it
    // over after one whole wait.
    const QString other = writeList(QStringLiteral("watched/Jobs.txt"), {"a"});
    const QString otherLock = TMyFile::LockFileName(other);
    takeLockAt(otherLock, clk.now());
    // The file time changes at every look, yet the lock is still the same file, so it is taken
    // over after one whole wait.
    clk.onSleep = [&](int n) { setModified(otherLock, clk.now().addSecs(n)); };
    // The clock is shared with the first part of this test, so only the sleeps added since this
    // point are counted.
    const qsizetype before = clk.sleeps().size();
    f.Add(other, "b", false);
    EXPECT_TRUE(f.Sucess());
    EXPECT_EQ(clk.sleeps().size() - before, TMyFile::kLockWaitTries);
}

TEST(MyFile, ANestedChangeOfTheSameFileIsRefused)
{
    const QString path = writeList(QStringLiteral("Jobs.txt"), {"a"});
    const QString other = writeList(QStringLiteral("Other.txt"), {"o"});
    ManualClock clk;
    ScopedClock scoped(clk);
    TMyFile inner;
    bool nestedSuccess = true;
    QString nestedInfo;
    bool otherSuccess = false;
    // A window event that runs while AddByList pumps messages.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            // This runs as a queued event while the outer AddByList is pumping messages. The same
            // path is refused at once with "File Busy" and no wait.
            inner.Add(path, "nested", false);
            nestedSuccess = inner.Sucess();
            nestedInfo = inner.Info();
            // The refusal applies to the file being changed only: another file can be edited from
            // inside the nested event.
            inner.Add(other, "p", false); // another file is no problem
            otherSuccess = inner.Sucess();
        },
        Qt::QueuedConnection);
    TMyFile outer;
    // Its pumping is what runs the queued lambda above, and its own change still lands: a, x, y.
    outer.AddByList(path, {"x", "y"}, true);
    EXPECT_TRUE(outer.Sucess());
    EXPECT_FALSE(nestedSuccess);
    EXPECT_EQ(nestedInfo, QStringLiteral("File Busy"));
    EXPECT_TRUE(otherSuccess);
    EXPECT_EQ(outer.LoadText(path), joined({"a", "x", "y"}));
    EXPECT_EQ(outer.LoadText(other), joined({"o", "p"}));
    EXPECT_TRUE(clk.sleeps().isEmpty()) << "no wait for our own lock";
    // Once the change is over the file can be changed again.
    outer.Add(path, "z", false);
    EXPECT_TRUE(outer.Sucess());
}

TEST(MyFile, FailureTexts)
{
    ManualClock clk;
    ScopedClock scoped(clk);
    TMyFile f;
    // A folder where the file should be cannot be read.
    const QString folder = qs::test::tempPath(QStringLiteral("Jobs.txt"));
    // A folder stands where the file should be, so the read fails with "Could Not Open" before any
    // lock is left behind.
    EXPECT_EQ(f.Add(folder, "b", false), QString());
    EXPECT_FALSE(f.Sucess());
    EXPECT_EQ(f.Info(), QStringLiteral("Could Not Open"));
    EXPECT_FALSE(QFileInfo::exists(TMyFile::LockFileName(folder)));
    // A missing folder cannot be written: the text that could not be saved comes back.
    const QString lost = qs::test::tempRoot() + QStringLiteral("/missing/Jobs.txt");
    // With no folder the save fails, yet the unsaved text is returned and AddCount still counts
    // the line.
    EXPECT_EQ(f.Add(lost, "b", false), joined({"b"}));
    EXPECT_FALSE(f.Sucess());
    EXPECT_EQ(f.Info(), QStringLiteral("Could Not Save"));
    EXPECT_EQ(f.AddCount(), 1);
}

TEST(MyFile, AddByListCallbackSeesEachLineAndCanCancel)
{
    const QString path = writeList(QStringLiteral("Jobs.txt"), {"a"});
    QList<int> indexes;
    QStringList lines;
    TMyFile f;
    // The callback sees every incoming line with its index, "a" included even though the file
    // already holds it. Cancelling at the last line discards the whole add, so "x" is not saved
    // either.
    f.AddByList(path, {"x", "a", "y"}, true, [&](int i, const QString& line, bool& cancel) {
        indexes.append(i);
        lines.append(line);
        cancel = i == 2;
    });
    EXPECT_EQ(indexes, QList<int>({0, 1, 2}));
    EXPECT_EQ(lines, QStringList({"x", "a", "y"}));
    EXPECT_TRUE(f.Sucess());
    EXPECT_EQ(f.AddCount(), 0);
    EXPECT_FALSE(rewritten(path));
}

TEST(MyFile, AddByListPumpsMessagesEvery500Lines)
{
    const QString path = writeList(QStringLiteral("Jobs.txt"), {"a"});
    QStringList incoming;
    for (int i = 0; i < 1001; ++i)
        incoming.append(QStringLiteral("line %1").arg(i));
    bool delivered = false;
    QList<int> deliveredBy;
    TMyFile f;
    f.AddByList(path, incoming, true, [&](int i, const QString&, bool&) {
        if (delivered) {
            deliveredBy.append(i);
            delivered = false;
        }
        if (i == 1 || i == 501)
            QMetaObject::invokeMethod(
                qApp, [&] { delivered = true; }, Qt::QueuedConnection);
    });
    EXPECT_EQ(deliveredBy, QList<int>({500, 1000}));
    // All 1001 incoming lines are new to the file, so all of them are counted.
    EXPECT_EQ(f.AddCount(), 1001);
}
