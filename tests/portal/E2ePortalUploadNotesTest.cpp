// An upload stopped between its entry and its data: the note it leaves and
// the clean-up after the next sign-in, against the emulator.
#include "E2ePortalTransferFixture.h"

#include "frame/AppCoreEnvironment.h"
#include "platform/ConfinedFolder.h"
#include "support/OtherUser.h"
#include "support/PeerProcess.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace qs {
namespace {

using namespace e2e;

// Every note file below the test's folders, wherever the program keeps them.
QStringList noteFiles()
{
    QStringList out;
    QDirIterator it(test::tempRoot(), {QStringLiteral("*.note")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QFileInfo(it.next()).fileName());
    out.sort();
    return out;
}

// The GET requests of the entries' own URLs among lines.
QStringList entryGets(const QStringList& lines)
{
    return lines.filter(QRegularExpression(QStringLiteral("^GET .*/files/[0-9]+ [0-9]+$")));
}

// Another copy of the program starts an upload and is killed while the data
// is on its way: the empty entry it made goes with the next sign-in.
TEST_F(E2ePortalTransfer, AnUploadKilledOnItsWayLeavesNoEmptyEntryAfterTheNextSignIn)
{
    start();
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    const QString file = test::writeFile(QStringLiteral("up/killed.txt"), "the data");
    emu->injectFault({{"match", "/data$"}, {"count", 1}, {"kind", "hold"}, {"ms", 120000}});
    test::PeerProcess peer(QStringLiteral("portalupload"));
    ASSERT_TRUE(peer.start({emu->host(), emu->caFile(), QStringLiteral("demo"), test::kDemoPassword,
                            QStringLiteral("Internal"), file}));
    ASSERT_TRUE(test::waitUntil([&] { return !emu->readLog().with("POST", "/data").empty(); },
                                peer.process()))
        << peer.lines().join(u'\n').toStdString();
    peer.kill();
    ASSERT_EQ(portalChildren(internal).count("killed.txt"), 1u);
    EXPECT_EQ(portalChildren(internal).at("killed.txt"), 0);

    // The next sign-in of this account on this computer.
    requests();
    session->PortalInitialized = false;
    client->Initialize();
    ASSERT_TRUE(session->PortalInitialized);
    EXPECT_EQ(portalChildren(internal).count("killed.txt"), 0u) << "the empty entry stayed";
    const QStringList got = requests();
    EXPECT_EQ(got.filter(QRegularExpression(QStringLiteral("^DELETE .*/files/[0-9]+ 200$"))).size(),
              1)
        << got.join(u'\n').toStdString();
    EXPECT_TRUE(noteFiles().isEmpty()) << noteFiles().join(u' ').toStdString();
}

// The note is there, and held, while the data goes out; an upload that
// ends, well or not, takes it away.
TEST_F(E2ePortalTransfer, AnUploadsNoteIsHeldWhileItsDataGoesOut)
{
    start();
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    const auto before = portalChildren(internal);
    localFiles = QStringList{test::writeFile(QStringLiteral("up/a.txt"), "a")};
    client->UploadFiles();
    EXPECT_EQ(portalChildren(internal).at("a.txt"), 1);
    EXPECT_TRUE(noteFiles().isEmpty()) << "settled once the data arrived";

    localFiles = QStringList{test::writeFile(QStringLiteral("up/b.txt"), "b")};
    requests();
    emu->injectFault({{"match", "/data$"}, {"count", 1}, {"kind", "hold"}, {"ms", 120000}});
    const QString folder = client->uploadNotes().folder();
    QStringList seen;
    bool lockedWhileRunning = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!client->transport().isBusy() || emu->readLog().with("POST", "/data").empty())
            return;
        watch.stop();
        seen = noteFiles();
        lockedWhileRunning = seen.size() == 1 && isLocked(folder + u'/' + seen[0]);
        client->CancelTransfer();
    });
    onProgress = [&](const QString& msg, bool&) {
        if (msg.startsWith(QStringLiteral("Uploading b.txt")))
            watch.start();
    };
    client->UploadFiles();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(lockedWhileRunning);
    // Cancelled: the entry was deleted again, and its note with it.
    EXPECT_TRUE(noteFiles().isEmpty());
    auto after = portalChildren(internal);
    after.erase("a.txt");
    EXPECT_EQ(after, before);
}

