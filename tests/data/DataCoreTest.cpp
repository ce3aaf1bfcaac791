// The data core: the shared folder and its caches, administrators, change
// notices, the local copy of shared folders, the start-up load, the
// ScanSnap registration and the feature switches.
#include "data/core/DataCore.h"
#include "data/core/Users.h"
#include "data/settings/Settings.h"
#include "data/store/DataItems.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsSystem.h"
#include "platform/Clock.h"
#include "platform/ConfinedFolder.h"
#include "platform/FileLock.h"
#include "platform/TextCodec.h"
#include "support/FakeComponents.h"
#include "support/FakeShell.h"
#include "support/OtherUser.h"
#include "support/ReadOnlyFolder.h"
#include "support/SmallFileSystem.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qs {
namespace {

using test::FakeComponents;

// The data model's warnings while the object lives; everything else goes on
// to the handler before it.
class DataWarnings {
public:
    // Installing the handler returns the one it replaces, which is kept so that messages this
    // object does not take still reach it; s_current lets the static handler, which has no object
    // of its own, find the instance that collects.
    DataWarnings() : m_previous(qInstallMessageHandler(&DataWarnings::handle)) { s_current = this; }
    ~DataWarnings()
    {
        // The earlier handler is put back before s_current is cleared, so once the object is gone
        // no message can reach handle and touch its list.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    const QStringList& caught() const { return m_caught; }

private:
    // Only warnings whose category is exactly "qs.data" are kept; any other type or category goes
    // on to the earlier handler, and only when one was returned at install time, otherwise it is
    // dropped.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current && type == QtWarningMsg && qstrcmp(context.category, "qs.data") == 0)
            s_current->m_caught.append(message);
        else if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }
    // One pointer is shared by all instances, so the latest object built is the one that collects
    // until it is destroyed.
    static inline DataWarnings* s_current = nullptr;
    QtMessageHandler m_previous;
    QStringList m_caught;
};

// Each test starts from a model for user "ann" as the main program, on the manual clock; a test
// may call build again to switch the program kind or to start afresh.
class DataCoreTest : public testing::Test {
protected:
    void SetUp() override { build(ProgramKind::Main); }

    void build(ProgramKind kind)
    {
        // The old model is destroyed before the new one is made, and core is taken again because
        // each build brings its own data core, which would otherwise leave the pointer on the
        // destroyed one.
        model.reset();
        model =
            test::DataModelBuilder().user(QStringLiteral("ann")).program(kind).clock(clock).build();
        core = &model->DataCore();
        // The detector is the fixture's own components member, so fakes installed on it outlive
        // rebuilds and a plain assignment to it reaches the new core.
        core->SetComponentDetector(&components);
    }

    // Writes "QSKey.ini" as another program would, with a chosen time.
    void writeKeyFile(const QString& shared, bool disabled, int minute)
    {
        // A second configuration object on the same data root writes the shared settings to disk
        // directly, as another program would, without going through the model's cached core.
        TConfigFile other(model->dataRoot());
        other.SetSharedDir(shared);
        other.SetSharedDisabled(disabled);
        QFile f(other.FileName());
        // ReadWrite does not truncate, so what the setters wrote stays; the file is opened only so
        // its time can be set.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The caller's minute is the only thing that differs between calls, so passing the same
        // minute twice leaves the time unchanged (the core keeps its cached answers) while a new
        // minute makes it read the file again.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 1, 1), QTime(8, minute)),
                                  QFileDevice::FileModificationTime));
    }

    // The clock never moves by itself, so every change notice gets the same time in its name,
    // which is the 092653589 part of the names checked below.
    ManualClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 589))};
    FakeComponents components;
    std::unique_ptr<DataModel> model;
    TDataCore* core = nullptr;
};

// A configuration write the file cannot take (something under its guard's
// name that no lock can be had on) is told to the caller, and what the file
// says stays in force.
TEST_F(DataCoreTest, ConfigurationWritesThatFailSaySoAndKeepTheFilesWord)
{
    // Locks give up after 50 ms here; the guard sets the wait back to 0 when the test leaves, also
    // on an early return from a failed assertion.
    setShortLockWaitMs(50);
    const auto restore = qScopeGuard([] { setShortLockWaitMs(0); });
    const QString shared = test::tempPath(QStringLiteral("office"));
    const QString other = test::tempPath(QStringLiteral("other"));
    writeKeyFile(shared, false, 1);
    EXPECT_EQ(core->SharedDir(), shared);
    TConfigFile& config = model->Config();
    // A directory is made at the lock file's name, so the lock file cannot be created and every
    // configuration write below has to fail.
    const QString guard = config.FileName() + QStringLiteral(".lock");
    ASSERT_TRUE(QDir().mkdir(guard));
    EXPECT_FALSE(config.SetSharedDir(other));
    EXPECT_FALSE(config.SetSharedDisabled(true));
    EXPECT_FALSE(config.SetShared(other, true));
    EXPECT_FALSE(config.SetPartnerID(QStringLiteral("12")));
    EXPECT_FALSE(config.SetComputerName());
    // Not only the file's own setters but also a version write through core->Quillstack goes
    // through the same guarded file and reports false.
    EXPECT_FALSE(core->Quillstack->SetVersion(QStringLiteral("9.1")));
    EXPECT_FALSE(core->SetSharedDir(other));
    // After each refused core write the cached answers still agree with the file, which says the
    // shared folder and "not disabled".
    EXPECT_EQ(core->SharedDir(), shared);
    EXPECT_FALSE(core->SetSharedDisabled(true));
    EXPECT_FALSE(core->SharedDisabled());
    EXPECT_FALSE(core->SetSharedSettings(other, true));
    EXPECT_EQ(core->SharedDir(), shared);
    EXPECT_FALSE(core->SharedDisabled());

    // With the directory gone the lock can be taken again, so the combined write now succeeds.
    ASSERT_TRUE(QDir().rmdir(guard));
    EXPECT_TRUE(core->SetSharedSettings(other, true));
    EXPECT_EQ(core->SharedDir(), other);
    EXPECT_TRUE(core->SharedDisabled());
    // A fresh configuration object reads the new folder, so the change reached the file and not
    // just the core's cache.
    EXPECT_EQ(TConfigFile(model->dataRoot()).SharedDir(), other);
}

