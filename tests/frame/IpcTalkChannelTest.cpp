/*
 * Tests the talk channel between processes. TTalker writes a notice into a target's shared block
 * and sets its event, but only where a peer listens. The refresh path gathers several requests
 * into one set of notices that goes out when the delayed timer fires. The peer program prints each
 * notice it takes as a "talk" line and each posted message as a "post" line, and the tests read
 * those lines back.
 */
#include "frame/TalkCore.h"
#include "platform/Clock.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace qs;
using qs::test::PeerProcess;
using qs::test::waitUntil;

namespace {

// Keeps every matching line in order, so a test can count repeats as well as find one.
QStringList linesStartingWith(const PeerProcess& peer, const QString& prefix)
{
    QStringList out;
    for (const QString& l : peer.lines())
        if (l.startsWith(prefix))
            out << l;
    return out;
}

} // namespace

TEST(IpcTalkChannel, NoticeReachesAListeningPeerOnly)
{
    PeerProcess peer(QStringLiteral("channels"));
    // talk-hold opens the VellAgent block without listening, so that block exists but has no
    // listener.
    ASSERT_TRUE(peer.start({QStringLiteral("talk-listen"), QStringLiteral("QuillstackAdmin"),
                            QStringLiteral("0"), QStringLiteral("talk-hold"),
                            QStringLiteral("VellAgent"), QStringLiteral("0")}));
    ASSERT_FALSE(peer.waitForLine(QStringLiteral("ready")).isEmpty());
    EXPECT_EQ(peer.lines().value(0), QStringLiteral("talk-listen QuillstackAdmin 1"));
    EXPECT_EQ(peer.lines().value(1), QStringLiteral("talk-hold VellAgent 1"));

    TTalker talker;
    // The first notice goes to a target nobody listens to and must be dropped without touching its
    // block.
    talker.Talk(taVellAgent, tmRefreshData, QStringLiteral("dropped"), 0, true);
    talker.Talk(taQuillstackAdmin, tmRefreshData, QStringLiteral("first"), 0, true);
    talker.Talk(taQuillstackAdmin, tmInterceptsUpdated, QStringLiteral("second"), 0, true);

    // The peer may take the two notices together or one by one.
    quint32 bits = 0;
    QString lastText;
    EXPECT_TRUE(waitUntil([&] {
        bits = 0;
        for (const QString& l : linesStartingWith(peer, QStringLiteral("talk QuillstackAdmin "))) {
            const QStringList parts = l.split(QLatin1Char(' '));
            bits |= parts.value(2).toUInt();
            EXPECT_EQ(parts.value(3), QStringLiteral("0")) << l.toStdString();
            // Only the last matching line's text is kept, so the later notice must be the one
            // reported last.
            lastText = parts.mid(4).join(QLatin1Char(' '));
        }
        return bits == 3;
    }));
    EXPECT_EQ(lastText, QStringLiteral("second"));

    // The agent's block exists but nobody listens: nothing was written.
    TTalkMap agent(taVellAgent, 0, false, false);
    ASSERT_TRUE(agent.Mapped());
    // The event stays unset and all bytes stay zero, showing that neither the signal nor the write
    // happened.
    EXPECT_FALSE(agent.EventHandle()->isSet());
    auto raw = kobj::SharedMemory::open(QStringLiteral("Tavrel_App_VellAgent_0"), 268,
                                        kobj::OpenMode::OpenExisting);
    ASSERT_TRUE(raw);
    EXPECT_EQ(QByteArray(static_cast<const char*>(raw->data()), 268), QByteArray(268, '\0'));
}

TEST(IpcTalkChannel, ThreeRefreshRequestsGiveOneSetOfNotices)
{
    PeerProcess peer(QStringLiteral("channels"));
    ASSERT_TRUE(
        peer.start({QStringLiteral("talk-listen"), QStringLiteral("Quillstack"),
                    QStringLiteral("0"), QStringLiteral("talk-listen"), QStringLiteral("Outlook"),
                    QStringLiteral("0"), QStringLiteral("window"), QStringLiteral("TfrmSAO")}));
    ASSERT_FALSE(peer.waitForLine(QStringLiteral("ready")).isEmpty());

    // Spaced requests, each restarting the delay; the delay passes on the
    // clock and the timer is fired by hand (TalkCoreTest covers its timing).
    ManualClock clk;
    ScopedClock useClock(clk);
    // Three requests within the delay must yield one notice per listener, not three.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            clk.advance(300);
        RefreshSuitePrograms(false, QStringLiteral("QuillstackAdmin.exe"));
    }
    // Advancing by the whole delay after the last request makes the timer due, and OnTimer is then
    // called directly.
    clk.advance(TRefresher::kDelayMs);
    GetRefresher().OnTimer();
    EXPECT_FALSE(peer.waitForLine(QStringLiteral("talk Quillstack ")).isEmpty());
    EXPECT_FALSE(peer.waitForLine(QStringLiteral("talk Outlook ")).isEmpty());
    EXPECT_FALSE(peer.waitForLine(QStringLiteral("post TfrmSAO")).isEmpty());
    // Exactly one line for each target proves that the three requests were merged.
    EXPECT_EQ(linesStartingWith(peer, QStringLiteral("talk Quillstack ")),
              QStringList{QStringLiteral("talk Quillstack 1 0 ")});
    EXPECT_EQ(linesStartingWith(peer, QStringLiteral("post TfrmSAO")),
              QStringList{QStringLiteral("post TfrmSAO 1055")});
    // Frees the talk core that RefreshSuitePrograms and GetRefresher used during the test.
    FreeTalkCore();
}