// After a sign-in only the entries of notes nobody holds go, and only while
// they are empty; a file that got its data, another upload's entry still
// on its way and an empty file nobody noted all stay.
TEST_F(E2ePortalTransfer, OnlyEmptyEntriesOfAbandonedNotesAreDeleted)
{
    start(seedWithFilesIn("Internal", json::array({{{"name", "empty.txt"}, {"content", ""}}})));
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    const QString path = test::writeFile(QStringLiteral("up/k.txt"), "data");
    UploadNotes notes = client->uploadNotes();
    const qint32 killed = client->GetNewFileID(internal, path, QStringLiteral("killed.txt"));
    const qint32 arrived = client->GetNewFileID(internal, path, QStringLiteral("arrived.txt"));
    const qint32 running = client->GetNewFileID(internal, path, QStringLiteral("running.txt"));
    ASSERT_GT(killed, 0);
    ASSERT_GT(arrived, 0);
    ASSERT_GT(running, 0);
    // Dropped unsettled, as a kill leaves them.
    ASSERT_TRUE(notes.add(killed).isValid());
    ASSERT_TRUE(notes.add(arrived).isValid());
    ASSERT_TRUE(notes.add(987654).isValid()) << "an entry deleted meanwhile";
    UploadNotes::Note held = notes.add(running);
    ASSERT_TRUE(held.isValid());
    ASSERT_TRUE(client->transport()
                    .HttpPostFile(FileDataUrl(*session, QString::number(arrived)), path)
                    .succeeded());
    requests();

    session->PortalInitialized = false;
    client->Initialize();
    ASSERT_TRUE(session->PortalInitialized);
    const QStringList got = requests();
    EXPECT_EQ(got.filter(QStringLiteral("DELETE ")),
              QStringList{QStringLiteral("DELETE ") + filesUrl(killed) + QStringLiteral(" 200")})
        << got.join(u'\n').toStdString();
    const auto children = portalChildren(internal);
    EXPECT_EQ(children.count("killed.txt"), 0u);
    EXPECT_EQ(children.at("arrived.txt"), 4);
    EXPECT_EQ(children.at("running.txt"), 0);
    EXPECT_EQ(children.at("empty.txt"), 0);
    EXPECT_EQ(noteFiles(), QStringList{QStringLiteral("%1.note").arg(running)});
}

class E2ePortalUploadNotes : public E2ePortalTransfer {
protected:
    // The next sign-in of this account on this computer; its requests.
    QStringList signInAgain()
    {
        requests();
        session->PortalInitialized = false;
        client->Initialize();
        EXPECT_TRUE(session->PortalInitialized);
        return requests();
    }
    // An empty entry in the demo's "Internal" folder, as an upload's first
    // step leaves it.
    qint32 emptyEntry(const QString& name)
    {
        const QString path = test::writeFile(QStringLiteral("up/") + name, "data");
        return client->GetNewFileID(internal, path, name);
    }
    // Notes of entries, left as a killed program leaves them.
    void leaveNotes(const QList<qint32>& ids)
    {
        UploadNotes notes = client->uploadNotes();
        for (qint32 id : ids)
            ASSERT_TRUE(notes.add(id).isValid()) << id;
    }
    qint32 internal = 0;
};