TEST_F(DataCoreTest, SharedFolderCachesAndTheLocalFallback)
{
    const QString shared = test::tempPath(QStringLiteral("office"));
    writeKeyFile(shared, false, 1);
    EXPECT_EQ(core->SharedDir(), shared);
    EXPECT_FALSE(core->SharedDisabled());
    EXPECT_TRUE(core->CanAccessSharedDir());
    // The settings and transactions folders are the shared folder with "/Settings" and
    // "/Transactions" appended, and user settings sit one level further down in "Users".
    EXPECT_EQ(core->SharedDirSettings(), shared + QStringLiteral("/Settings"));
    EXPECT_EQ(core->SharedDirTransactions(), shared + QStringLiteral("/Transactions"));
    EXPECT_EQ(model->Users().GetSettingsDir(true, false),
              shared + QStringLiteral("/Settings/Users"));

    // The answers are cached while the file keeps its time...
    const QString missing = test::tempRoot() + QStringLiteral("/gone");
    // The content now names a folder that does not exist, but with minute 1 the file keeps its
    // time, so the cached "not disabled" answer stays.
    writeKeyFile(missing, false, 1);
    EXPECT_FALSE(core->SharedDisabled());
    // ...and dropped when it changes.
    writeKeyFile(missing, false, 2);
    // With minute 2 the file is read again; a shared folder that cannot be reached counts as
    // disabled and yields no settings folder.
    EXPECT_TRUE(core->SharedDisabled());
    EXPECT_FALSE(core->CanAccessSharedDir());
    EXPECT_TRUE(core->SharedDirSettings().isEmpty());
    // An unreachable share is read from its local copy.
    EXPECT_EQ(model->Users().GetSettingsDir(true, false),
              model->dataRoot() + QStringLiteral("/Shared/Settings/Users"));
    EXPECT_TRUE(core->IsSharedCached);

    // Switched off by configuration: no shared items at all.
    writeKeyFile(shared, true, 3);
    // A reachable folder that the file marks disabled gives no user settings folder at all, not
    // even the local copy.
    EXPECT_TRUE(core->SharedDisabled());
    EXPECT_TRUE(model->Users().GetSettingsDir(true, false).isEmpty());

    // The converter never shares; the admin program always does.
    build(ProgramKind::Converter);
    EXPECT_TRUE(core->SharedDisabled());
    build(ProgramKind::Admin);
    EXPECT_FALSE(core->SharedDisabled());
}

TEST_F(DataCoreTest, AdminFolderAndAdministrators)
{
    // A folder that does not exist is read back as an empty admin folder.
    core->SetAdminDir(test::tempRoot() + QStringLiteral("/nowhere"));
    EXPECT_TRUE(core->GetAdminDir().isEmpty());
    const QString admin = test::tempPath(QStringLiteral("admin"));
    core->SetAdminDir(admin);
    // The admin folder set before the rebuild is still there afterwards, so it is kept with the
    // data and not only in the core.
    build(ProgramKind::Admin);
    EXPECT_EQ(core->GetAdminDir(), admin);
    EXPECT_TRUE(core->HasAdminDir());
    // The admin program works on its admin folder.
    EXPECT_EQ(core->SharedDir(), admin);

    build(ProgramKind::Main);
    const QString shared = test::tempPath(QStringLiteral("office"));
    writeKeyFile(shared, false, 1);
    // Without an Administrators.ini in the shared folder, nobody is an administrator.
    EXPECT_FALSE(core->UpdateIsAdministrator());
    // Lines are trimmed and compared without regard to case, so " ANN " matches user "ann"; the
    // joined list quotes a name with a space, and SplitCommaText turns it back into the three
    // names.
    test::writeFile(QStringLiteral("office/Administrators.ini"), "Bob\r\n ANN \r\nMary Ann\r\n");
    EXPECT_TRUE(core->UpdateIsAdministrator());
    EXPECT_TRUE(core->IsAdmin());
    EXPECT_EQ(core->GetAdministrators(), QStringLiteral("Bob,ANN,\"Mary Ann\""));
    EXPECT_EQ(SplitCommaText(core->GetAdministrators()), (QStringList{"Bob", "ANN", "Mary Ann"}));

    test::writeFile(QStringLiteral("office/Administrators.ini"), "Bob\r\n");
    EXPECT_FALSE(core->UpdateIsAdministrator());
    // The second call adds nothing: the file ends with one "ann" line, in the user's own spelling,
    // after the existing "Bob".
    core->BecomeAdministrator();
    EXPECT_TRUE(core->IsAdministrator);
    core->BecomeAdministrator();
    QString text;
    ASSERT_TRUE(TryLoadTextFile(shared + QStringLiteral("/Administrators.ini"), text));
    EXPECT_EQ(text::splitLines(text), (QStringList{"Bob", "ann"}));

    const QString computer = GetComputerNameStr();
    ASSERT_FALSE(computer.isEmpty());
    // The list may hold spaces after commas and quoted names, and the computer name matches in
    // upper case, so the comparison ignores case.
    EXPECT_TRUE(
        core->GetIsTransactionComputer(QStringLiteral("FRONT, \"") + computer.toUpper() + u'"'));
    EXPECT_FALSE(core->GetIsTransactionComputer(QStringLiteral("FRONT,BACK")));
}

