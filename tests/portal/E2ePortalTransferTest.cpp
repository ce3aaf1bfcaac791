// Uploads and downloads of the portal client against the emulator, judged by
// the requests that reached it, the emulator's state and the local folder.
#include "E2ePortalTransferFixture.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>
#include <optional>
#include <sys/resource.h>

namespace qs {
namespace {

using namespace e2e;

// Files can grow to at most `bytes` while it lives; a write past that fails
// as on a full disk, whoever runs the test.
class FileSizeLimit {
public:
    // Lowers only the soft limit (rlim_cur) and keeps the hard one, which any process may do
    // without privileges; with SIGXFSZ ignored, a write past the limit fails with EFBIG instead of
    // killing the test process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The signal is ignored before the limit drops, so no write can reach the lowered limit
        // while the default action still kills; the handler returned here is restored later.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Starting from the current limits keeps the hard limit and any other field unchanged;
        // only the soft limit is replaced.
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Restores in the reverse order: the old limit comes back first, and only then the old
    // handler, so no write meets the lowered limit under the default action.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Not copyable: every instance restores on destruction, so a copy would restore the limit and
    // handler a second time.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // Soft and hard limits as they were before construction, written back by the destructor.
    rlimit m_old{};
    // The handler std::signal returned, possibly SIG_DFL, put back by the destructor.
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(E2ePortalTransfer, UploadIntoAFolderNumbersTakenNames)
{
    // README is seeded into Templates so that it clashes; per the size check below, Welcome
    // letter.txt is already there at 39 bytes.
    start(seedWithFilesIn("Templates", json::array({{{"name", "README"}, {"content", "old"}}})));
    const qint32 templates = selectFolder(QStringLiteral("Templates"));
    localFiles =
        QStringList{test::writeFile(QStringLiteral("up/Welcome letter.txt"), "new welcome"),
                    test::writeFile(QStringLiteral("up/notes.txt"), "notes"),
                    test::writeFile(QStringLiteral("up/README"), "read me first")};
    client->UploadFiles();

    // Expected order: Welcome letter.txt POST 409 then 200 under the numbered name, its data;
    // notes.txt POST 200, its data; README POST 409, 200, data; then the folder's /children reload
    // at index 8.
    const QStringList got = requests();
    const QString post = QStringLiteral("POST ") + filesUrl(templates);
    // Nine at least: five entry POSTs (two of them 409), three data requests and one reload.
    ASSERT_GE(got.size(), 9) << got.join(u'\n').toStdString();
    EXPECT_EQ(got[0], post + QStringLiteral(" 409"));
    EXPECT_EQ(got[1], post + QStringLiteral(" 200"));
    EXPECT_TRUE(got[2].startsWith(QStringLiteral("POST ")) &&
                got[2].endsWith(QStringLiteral("/data 200")));
    EXPECT_EQ(got[3], post + QStringLiteral(" 200"));
    // The index in between is notes.txt's data request, which is only counted by the /data filter
    // below.
    EXPECT_EQ(got[5], post + QStringLiteral(" 409"));
    EXPECT_EQ(got[6], post + QStringLiteral(" 200"));
    EXPECT_TRUE(got.filter(QStringLiteral("/data ")).size() == 3 &&
                got[8].contains(QStringLiteral("/children")))
        << "the folder is reloaded: " << got.join(u'\n').toStdString();
    const auto children = portalChildren(templates);
    // Sizes are the written contents: "new welcome" is 11 bytes, "notes" 5, "read me first" 13;
    // the suffix goes before the extension, or at the end of a name that has none, such as
    // README_2.
    EXPECT_EQ(children.at("Welcome letter_2.txt"), 11);
    EXPECT_EQ(children.at("notes.txt"), 5);
    EXPECT_EQ(children.at("README_2"), 13);
    EXPECT_EQ(children.at("Welcome letter.txt"), 39) << "the old file stays";
    EXPECT_TRUE(progress.contains(QStringLiteral("Uploading Welcome letter.txt ...")));
    // Files go up in the order given, one progress line each, so README's line comes straight
    // after notes.txt's.
    EXPECT_EQ(progress.indexOf(QStringLiteral("Uploading README ...")),
              progress.indexOf(QStringLiteral("Uploading notes.txt ...")) + 1);
    EXPECT_TRUE(progress.contains(QStringLiteral("Successfully Uploaded Files")));
    // The run ends by clearing the progress text with an empty message.
    EXPECT_EQ(progress.last(), QString());
    EXPECT_EQ(waits, QList<int>{200});
    EXPECT_FALSE(client->isUploading());
    // Reads the list after the reload, so the numbered name must be shown without a further click.
    QStringList listed;
    for (int r = 0; r < client->vstFiles()->rowCount(); ++r)
        listed.append(client->vstFiles()->record(r).Name);
    EXPECT_TRUE(listed.contains(QStringLiteral("Welcome letter_2.txt")))
        << listed.join(u',').toStdString();
}

TEST_F(E2ePortalTransfer, UploadResendsTheFolderShareEmails)
{
    json seed = demoSeed();
    // A top-level folder with one share that allows uploads; the mail count of that share is what
    // the upload is expected to raise.
    seed["files"].push_back(
        {{"name", "Shared Out"}, {"folder", true}, {"children", json::array()}});
    seed["shares"].push_back({{"folder", "Shared Out"},
                              {"email", "alice.brandt@example.com"},
                              {"uploads", true},
                              {"by", "demo"}});
    start(seed.dump());
    selectFolder(QStringLiteral("Shared Out"));
    // Loads the folder's shares into the client before the upload, which then finds exactly the
    // one share row asserted next.
    client->LoadSharesFromSelectedFolder(true);
    ASSERT_EQ(client->vstShares()->rowCount(), 1);
    // The emulator's outbox already holds mails from setup; only the difference is compared.
    const size_t mailsBefore = emu->outbox().size();
    // Clears the log so the PUT filter sees just the upload's requests.
    emu->clearRequestLog();

    localFiles = QStringList{test::writeFile(QStringLiteral("up/report.txt"), "report")};
    client->UploadFiles();
    // One PUT to the share per upload run, matched by a single new mail in the outbox.
    QStringList puts = requests().filter(QStringLiteral("PUT "));
    ASSERT_EQ(puts.size(), 1);
    EXPECT_TRUE(puts[0].contains(QStringLiteral("/shares/")) &&
                puts[0].endsWith(QStringLiteral(" 200")));
    EXPECT_EQ(emu->outbox().size(), mailsBefore + 1);

    // With the setting off nothing is re-sent.
    session->PortalSettings.UploadEmail = false;
    // A new file, so no numbered name is needed; with UploadEmail off the run must send no PUT and
    // no mail.
    localFiles = QStringList{test::writeFile(QStringLiteral("up/second.txt"), "second")};
    client->UploadFiles();
    EXPECT_TRUE(requests().filter(QStringLiteral("PUT ")).isEmpty());
    EXPECT_EQ(emu->outbox().size(), mailsBefore + 1);
}

TEST_F(E2ePortalTransfer, UploadNeedsASelectedFolder)
{
    start();
    // With no folder selected the upload has no target and must stop before any request.
    client->selectionModel(PortalTree::Folders)->clear();
    localFiles = QStringList{test::writeFile(QStringLiteral("up/a.txt"), "a")};
    // The box is expected before the call; matching is by part, as with the other expected boxes.
    test::messages().expect(QStringLiteral("You must select a Folder before uploading."), IDOK,
                            QStringLiteral("Folder Not Selected"));
    client->UploadFiles();
    // No request at all: the check on the folder comes before the network.
    EXPECT_TRUE(requests().isEmpty());
    // With no local files the upload ends earlier still, before the folder check, so no second box
    // is expected.
    localFiles.clear();
    client->UploadFiles(); // nothing selected locally: not even the box
}

TEST_F(E2ePortalTransfer, UploadWithTheServiceUnreachable)
{
    start();
    selectFolder(QStringLiteral("Internal"));
    localFiles = QStringList{test::writeFile(QStringLiteral("up/a.txt"), "a"),
                             test::writeFile(QStringLiteral("up/b.txt"), "b")};
    // The probe's port was free a moment ago and nothing listens there now, so each connection is
    // refused.
    pointAtClosedPort();
    // Four boxes in this order: a.txt's error with the advice to wait, b.txt's without it, the
    // reload's error, then the summary; the summary's text ends open at "(" because the reason
    // follows.
    test::messages().expect(
        QStringLiteral("Could not upload file \"a.txt\".\n\nPlease wait a minute and try again."),
        IDOK, QStringLiteral("Upload Error"));
    test::messages().expect(QStringLiteral("Could not upload file \"b.txt\"."), IDOK,
                            QStringLiteral("Upload Error"));
    // The folder's reload after the run has its own box.
    test::messages().expect(QStringLiteral("Error in Loading Folders"), IDOK,
                            QStringLiteral("Portal Error"));
    test::messages().expect(
        QStringLiteral(
            "The following files could not be uploaded to the Portal:\n\na.txt\nb.txt\n\n"
            "a.txt: the upload failed ("),
        IDOK, QStringLiteral("Upload Problems"));
    client->UploadFiles();
    // The summary is the last box shown; it must give b.txt's reason too and not the guess about
    // locked files.
    ASSERT_FALSE(test::messages().shown().isEmpty());
    EXPECT_TRUE(test::messages().shown().constLast().text.contains(
        QStringLiteral("\nb.txt: the upload failed (")));
    EXPECT_FALSE(
        test::messages().shown().constLast().text.contains(QStringLiteral("locked or in use")));
    // Nothing reached the emulator, and a failure is not shown as a stop.
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_FALSE(progress.contains(QStringLiteral("Uploading Stopped")));
}

// A failure that is not about the name ends the retries at once. An error
// page is no answer; a refused token is one that no numbered name can help:
// the file goes once more after a new sign-in.
TEST_F(E2ePortalTransfer, EntryFailuresThatAreNotAboutTheNameAreNotRetried)
{
    // A seeded a.txt makes the name taken; per the count below, Internal holds nothing else.
    start(seedWithFilesIn("Internal", json::array({{{"name", "a.txt"}, {"content", "x"}}})));
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    localFiles = QStringList{test::writeFile(QStringLiteral("up/a.txt"), "a")};
    // The trailing space keeps the filter to the folder's own files URL, so a longer id that
    // starts with the same digits cannot match.
    const QString entryPost = QStringLiteral("POST ") + filesUrl(internal) + u' ';
    // Only a POST to exactly this folder's files URL gets the error page, and only once.
    emu->injectFault({{"match", filesUrl(internal).toStdString() + "$"},
                      {"verb", "POST"},
                      {"count", 1},
                      {"kind", "html500"}});
    test::messages().expect(QStringLiteral("Could not upload file \"a.txt\"."), IDOK,
                            QStringLiteral("Upload Error"));
    test::messages().expect(QStringLiteral("\n\na.txt\n\n"), IDOK,
                            QStringLiteral("Upload Problems"));
    client->UploadFiles();
    test::messages().verifyAndReset();
    QStringList got = requests();
    // One entry POST and no data request: an error page ends the name retries at once.
    EXPECT_EQ(got.filter(entryPost).size(), 1) << got.join(u'\n').toStdString();
    EXPECT_TRUE(got.filter(QStringLiteral("/data")).isEmpty());
    // Still only the seeded a.txt: the failed entry left nothing.
    EXPECT_EQ(portalChildren(internal).size(), 1u);

    // A refused token: the new try asks for the same name. It was listed
    // before, so the refused request did not take it: the next name is used.
    emu->injectFault({{"match", filesUrl(internal).toStdString() + "$"},
                      {"verb", "POST"},
                      {"count", 1},
                      {"kind", "expired_token"}});
    // Traced: the first POST for a.txt gets 401, a sign-in follows, the new try for a.txt gets
    // 409, then a_2.txt gets 200 — three entry POSTs.
    client->UploadFiles();
    test::messages().verifyAndReset();
    got = requests();
    // At least the 401, the sign-in and the two later entry POSTs.
    ASSERT_GE(got.size(), 4);
    EXPECT_EQ(got[0], entryPost + QStringLiteral("401"));
    EXPECT_EQ(got[1], QStringLiteral("GET /oauth/token 200"));
    EXPECT_EQ(got.filter(entryPost).size(), 3) << got.join(u'\n').toStdString();
    EXPECT_EQ(portalChildren(internal).count("a_2.txt"), 1u);
}

TEST_F(E2ePortalTransfer, UploadProblemsAreListedAndLeaveNoEntry)
{
    // Takes x.txt and x_2.txt to x_100.txt: one plus ninety-nine, a hundred names in all.
    json taken = json::array();
    taken.push_back({{"name", "x.txt"}, {"content", ""}});
    for (int i = 2; i <= 100; ++i)
        taken.push_back({{"name", "x_" + std::to_string(i) + ".txt"}, {"content", ""}});
    start(seedWithFilesIn("Internal", taken));
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    const TRecQuota quota = client->RequestQuota();
    // Allows just 100 bytes more than used: ok.txt's 2 bytes fit, big.bin's 1000 do not.
    emu->control("POST", "/_emulator/account", json({{"storage", quota.StorageUsed + 100}}).dump());
    // gone.txt is a path in the upload folder that is never written, so it fails locally without
    // any request.
    localFiles = QStringList{test::tempPath(QStringLiteral("up")) + QStringLiteral("/gone.txt"),
                             test::writeFile(QStringLiteral("up/big.bin"), QByteArray(1000, 'b')),
                             test::writeFile(QStringLiteral("up/x.txt"), "x"),
                             test::writeFile(QStringLiteral("up/ok.txt"), "ok")};
    // Clears the quota request from the log, so the first logged request is big.bin's entry.
    emu->clearRequestLog();
    // The usual guess for the file that failed here, the service's reasons for the others.
    test::messages().expect(
        QStringLiteral("The following files could not be uploaded to the Portal:\n\n"
                       "gone.txt\nbig.bin\nx.txt\n\nFiles may be locked or in use.\n"
                       "big.bin: The account's storage quota is exceeded.\n"
                       "x.txt: An item named \"x_100.txt\" already exists in this folder."),
        IDOK, QStringLiteral("Upload Problems"));
    client->UploadFiles();

    const QStringList got = requests();
    // big.bin: entry, refused data (quota), entry deleted again.
    ASSERT_GE(got.size(), 3);
    // gone.txt made no request, so big.bin's entry POST comes first, then its data refused with
    // 413, then the DELETE of that entry.
    EXPECT_EQ(got[0], QStringLiteral("POST ") + filesUrl(internal) + QStringLiteral(" 200"));
    EXPECT_TRUE(got[1].endsWith(QStringLiteral("/data 413"))) << got[1].toStdString();
    EXPECT_TRUE(got[2].startsWith(QStringLiteral("DELETE "))) << got[2].toStdString();
    // x.txt: x.txt and x_2.txt .. x_100.txt are all taken; no 101st try.
    EXPECT_EQ(got.filter(QStringLiteral(" 409")).size(), 100);
    const auto children = portalChildren(internal);
    EXPECT_EQ(children.count("big.bin"), 0u);
    EXPECT_EQ(children.count("x_101.txt"), 0u);
    EXPECT_EQ(children.at("ok.txt"), 2);
    // The hundred seeded entries plus ok.txt; neither big.bin nor a 101st name was kept.
    EXPECT_EQ(children.size(), 101u);
}

TEST_F(E2ePortalTransfer, CancelEndsAfterTheFileInProgress)
{
    start();
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    for (int i = 1; i <= 5; ++i)
        localFiles.append(test::writeFile(QStringLiteral("up/f%1.txt").arg(i), "data"));
    // The cancel flag is set as f2.txt starts; f2.txt still completes and f3.txt never starts, so
    // exactly two files arrive.
    onProgress = [](const QString& msg, bool& cancel) {
        if (msg == QStringLiteral("Uploading f2.txt ..."))
            cancel = true;
    };
    client->UploadFiles();
    const auto children = portalChildren(internal);
    EXPECT_EQ(children.size(), 2u);
    EXPECT_EQ(children.count("f1.txt") + children.count("f2.txt"), 2u);
    EXPECT_TRUE(progress.contains(QStringLiteral("Uploading Stopped")));
    EXPECT_FALSE(progress.contains(QStringLiteral("Successfully Uploaded Files")));
    EXPECT_FALSE(progress.contains(QStringLiteral("Uploading f3.txt ...")));
    const QStringList got = requests();
    // The folder is reloaded once even after a cancel, and no share PUT is made.
    EXPECT_TRUE(got.filter(QStringLiteral("/children")).size() == 1)
        << "reloaded after a cancel too";
    EXPECT_TRUE(got.filter(QStringLiteral("/shares")).filter(QStringLiteral("PUT")).isEmpty());
}

TEST_F(E2ePortalTransfer, CancelAbortsTheUploadInFlightAndDeletesTheEntry)
{
    start();
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    localFiles = QStringList{test::writeFile(QStringLiteral("up/big.bin"), QByteArray(4096, 'b')),
                             test::writeFile(QStringLiteral("up/next.txt"), "next")};
    // The service holds the data request, so the cancel meets it on its way.
    emu->injectFault({{"match", "/data$"}, {"count", 1}, {"kind", "delay"}, {"ms", 3000}});
    // An interval of 0 fires on each pass of the event loop that runs while UploadFiles waits, so
    // the check runs during the transfer.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The entry is made (the last reply names it) and the data is on its way.
        if (client->transport().isBusy() &&
            client->transport().lastResult().body.contains("big.bin")) {
            watch.stop();
            client->CancelTransfer();
        }
    });
    onProgress = [&](const QString& msg, bool&) {
        if (msg == QStringLiteral("Uploading big.bin ..."))
            watch.start();
    };
    client->UploadFiles();
    // The timer stops only on the path that cancels, so an inactive timer proves the cancel was
    // issued.
    EXPECT_FALSE(watch.isActive()) << "the cancel came";
    EXPECT_TRUE(progress.contains(QStringLiteral("Uploading Stopped")));
    EXPECT_FALSE(progress.contains(QStringLiteral("Uploading next.txt ...")));
    // Internal starts empty, so an empty folder means the entry made for big.bin was deleted and
    // next.txt never started.
    EXPECT_TRUE(portalChildren(internal).empty()) << "the entry without data was deleted";
}

TEST_F(E2ePortalTransfer, DownloadBesideAnExistingFile)
{
    start();
    localFolder = test::tempPath(QStringLiteral("down"));
    // A local file of the same name pushes the download to Read me_2.txt while the local file
    // keeps its content.
    test::writeFile(QStringLiteral("down/Read me.txt"), "mine");
    selectFiles({QStringLiteral("Read me.txt")});
    client->DownloadFiles();
    EXPECT_EQ(entries(localFolder), (QStringList{"Read me.txt", "Read me_2.txt"}));
    EXPECT_EQ(test::readFile(localFolder + QStringLiteral("/Read me.txt")), QByteArray("mine"));
    EXPECT_EQ(test::readFile(localFolder + QStringLiteral("/Read me_2.txt")),
              QByteArray("Client files of Harbourview Tax & Advisory.\n"));
    // The whole progress sequence: cleared, one line per file, success, cleared again.
    EXPECT_EQ(progress,
              (QStringList{"", "Downloading Read me.txt", "Successfully Downloaded", ""}));
    EXPECT_EQ(waits, QList<int>{200});

    // A folder that does not exist: nothing happens.
    localFolder = test::tempRoot() + QStringLiteral("/missing");
    progress.clear();
    client->DownloadFiles();
    EXPECT_TRUE(progress.isEmpty());
}

// Each failure names its cause: the folder's permissions only when the
// local file could not be written, the network's or the service's reason
// otherwise.
TEST_F(E2ePortalTransfer, FailedDownloadsLeaveNoFileAndAreReported)
{
    // a.txt's 5000 bytes exceed the 100-byte limit of the local case; b.txt's one byte does not.
    start(seedWithFilesIn("Internal",
                          json::array({{{"name", "a.txt"}, {"content", std::string(5000, 'a')}},
                                       {{"name", "b.txt"}, {"content", "b"}}})));
    selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("down"));
    const QString permissions = QStringLiteral("Check the permissions on the destination folder.");
    const struct {
        const char* kind; // the emulator's fault on a.txt; "local": a.txt cannot be written
        QString line;
    } cases[] = {
        {"truncate", QStringLiteral("a.txt: the download failed (")},
        {"drop", QStringLiteral("a.txt: the download failed (")},
        {"html500", QStringLiteral("a.txt: the portal answered with HTTP status 500")},
        {"local", permissions},
    };
    // The fault pattern is built from a.txt's id, so b.txt's download is never touched.
    std::string aDownload;
    const json state = emu->state();
    for (const json& e : state["files"])
        if (e["friendlyName"] == "a.txt")
            aDownload = "/files/" + std::to_string(e["id"].get<qint64>()) + "/download$";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The local case injects no fault; the file size limit makes a.txt's write fail instead.
        const bool local = std::string(c.kind) == "local";
        // Twice: a download whose kept connection drops before the reply
        // goes once more, on a new one.
        if (!local)
            emu->injectFault({{"match", aDownload}, {"count", 2}, {"kind", c.kind}});
        selectFiles({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        test::messages().expect(
            QStringLiteral("Could not download the following files:\n\na.txt\n\n\n") + c.line, IDOK,
            QStringLiteral("Downloads Incomplete"));
        progress.clear();
        {
            // b.txt's one byte fits, a.txt's 5000 do not.
            std::optional<FileSizeLimit> limit;
            if (local)
                limit.emplace(100);
            client->DownloadFiles();
        }
        // Exactly one box per case, and it names the permissions only in the local case.
        ASSERT_EQ(test::messages().shown().size(), 1);
        EXPECT_EQ(test::messages().shown()[0].text.contains(permissions), local);
        test::messages().verifyAndReset();
        // b.txt alone: a.txt left neither its file nor a part file.
        EXPECT_EQ(entries(localFolder), QStringList{"b.txt"}) << "only the good one, no part file";
        EXPECT_FALSE(progress.contains(QStringLiteral("Successfully Downloaded")));
        QFile::remove(localFolder + QStringLiteral("/b.txt"));
        // Clears any fault the case did not use up before the next case.
        emu->control("DELETE", "/_emulator/faults");
    }

    // Unreachable: both listed, each with the reason, nothing written.
    pointAtClosedPort();
    test::messages().expect(QStringLiteral("\n\na.txt\nb.txt\n\n\na.txt: the download failed ("),
                            IDOK, QStringLiteral("Downloads Incomplete"));
    client->DownloadFiles();
    ASSERT_EQ(test::messages().shown().size(), 1);
    EXPECT_TRUE(test::messages().shown()[0].text.contains(
        QStringLiteral("\nb.txt: the download failed (")));
    EXPECT_FALSE(test::messages().shown()[0].text.contains(permissions));
    EXPECT_TRUE(entries(localFolder).isEmpty());
}

TEST_F(E2ePortalTransfer, HostileNamesLandInsideTheTargetFolder)
{
    json seed = demoSeed();
    // Replaces all top-level entries with four names that would point outside or carry a control
    // character; the shares are emptied with them.
    seed["files"] = json::array({{{"name", "../../x"}, {"content", "1"}},
                                 {{"name", "/etc/passwd"}, {"content", "2"}},
                                 {{"name", "a\u0001b"}, {"content", "3"}},
                                 {{"name", ".."}, {"content", "4"}}});
    seed["shares"] = json::array();
    start(seed.dump());
    // Two levels of folders above the target catch any escape by "../..".
    localFolder = test::tempPath(QStringLiteral("d1/d2/target"));
    selectFiles({QStringLiteral("../../x"), QStringLiteral("/etc/passwd"),
                 QStringLiteral("a\u0001b"), QStringLiteral("..")});
    client->DownloadFiles();
    // Each name is reduced to something inside the target: "../../x" becomes x, "/etc/passwd"
    // becomes passwd, the control character becomes "_" in a_b, and ".." becomes "__"; the list is
    // sorted by name.
    EXPECT_EQ(entries(localFolder), (QStringList{"__", "a_b", "passwd", "x"}));
    EXPECT_EQ(test::readFile(localFolder + QStringLiteral("/x")), QByteArray("1"));
    EXPECT_EQ(test::readFile(localFolder + QStringLiteral("/passwd")), QByteArray("2"));
    // d1 and d2 hold only the next folder down, so nothing was written above the target.
    EXPECT_EQ(entries(test::tempRoot() + QStringLiteral("/d1")), QStringList{"d2"});
    EXPECT_EQ(entries(test::tempRoot() + QStringLiteral("/d1/d2")), QStringList{"target"});
    EXPECT_TRUE(progress.contains(QStringLiteral("Successfully Downloaded")));
}

TEST_F(E2ePortalTransfer, CancelAbortsTheDownloadInFlight)
{
    start(seedWithFilesIn("Internal", json::array({{{"name", "a.txt"}, {"content", "a"}},
                                                   {{"name", "b.txt"}, {"content", "b"}}})));
    selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("down"));
    selectFiles({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    // Holds the first download for 3000 ms so the cancel meets it in flight.
    emu->injectFault({{"match", "/download$"}, {"count", 1}, {"kind", "delay"}, {"ms", 3000}});
    onProgress = [&](const QString& msg, bool&) {
        if (msg == QStringLiteral("Downloading a.txt"))
            QTimer::singleShot(0, client.get(), [&] { client->CancelTransfer(); });
    };
    client->DownloadFiles();
    // No a.txt, no part file, and b.txt never started.
    EXPECT_TRUE(entries(localFolder).isEmpty()) << "no file and no part file";
    EXPECT_TRUE(progress.contains(QStringLiteral("Downloading Stopped")));
    EXPECT_FALSE(progress.contains(QStringLiteral("Downloading b.txt")));
}

TEST_F(E2ePortalTransfer, TheErrorObjectDecidesWhetherANumberedNameIsTried)
{
    start(seedWithFilesIn("Internal", json::array({{{"name", "a.txt"}, {"content", "x"}}})));
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    localFiles = QStringList{test::writeFile(QStringLiteral("up/a.txt"), "new")};
    const QString entryPost = QStringLiteral("POST ") + filesUrl(internal) + u' ';

    // A clash answered with status 200 and an error object: the next name.
    emu->injectFault({{"match", filesUrl(internal).toStdString() + "$"},
                      {"verb", "POST"},
                      {"count", 1},
                      {"kind", "status200"}});
    client->UploadFiles();
    QStringList got = requests();
    EXPECT_EQ(got.filter(entryPost).size(), 2) << got.join(u'\n').toStdString();
    EXPECT_EQ(got.filter(entryPost)[0], entryPost + QStringLiteral("200"));
    // Two entry POSTs, the first answered 200, and a_2.txt holds the 3 bytes "new".
    EXPECT_EQ(portalChildren(internal).at("a_2.txt"), 3);

    // The folder is gone: one attempt, not a hundred.
    emu->control("DELETE", "/_emulator/faults");
    // Deletes the target folder itself, so the next upload's entry fails for a reason no numbered
    // name can help.
    ASSERT_TRUE(client->RequestDeleteFolderOrFile(internal));
    // Drains the delete's requests so the next filter sees only the upload.
    requests();
    // One box, with the service's reason; the level that held the folder is
    // reloaded, not the folder (that could only fail with a second box).
    test::messages().expect(QStringLiteral("\n\na.txt\n\na.txt: No file or folder with the id "),
                            IDOK, QStringLiteral("Upload Problems"));
    client->UploadFiles();
    got = requests();
    // One entry POST, and the reload of the level above drops Internal from the folder list.
    EXPECT_EQ(got.filter(entryPost).size(), 1) << got.join(u'\n').toStdString();
    EXPECT_FALSE(names(client->vstFolders()).contains(QStringLiteral("Internal")));
}

// A data transfer that fails on the way: its reason, not the guess about
// locked files.
TEST_F(E2ePortalTransfer, AFailedUploadsBoxGivesItsReason)
{
    start();
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    localFiles = QStringList{test::writeFile(QStringLiteral("up/a.txt"), "a")};
    const auto before = portalChildren(internal);
    // The data request's connection is dropped once, so the box must carry that failure's reason.
    emu->injectFault({{"match", "/data$"}, {"count", 1}, {"kind", "drop"}});
    test::messages().expect(QStringLiteral("Portal:\n\na.txt\n\na.txt: the upload failed ("), IDOK,
                            QStringLiteral("Upload Problems"));
    client->UploadFiles();
    ASSERT_EQ(test::messages().shown().size(), 1);
    EXPECT_FALSE(test::messages().shown()[0].text.contains(QStringLiteral("locked or in use")));
    // The entry made before the dropped data was removed again.
    EXPECT_EQ(portalChildren(internal), before) << "no empty entry";
}

TEST_F(E2ePortalTransfer, ATokenThatExpiresDuringAnUploadIsRenewedForTheCleanUp)
{
    start();
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    localFiles = QStringList{test::writeFile(QStringLiteral("up/one.txt"), "one"),
                             test::writeFile(QStringLiteral("up/two.txt"), "two")};
    const size_t before = portalChildren(internal).size();
    // The token is revoked at the first data request, so one.txt's data gets 401.
    emu->injectFault({{"match", "/data$"}, {"count", 1}, {"kind", "revoke_token"}});
    client->UploadFiles();
    EXPECT_TRUE(test::messages().shown().isEmpty());
    const QStringList got = requests();
    // The refused data, a new sign-in, the entry deleted with the new token,
    // then the file once more.
    const qsizetype refused = got.indexOf(QRegularExpression(QStringLiteral(".*/data 401")));
    ASSERT_GE(refused, 0) << got.join(u'\n').toStdString();
    // Sign-in follows the refusal directly; the request after it is required to exist.
    ASSERT_LT(refused + 2, got.size()) << got.join(u'\n').toStdString();
    EXPECT_TRUE(got[refused + 1].startsWith(QStringLiteral("GET /oauth/token 200")))
        << got.join(u'\n').toStdString();
    // A single successful DELETE, made with the new token, removes one.txt's empty entry before it
    // goes up again.
    EXPECT_EQ(got.filter(QRegularExpression(QStringLiteral("^DELETE .* 200$"))).size(), 1);
    EXPECT_TRUE(session->PortalInitialized);
    const auto children = portalChildren(internal);
    // Both files, "one" and "two", are 3 bytes each, and no extra entry remains.
    EXPECT_EQ(children.size(), before + 2) << "no empty entry; both files went up";
    EXPECT_EQ(children.at("one.txt"), 3);
    EXPECT_EQ(children.at("two.txt"), 3);
}

TEST_F(E2ePortalTransfer, ADownloadOfAnotherLengthThanListedFails)
{
    start(seedWithFilesIn(
        "Internal", json::array({{{"name", "short.txt"}, {"content", std::string(31, 's')}}})));
    selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("down"));
    // The reply is made not to match the 31 bytes listed; the download must fail and stop reading
    // early.
    emu->injectFault({{"match", "/download$"}, {"count", 1}, {"kind", "oversize"}});
    selectFiles({QStringLiteral("short.txt")});
    test::messages().expect(
        QStringLiteral("Could not download the following files:\n\nshort.txt\n"), IDOK,
        QStringLiteral("Downloads Incomplete"));
    client->DownloadFiles();
    test::messages().verifyAndReset();
    EXPECT_TRUE(entries(localFolder).isEmpty());
    EXPECT_FALSE(progress.contains(QStringLiteral("Successfully Downloaded")));
    // Fewer than 4 MiB received shows the transfer stopped rather than reading the whole reply.
    EXPECT_LT(client->transport().lastResult().bytesReceived, 4 * 1024 * 1024) << "stopped early";

    // Listed longer than it arrives: also a failure.
    PortalFilesModel* m = client->vstFiles();
    // Internal's only file, checked by name before its id and listed size are used.
    TRecFile listed = m->record(0);
    ASSERT_EQ(listed.Name, QStringLiteral("short.txt"));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // With 32 expected bytes the 31 that arrive fall short and fail; with the listed 31 the same
    // download succeeds, written to a buffer and not to disk.
    const HttpResult r = client->transport().HttpDownload(
        FileDownloadUrl(*session, QString::number(listed.FileID)), &out, listed.Size + 1);
    EXPECT_FALSE(r.succeeded());
    EXPECT_TRUE(client->transport()
                    .HttpDownload(FileDownloadUrl(*session, QString::number(listed.FileID)), &out,
                                  listed.Size)
                    .succeeded());
}

// A size the listing gives as negative would bound nothing: the download
// does not start, and the box names the file.
TEST_F(E2ePortalTransfer, ADownloadListedWithANegativeSizeDoesNotStart)
{
    start(seedWithFilesIn(
        "Internal", json::array({{{"name", "short.txt"}, {"content", std::string(31, 's')}}})));
    // The fault is set before the folder loads, so its listing carries the negative size.
    emu->injectFault({{"match", "/children$"}, {"count", 1}, {"kind", "negative_size"}});
    selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("down"));
    selectFiles({QStringLiteral("short.txt")});
    test::messages().expect(
        QStringLiteral("Could not download the following files:\n\nshort.txt\n\n\n"
                       "short.txt: the portal lists no valid size for it"),
        IDOK, QStringLiteral("Downloads Incomplete"));
    client->DownloadFiles();
    test::messages().verifyAndReset();
    EXPECT_TRUE(entries(localFolder).isEmpty());
    EXPECT_FALSE(progress.contains(QStringLiteral("Successfully Downloaded")));
    // No download request went out: the size is checked before the transfer starts.
    EXPECT_TRUE(requests().filter(QStringLiteral("/download")).isEmpty()) << "no request went out";
}