// A folder in the notes' place that is not this user's own private folder
// is neither read nor written: the note found there names an empty entry,
// and it stays.
TEST_F(E2ePortalUploadNotes, NotesInAFolderNotOurOwnAreNeitherReadNorWritten)
{
    start();
    internal = selectFolder(QStringLiteral("Internal"));
    const QString account = client->uploadNotes().folder();
    const QString notesRoot = QFileInfo(account).path();
    const QString hashName = QFileInfo(account).fileName();
    const auto native = [](const QString& p) { return QFile::encodeName(p); };
    const auto toOther = [&](const QString& p) {
        ASSERT_EQ(::chown(native(p).constData(), test::kOtherUserId, test::kOtherUserId), 0);
    };
    const auto link = [&](const QString& target, const QString& at) {
        ASSERT_EQ(::symlink(native(target).constData(), native(at).constData()), 0);
    };
    struct Case {
        const char* what;
        // Makes the notes' folders as found; gives the folder the note goes in.
        std::function<QString(const QString& elsewhere)> plant;
    };
    const Case cases[] = {
        {"the notes' folder a link to another user's folder",
         [&](const QString& elsewhere) {
             link(elsewhere, notesRoot);
             toOther(elsewhere);
             toOther(elsewhere + u'/' + hashName);
             return elsewhere + u'/' + hashName;
         }},
        {"the account's folder a link",
         [&](const QString& elsewhere) {
             QDir().mkpath(notesRoot);
             link(elsewhere + u'/' + hashName, account);
             return elsewhere + u'/' + hashName;
         }},
        {"the notes' folder another user's",
         [&](const QString&) {
             QDir().mkpath(account);
             toOther(notesRoot);
             return account;
         }},
        {"the account's folder another user's",
         [&](const QString&) {
             QDir().mkpath(account);
             toOther(account);
             return account;
         }},
        {"the account's folder writable by all",
         [&](const QString&) {
             QDir().mkpath(account);
             ::chmod(native(account).constData(), 0777);
             return account;
         }},
    };
    QDir().mkpath(QFileInfo(notesRoot).path());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString entry = QStringLiteral("planted%1.txt").arg(++n);
        const qint32 id = emptyEntry(entry);
        ASSERT_GT(id, 0);
        const QString elsewhere = test::tempPath(QStringLiteral("elsewhere%1").arg(n));
        QDir().mkpath(elsewhere + u'/' + hashName);
        const QString in = c.plant(elsewhere);
        const QString note = test::writeFile(in + QStringLiteral("/%1.note").arg(id), "0\n");

        const QStringList got = signInAgain();
        EXPECT_TRUE(got.filter(QStringLiteral("DELETE ")).isEmpty())
            << got.join(u'\n').toStdString();
        EXPECT_EQ(portalChildren(internal).count(entry.toStdString()), 1u);
        EXPECT_TRUE(QFileInfo::exists(note));

        // Uploads go on without notes meanwhile.
        localFiles = QStringList{test::writeFile(QStringLiteral("up/") + entry, "data")};
        client->UploadFiles();
        EXPECT_EQ(
            portalChildren(internal).count(QStringLiteral("planted%1_2.txt").arg(n).toStdString()),
            1u);

        if (QFileInfo(notesRoot).isSymLink())
            QFile::remove(notesRoot);
        else
            QDir(notesRoot).removeRecursively();
    }
}