TEST_F(DataCoreTest, ChangeNoticeNamesAndBytes)
{
    const QString shared = test::tempPath(QStringLiteral("office"));
    writeKeyFile(shared, false, 1);
    const QString user = QStringLiteral("Smith & \"Jones\" <é>");
    // The model is rebuilt on the same data root, so the key file written above still applies,
    // with a user name holding every character XML has to escape plus a non-ASCII letter.
    model = test::DataModelBuilder()
                .dataRoot(model->dataRoot())
                .user(user)
                .program(ProgramKind::Main)
                .clock(clock)
                .build();
    core = &model->DataCore();
    core->ApplicationName = QStringLiteral("QuillstackPortal");

    // Without the Local folder nothing is written.
    core->PostTransactionUpdateMessage();
    EXPECT_FALSE(QFileInfo::exists(shared + QStringLiteral("/Transactions")));

    const QString local = test::tempPath(QStringLiteral("office/Transactions/Local"));
    // Both notices are posted at the same instant of the manual clock, so the second would take
    // the first one's name and is given "_2" before the extension instead.
    core->PostTransactionUpdateMessage();
    core->PostTransactionUpdateMessage();
    const QStringList names = QDir(local).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{"UPDATE-20260314-092653589-001.txt",
                                  "UPDATE-20260314-092653589-001_2.txt"}));

    const QByteArray bytes =
        test::readFile(local + QStringLiteral("/UPDATE-20260314-092653589-001.txt"));
    // The notice is a single element with no declaration or line end; &, quotes, < and > become
    // entities, and é is written as the single byte 0xE9, so the text is stored as Latin-1 and not
    // UTF-8.
    const QByteArray expected = "<QSUpdate Computer=\"" + GetComputerNameStr().toLatin1() +
                                "\" Username=\"Smith &amp; &quot;Jones&quot; &lt;\xE9&gt;\" "
                                "Application=\"QuillstackPortal\"/>";
    EXPECT_EQ(bytes, expected);
    TRecTransaction rec;
    // Reading the "_2" notice gives back the user name as it was, entities and the Latin-1 byte
    // decoded.
    ASSERT_TRUE(TDataCore::ReadTransactionUpdateMessage(local + u'/' + names[1], rec));
    EXPECT_EQ(rec.Username, user);
    EXPECT_EQ(rec.Application, QStringLiteral("QuillstackPortal"));

    // A notice that declares entities is refused, not expanded.
    const QString bomb = test::writeFile(QStringLiteral("bomb.txt"),
                                         "<!DOCTYPE q [<!ENTITY a \"aaaaaaaa\"><!ENTITY b "
                                         "\"&a;&a;&a;&a;\">]><QSUpdate Username=\"&b;\"/>");
    // The document declares entities that would expand into each other; the read fails instead of
    // returning the expanded name.
    EXPECT_FALSE(TDataCore::ReadTransactionUpdateMessage(bomb, rec));

    // The explicit clean-up empties both Transactions folders, not the folders themselves.
    test::writeFile(QStringLiteral("data/Transactions/old/x.txt"), "x");
    core->ClearTransactionsFolders();
    // The shared Transactions folder is kept while its Local subfolder is removed, and the data
    // root's Transactions folder is left empty, including the nested "old" folder.
    EXPECT_TRUE(QDir(local).exists() == false &&
                QDir(shared + QStringLiteral("/Transactions")).exists());
    EXPECT_TRUE(QDir(model->dataRoot() + QStringLiteral("/Transactions")).isEmpty());
}

