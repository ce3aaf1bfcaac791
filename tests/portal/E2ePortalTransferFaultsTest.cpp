// Uploads and downloads that meet an expired token, a dropped connection or a
// killed earlier download, against the emulator.
#include "E2ePortalTransferFixture.h"
#include "KilledDownloadPart.h"

#include <QRegularExpression>
#include <QTimer>

namespace qs {
namespace {

using namespace e2e;

TEST_F(E2ePortalTransfer, ADownloadRefusedForItsTokenSignsInAgainForTheNext)
{
    start(seedWithFilesIn("Internal", json::array({{{"name", "a.txt"}, {"content", "a"}},
                                                   {{"name", "b.txt"}, {"content", "b"}}})));
    selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("down"));
    // The token expires just before the first download.
    emu->injectFault({{"match", "/download$"}, {"count", 1}, {"kind", "revoke_token"}});
    selectFiles({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    test::messages().expect(QStringLiteral("Could not download the following files:\n\na.txt\n\n\n"
                                           "a.txt: the portal answered with HTTP status 401"),
                            IDOK, QStringLiteral("Downloads Incomplete"));
    client->DownloadFiles();
    test::messages().verifyAndReset();

    const QStringList got = requests();
    const qsizetype refused = got.indexOf(QRegularExpression(QStringLiteral(".*/download 401")));
    ASSERT_GE(refused, 0) << got.join(u'\n').toStdString();
    ASSERT_LT(refused + 2, got.size()) << got.join(u'\n').toStdString();
    EXPECT_TRUE(got[refused + 1].startsWith(QStringLiteral("GET /oauth/token 200")))
        << got.join(u'\n').toStdString();
    EXPECT_EQ(got.filter(QRegularExpression(QStringLiteral("/download 200$"))).size(), 1)
        << got.join(u'\n').toStdString();
    EXPECT_EQ(entries(localFolder), QStringList{"b.txt"});
    EXPECT_TRUE(session->PortalInitialized);
    EXPECT_FALSE(session->PortalTokenRefused);

    // Whatever comes next goes out with the new token.
    client->RequestQuota();
    EXPECT_EQ(requests().filter(QStringLiteral(" 200")).size(), 1);
}

// A token that expires at an upload's data request whose refusal the client
// cannot read whole: the service answers 401 before it reads the body and
// closes (the status line arrives, or, when the body's next write meets the
// closed connection first, nothing but "Broken pipe"), or the connection
// drops and the clean-up is the first to hear of the token. Each way one
// sign-in, the entry deleted, and one box, for the file.
TEST_F(E2ePortalTransfer, AnUploadRefusedBeforeItsBodyIsReadLeavesNoEntry)
{
    start();
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    const struct {
        const char* name;
        std::vector<json> faults;
        int refusedDeletes; // -1: 0 or 1, as the race of reply and reset goes
    } cases[] = {
        {"401 before the body",
         {{{"match", "/data$"}, {"count", 1}, {"kind", "expired_token_unread"}}},
         -1},
        {"dropped, then the token expires",
         {{{"match", "/data$"}, {"count", 1}, {"kind", "drop"}},
          {{"match", "/files/[0-9]+$"},
           {"verb", "DELETE"},
           {"count", 1},
           {"kind", "revoke_token"}}},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Far more than the sockets' buffers take, so the body is still going
        // out when the connection closes.
        localFiles = QStringList{
            test::writeFile(QStringLiteral("up/big.bin"), QByteArray(16 * 1024 * 1024, 'b')),
            test::writeFile(QStringLiteral("up/two.txt"), "two")};
        const auto before = portalChildren(internal);
        for (const json& f : c.faults)
            emu->injectFault(f);
        test::messages().expect(
            QStringLiteral("could not be uploaded to the Portal:\n\nbig.bin\n\n"), IDOK,
            QStringLiteral("Upload Problems"));
        client->UploadFiles();
        test::messages().verifyAndReset();

        const QStringList got = requests();
        const qsizetype refused =
            got.filter(QRegularExpression(QStringLiteral("^DELETE .* 401$"))).size();
        if (c.refusedDeletes >= 0)
            EXPECT_EQ(refused, c.refusedDeletes) << got.join(u'\n').toStdString();
        else
            EXPECT_LE(refused, 1) << got.join(u'\n').toStdString();
        EXPECT_EQ(got.filter(QRegularExpression(QStringLiteral("^DELETE .* 200$"))).size(), 1)
            << got.join(u'\n').toStdString();
        EXPECT_EQ(got.filter(QStringLiteral("GET /oauth/token 200")).size(), 1)
            << got.join(u'\n').toStdString();
        EXPECT_TRUE(session->PortalInitialized);
        auto children = portalChildren(internal);
        EXPECT_EQ(children.count("big.bin"), 0u) << "no empty entry";
        EXPECT_EQ(children.at("two.txt"), 3) << "the next file went up";
        children.erase("two.txt");
        EXPECT_EQ(children, before);
        // The next case starts from the same folder.
        const json state = emu->state();
        for (const json& e : state["files"])
            if (e["friendlyName"] == "two.txt")
                ASSERT_TRUE(client->RequestDeleteFolderOrFile(e["id"].get<qint32>()));
        requests();
    }
}

TEST_F(E2ePortalTransfer, ADownloadWhoseKeptConnectionDiesGoesOnceMoreOnANewOne)
{
    start(seedWithFilesIn("Internal", json::array({{{"name", "a.txt"}, {"content", "a"}},
                                                   {{"name", "b.txt"}, {"content", "b"}}})));
    selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("down"));
    selectFiles({QStringLiteral("a.txt")});
    client->DownloadFiles();
    ASSERT_EQ(entries(localFolder), QStringList{"a.txt"});
    requests();

    // The service drops the connection the last download left open as the
    // next one arrives on it, before a byte of the reply.
    emu->injectFault({{"match", "/download$"}, {"count", 1}, {"kind", "drop_kept"}});
    selectFiles({QStringLiteral("b.txt")});
    client->DownloadFiles();
    const QStringList got = requests();
    const QStringList downloads = got.filter(QStringLiteral("/download"));
    ASSERT_EQ(downloads.size(), 2) << got.join(u'\n').toStdString();
    EXPECT_TRUE(downloads[0].endsWith(QStringLiteral(" 500"))) << "dropped";
    EXPECT_TRUE(downloads[1].endsWith(QStringLiteral(" 200")));
    EXPECT_EQ(downloads[0].chopped(4), downloads[1].chopped(4));
    EXPECT_EQ(entries(localFolder), (QStringList{"a.txt", "b.txt"}));
}

TEST_F(E2ePortalTransfer, AKilledDownloadsPartFileMakesWayForTheNext)
{
    start(seedWithFilesIn("Internal", json::array({{{"name", "a.txt"}, {"content", "fresh"}},
                                                   {{"name", "b.txt"}, {"content", "b"}}})));
    selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("down"));
    // Left by a download whose program was killed: nobody holds it.
    test::plantKilledDownloadsPart(localFolder,
                                   DownloadPartFile::partFileName(QStringLiteral("a.txt")));
    // The user's own, or a browser's download in progress: never ours.
    test::writeFile(QStringLiteral("down/a.txt.part"), "the user's half");
    selectFiles({QStringLiteral("a.txt")});
    client->DownloadFiles();
    EXPECT_EQ(entries(localFolder), (QStringList{"a.txt", "a.txt.part"}));
    EXPECT_EQ(test::readFile(localFolder + QStringLiteral("/a.txt")), QByteArray("fresh"));
    EXPECT_EQ(test::readFile(localFolder + QStringLiteral("/a.txt.part")),
              QByteArray("the user's half"));
    QFile::remove(localFolder + QStringLiteral("/a.txt.part"));

    // While a download runs its part file is locked.
    const QString part =
        localFolder + u'/' + DownloadPartFile::partFileName(QStringLiteral("b.txt"));
    emu->injectFault({{"match", "/download$"}, {"count", 1}, {"kind", "delay"}, {"ms", 3000}});
    int checks = 0;
    bool lockedWhileRunning = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!client->transport().isBusy() || !QFileInfo::exists(part))
            return;
        watch.stop();
        ++checks;
        lockedWhileRunning = isLocked(part);
        client->CancelTransfer();
    });
    onProgress = [&](const QString& msg, bool&) {
        if (msg == QStringLiteral("Downloading b.txt"))
            watch.start();
    };
    selectFiles({QStringLiteral("b.txt")});
    client->DownloadFiles();
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_EQ(entries(localFolder), QStringList{"a.txt"});
}

} // namespace
} // namespace qs