// Each local user keeps notes of their own, in their own data folder, even
// when another user made the all-users data folder's notes.
TEST_F(E2ePortalUploadNotes, EachLocalUserKeepsNotesOfTheirOwn)
{
    start();
    // The all-users data folder, written by every user; its notes' folder
    // made by this one.
    const QString data = GetDataRootPath();
    QDir().mkpath(data + QStringLiteral("/PortalUploads"));
    ::chmod(QFile::encodeName(data).constData(), 0777);
    test::letOtherUserReach(data);
    const QString own = test::tempPath(QStringLiteral("other/appdata"));
    ASSERT_EQ(::chown(QFile::encodeName(own).constData(), test::kOtherUserId, test::kOtherUserId),
              0);
    test::letOtherUserReach(own);

    EXPECT_EQ(test::runAsOtherUser([&] {
                  qputenv("QS_USER_APPDATA", own.toUtf8());
                  UploadNotes notes = client->uploadNotes();
                  if (!notes.add(4242).isValid())
                      return 1;
                  // Dropped unsettled, as a kill leaves it: found at the next sign-in.
                  const std::vector<UploadNotes::Note> found =
                      client->uploadNotes().takeAbandoned(10);
                  if (found.size() != 1 || found[0].fileID() != 4242)
                      return 2;
                  return notes.folder().startsWith(own + u'/') ? 0 : 3;
              }),
              0);
    EXPECT_EQ(noteFiles(), QStringList{QStringLiteral("4242.note")});
}

// An entry whose answer settles nothing (a refusal, a service error, a page
// that is no entry) is asked after at a few sign-ins, then its note goes and
// the entry is left as it is.
TEST_F(E2ePortalUploadNotes, AnEntryThatNeverAnswersUsefullyIsGivenUpAfterABound)
{
    start();
    internal = selectFolder(QStringLiteral("Internal"));
    const char* const kinds[] = {"forbidden", "html500", "html200"};
    QList<qint32> ids;
    for (const char* kind : kinds) {
        const qint32 id = emptyEntry(QString::fromLatin1(kind) + QStringLiteral(".txt"));
        ASSERT_GT(id, 0);
        ids.append(id);
        emu->injectFault({{"match", "/files/" + std::to_string(id) + "$"},
                          {"verb", "GET"},
                          {"count", 100},
                          {"kind", kind}});
    }
    leaveNotes(ids);

    for (int round = 1; round <= UploadNotes::kMaxTries; ++round) {
        SCOPED_TRACE(round);
        const QStringList got = signInAgain();
        EXPECT_EQ(entryGets(got).size(), 3) << got.join(u'\n').toStdString();
        EXPECT_TRUE(got.filter(QStringLiteral("DELETE ")).isEmpty());
        EXPECT_EQ(noteFiles().size(), round < UploadNotes::kMaxTries ? 3 : 0);
    }
    EXPECT_TRUE(entryGets(signInAgain()).isEmpty()) << "given up";
    const auto children = portalChildren(internal);
    for (const char* kind : kinds)
        EXPECT_EQ(children.count(std::string(kind) + ".txt"), 1u) << kind;
}

// However many notes wait, a sign-in takes on a bounded number of them and
// begins no request once its time for them is spent; later sign-ins take
// the rest.
TEST_F(E2ePortalUploadNotes, ASignInHandlesABoundedShareOfTheNotes)
{
    start();
    // Entries deleted meanwhile: each note costs one request and goes.
    QList<qint32> ids;
    for (qint32 id = 800001; id <= 800045; ++id)
        ids.append(id);
    leaveNotes(ids);
    int left = ids.size();
    for (int signIns = 1; left > 0; ++signIns) {
        ASSERT_LE(signIns, 45);
        const qsizetype handled = entryGets(signInAgain()).size();
        EXPECT_GE(handled, 1);
        EXPECT_LE(handled, UploadNotes::kMaxPerSignIn);
        left -= int(handled);
        EXPECT_EQ(noteFiles().size(), left);
    }

    // A service that answers each in 2 s: no request is begun after 3 s.
    leaveNotes({900001, 900002, 900003, 900004});
    emu->injectFault({{"match", "/files/9[0-9]+$"},
                      {"verb", "GET"},
                      {"count", 4},
                      {"kind", "delay"},
                      {"ms", 2000}});
    EXPECT_LE(entryGets(signInAgain()).size(), 2);
}