// Entries are deleted by the names listed: one named " " is not the folder
// itself, and "x " is not "x".
TEST_F(DataCoreTest, ClearingTransactionsDeletesEntriesByTheirExactNames)
{
    const QString shared = test::tempPath(QStringLiteral("office"));
    writeKeyFile(shared, false, 1);
    const QString neighbour = test::writeFile(QStringLiteral("office/Settings/keep.ini"), "x");
    // Both Transactions folders get the same entries: names with a leading or trailing space, a
    // plain "x", a name of two spaces, and a folder named " " with a file inside.
    for (const QString& folder : {model->dataRoot() + QStringLiteral("/Transactions"),
                                  shared + QStringLiteral("/Transactions")}) {
        SCOPED_TRACE(folder.toStdString());
        for (const char* name : {"x ", " x", "x", "  "})
            test::writeFile(
                QDir(test::tempRoot()).relativeFilePath(folder) + u'/' + QLatin1String(name), "n");
        test::writeFile(
            QDir(test::tempRoot()).relativeFilePath(folder) + QStringLiteral("/ /inner.txt"), "n");
    }
    core->ClearTransactionsFolders();
    for (const QString& folder : {model->dataRoot() + QStringLiteral("/Transactions"),
                                  shared + QStringLiteral("/Transactions")}) {
        EXPECT_TRUE(FolderExists(folder)) << folder.toStdString();
        // Hidden entries are listed too, so nothing left behind under a dotted or odd name can
        // pass unseen.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList())
            << folder.toStdString();
    }
    // A file beside the Transactions folder, under Settings, is not touched by the clean-up.
    EXPECT_TRUE(QFileInfo::exists(neighbour));
}

// Nobody waits for a change notice, so one that cannot be written is only
// logged, with the file it was meant for.
TEST_F(DataCoreTest, AChangeNoticeThatCannotBeWrittenIsLogged)
{
    const QString shared = test::tempPath(QStringLiteral("office"));
    writeKeyFile(shared, false, 1);
    const QString local = test::tempPath(QStringLiteral("office/Transactions/Local"));
    // The Local folder is made read-only so the write of the notice fails; where the system cannot
    // do that the test is skipped rather than passing by chance.
    test::ReadOnlyFolder readOnly(local);
    if (!readOnly.readOnly())
        GTEST_SKIP() << "this system cannot make a folder read-only";
    DataWarnings warnings;
    core->PostTransactionUpdateMessage();
    EXPECT_TRUE(QDir(local).isEmpty());
    // The post raises exactly one warning in the "qs.data" category, and it names the full path
    // the notice would have had.
    ASSERT_EQ(warnings.caught().size(), 1);
    EXPECT_TRUE(warnings.caught().first().contains(
        local + QStringLiteral("/UPDATE-20260314-092653589-001.txt")))
        << warnings.caught().first().toStdString();
}

// Other computers read a notice as soon as it has its name: it gets the
// name only complete, so a full disk leaves no notice at all rather than an
// empty one. A notice planted as a FIFO or a link to a device is not read.
TEST_F(DataCoreTest, AChangeNoticeIsNamedOnlyComplete)
{
    const QString shared = test::tempPath(QStringLiteral("office"));
    writeKeyFile(shared, false, 1);
    const QString local = test::tempPath(QStringLiteral("office/Transactions/Local"));
    // System is included so a FIFO or a link planted under an UPDATE- name is listed as well as
    // plain files.
    const auto notices = [&] {
        return QDir(local).entryList({QStringLiteral("UPDATE-*")}, QDir::AllEntries | QDir::System);
    };
    {
        // The start value proves the hook ran: if it were never called the list would stay
        // non-empty and the check below would fail.
        QStringList seenWhileWritten{QStringLiteral("never written")};
        // The hook is called while the notice is being written; at that moment no UPDATE- entry
        // may exist yet, so the notice gets its name only after its content is complete.
        setFileWriteHooksForTests([&] { seenWhileWritten = notices(); }, false);
        // The hook is removed when the block ends, so later posts in this test write normally.
        const auto restore = qScopeGuard([] { setFileWriteHooksForTests({}, false); });
        core->PostTransactionUpdateMessage();
        EXPECT_EQ(seenWhileWritten, QStringList());
        EXPECT_EQ(notices().size(), 1);
    }
    const QByteArray fifo = QFile::encodeName(local + QStringLiteral("/UPDATE-fifo.txt"));
    // A FIFO opened for reading would wait for a writer, and the link below would read zero bytes
    // without end; both carry the notices' name pattern.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0666), 0);
    const QString zero = local + QStringLiteral("/UPDATE-zero.txt");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString& planted : {QFile::decodeName(fifo), zero}) {
        SCOPED_TRACE(planted.toStdString());
        // In a child: a read that hangs or grows without end fails here.
        EXPECT_EQ(test::runInChild([&] {
                      TRecTransaction rec;
                      return TDataCore::ReadTransactionUpdateMessage(planted, rec) ? 1 : 0;
                  }),
                  0);
    }
    // Last: it skips where no file system can be mounted.
    {
        // The small file system is mounted over the Local folder; this block comes last because
        // GTEST_SKIP returns from the whole test.
        test::SmallFileSystem disk(local);
        if (!disk.mounted())
            GTEST_SKIP() << "this system cannot mount a small file system";
        // With the disk full the write fails: no notice is left, not even an empty one, and
        // exactly one warning is logged.
        disk.fill();
        DataWarnings warnings;
        core->PostTransactionUpdateMessage();
        EXPECT_EQ(notices(), QStringList());
        EXPECT_EQ(warnings.caught().size(), 1);
    }
}

