// Uploads and downloads that meet an expired token, a dropped connection or a
// killed earlier download, against the emulator.
#include "E2ePortalTransferFixture.h"
#include "KilledDownloadPart.h"

#include <QRegularExpression>
#include <QTimer>

namespace qs {
namespace {

using namespace e2e;

// A token that expires twice within one batch, at the first and the third
// file: each time one sign-in, the refused file goes once more with the new
// token, and every file arrives without a box.
TEST_F(E2ePortalTransfer, ATokenThatExpiresTwiceInABatchCostsNoFile)
{
    start(seedWithFilesIn("Internal", json::array({{{"name", "a.txt"}, {"content", "a"}},
                                                   {{"name", "b.txt"}, {"content", "b"}},
                                                   {{"name", "c.txt"}, {"content", "c"}},
                                                   {{"name", "d.txt"}, {"content", "d"}}})));
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    localFolder = test::tempPath(QStringLiteral("down"));
    localFiles = QStringList{test::writeFile(QStringLiteral("up/w.txt"), "w"),
                             test::writeFile(QStringLiteral("up/x.txt"), "xx"),
                             test::writeFile(QStringLiteral("up/y.txt"), "yyy"),
                             test::writeFile(QStringLiteral("up/z.txt"), "zzzz")};
    const size_t before = portalChildren(internal).size();
    const struct {
        const char* name;
        std::string refused;  // the request the token expires at
        QStringList expireAt; // as these files start
        std::function<void()> run;
    } cases[] = {
        {"download",
         "/download$",
         {QStringLiteral("Downloading a.txt"), QStringLiteral("Downloading c.txt")},
         [&] {
             selectFiles({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"),
                          QStringLiteral("d.txt")});
             client->DownloadFiles();
         }},
        {"upload",
         "/data$",
         {QStringLiteral("Uploading w.txt ..."), QStringLiteral("Uploading y.txt ...")},
         [&] { client->UploadFiles(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expireAt = c.expireAt;
        onProgress = [&](const QString& msg, bool&) {
            // Once a file: its second try must find the new token working.
            if (expireAt.removeOne(msg))
                emu->injectFault({{"match", c.refused}, {"count", 1}, {"kind", "revoke_token"}});
        };
        c.run();
        onProgress = nullptr;
        EXPECT_TRUE(expireAt.isEmpty());
        EXPECT_TRUE(test::messages().shown().isEmpty())
            << test::messages().shown().value(0).text.toStdString();
        test::messages().verifyAndReset();

        const QStringList got = requests();
        const QString all = got.join(u'\n');
        // Each refusal is followed by a sign-in, and only by it.
        const QStringList refused = got.filter(QRegularExpression(QStringLiteral(" 401$")));
        EXPECT_EQ(refused.size(), 2) << all.toStdString();
        EXPECT_EQ(got.filter(QStringLiteral("GET /oauth/token 200")).size(), 2)
            << all.toStdString();
        for (qsizetype i = 0; i + 1 < got.size(); ++i) {
            if (got[i].endsWith(QStringLiteral(" 401"))) {
                EXPECT_EQ(got[i + 1], QStringLiteral("GET /oauth/token 200")) << all.toStdString();
            }
        }
        EXPECT_TRUE(session->PortalInitialized);
        EXPECT_FALSE(session->PortalTokenRefused);
    }
    EXPECT_EQ(entries(localFolder), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt"}));
    const auto children = portalChildren(internal);
    for (const auto& [name, size] :
         {std::pair{"w.txt", 1}, {"x.txt", 2}, {"y.txt", 3}, {"z.txt", 4}})
        EXPECT_EQ(children.count(name) ? children.at(name) : -1, size) << name;
    EXPECT_EQ(children.size(), before + 4) << "no entry of a refused try left behind";

    // Whatever comes next goes out with the new token.
    client->RequestQuota();
    EXPECT_EQ(requests(), QStringList{QStringLiteral("GET /v2/accounts/4711/quota 200")});
}

// A token that expires at an upload's data request whose refusal the client
// cannot read whole: the service answers 401 before it reads the body and
// closes (the status line arrives, or, when the body's next write meets the
// closed connection first, nothing but "Broken pipe"), or the connection
// drops and the clean-up is the first to hear of the token. Each way one
// sign-in, the entry deleted, and the file goes once more with the new token.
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
        client->UploadFiles();
        EXPECT_TRUE(test::messages().shown().isEmpty());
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
        EXPECT_EQ(children.count("big.bin") ? children.at("big.bin") : 0, 16 * 1024 * 1024)
            << "once, whole";
        EXPECT_EQ(children.count("two.txt") ? children.at("two.txt") : 0, 3)
            << "the next file went up";
        children.erase("big.bin");
        children.erase("two.txt");
        EXPECT_EQ(children, before) << "no empty entry";
        // The next case starts from the same folder.
        const json state = emu->state();
        for (const json& e : state["files"]) {
            if (e["friendlyName"] == "two.txt" || e["friendlyName"] == "big.bin") {
                ASSERT_TRUE(client->RequestDeleteFolderOrFile(e["id"].get<qint32>()));
            }
        }
        requests();
    }
}

// A batch that ends signed out: its box gives the files that failed before
// for their own reasons those reasons, and the folder shows what arrived,
// at once when a sign-in after the batch works, else at its next look.
TEST_F(E2ePortalTransfer, ABatchThatEndsSignedOutKeepsReasonsAndShowsWhatArrived)
{
    start();
    const qint32 internal = selectFolder(QStringLiteral("Internal"));
    const QModelIndex node = folderNode(QStringLiteral("Internal"));
    // Room for the small files, not for q.txt.
    const std::int64_t used = emu->state()["quota"]["storageUsed"].get<std::int64_t>();
    emu->control("POST", "/_emulator/account", json{{"storage", used + 16}}.dump());
    const QString full = QStringLiteral("q.txt: The account's storage quota is exceeded.");
    const struct {
        const char* name;
        bool signInFails; // else the new token is refused at once
        QString box;
        bool listedAtOnce;
    } cases[] = {
        {"sign-in fails", true,
         QStringLiteral("Signing in to the Portal again failed. These files were not uploaded:"
                        "\n\nq.txt\nr.txt\ns.txt\n\n") +
             full,
         false},
        {"new token refused", false,
         QStringLiteral("The Portal refused the new sign-in at once. These files were not "
                        "uploaded:\n\nq.txt\nr.txt\ns.txt\n\n") +
             full,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        localFiles = QStringList{test::writeFile(QStringLiteral("up/q.txt"), QByteArray(100, 'q')),
                                 test::writeFile(QStringLiteral("up/ok.txt"), "ok"),
                                 test::writeFile(QStringLiteral("up/r.txt"), "r"),
                                 test::writeFile(QStringLiteral("up/s.txt"), "s")};
        // q.txt fails for itself; the token goes as r.txt starts.
        if (c.signInFails)
            emu->injectFault({{"match", "/oauth/token$"}, {"count", 10}, {"kind", "html500"}});
        onProgress = [&](const QString& msg, bool&) {
            if (msg == QStringLiteral("Uploading r.txt ..."))
                emu->injectFault({{"match", "/data$"},
                                  {"count", c.signInFails ? 1 : 10},
                                  {"kind", "revoke_token"}});
        };
        test::messages().expect(c.box, IDOK, QStringLiteral("Upload Problems"));
        client->UploadFiles();
        onProgress = nullptr;
        test::messages().verifyAndReset();
        EXPECT_EQ(portalChildren(internal).count("ok.txt"), 1u);
        EXPECT_EQ(names(client->vstFiles()).contains(QStringLiteral("ok.txt")), c.listedAtOnce);

        emu->control("DELETE", "/_emulator/faults");
        client->VstNodeClick(PortalTree::Folders, node);
        EXPECT_TRUE(names(client->vstFiles()).contains(QStringLiteral("ok.txt")));
        EXPECT_TRUE(session->PortalInitialized);
        const json state = emu->state();
        for (const json& e : state["files"])
            if (e.value("parentId", 0) == internal)
                for (const char* name : {"ok.txt", "r.txt"})
                    if (e["friendlyName"] == name)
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
