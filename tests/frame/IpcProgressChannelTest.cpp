/*
 * Tests the progress channel between processes through shared blocks. A TProgressControl here must
 * show what a peer writes to its block and carry our cancel back to the peer. A block's mutex must
 * be obtainable again after its holder is killed. A block whose holders all died must reopen with
 * the initial record.
 */
#include "frame/ui/ProgressControl.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

using namespace qs;
using qs::test::PeerProcess;
using qs::test::waitUntil;

TEST(IpcProgressChannel, PeerProgressIsShownAndOurCancelReachesThePeer)
{
    QWidget host;
    host.resize(600, 40);
    host.show();
    // The control builds its child widgets under host, and the test finds them by object name, so
    // those names are part of what is checked.
    auto* control = new TProgressControl(&host, kVellConvertProgressMap, 1, true);
    auto* msg = host.findChild<QLabel*>(QStringLiteral("pnlMsg"));
    auto* msgEx = host.findChild<QLabel*>(QStringLiteral("pnlMsgEx"));
    ASSERT_TRUE(msg && msgEx);

    PeerProcess peer(QStringLiteral("channels"));
    ASSERT_TRUE(
        peer.start({QStringLiteral("progress-writer"), kVellConvertProgressMap, QStringLiteral("1"),
                    QStringLiteral("progress-ex"), QStringLiteral("from the peer's side"),
                    QStringLiteral("progress-until-cancel"), QStringLiteral("Converting job")}));
    ASSERT_FALSE(peer.waitForLine(QStringLiteral("ready")).isEmpty());
    EXPECT_EQ(peer.lines().value(0), QStringLiteral("progress-writer 1"));

    // The message appears only once the control has read the peer's record, so it is polled; the
    // other fields are checked after it.
    EXPECT_TRUE(waitUntil([&] { return msg->text() == QStringLiteral("Converting job"); }));
    EXPECT_FALSE(control->IsProgressHidden());
    EXPECT_EQ(host.findChild<QProgressBar*>(QStringLiteral("pbPos"))->value(), 40);
    EXPECT_EQ(msgEx->text(), QStringLiteral("from the peer's side"));
    EXPECT_FALSE(peer.lines().contains(QStringLiteral("cancelled")));

    // Emitting linkActivated is the same signal a click on the cancel link sends; the peer must
    // then report "cancelled".
    emit host.findChild<QLabel*>(QStringLiteral("urlCancel"))->linkActivated(QStringLiteral(";"));
    EXPECT_EQ(peer.waitForLine(QStringLiteral("cancelled")), QStringLiteral("cancelled"));
    delete control;
}

TEST(IpcProgressChannel, MutexOfAKilledWriterDoesNotBlock)
{
    TProgressMap block(kQuillstackProgressMap, 0, true);
    ASSERT_TRUE(block.Mapped());

    PeerProcess peer; // the plain suite peer holds the block's mutex
    ASSERT_TRUE(peer.start({QStringLiteral("mutex-lock"), block.MutexName()}));
    ASSERT_FALSE(peer.waitForLine(QStringLiteral("ready")).isEmpty());
    ASSERT_EQ(peer.lines().value(0), QStringLiteral("mutex-lock 0"));
    // With a zero timeout the attempt fails at once while the peer holds the mutex.
    EXPECT_FALSE(block.AcquireAccess(0));

    peer.kill();
    // The killed holder never released the mutex, yet it must be gained within 500 ms.
    ASSERT_TRUE(block.AcquireAccess(500));
    block.ReleaseAccess();
    TRecProgress rec = ZeroProgressRecord();
    rec.Msg.set(QStringLiteral("after the crash"));
    // Writing and reading back a record after taking the abandoned mutex shows the block still
    // works.
    block.SetData(rec);
    EXPECT_EQ(block.GetData().Msg.text(), QStringLiteral("after the crash"));
    // Nothing is left held: another program gets the mutex at once.
    PeerProcess other;
    ASSERT_TRUE(other.start({QStringLiteral("mutex-lock"), block.MutexName()}));
    EXPECT_EQ(other.waitForLine(QStringLiteral("mutex-lock")),
              QStringLiteral("mutex-lock %1").arg(int(kobj::NamedMutex::LockResult::Acquired)));
}

TEST(IpcProgressChannel, ABlockWhoseHoldersAllDiedReopensWithTheInitialRecord)
{
    const QString mapName =
        QStringLiteral("Global\\") + ProgressBlockName(kVellConvertProgressMap, 3);
    PeerProcess peer;
    ASSERT_TRUE(
        peer.start({QStringLiteral("shm-write"), mapName, QString::number(sizeof(TRecProgress)),
                    QStringLiteral("0"), QStringLiteral("left over by a crashed writer")}));
    ASSERT_EQ(peer.waitForLine(QStringLiteral("ready")), QStringLiteral("ready"));
    peer.kill();

    // A reader that does not create finds the block fresh.
    TProgressMap reader(kVellConvertProgressMap, 3, false);
    // An empty message with Pos and AppIndex at -1 is the initial record, so the text the killed
    // peer wrote did not survive.
    ASSERT_TRUE(reader.Mapped());
    const TRecProgress r = reader.GetData();
    EXPECT_EQ(r.Msg.text(), QString());
    EXPECT_EQ(r.Pos, -1);
    EXPECT_EQ(r.AppIndex, -1);
}