TEST_F(DataCoreTest, LocalCopyOfSharedFolders)
{
    const QString shared = test::tempPath(QStringLiteral("office"));
    writeKeyFile(shared, false, 1);
    const QString local = model->dataRoot() + QStringLiteral("/Shared/Forms");
    test::writeFile(QStringLiteral("office/Forms/a.pdf"), "A");
    test::writeFile(QStringLiteral("office/Settings/Users/User-00001.ini"), "u");
    test::writeFile(QStringLiteral("data/Shared/Forms/stale.pdf"), "old");
    // Forms and Settings are copied under the data root's "Shared" folder; the stale file there is
    // gone afterwards, so the copy replaces the folder instead of merging into it.
    core->CopySharedFolders();
    EXPECT_EQ(test::readFile(local + QStringLiteral("/a.pdf")), QByteArray("A"));
    EXPECT_FALSE(QFileInfo::exists(local + QStringLiteral("/stale.pdf")));
    EXPECT_TRUE(QFileInfo::exists(model->dataRoot() +
                                  QStringLiteral("/Shared/Settings/Users/User-00001.ini")));
    EXPECT_EQ(QDir(model->dataRoot() + QStringLiteral("/Shared"))
                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"Forms", "Settings"}));

    // A copy that fails half-way keeps the old local copy: the folder of one
    // deep file's copy is too long a path to open.
    QString deep = QStringLiteral("office/Forms");
    const QString part(200, u'd');
    // Segments of 200 characters plus a slash are appended while another one still fits under 4091
    // characters counted from the temp root.
    while ((test::tempRoot() + u'/' + deep).size() + 201 < 4091)
        deep += u'/' + part;
    // The last segment pads the folder path to exactly 4091 characters: if the path so far is 3900
    // long, it adds 4091 - 3900 - 1 = 190 characters after the slash, giving 3900 + 1 + 190.
    deep += u'/' + QString(4091 - (test::tempRoot() + u'/' + deep).size() - 1, u'd');
    // The source file, at 4093 characters, can still be written; only the folder of its copy is
    // too long a path to open.
    ASSERT_FALSE(test::writeFile(deep + QStringLiteral("/f"), "deep").isEmpty());
    test::writeFile(QStringLiteral("office/Forms/a.pdf"), "B");
    core->CopySharedFolder(QStringLiteral("Forms"));
    // The changed a.pdf was not taken over, because the copy failed on the deep file, so the old
    // local copy stays whole and no extra folder is left under "Shared".
    EXPECT_EQ(test::readFile(local + QStringLiteral("/a.pdf")), QByteArray("A"));
    EXPECT_EQ(QDir(model->dataRoot() + QStringLiteral("/Shared"))
                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"Forms", "Settings"}));

    // No shared folder configured: the local copy goes.
    writeKeyFile(QString(), false, 2);
    core->CopySharedFolder(QStringLiteral("Forms"));
    EXPECT_FALSE(QFileInfo::exists(local));
    // A name is required, never a path.
    core->CopySharedFolder(QStringLiteral("../Settings"));
    EXPECT_TRUE(QFileInfo::exists(model->dataRoot() + QStringLiteral("/Shared/Settings")));
}

// The data folder that every user writes, with its local copies' folder or
// its import folder swapped for a link to a folder of the user's: the
// user's folders there are neither replaced by a copy nor sent to the trash.
TEST_F(DataCoreTest, ASwappedDataFolderKeepsTheUsersFolders)
{
    writeKeyFile(test::tempPath(QStringLiteral("office")), false, 1);
    test::writeFile(QStringLiteral("office/Forms/a.pdf"), "office");
    // The victim folder stands for a folder of the user's own; each case links a folder under the
    // data root to it.
    const QString victim = test::tempPath(QStringLiteral("home/ann/private"));
    const struct {
        const char* what;
        const char* swapped; // below the data folder
        std::function<void()> act;
    } cases[] = {
        {"local copy", "Shared", [&] { core->CopySharedFolder(QStringLiteral("Forms")); }},
        {"imports", "Import",
         [&] {
             // Imports are turned on so the load works on the Import folder, which is the one
             // swapped for a link in this case.
             core->HasImports = true;
             core->InitializeData(false);
         }},
    };
    // As the common data folder is.
    addSharedFolder(model->dataRoot());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fake shell is reset for each case, so trash requests seen belong to that case only.
        test::shell().reset();
        const QString mine =
            test::writeFile(QStringLiteral("home/ann/private/Forms/a.pdf"), "mine");
        const QString swapped = model->dataRoot() + u'/' + QLatin1String(c.swapped);
        // mkpath first makes sure there is a folder to move aside, so the name is free for the
        // link.
        ASSERT_TRUE(QDir().mkpath(swapped));
        ASSERT_TRUE(QDir().rename(swapped, swapped + QStringLiteral(".old")));
        ASSERT_TRUE(QFile::link(victim, swapped));
        c.act();
        // After the action the victim holds only its own Forms folder, the user's file keeps its
        // content, and nothing was sent to the trash.
        EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Forms")});
        EXPECT_EQ(test::readFile(mine), QByteArray("mine"));
        EXPECT_EQ(test::shell().trashRequests, QStringList());
        // The link is removed so the next case can swap its own folder; the folder moved aside to
        // ".old" stays.
        ASSERT_TRUE(QFile::remove(swapped));
    }
}

