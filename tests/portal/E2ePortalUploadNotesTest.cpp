// An upload stopped between its entry and its data: the note it leaves and
// the clean-up after the next sign-in, against the emulator.
#include "E2ePortalTransferFixture.h"

#include "frame/AppCoreEnvironment.h"
#include "support/PeerProcess.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTimer>

namespace qs {
namespace {

using namespace e2e;

// Every note file below the data folder.
QStringList noteFiles()
{
    QStringList out;
    QDirIterator it(GetDataRootPath(), {QStringLiteral("*.note")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QFileInfo(it.next()).fileName());
    out.sort();
    return out;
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

} // namespace
} // namespace qs