// A sign-in waits for old notes no longer than its budget for them, however
// long the service holds a request: the note stays for the next sign-in.
TEST_F(E2ePortalUploadNotes, ASignInWaitsForOldNotesOnlyWithinItsBudget)
{
    start();
    internal = selectFolder(QStringLiteral("Internal"));
    const qint32 id = emptyEntry(QStringLiteral("held.txt"));
    ASSERT_GT(id, 0);
    leaveNotes({id});
    emu->injectFault({{"match", "/files/" + std::to_string(id) + "$"},
                      {"verb", "GET"},
                      {"count", 1},
                      {"kind", "hold"},
                      {"ms", 20000}});
    QElapsedTimer took;
    took.start();
    const QStringList got = signInAgain();
    // The budget is 3 s; the bound only has to tell it from the 20 s hold.
    EXPECT_LT(took.elapsed(), 10000) << got.join(u'\n').toStdString();
    EXPECT_EQ(noteFiles(), QStringList{QStringLiteral("%1.note").arg(id)});

    signInAgain();
    EXPECT_EQ(portalChildren(internal).count("held.txt"), 0u);
    EXPECT_TRUE(noteFiles().isEmpty());
}

// A token refused after the service acted on the request (the data stored,
// or the entry made, before the 401): the file goes once more only where the
// service shows that nothing of the refused try stays, and is otherwise
// reported; an entry with a known id keeps its note for the next sign-in.
TEST_F(E2ePortalUploadNotes, AnUploadRefusedAfterTheServiceActedIsNeverStoredTwice)
{
    start();
    internal = selectFolder(QStringLiteral("Internal"));
    const QString entryPath = "/files/" + QString::number(internal) + u'$';
    const json deleteFails = {
        {"match", "/files/[0-9]+$"}, {"verb", "DELETE"}, {"count", 1}, {"kind", "html500"}};
    const QString notRemoved =
        QStringLiteral("the portal refused the sign-in after the upload, and its entry \"up.txt\" "
                       "could not be removed; it was not sent again, so that it is not stored "
                       "twice");
    const QString madeAnyway =
        QStringLiteral("the portal refused the sign-in when asked for the entry \"up.txt\", and "
                       "that name is taken now (perhaps by the refused request); the file was "
                       "not sent again, so that it is not stored twice");
    const struct {
        const char* name;
        std::vector<json> faults;
        bool deleteBox;           // the failed delete's own box comes first
        QString reason;           // up.txt's line in the batch's box; empty: it arrived
        std::int64_t size;        // up.txt's size on the portal after the batch
        int notes;                // notes left after the batch
        std::int64_t afterSignIn; // up.txt's size after the next sign-in (-1: gone)
    } cases[] = {
        {"data stored, then refused; the delete fails",
         {{{"match", "/data$"}, {"count", 1}, {"kind", "expire_after"}}, deleteFails},
         true,
         notRemoved,
         4,
         1,
         4},
        {"data refused; the delete fails",
         {{{"match", "/data$"}, {"count", 1}, {"kind", "revoke_token"}}, deleteFails},
         true,
         notRemoved,
         0,
         1,
         -1},
        {"entry made, then refused",
         {{{"match", entryPath.toStdString()},
           {"verb", "POST"},
           {"count", 1},
           {"kind", "expire_after"}}},
         false,
         madeAnyway,
         0,
         0,
         0},
        {"entry refused, nothing made",
         {{{"match", entryPath.toStdString()},
           {"verb", "POST"},
           {"count", 1},
           {"kind", "revoke_token"}}},
         false,
         QString(),
         4,
         0,
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        localFiles = QStringList{test::writeFile(QStringLiteral("up/up.txt"), "data"),
                                 test::writeFile(QStringLiteral("up/next.txt"), "next")};
        for (const json& f : c.faults)
            emu->injectFault(f);
        if (c.deleteBox)
            test::messages().expect(
                QStringLiteral("Error in Delete Folder/File\n\nHTTP Status 500"), IDOK,
                QStringLiteral("Portal Error"));
        if (!c.reason.isEmpty())
            test::messages().expect(
                QStringLiteral("The following files could not be uploaded to the Portal:\n\n"
                               "up.txt\n\nup.txt: ") +
                    c.reason,
                IDOK, QStringLiteral("Upload Problems"));
        client->UploadFiles();
        test::messages().verifyAndReset();

        auto children = portalChildren(internal);
        EXPECT_EQ(children.count("up_2.txt"), 0u) << "stored twice";
        EXPECT_EQ(children.count("up.txt") ? children.at("up.txt") : -1, c.size);
        EXPECT_EQ(children.count("next.txt") ? children.at("next.txt") : -1, 4)
            << "the batch goes on";
        EXPECT_EQ(noteFiles().size(), c.notes);

        signInAgain();
        children = portalChildren(internal);
        EXPECT_EQ(children.count("up.txt") ? children.at("up.txt") : -1, c.afterSignIn);
        EXPECT_TRUE(noteFiles().isEmpty());
        const json state = emu->state();
        for (const json& e : state["files"])
            if (e["friendlyName"] == "up.txt" || e["friendlyName"] == "next.txt")
                ASSERT_TRUE(client->RequestDeleteFolderOrFile(e["id"].get<qint32>()));
        // Listed again, as after any delete of the program's own.
        client->LoadFolders(client->selectedFolderNode(), true);
        requests();
    }
}

// An entry request refused for a name that was taken before it, in the
// folder's listing or by an earlier answer of the batch, in any letter case,
// cannot have made that entry: the file goes under the next free name, as
// without the refusal.
TEST_F(E2ePortalUploadNotes, ARefusedEntryRequestForANameTakenBeforeItCostsNoFile)
{
    start(seedWithFilesIn("Internal", json::array({{{"name", "up.txt"}, {"content", "old"}},
                                                   {{"name", "up_2.txt"}, {"content", "old"}}})));
    internal = selectFolder(QStringLiteral("Internal"));
    const std::string entryPath = "/files/" + std::to_string(internal) + '$';
    // The entry requests before the refused one go through untouched.
    const auto refuseEntryRequest = [&](int number) {
        if (number > 1)
            emu->injectFault(
                {{"match", entryPath}, {"verb", "POST"}, {"count", number - 1}, {"kind", "delay"}});
        emu->injectFault(
            {{"match", entryPath}, {"verb", "POST"}, {"count", 1}, {"kind", "revoke_token"}});
    };
    const struct {
        const char* name;
        QStringList files; // under up/
        int refused;       // which entry request of the batch meets the refusal
        std::map<std::string, std::int64_t> made;
    } cases[] = {
        {"its first name listed", {"up.txt"}, 1, {{"up_3.txt", 4}}},
        {"its second name listed", {"up.txt"}, 2, {{"up_3.txt", 4}}},
        {"its name made by the batch's first file",
         {"one/new.txt", "two/new.txt"},
         2,
         {{"new.txt", 4}, {"new_2.txt", 4}}},
        // The service compares names without case.
        {"its first name listed in another case", {"Up.txt"}, 1, {{"Up_3.txt", 4}}},
        {"its second name listed in another case", {"UP.txt"}, 2, {{"UP_3.txt", 4}}},
        {"its name made in another case by the batch's first file",
         {"one/new.txt", "two/NEW.txt"},
         2,
         {{"new.txt", 4}, {"NEW_2.txt", 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        localFiles.clear();
        for (const QString& f : c.files)
            localFiles.append(test::writeFile(QStringLiteral("up/") + f, "data"));
        refuseEntryRequest(c.refused);
        client->UploadFiles();
        test::messages().verifyAndReset();
        emu->control("DELETE", "/_emulator/faults");

        std::map<std::string, std::int64_t> want = c.made;
        want["up.txt"] = 3;
        want["up_2.txt"] = 3;
        EXPECT_EQ(portalChildren(internal), want);
        EXPECT_TRUE(noteFiles().isEmpty());
        for (const auto& [name, size] : c.made) {
            const json state = emu->state();
            for (const json& e : state["files"]) {
                if (e["friendlyName"] == name && e.value("parentId", 0) == internal)
                    ASSERT_TRUE(client->RequestDeleteFolderOrFile(e["id"].get<qint32>()));
            }
        }
    }
}

// Calls of flock in this program pass through here. While a folder is
// watched, a lock taken on a file that is already one of its notes counts
// as a note seen unlocked.
struct WatchedNotes {
    QString folder;
    int locks = 0;
    int named = 0; // locked while under some name (a temporary one, say)
    int seenUnlocked = 0;
};
std::atomic<WatchedNotes*> g_watched{nullptr};
// While set, an unnamed file cannot be linked: as without /proc, and
// without the right to link a descriptor.
std::atomic<bool> g_noProc{false};

void checkLock(WatchedNotes& w, int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return;
    ++w.locks;
    if (st.st_nlink > 0)
        ++w.named;
    for (const QString& name : QDir(w.folder).entryList({QStringLiteral("*.note")}, QDir::Files)) {
        struct stat named {};
        if (::lstat(QFile::encodeName(w.folder + u'/' + name).constData(), &named) == 0 &&
            named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            ++w.seenUnlocked;
    }
}

} // namespace
} // namespace qs

extern "C" int flock(int fd, int operation) noexcept
{
    using Real = int (*)(int, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "flock"));
    if (qs::WatchedNotes* w = qs::g_watched.load())
        qs::checkLock(*w, fd);
    return real(fd, operation);
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept
{
    using Real = int (*)(int, const char*, int, const char*, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "linkat"));
    if (qs::g_noProc.load() &&
        ((flags & AT_EMPTY_PATH) != 0 || std::strncmp(from, "/proc/", 6) == 0)) {
        errno = ENOENT;
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

namespace qs {
namespace {

// A new note has no name until it is locked, so another copy of the program
// never takes the note of an upload under way for an abandoned one: on file
// systems with unnamed files, on those without, and where an unnamed file
// cannot be linked (no /proc), which takes the way of a temporary name too.
TEST(PortalUploadNotes, ANoteIsLockedBeforeItHasAName)
{
    const struct {
        const char* what;
        bool namedOnly;
        bool noProc;
        int locks; // taken for three notes
        int named; // of them under some name
    } ways[] = {
        {"unnamed file", false, false, 3, 0},
        {"temporary name", true, false, 3, 3},
        {"unnamed file that cannot be linked", false, true, 6, 3},
    };
    int n = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        setFileWriteHooksForTests({}, way.namedOnly);
        UploadNotes notes(QStringLiteral("portal.example"), QStringLiteral("7/ann%1").arg(++n));
        WatchedNotes watch{notes.folder()};
        std::vector<UploadNotes::Note> held;
        g_watched = &watch;
        g_noProc = way.noProc;
        for (qint32 id = 1; id <= 3; ++id)
            held.push_back(notes.add(id));
        g_noProc = false;
        g_watched = nullptr;
        setFileWriteHooksForTests({}, false);
        EXPECT_EQ(watch.locks, way.locks);
        EXPECT_EQ(watch.named, way.named);
        EXPECT_EQ(watch.seenUnlocked, 0);
        for (const UploadNotes::Note& note : held) {
            ASSERT_TRUE(note.isValid());
            EXPECT_TRUE(isLocked(notes.folder() + QStringLiteral("/%1.note").arg(note.fileID())));
        }
        EXPECT_TRUE(notes.takeAbandoned(10).empty()) << "every note is held";
        held.clear();
        EXPECT_EQ(notes.takeAbandoned(10).size(), 3u);
        EXPECT_TRUE(QDir(notes.folder())
                        .entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden)
                        .isEmpty());
    }
}

} // namespace
} // namespace qs