TEST_F(DataCoreTest, StartUpLoadsInOrderOnceAtATime)
{
    QStringList status;
    int nested = 0;
    // The splash callback records each status line; at step E it starts the load a second time
    // from inside the running load.
    core->WriteToSplash = [&](const QString& s) {
        status << s;
        if (s.endsWith(u'E')) {
            ++nested;
            // The nested call must come back without running any step, so the status list holds
            // each step only once.
            core->InitializeDataCore(); // returns at once while the load runs
        }
    };
    QStringList loads;
    // Collection loads run in the order they were added; both are expected at step H.
    core->CollectionLoads.push_back(
        {QStringLiteral("H"), [&](DataModel&) { loads << "cabinets"; }});
    core->CollectionLoads.push_back(
        {QStringLiteral("H1"), [&](DataModel&) { loads << "templates"; }});
    // The import file makes the load handle the Import folder; its Users folder is then sent to
    // the trash through the fake shell.
    test::writeFile(QStringLiteral("data/Import/Users/User-00001.ini"), "x");
    core->HasImports = true;
    core->InitializeData(false);
    EXPECT_EQ(status,
              (QStringList{"Initializing Data A", "Initializing Data D", "Initializing Data E",
                           "Initializing Data F", "Initializing Data G", "Initializing Data H",
                           "Initializing Data I", "Initializing Data J"}));
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(loads, (QStringList{"cabinets", "templates"}));
    EXPECT_EQ(test::shell().trashRequests,
              (QStringList{model->dataRoot() + QStringLiteral("/Import/Users")}));
    // The load leaves a COMData.ini in the data root's Settings folder.
    EXPECT_TRUE(QFileInfo(model->dataRoot() + QStringLiteral("/Settings/COMData.ini")).isFile());

    // A failing step is reported by its letter in the main program, and the
    // next start-up runs again.
    core->CollectionLoads.push_back(
        {QStringLiteral("H2"), [](DataModel&) { throw std::runtime_error("x"); }});
    // The error box is expected with this text and title and answered with OK; an unexpected
    // message would not match.
    test::messages().expect(QStringLiteral("Error in InitializeData: Line H2"), IDOK,
                            QStringLiteral("Error"));
    core->InitializeDataCore();
    status.clear();
    // After the failure the throwing load is removed, and the next start-up runs all eight steps
    // again, so a failed load does not leave the load marked as running.
    core->CollectionLoads.pop_back();
    core->InitializeDataCore();
    EXPECT_EQ(status.size(), 8);
}

TEST_F(DataCoreTest, OlderDatabaseConversionWithoutTheConverter)
{
    // With no old database the result is 0, and Settings.txt is created in the Settings folder.
    EXPECT_EQ(core->ConvertToVer9(), 0);
    EXPECT_TRUE(QFileInfo(model->dataRoot() + QStringLiteral("/Settings/Settings.txt")).isFile());

    build(ProgramKind::Main);
    QFile::remove(model->dataRoot() + QStringLiteral("/Settings/Settings.txt"));
    test::writeFile(QStringLiteral("data/Application.mdb"), "db");
    // An old database file makes the result 1, but with the converter not installed nothing is
    // started and Settings.txt is written all the same.
    EXPECT_EQ(core->ConvertToVer9(), 1);
    // The converter is not installed: nothing is started, the load goes on.
    EXPECT_TRUE(test::shell().runs.isEmpty());
    EXPECT_TRUE(QFileInfo(model->dataRoot() + QStringLiteral("/Settings/Settings.txt")).isFile());

    // An empty Namings folder next to an existing old database needs conversion; one Naming file
    // is enough to make it unnecessary.
    EXPECT_TRUE(TDataCore::NeedsOlderFileConversion(
        test::tempPath(QStringLiteral("data/Settings/Namings")),
        model->dataRoot() + QStringLiteral("/Application.mdb")));
    test::writeFile(QStringLiteral("data/Settings/Namings/Naming-00001.ini"), "[Naming]");
    EXPECT_FALSE(TDataCore::NeedsOlderFileConversion(
        model->dataRoot() + QStringLiteral("/Settings/Namings"),
        model->dataRoot() + QStringLiteral("/Application.mdb")));
}