TEST_F(E2ePortalTransfer, ANameTooLongForItsPartFileIsShortened)
{
    // 200 n's, 30 m's, three two-byte UTF-8 sequences and ".report.txt": 247 bytes, which with the
    // 20-byte part suffix would reach 267, past 255.
    const std::string longName =
        std::string(200, 'n') + std::string(30, 'm') + "\xc3\xa4\xc3\xa4\xc3\xa4.report.txt";
    start(seedWithFilesIn("Internal", json::array({{{"name", longName}, {"content", "long"}}})));
    selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("down"));
    selectFiles({QString::fromStdString(longName)});
    client->DownloadFiles();
    const QStringList got = entries(localFolder);
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].endsWith(QStringLiteral(".txt")));
    // The cut keeps the 200 n's at the front and the ".txt" at the end.
    EXPECT_TRUE(got[0].startsWith(QString(200, u'n')));
    // With the part suffix appended the name fits 255 bytes, so the name itself is at most 235.
    EXPECT_LE((got[0] + QStringLiteral(".10000.qsportal.part")).toUtf8().size(), 255);
    // Short names stay as they are.
    EXPECT_EQ(TRaRavadu::LocalDownloadName(QStringLiteral("a.txt")), QStringLiteral("a.txt"));
}

} // namespace
} // namespace qs