TEST_F(DataCoreTest, ScanSnapRegistration)
{
    const QString program = GetQuillstackExePath();
    // Each call writes a new configuration file and points the fake components at it, so the core
    // edits that file.
    const auto cfgWith = [&](const QByteArray& bytes) {
        components.scanSnapCfg = test::writeFile(QStringLiteral("pfu/SsCommon.cfg"), bytes);
        return components.scanSnapCfg;
    };
    // The seven keys expected for slot 100, in this order and with CRLF line ends, pointing at the
    // program's own path.
    const QString slot100 =
        "AppPath_100=" + program +
        "\r\nAppName_100=Scan to Quillstack\r\n"
        "AppDescription_100=Instantly file the new scan to your selected location in "
        "Quillstack\r\nAppCmmd_100=%M\r\nAppKey_100=PfuSs_Scan to Quillstack\r\n"
        "AppSupportPDF_100=1\r\nAppSupportJPEG_100=1\r\n";

    // Without AppCnt: AppCnt=1 and slot 100, inside [USERAPP] only.
    QString cfg = cfgWith("[GENERAL]\r\nAppCnt=7\r\n[USERAPP]\r\nOther=1\r\n\r\n[LAST]\r\nX=1\r\n");
    ASSERT_TRUE(core->AddQuillstackToScanSnap());
    EXPECT_EQ(QString::fromLatin1(test::readFile(cfg)),
              "[GENERAL]\r\nAppCnt=7\r\n[USERAPP]\r\nAppCnt=1\r\nOther=1\r\n" + slot100 +
                  "\r\n[LAST]\r\nX=1\r\n");
    // Registered already: nothing changes.
    const QByteArray once = test::readFile(cfg);
    // A second registration finds the program's entry, returns false and leaves the file byte for
    // byte as it was.
    EXPECT_FALSE(core->AddQuillstackToScanSnap());
    EXPECT_EQ(test::readFile(cfg), once);

    // AppCnt=2 with two other programs: slot 102; a UTF-16 file stays UTF-16.
    const QString two =
        QStringLiteral("[USERAPP]\r\nappcnt=2\r\nAppPath_100=/opt/a\r\nAppPath_101=/opt/b\r\n");
    cfg = cfgWith(text::encode(two, text::Encoding::Utf16LE));
    ASSERT_TRUE(core->AddQuillstackToScanSnap());
    const QByteArray after = test::readFile(cfg);
    // The UTF-16 byte order mark FF FE is kept, so the file is written back in the encoding it was
    // read in.
    ASSERT_TRUE(after.startsWith("\xFF\xFE"));
    const QString text = text::decode(after);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[USERAPP]\r\nAppCnt=3\r\nAppPath_100=/opt/a\r\n")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("\r\nAppPath_102=") + program + QStringLiteral("\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nAppSupportJPEG_102=1\r\n")));

    // No [USERAPP] section: appended.
    cfg = cfgWith("[GENERAL]\r\nA=1\r\n");
    // Without a [USERAPP] section one is appended at the end of the file, with AppCnt=1 and slot
    // 100.
    ASSERT_TRUE(core->AddQuillstackToScanSnap());
    EXPECT_EQ(QString::fromLatin1(test::readFile(cfg)),
              "[GENERAL]\r\nA=1\r\n[USERAPP]\r\nAppCnt=1\r\n" + slot100);

    // With no configuration file found, registration returns false.
    components.scanSnapCfg.clear();
    EXPECT_FALSE(core->AddQuillstackToScanSnap());
}

TEST_F(DataCoreTest, FeatureSwitches)
{
    using C = Component;
    struct Case {
        const char* name;
        // setUp gets the fake components, the policy data and the configuration, so a case can
        // change any of the three before the switch is read.
        std::function<void(FakeComponents&, TPOLData&, TConfigFile&)> setUp;
        // Each switch is a TDataCore member function; std::function stores the member pointer and
        // calls it on the core passed in.
        std::function<bool(const TDataCore&)> allow;
        bool expected;
    };
    const auto none = [](FakeComponents&, TPOLData&, TConfigFile&) {};
    // Builds a setUp that only sets the partner ID; the table shows that "12" turns the portal off
    // while "abc" leaves it on.
    const auto partner = [](const char* id) {
        return [id](FakeComponents&, TPOLData&, TConfigFile& c) {
            c.SetPartnerID(QString::fromLatin1(id));
        };
    };
    // Builds a setUp that marks the listed components as installed; the list is copied into the
    // lambda because an initializer_list does not outlive the call.
    const auto have = [](std::initializer_list<C> l) {
        return [list = std::vector<C>(l)](FakeComponents& f, TPOLData&, TConfigFile&) {
            for (C c : list)
                f.installed.insert(c);
        };
    };
    const Case cases[] = {
        {"portal by default", none, &TDataCore::AllowPortal, true},
        {"portal, partner 12", partner("12"), &TDataCore::AllowPortal, false},
        {"portal, partner abc", partner("abc"), &TDataCore::AllowPortal, true},
        {"portal denied", [](auto&, TPOLData& p, auto&) { p.DenyPortal = true; },
         &TDataCore::AllowPortal, false},
        {"outlook needs both", have({C::Outlook}), &TDataCore::AllowOutlook, false},
        {"outlook", have({C::Outlook, C::OutlookAddin}), &TDataCore::AllowOutlook, true},
        {"search through Windows", have({C::WindowsSearch}), &TDataCore::AllowSearch, true},
        {"dtSearch denied",
         [](FakeComponents& f, TPOLData& p, auto&) {
             f.installed.insert(C::DtSearch);
             p.DenyDtSearch = true;
         },
         &TDataCore::AllowDtSearch, false},
        {"dtSearch viewer ignores the policy",
         [](FakeComponents& f, TPOLData& p, auto&) {
             f.installed.insert(C::DtSearch);
             p.DenyDtSearch = true;
         },
         &TDataCore::AllowDtSearchViewer, true},
        {"indexing off with dtSearch denied",
         [](auto&, TPOLData& p, auto&) { p.DenyDtSearch = true; }, &TDataCore::AllowIndexing,
         false},
        {"backup needs the switch", none, &TDataCore::AllowBackupButton, false},
        {"backup", [](FakeComponents& f, auto&, auto&) { f.backup = true; },
         &TDataCore::AllowBackupButton, true},
        {"backup, partner 3",
         [](FakeComponents& f, auto&, TConfigFile& c) {
             f.backup = true;
             c.SetPartnerID(QStringLiteral("3"));
         },
         &TDataCore::AllowBackupButton, false},
        {"shredding", have({C::EncryptionTool}), &TDataCore::AllowShredding, true},
        {"shredding denied",
         [](FakeComponents& f, TPOLData& p, auto&) {
             f.installed.insert(C::EncryptionTool);
             p.DenyShred = true;
         },
         &TDataCore::AllowShredding, false},
        {"encryption without the tool", none, &TDataCore::AllowEncryption, false},
        {"user guide", have({C::UserGuide}), &TDataCore::AllowUserGuide, true},
        {"user guide, partner 65743",
         [](FakeComponents& f, auto&, TConfigFile& c) {
             f.installed.insert(C::UserGuide);
             c.SetPartnerID(QStringLiteral("65743"));
         },
         &TDataCore::AllowUserGuide, false},
        {"setup wizard, partner 55619", partner("55619"), &TDataCore::AllowSetupWizard, false},
        {"setup wizard", none, &TDataCore::AllowSetupWizard, true},
        {"Windows OCR on an old Windows",
         [](FakeComponents& f, auto&, auto&) {
             f.installed.insert(C::WindowsOcr);
             f.windowsVersion = 9;
         },
         &TDataCore::AllowWindowsOCR, false},
        {"Windows OCR", have({C::WindowsOcr}), &TDataCore::AllowWindowsOCR, true},
        {"Tesseract", have({C::Tesseract}), &TDataCore::AllowTesseractOCR, true},
        {"OmniCapture formats", have({C::OmniCaptureFormats}), &TDataCore::AllowOmniCaptureFormats,
         true},
        {"Adobe viewer", have({C::AdobeViewer}), &TDataCore::AllowAdobeViewer, true},
        {"preview denied", [](auto&, TPOLData& p, auto&) { p.DenyPreview = true; },
         &TDataCore::AllowPreview, false},
        {"never: Outlook indexing", have({C::Outlook}), &TDataCore::AllowOutlookIndexing, false},
        {"always: separators", none, &TDataCore::AllowSeparators, true},
        {"tips for the suite's own brand", none, &TDataCore::AllowTips, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a new model and an empty FakeComponents, and the partner ID is
        // cleared, so no earlier case's setup can carry over.
        build(ProgramKind::Main);
        // Assigning to the fixture member keeps the address the new core was given in build, so
        // the reset reaches it.
        components = FakeComponents{};
        model->Config().SetPartnerID(QString());
        c.setUp(components, model->Settings().POLData, model->Config());
        EXPECT_EQ(c.allow(*core), c.expected);
    }
}

TEST_F(DataCoreTest, RecycleAndBackupPaths)
{
    TSettings& settings = model->Settings();
    // With no recycle path set the answer is ".", and the recycle bin counts as disabled.
    EXPECT_EQ(core->GetRecyclePath(), QStringLiteral("."));
    EXPECT_FALSE(core->RecycleBinEnabled());
    settings.COMData.RecyclePath = QStringLiteral(" /srv/recycle ");
    // The configured path is trimmed of surrounding spaces, and a path makes the bin enabled.
    EXPECT_EQ(core->GetRecyclePath(), QStringLiteral("/srv/recycle"));
    EXPECT_TRUE(core->RecycleBinEnabled());
    settings.POLData.DenyRecycleBin = true;
    // The policy's DenyRecycleBin turns the bin off even with a path set.
    EXPECT_FALSE(core->RecycleBinEnabled());

    EXPECT_TRUE(core->GetBackupAppPath().isEmpty());
    components.crashPlan = test::writeFile(QStringLiteral("crashplan/CrashPlanDesktop"), "x");
    // Without a configured backup program the one found by the component detector is used; a
    // configured path then takes its place.
    EXPECT_EQ(core->GetBackupAppPath(), components.crashPlan);
    settings.COMData.BackupAppPath = test::writeFile(QStringLiteral("backup/run"), "x");
    EXPECT_EQ(core->GetBackupAppPath(), settings.COMData.BackupAppPath);
}

} // namespace
} // namespace qs
